/*
 * Checks the core's small conversions: padding and cutting fixed-width text, splitting delimited
 * text, rounding money, working out tax, writing the log, and turning dates into four bytes and
 * back. The text and rounding tests call plain functions and compare exact bytes or exact doubles,
 * so a result that is merely close fails. The log tests need a temporary home, since they create
 * real files there and measure them.
 */
#include "ledger_pastel/core/PastelCommon.h"
#include "ledger_pastel/core/PastelDates.h"
#include "ledger_pastel/core/SharedReaders.h"
#include "ledger_pastel/core/testing/PastelTestSupport.h"

#include <QFile>
#include <QRegularExpression>

#include <cfenv>
#include <cmath>

using namespace pastel;

TEST(PastelCommon, FixedFieldsAndWidths)
{
    // The buffer is two bytes longer than the field and filled with x, so a write past the given
    // width shows as a lost x.
    char field[8];
    std::memset(field, 'x', sizeof field);
    StrToFixedField("ABC", field, 6);
    EXPECT_EQ(QByteArray(field, 8), "ABC   xx");
    StrToFixedField("ABCDEFGH", field, 6);
    EXPECT_EQ(QByteArray(field, 8), "ABCDEFxx");
    StrToFixedField(" AB", field, 0);
    EXPECT_EQ(QByteArray(field, 8), "ABCDEFxx") << "width 0 writes nothing";
    // These seven characters take one byte apiece in the code page and fill the width exactly; the
    // last one has no byte there but still keeps its place.
    StrToFixedField(QString::fromUtf8("Caf\u00e9 \u20ac\u4e2d"), field, 7);
    EXPECT_EQ(QByteArray(field, 7), QByteArray("Caf\xE9 \x80 ")) << "a character the code page lacks is a blank";

    char copy[4] = {'-', '-', '-', '-'};
    CopyFixedBytes("wxyz", copy, 3);
    EXPECT_EQ(QByteArray(copy, 4), "wxy-");
    CopyFixedBytes("abcd", copy, 0);
    EXPECT_EQ(QByteArray(copy, 4), "wxy-");

    // Both functions add as many blanks as the width exceeds the trimmed text, and blanks in front
    // stay on top of that. For "  ab" at width 6 the trimmed length is 2, so four blanks join the
    // four characters and the result has 8. Text that is too long is cut by FixWidth but left
    // whole by PadLeft.
    struct Case {
        const char* text;
        int width;
        const char* fixWidth;
        const char* padLeft;
    } cases[] = {
        {"  ab", 6, "  ab    ", "      ab"}, // leading blanks: longer than the width
        {"ab  ", 6, "ab    ", "    ab"},
        {"ABC0012345", 6, "ABC001", "ABC0012345"},
        {"", 3, "   ", "   "},
        {"exactly", 7, "exactly", "exactly"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FixWidth(QString(c.text), c.width), c.fixWidth) << c.text;
        EXPECT_EQ(PadLeft(QString(c.text), c.width), c.padLeft) << c.text;
    }
    EXPECT_EQ(FixWidth(QString("  ab"), 6).size(), 8);
    // PadText trims the text and then adds the given number of characters, whatever the length: 3
    // puts three zeros before "12", which makes five characters. The last argument chooses the
    // front (true) or the end (false).
    EXPECT_EQ(PadText("0", " 12 ", 3, true), "00012");
    EXPECT_EQ(PadText("-", "x", 2, false), "x--");
}

TEST(PastelCommon, SplitTextReadsDelimitedItems)
{
    // The list starts filled to show that its old content is dropped. A blank outside quotes
    // splits just as the delimiter does, quotes protect both, a doubled quote stands for one, and
    // a delimiter at the very end yields a last empty item.
    QStringList list{"old"};
    SplitText('|', "a|b c|\"quoted | item\"|\"say \"\"hi\"\"\"|", list);
    EXPECT_EQ(list, QStringList({"a", "b", "c", "quoted | item", "say \"hi\"", ""}));
    SplitText(',', "  ", list);
    EXPECT_TRUE(list.isEmpty());
}

// The server rounds as the ledger does (exact doubles from a model of these rules, as in
// maker/tests/data/rounding_cases.py): SimpleRound truncates in extended precision in the caller's
// rounding mode, so a decimal half held a little below itself goes down (2.675, 0.015 and 1.005 give
// 2.67, 0.01 and 1.00) and 1450 / 100.0 comes back exactly 14.5; RoundHalfUpAway holds each step in
// a double with the FPU rounding upwards, so such a half goes up, and some results lie a binary digit
// above their decimal. A negative value rounds like its magnitude, and the caller's rounding mode is
// left as it was.
TEST(PastelCommon, RoundingIsTheLedgersOwn)
{
    struct Case {
        double value;
        double nearest; // SimpleRound(value, 2), RoundHalfAway(-2, value)
        double upward;  // RoundHalfUpAway(-2, value)
    } cases[] = {
        {2.675, 0x1.55c28f5c28f5cp+1, 0x1.570a3d70a3d71p+1},         // 2.67 and 2.68
        {0.015, 0x1.47ae147ae147bp-7, 0x1.47ae147ae147bp-6},         // 0.01 and 0.02
        {1.005, 1.0, 0x1.028f5c28f5c2ap+0},                          // 1.00 and 1.01
        {2.345, 0x1.2cccccccccccdp+1, 0x1.2cccccccccccdp+1},         // 2.35: held a little above
        {0.125, 0x1.0a3d70a3d70a4p-3, 0x1.0a3d70a3d70a4p-3},         // 0.13
        {1.115, 0x1.1c28f5c28f5c3p+0, 0x1.1eb851eb851ecp+0},         // 1.11 and 1.12
        {1450 / 100.0, 14.5, 0x1.d000000000001p+3},
        {15, 15, 0x1.e000000000001p+3},
        {100.0 / 3, 0x1.0aa3d70a3d70ap+5, 0x1.0aa3d70a3d70bp+5},     // 33.33
        {1234567.885, 0x1.2d687e3d70a3dp+20, 0x1.2d687e3d70a3ep+20}, // 1234567.89
        {0, 0, 0},
    };
    const int mode = std::fegetround();
    for (const Case& c : cases) {
        // The zero row holds for both signs because minus zero compares equal to zero.
        for (const double sign : {1.0, -1.0}) {
            const double value = sign * c.value;
            EXPECT_EQ(SimpleRound(value, 2), sign * c.nearest) << value;
            EXPECT_EQ(RoundHalfAway(-2, value), sign * c.nearest) << value;
            EXPECT_EQ(RoundHalfUpAway(-2, value), sign * c.upward) << value;
        }
    }
    EXPECT_EQ(SimpleRound(3.14159265, 4), 3.1416);
    EXPECT_EQ(SimpleRound(-2.00005, 4), -2.0);
    EXPECT_EQ(SimpleRound(-3, 4), -3) << "a negative quantity keeps its value";
    // The first argument is a power of ten: -2 rounds to cents, 0 to units and 1 to tens, so 1235
    // becomes 1240. SimpleRound counts decimals instead, so its sign is the opposite.
    EXPECT_EQ(RoundHalfUpAway(0, 2.5), 3);
    EXPECT_EQ(RoundHalfUpAway(1, 1234), 1230);
    EXPECT_EQ(RoundHalfUpAway(1, 1235), 1240);
    EXPECT_EQ(std::fegetround(), mode) << "the rounding mode is left alone";
}

// The tax of an amount at a rate: stepwise from four decimals to cents, the sign of the amount. The
// stepwise rule takes 1.41 at 14.5 % (0.20445) down, as the billing side's does.
TEST(PastelCommon, TaxAndTheAmountExclusiveOfTax)
{
    // The same amount is read in two ways: as exclusive for the tax (100.30 * 15 % = 15.045, up to
    // 15.05) and as inclusive for the last column (100.30 / 1.15 = 87.217, so 87.22).
    struct Case {
        double rate, amount, tax, exclusive;
    } cases[] = {
        {14.5, 1.41, 0.2, 1.23}, {15, 100.3, 15.05, 87.22}, {15, -100, -15, -86.96}, {15, 115, 17.25, 100},
        {16.5, 10.01, 1.65, 8.59}, {0, 80, 0, 80},
    };
    for (const Case& c : cases) {
        // Comparing whole cents keeps the last binary digit of a result out of this test.
        EXPECT_EQ(std::llround(TaxAtRate(c.rate, c.amount) * 100), std::llround(c.tax * 100)) << c.rate << " " << c.amount;
        EXPECT_EQ(std::llround(ExclusiveAtRate(c.rate, c.amount) * 100), std::llround(c.exclusive * 100))
            << c.rate << " " << c.amount;
    }
}

class PastelLog : public pastel::testing::PastelTest {};

TEST_F(PastelLog, StartsAgainAboveHalfAMillionBytes)
{
    const QString folder = PastelLogFolder();
    ASSERT_EQ(folder, home.filePath("data") + "/ZYN Tolvan/") << "under the user's data folder, made when missing";
    EXPECT_EQ(QFile::permissions(folder) & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeGroup | QFile::ExeOther),
              QFile::Permissions()) << "the user's alone";
    const QString path = folder + "pastel.log";

    WriteLogLine("first", "pastel.log");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    file.close();
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[0], ".:: pastel.log file created ::.");
    EXPECT_TRUE(lines[1].endsWith(": first")) << lines[1].constData();
    EXPECT_TRUE(QRegularExpression("^\\d\\d-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d: first$").match(QString(lines[1])).hasMatch());

    // The two sizes lie on either side of the limit: the check is "more than 500000", made before
    // the new line is added, so a file may end up longer than that by one line.
    for (const qint64 size : {qint64(500000), qint64(500001)}) {
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray(size, 'x'));
        file.close();
        WriteLogLine("next", "pastel.log");
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray content = file.readAll();
        file.close();
        if (size == 500000) {
            EXPECT_TRUE(content.startsWith(QByteArray(500000, 'x'))) << "exactly 500000 bytes is appended to";
            EXPECT_TRUE(content.endsWith(": next\n"));
        } else {
            EXPECT_TRUE(content.startsWith(".:: pastel.log file created ::.\n")) << "above 500000 bytes starts again";
            EXPECT_LT(content.size(), 200);
        }
    }
}

TEST_F(PastelLog, AFolderThatCannotBeMadeIsSwallowed)
{
    // SetUp makes the config folder but not the data folder, so the name is still free for a plain
    // file, which then blocks the creation of the log folder below it.
    QFile blocker(home.filePath("data"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the data folder should be
    blocker.close();
    EXPECT_EQ(PastelLogFolder(), QString());
    WriteLogLine("lost", "pastel.log"); // no exception, nothing written
    EXPECT_FALSE(QFile::exists(home.filePath("data") + "/ZYN Tolvan/pastel.log"));
}

TEST(PastelDates, FourByteDates)
{
    // The bytes are day, month, then the year with its low byte first: 2021 is 0x07E5 and is
    // stored as E5 07.
    EXPECT_EQ(DateToPastelDate(QDate(2021, 3, 15)), QByteArray("\x0F\x03\xE5\x07", 4));
    EXPECT_EQ(PastelDateToDate(QByteArray("\x0F\x03\xE5\x07", 4)), QDate(2021, 3, 15));
    EXPECT_EQ(DateToPastelDate(QDate()), QByteArray(4, '\0'));

    // A field whose year bytes are both 32 or less reads as empty and gives 1 January 1980, as
    // does a day the calendar lacks. Writing accepts such years, so a date in 2048 (bytes 0 and 8)
    // does not survive being written and read back, while 2081 (33 and 8) does.
    struct Case {
        QByteArray bytes;
        QDate expected;
        const char* what;
    } cases[] = {
        {QByteArray(4, '\0'), QDate(1980, 1, 1), "four zero bytes"},
        {QByteArray("    ", 4), QDate(1980, 1, 1), "blanks"},
        {DateToPastelDate(QDate(2048, 6, 1)), QDate(1980, 1, 1), "year 2048: both year bytes 32 or less"},
        {DateToPastelDate(QDate(1824, 6, 1)), QDate(1980, 1, 1), "year 1824: bytes 32 and 7"},
        {DateToPastelDate(QDate(1792, 6, 1)), QDate(1980, 1, 1), "year 1792: a zero low byte cuts the field"},
        {QByteArray("\x1F\x02\xE5\x07", 4), QDate(1980, 1, 1), "31 February"},
        {QByteArray("\x01\x0D\xE5\x07", 4), QDate(1980, 1, 1), "month 13"},
        {DateToPastelDate(QDate(1999, 12, 31)), QDate(1999, 12, 31), "last day of 1999"},
        {DateToPastelDate(QDate(2080, 2, 29)), QDate(1980, 1, 1), "year 2080: bytes 32 and 8"},
        {DateToPastelDate(QDate(2081, 2, 28)), QDate(2081, 2, 28), "year 2081: low byte 33"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PastelDateToDate(c.bytes), c.expected) << c.what;
    // An OLE date counts days from 30 December 1899.
    EXPECT_DOUBLE_EQ(ToOleDate(QDate(1980, 1, 1)), 29221);
    EXPECT_EQ(FromOleDate(ToOleDate(QDate(2999, 12, 31))), QDate(2999, 12, 31));
}
