/*
 * Works out tax, percentages and number formats for document amounts, and reads single fields from
 * the record that a file's shared table object currently holds. A seek or search positions the
 * object; the short readers then take their values from that record, and give an empty text, zero,
 * false or the empty date when the last read failed. The parameter routines fetch the first record
 * themselves. The seeks, existence tests and open-item sums move the current record, so fields
 * wanted from an earlier one must be taken before calling them.
 */
#include "ledger_pastel/core/SharedReaders.h"

#include "ledger_pastel/core/MasterReaders.h"
#include "ledger_pastel/core/PastelDates.h"
#include "ledger_pastel/core/ReaderSupport.h"

#include "maker/UpwardRounding.h"
#include "maker/ZYNCommon.h"

#include <cmath>

namespace pastel {

using namespace detail;

namespace {

// Goes back to the first record at each call instead of relying on an earlier read; null when
// there is no layout or that read fails.
PastelTable* InventoryParameters()
{
    PastelTable* t = Existing(PastelFile::AccPrmSt);
    if (t)
        t->GetFirst();
    return t && t->HasRecord() ? t : nullptr;
}

PastelTable* Header() { return Checked(PastelFile::AccHistH); }
PastelTable* OpenItem() { return Checked(PastelFile::AccOI); }

// Two decimals are asked for as -2, the opposite sign to SimpleRound: a stored 2.675 comes back as
// 2.68.
double HeaderAmount(const char* field, bool rounded)
{
    PastelTable* t = Header();
    if (!t)
        return 0;
    const double value = t->record().float64(field);
    return rounded ? RoundHalfUpAway(-2, value) : value;
}

// The width of a document number in the open-item keys of the version.
int ReferenceWidth(const PastelTable& t) { return t.dataVersion() >= 6 ? 25 : 8; }

// Low byte first, whatever the machine's own order: type 103 becomes 67 00 in hex.
QByteArray TypeBytes(int16_t docType)
{
    QByteArray bytes(2, '\0');
    bytes[0] = char(docType & 0xFF);
    bytes[1] = char((docType >> 8) & 0xFF);
    return bytes;
}

int16_t SeekHeader(PastelTable& t, const QString& number, int16_t docType, bool greaterOrEqual)
{
    t.SetKey(4);
    t.ClearKeyBuffer();
    t.PutKeyInfo(maker::ToAnsi(number.left(8)), 0, 8);
    t.PutKeyInfo(TypeBytes(docType), 8, 1);
    return greaterOrEqual ? t.GetGE() : t.GetEqual();
}

} // namespace

// The rate counts to two decimals, so 0.004 percent is no tax at all. The tax is worked out on the
// magnitude and the sign put back, so at 15 percent 200 gives 30 and -200 gives -30.
double TaxAtRate(double rate, double amount)
{
    const double r = SimpleRound(rate, 2);
    if (r == 0)
        return 0;
    const double tax = maker::RoundStepwise(r * std::fabs(amount) / 100.0, 4, 2);
    return amount < 0 ? -tax : tax;
}

// Takes out the tax already inside the amount, r / (100 + r) of it: 115 at 15 percent holds 15 and
// leaves 100.
double ExclusiveAtRate(double rate, double amount)
{
    const double r = SimpleRound(rate, 2);
    if (r == 0)
        return amount;
    const double magnitude = std::fabs(amount);
    // Starts after SimpleRound, which works in its caller's mode and would otherwise round the
    // rate differently.
    const maker::UpwardRounding upward; // the part of the tax and the difference round upwards too
    const double exclusive = magnitude - maker::RoundStepwise(magnitude * r / (100.0 + r), 4, 2);
    return amount < 0 ? -exclusive : exclusive;
}

double TaxOnAmount(int taxCode, double amount) { return TaxAtRate(TaxRateOfCode(taxCode), amount); }

double AmountExclusiveOfTax(int taxCode, double amount) { return ExclusiveAtRate(TaxRateOfCode(taxCode), amount); }

double PercentOfAmount(int lineType, int32_t percent1, int32_t percent2, double amount)
{
    if (lineType == -2 || lineType == -4 || (percent1 == 0 && percent2 == 0))
        return 0;
    // The second percent is taken of the first one's result, not of the amount: 200 with 1000 and
    // 500 (10 and 5 percent) gives 20 + 1 = 21.
    const double d = (amount / 100.0) * (percent1 / 100.0);
    return d + (d / 100.0) * (percent2 / 100.0);
}

QString NumberDisplayFormat(int decimals)
{
    const QString part = decimals > 0 ? QStringLiteral(",0.") + QString(decimals, QLatin1Char('0')) : QStringLiteral(",0");
    return part + QStringLiteral(";-") + part;
}

int InventoryDecimals(int kind)
{
    PastelTable* t = InventoryParameters();
    if (!t)
        return 2;
    switch (kind) {
    case 0: return t->record().int16("QtyDecimals");
    case 1: return t->record().int16("SellDecimals");
    case 2: return t->record().int16("CostDecimals");
    default: return 0;
    }
}

QString DocumentTypeDescription(int docType)
{
    PastelTable* t = InventoryParameters();
    if (!t)
        return {};
    if (docType > 100)
        docType -= 100;
    // Checked after the subtraction: 111 passes as 11, while 100 is not reduced and gives an empty
    // text.
    if (docType < 1 || docType > 11)
        return {};
    const char* field = FieldOf(t, {"InvoiceDescript", "InvoiceDescription"});
    // The descriptions lie end to end, 16 bytes each, so type 3 or 103 starts 32 bytes into the
    // field.
    const int offset = t->layout()->field(field).offset + 16 * (docType - 1);
    return maker::FromAnsi(QByteArray(t->buffer() + offset, 16));
}

bool SharedNumbering()
{
    PastelTable* t = Existing(PastelFile::AccPrmSt);
    const char* field = FieldOf(t, {"NubmersPerUser", "NumbersPerUser"});
    // FieldOf accepts a null table, so this one test covers a missing file as well as a version
    // without the field; both count as shared.
    if (!field)
        return true;
    t->GetFirst();
    const uint8_t value = t->record().byte(field);
    // Version 3 looks at the lowest bit alone, the others at the whole byte: a 3 means not shared
    // in version 3 but shared elsewhere.
    return t->dataVersion() == 3 ? (value & 1) == 0 : value != 1;
}

QString DefaultStoreCode()
{
    const int version = Pastel().PastelDataVersion;
    if (version == 1)
        return {};
    QString store;
    if (version == 2 || version == 3) {
        PastelTable* t = InventoryParameters();
        if (t)
            store = TrimPastel(t->record().text("DefaultMultiStore"));
    } else {
        // Comes from the user record read last, so SeekPastelUser must have found the right user
        // before; after a failed seek the result is "001".
        store = TextField(Checked(PastelFile::AccUser), {"DefaultStoreCode"}, Trim::Both);
    }
    return store.isEmpty() ? QStringLiteral("001") : store;
}

int16_t SeekPastelUser(uint8_t userId)
{
    PastelTable* t = TableOf(PastelFile::AccUser);
    if (!t)
        return 4;
    t->SetKey(1);
    t->ClearKeyBuffer();
    t->PutKeyInfo(QByteArray(1, char(userId)), 0, 0);
    return t->GetEqual();
}

// The layout is tested first because SeekPastelUser does without it, but reading a field by name
// does not. The found user stays current and decides what DefaultStoreCode returns next.
int ReadUserType(uint8_t userId)
{
    if (!Existing(PastelFile::AccUser) || SeekPastelUser(userId) != 0)
        return -1;
    return TableOf(PastelFile::AccUser)->record().int16("TypeofUser");
}

int16_t ReadHeaderDocType()
{
    PastelTable* t = Header();
    return t ? t->record().int16("DocType") : 0;
}
QString ReadHeaderDocNo() { return TextField(Header(), {"DocNo"}, Trim::Both); }
QString ReadHeaderAccount() { return TextField(Header(), {"Account"}, Trim::Both); }
QDate ReadHeaderDate()
{
    PastelTable* t = Header();
    return t ? t->record().date("DocDate") : PastelEmptyDate();
}
QString ReadHeaderReference() { return TextField(Header(), {"Reference"}, Trim::Both); }
double ReadHeaderAmount1() { return HeaderAmount("Amount1", true); }
double ReadHeaderAmount2() { return HeaderAmount("Amount2", true); }
// Returned as stored, unlike the two amounts above.
double ReadHeaderAmount3() { return HeaderAmount("Amount3", false); }
bool ReadHeaderFlag() { return FlagField(Header(), "Flag"); }

// With type 0 a status of 0 may mean a later document than the one asked for, so compare
// ReadHeaderDocNo before relying on it.
int16_t SeekDocumentHeader(const QString& docNo, int16_t docType)
{
    PastelTable* t = TableOf(PastelFile::AccHistH);
    if (!t)
        return 4;
    return SeekHeader(*t, PadLeft(docNo, 8), docType, docType == 0);
}

bool DocumentHeaderExists(const QString& docNo, int16_t docType)
{
    PastelTable* t = TableOf(PastelFile::AccHistH);
    if (!t)
        return false;
    return SeekHeader(*t, FixWidth(docNo, 8), docType == 303 ? 103 : docType, false) == 0;
}

bool DocumentExistsAnyType(const QString& docNo, int16_t docType)
{
    // Reduced here too, although DocumentHeaderExists does it, because the counterpart is worked
    // out from it below: 103 leads to 3, whereas 303 would lead to 203.
    if (docType == 303)
        docType = 103;
    if (DocumentHeaderExists(docNo, docType))
        return true;
    return DocumentHeaderExists(docNo, int16_t(docType < 101 ? docType + 100 : docType - 100));
}

// Walks back from the end of key 8 to the nearest line of type 7 and adds one to its link number,
// 250 giving 251; 99 when there is none. The caller's key is put back, but not its record.
int32_t NextLineLinkNumber()
{
    PastelTable* t = Existing(PastelFile::AccHistL);
    if (!t)
        return 99;
    const int16_t previousKey = t->SetKey(8);
    int32_t result = 99;
    for (int16_t status = t->GetLast(); status == 0; status = t->GetPrev()) {
        if (t->record().int16("DocType") == 7) {
            result = t->record().int32("LinkNumber") + 1;
            break;
        }
    }
    t->SetKey(previousKey);
    return result;
}

QString ReadOpenItemDC() { return TextField(OpenItem(), {"OiDC"}, Trim::Both); }
QString ReadOpenItemKind() { return TextField(OpenItem(), {"OiEntryType"}, Trim::Both); }
QString ReadOpenItemAccount() { return TextField(OpenItem(), {"OiAccount"}, Trim::Both); }
QString ReadOpenItemDocNo() { return TextField(OpenItem(), {"OiReference"}, Trim::Both); }
QString ReadOpenItemMatchDoc() { return TextField(OpenItem(), {"OiAllocRef"}, Trim::Both); }
double ReadOpenItemAmount()
{
    PastelTable* t = OpenItem();
    return t ? t->record().float64("OiAmount") : 0;
}

// Sums the document's own open items that are matched to other documents. The search starts at the
// first key not below side, account and number, and stops at the first item that differs in one of
// them.
double OpenItemAllocated(const QString& dc, const QString& account, const QString& docNo)
{
    PastelTable* t = Existing(PastelFile::AccOI);
    if (!t)
        return 0;
    const int width = ReferenceWidth(*t);
    t->SetKey(0);
    t->ClearKeyBuffer();
    PutKeyText(*t, dc, 0, 1);
    PutKeyText(*t, account, 1, 6);
    t->PutKeyInfo(maker::ToAnsi(PadLeft(docNo, width).left(width)), 7, width);
    const QString number = TrimPastel(docNo);
    double sum = 0;
    for (int16_t status = t->GetGE(); status == 0; status = t->GetNext()) {
        // Another account may use the same number: its items are not this document's.
        if (ReadOpenItemDocNo() != number || ReadOpenItemAccount() != TrimPastel(account) ||
            ReadOpenItemDC() != TrimPastel(dc))
            break;
        // An item matched to its own number is the document itself, not an allocation.
        if (ReadOpenItemMatchDoc() != number)
            sum += ReadOpenItemAmount();
    }
    return sum;
}

// The opposite direction to OpenItemAllocated: sums kind 5 items of other numbers or the same that
// name this document as their match. Without an exact key the sum is 0.
double OpenItemAllocatedByKind(const QString& dc, const QString& account, const QString& docNo)
{
    PastelTable* t = Existing(PastelFile::AccOI);
    if (!t)
        return 0;
    const int width = ReferenceWidth(*t);
    t->SetKey(3);
    t->ClearKeyBuffer();
    PutKeyText(*t, dc, 0, 1);
    PutKeyText(*t, QStringLiteral("5"), 1, 1);
    PutKeyText(*t, account, 2, 6);
    t->PutKeyInfo(maker::ToAnsi(PadLeft(docNo, width).left(width)), 8, width);
    const QString number = TrimPastel(docNo);
    double sum = 0;
    for (int16_t status = t->GetEqual(); status == 0; status = t->GetNext()) {
        if (ReadOpenItemMatchDoc() != number || ReadOpenItemAccount() != TrimPastel(account) ||
            ReadOpenItemDC() != TrimPastel(dc))
            break;
        // Other kinds and items without a number of their own are passed over without ending the
        // walk.
        if (ReadOpenItemKind() == QLatin1String("5") && !ReadOpenItemDocNo().isEmpty())
            sum += ReadOpenItemAmount();
    }
    return sum;
}

QString ReadStoreCode() { return TextField(Checked(PastelFile::AccStore), {"StoreCode"}, Trim::Both); }
QString ReadStoreDescription() { return TextField(Checked(PastelFile::AccStore), {"Description"}, Trim::Both); }
bool ReadStoreBlocked() { return FlagField(Checked(PastelFile::AccStore), "Blocked"); }
QString ReadCategoryCode() { return TextField(Checked(PastelFile::AccICat), {"Code"}, Trim::Both); }
QString ReadCategoryDescription() { return TextField(Checked(PastelFile::AccICat), {"Description"}, Trim::Both); }

QString ReadUserDefinedLabel(int n)
{
    PastelTable* t = Existing(PastelFile::AccPrmDc);
    if (!t)
        return {};
    t->GetFirst();
    // Checked catches a failed GetFirst. Titles are 20 characters each, so title 3 is bytes 40 to
    // 59 of the field; an n outside it gives an empty text.
    return LineOf(Checked(PastelFile::AccPrmDc), {"UserDefinedDesc", "DrUserDefinedDesc"}, n, 20, Trim::Both);
}

} // namespace pastel
