/*
 * Checks the record layout tables from two sides. Two tests walk every file's layouts and hold
 * them to structural rules: fields in order, lengths that agree with RecordLength, and one layout
 * for each version. Two more compare lengths, offsets and widths with literal numbers, because a
 * table can be consistent in itself and still put a field in the wrong place. The last test writes
 * and reads one record through PastelRecord and looks at the raw bytes, which ties the layouts to
 * what ends up in a buffer.
 */
#include "ledger_pastel/core/PastelLayouts.h"

#include <gtest/gtest.h>

#include <string>

using namespace pastel;

namespace {

// Names a layout in failure messages by file, length and the first version it lists. A layout with
// an empty version list is shown as "other".
std::string Where(const Layout& l)
{
    // The empty check must come before front(), which is undefined on an empty vector.
    return PastelFileName(l.file).toStdString() + " (" + std::to_string(l.length) + " bytes, version " +
           (l.versions.empty() ? std::string("other") : std::to_string(l.versions.front())) + ")";
}

} // namespace

// Every field follows the one before without gap or overlap, a complete layout ends at its
// record length, and the length is the file's record length in each version the layout serves.
TEST(PastelLayouts, FieldsAreContiguousAndLayoutsHaveTheFileLengths)
{
    // Counted so that the test can't pass by looping over nothing.
    int checkedLayouts = 0;
    for (const PastelFile file : AllPastelFiles()) {
        for (const Layout& l : LayoutsOf(file)) {
            ++checkedLayouts;
            // First byte after the fields seen so far. It starts at 0, so a complete layout must
            // have its first field at offset 0.
            int end = 0;
            for (const FieldSpec& f : l.fields) {
                // An incomplete layout may leave bytes undescribed, so its fields only have to be
                // in ascending order without overlap.
                if (l.complete)
                    EXPECT_EQ(f.offset, end) << Where(l) << ": gap or overlap before " << f.name;
                else
                    EXPECT_GE(f.offset, end) << Where(l) << ": overlap before " << f.name;
                EXPECT_GT(f.width, 0) << Where(l) << " " << f.name;
                end = f.offset + f.width;
            }
            if (l.complete)
                EXPECT_EQ(end, l.length) << Where(l);
            else
                EXPECT_LE(end, l.length) << Where(l);
            // A layout with an empty version list skips this loop, so its length is checked only
            // by the literal cases further down.
            for (const int v : l.versions)
                EXPECT_EQ(RecordLength(file, v), l.length) << Where(l) << " in version " << v;
        }
    }
    EXPECT_GE(checkedLayouts, 60);
}

// A file with layouts has exactly one for every version in which it has a record length.
TEST(PastelLayouts, EachVersionFindsOneLayout)
{
    for (const PastelFile file : AllPastelFiles()) {
        if (LayoutsOf(file).empty())
            continue;
        for (const int v : LayoutVersions()) {
            int serving = 0;
            for (const Layout& l : LayoutsOf(file))
                serving += l.uses(v) ? 1 : 0;
            // Two layouts claiming the same version give 2 and fail; a version with a record
            // length but no layout gives 0 and fails too. Where the length is 0, no layout may
            // claim the version.
            EXPECT_EQ(serving, RecordLength(file, v) > 0 ? 1 : 0) << PastelFileName(file).toStdString() << " version " << v;
        }
    }
    // ASSERT rather than EXPECT, because the next line dereferences the result.
    ASSERT_NE(LayoutOf(PastelFile::AccDeliv, 99), nullptr) << "the short contact layout serves unknown versions";
    EXPECT_EQ(LayoutOf(PastelFile::AccDeliv, 99)->length, 288);
    EXPECT_EQ(LayoutOf(PastelFile::AccMasd, 99), nullptr);
    EXPECT_EQ(LayoutOf(PastelFile::AccStkSt, 1), nullptr);
}

// A length of 0 means the file has no record in that version. Lengths don't always grow: AccPrmDc
// goes from 1746 in version 6 to 1745 in version 7, so one version's length can't be inferred from
// its neighbour's.
TEST(PastelLayouts, RecordLengthsByVersion)
{
    struct Case {
        PastelFile file;
        int version, length;
    } cases[] = {
        {PastelFile::AccPrmGl, 1, 3851}, {PastelFile::AccPrmGl, 3, 3883}, {PastelFile::AccPrmGl, 6, 3944},
        {PastelFile::AccPrmGl, 7, 4004}, {PastelFile::AccPrmGl, 17, 4044}, {PastelFile::AccMasd, 7, 1096},
        {PastelFile::AccMasc, 5, 1337},  {PastelFile::AccMasc, 6, 1339},  {PastelFile::AccPrd, 1, 978},
        {PastelFile::AccStkSt, 1, 0},    {PastelFile::AccStore, 1, 0},    {PastelFile::AccDeliv, 0, 288},
        {PastelFile::AccPrdQ, 99, 42},   {PastelFile::AccGrp, -1, 86},    {PastelFile::AccMas, 99, 0},
        {PastelFile::AccMasd, 10, 0},    {PastelFile::AccUser, 3, 602},   {PastelFile::AccPrmDc, 6, 1746},
        {PastelFile::AccPrmDc, 7, 1745}, {PastelFile::AccTDesc, 20, 2620},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RecordLength(c.file, c.version), c.length) << PastelFileName(c.file).toStdString() << " v" << c.version;
}

// The offsets and widths the readers rely on.
TEST(PastelLayouts, OffsetsTheReadersUse)
{
    // Field names must match the layout's own spelling, which can change with the version:
    // AccPrmGl has CoName at 3484 in version 1 and CompanyName at 3516 in version 3. Pairs of
    // neighbouring versions pin the point where a field moves or widens, as with AccDeliv's Email,
    // 50 bytes in version 7 and 200 in version 8.
    struct Case {
        PastelFile file;
        int version;
        const char* field;
        int offset, width;
    } cases[] = {
        {PastelFile::AccMasd, 1, "Address", 464, 150},       {PastelFile::AccMasd, 20, "UserDefined", 878, 80},
        {PastelFile::AccMasd, 1, "Spare", 1050, 10},         {PastelFile::AccMasd, 2, "Spare", 1090, 1},
        {PastelFile::AccMasd, 8, "ExemptRef", 616, 16},      {PastelFile::AccMasc, 5, "Address", 462, 150},
        {PastelFile::AccMasc, 6, "Address", 464, 150},       {PastelFile::AccSale, 8, "GUID", 568, 32},
        {PastelFile::AccPrmGl, 1, "CoName", 3484, 40},       {PastelFile::AccPrmGl, 3, "CompanyName", 3516, 40},
        {PastelFile::AccPrmGl, 4, "CompanyName", 3524, 40},  {PastelFile::AccPrmGl, 4, "Version", 3941, 3},
        {PastelFile::AccPrmGl, 2, "PeriodStartThis", 56, 52}, {PastelFile::AccPrmGl, 1, "PerSDateTY", 54, 52},
        {PastelFile::AccPrmSt, 2, "QtyDecimals", 46, 2},     {PastelFile::AccPrmSt, 3, "SellDecimals", 214, 2},
        {PastelFile::AccPrmSt, 4, "CostDecimals", 212, 2},   {PastelFile::AccPrmSt, 2, "NubmersPerUser", 655, 1},
        {PastelFile::AccPrmSt, 3, "NumbersPerUser", 869, 1}, {PastelFile::AccPrmSt, 5, "NumbersPerUser", 891, 1},
        {PastelFile::AccPrmSt, 3, "DefaultMultiStore", 1079, 3}, {PastelFile::AccUser, 2, "TypeofUser", 238, 2},
        {PastelFile::AccUser, 3, "TypeofUser", 275, 2},      {PastelFile::AccUser, 4, "DefaultStoreCode", 602, 3},
        {PastelFile::AccPrmDc, 1, "UserDefinedDesc", 644, 100}, {PastelFile::AccPrmDc, 5, "DrUserDefinedDesc", 647, 100},
        {PastelFile::AccPrmDc, 6, "DrUserDefinedDesc", 649, 100}, {PastelFile::AccPrd, 3, "Code", 3, 15},
        {PastelFile::AccPrd, 4, "ItemCode", 3, 15},          {PastelFile::AccPrd, 1, "SellExclusive", 172, 24},
        {PastelFile::AccStkSt, 2, "SellExcl", 84, 32},       {PastelFile::AccStkSt, 3, "SellExcl", 84, 80},
        {PastelFile::AccStkSt, 3, "ProductCode", 6, 15},     {PastelFile::AccDeliv, 7, "Email", 228, 50},
        {PastelFile::AccDeliv, 8, "Email", 228, 200},        {PastelFile::AccDeliv, 8, "StatEmail", 660, 200},
        {PastelFile::AccMas, 1, "AccountCode", 2, 6},        {PastelFile::AccMas, 2, "AccountCode", 2, 7},
        {PastelFile::AccMas, 5, "Blocked", 600, 1},          {PastelFile::AccPrmTx, 1, "TaxRate", 16, 198},
        {PastelFile::AccPrmTx, 2, "TaxEndDate", 810, 396},   {PastelFile::AccTDesc, 1, "TaxTitle", 640, 1980},
        {PastelFile::AccOI, 5, "OiAllocRef", 30, 8},         {PastelFile::AccOI, 6, "OiAmount", 88, 8},
        {PastelFile::AccHistH, 6, "Flag", 412, 1},           {PastelFile::AccHistH, 5, "Reference", 20, 15},
    };
    for (const Case& c : cases) {
        const Layout* l = LayoutOf(c.file, c.version);
        ASSERT_NE(l, nullptr) << PastelFileName(c.file).toStdString() << " v" << c.version;
        const FieldSpec* f = l->find(c.field);
        ASSERT_NE(f, nullptr) << c.field;
        EXPECT_EQ(f->offset, c.offset) << PastelFileName(c.file).toStdString() << " v" << c.version << " " << c.field;
        EXPECT_EQ(f->width, c.width) << PastelFileName(c.file).toStdString() << " v" << c.version << " " << c.field;
    }
    // A field that a version lacks comes back from find() as null, so callers have to test for it.
    EXPECT_EQ(LayoutOf(PastelFile::AccMasd, 1)->find("LoyaltyProg"), nullptr);
    EXPECT_EQ(LayoutOf(PastelFile::AccDeliv, 7)->find("DocContact"), nullptr);
}

// The record works directly on the buffer's memory, so the buffer must outlive it and must not be
// resized while it is in use.
TEST(PastelLayouts, RecordViewReadsAndWritesByName)
{
    const Layout& l = *LayoutOf(PastelFile::AccMasd, 8);
    QByteArray buffer(l.length, '\0');
    PastelRecord r(buffer.data(), l);
    // Ten characters go into a six-byte field: the text is cut to "ABC001" and must not spill into
    // the field behind it.
    r.setText("Number", "ABC0012345");
    r.setInt16("TaxCode", -2);
    r.setInt32("CreditLimit", 150000);
    r.setFloat64("AgeingBal30Days", 12.5);
    r.setDate("CreateDate", QDate(2021, 3, 15));
    EXPECT_EQ(buffer.mid(2, 6), "ABC001");
    EXPECT_EQ(r.text("Number"), "ABC001");
    EXPECT_EQ(r.int16("TaxCode"), -2);
    EXPECT_EQ(r.int32("CreditLimit"), 150000);
    EXPECT_EQ(r.float64("AgeingBal30Days"), 12.5);
    // Day, month, then the year as a little-endian 16-bit number: 0x0F is 15, 0x03 is March and E5
    // 07 is 0x07E5, or 2021.
    EXPECT_EQ(buffer.mid(1092, 4), QByteArray("\x0F\x03\xE5\x07", 4));
    EXPECT_EQ(r.date("CreateDate"), QDate(2021, 3, 15));
    // Unlike find(), access by an unknown name throws.
    EXPECT_THROW(r.text("NoSuchField"), std::out_of_range);
    // Elements count from 1, so the fifth line covers bytes 120 to 149 of the field and a sixth
    // would start at 150, just past its end.
    EXPECT_THROW(r.elementText("Address", 6, 30), std::out_of_range) << "a sixth line of 30 lies outside 150 bytes";
}
