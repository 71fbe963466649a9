/*
 * Fills the customer and delivery-contact buffers and writes them, customer first.
 * CreatePastelCustomer chooses insert or update by whether each file stands on a record, so both
 * must be sought beforehand; for a new customer the parameter defaults go in first and the given
 * details over them. The defaults come from small readers that fetch the parameter record again on
 * each call and fall back to a fixed value when there is none. The caller's transaction has to
 * cover both writes, since a failing contact write comes after the customer is written.
 * SuggestAccountCode stands apart and moves the customer file's position while it searches.
 */
#include "ledger_pastel/core/NewCustomer.h"

#include "ledger_pastel/core/CustomerReaders.h"
#include "ledger_pastel/core/ReaderSupport.h"

#include <QDateTime>
#include <QtEndian>

#include <cmath>
#include <stdexcept>

namespace pastel {

using namespace detail;

namespace {

// The customer parameter record, read afresh; nullptr when the file is not open or empty.
PastelTable* Parameters()
{
    PastelTable* t = Existing(PastelFile::AccPrmDc);
    return t && t->GetFirst() == 0 ? t : nullptr;
}

// The first two bytes of a parameter field as a 16-bit number.
int Int16At(std::initializer_list<const char*> names, int otherwise)
{
    // The bytes are little-endian whatever the processor: 1E 00 gives 30. The names are
    // alternative spellings between layouts; when none is found the caller's fallback is returned
    // and the table is not touched.
    PastelTable* t = Parameters();
    const char* name = FieldOf(t, names);
    return name ? qFromLittleEndian<int16_t>(t->record().bytes(name).constData()) : otherwise;
}

// Throws instead of returning null, so that CreatePastelCustomer stops before it has changed
// either buffer.
PastelTable& Required(PastelFile file)
{
    PastelTable* t = Existing(file);
    if (!t)
        throw std::runtime_error(PastelFileName(file).toStdString() + " is not open");
    return *t;
}

// Names the layout lacks are skipped, so one list can serve different versions.
void ZeroFields(PastelRecord& r, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (r.has(name))
            r.setBytes(name, QByteArray());
}

// Runs only for a new customer, on a cleared record and before CustomerDetails, which then
// replaces Blocked, UserDefined and, when one is given, CreditLimit. In the reverse order the
// defaults would wipe those details.
void NewCustomerDefaults(PastelRecord r, const TBasicAddress& d)
{
    ZeroFields(r, {"Balance", "LastBalance", "SalesBalance", "LastSalesBalance", "CurrBalance", "LastCurrBalance",
                   "LastCrdate", "Country", "UserDefined", "Freight", "Ship", "Password", "Spare", "LoyaltyProg",
                   "LoaltyCardNo"});
    r.setInt16("DebtorCategory", 0);
    r.setInt16("TaxCode", 0);
    r.setInt16("SettlementTerms", int16_t(ReadDefaultTerms()));
    r.setInt16("PaymentTerms", int16_t(ReadDefaultPayTerms()));
    // The discount is kept in hundredths: rounded, so that 12.34 % stays 1234 and not 1233.
    r.setInt16("Discount", int16_t(std::lround(ReadDefaultDiscount() * 100)));
    r.setByte("Blocked", 0);
    r.setByte("OpenItem", 1);
    r.setByte("OverrideTax", 0);
    r.setFloat64("LastCrAmount", 0);
    // The parameter byte is reduced to 0 or 1: a byte of 0 reads as true and is stored as 0, a
    // byte of 5 reads as false and is stored as 1. A missing parameter record gives 0.
    r.setByte("MonthOrDay", ReadDefaultMonthOrDay() ? 0 : 1);
    // The sense turns over here: the parameter character 0 is stored as 1 and other characters as
    // 0. A missing parameter record reads as "0" and so stores 1.
    r.setByte("IncExc", ReadDefaultIncExc() == QLatin1String("0") ? 1 : 0);
    r.setInt16("CurrencyCode", 0);
    // The limit travels as a double, which holds every 32-bit integer exactly, so converting it
    // back loses nothing.
    r.setInt32("CreditLimit", int32_t(ReadDefaultCreditLimit()));
    r.setInt16("InterestAfter", int16_t(ReadDefaultInterestAfter()));
    r.setInt16("PriceRegime", int16_t(ReadDefaultPriceRegime()));
    r.setInt16("UseAgedmessage", int16_t(ReadDefaultAgedMessage()));
    for (const char* ageing : {"AgeingBal120Days", "AgeingBal90Days", "AgeingBal60Days", "AgeingBal30Days", "AgeingBalCurrent"})
        r.setFloat64(ageing, 0);
    r.setInt16("StatPrintOrEmail", int16_t(ReadDefaultStatPrint()));
    r.setInt16("DocPrintorEmail", int16_t(ReadDefaultDocPrint()));
    r.setText("InterestPeriod", QStringLiteral("NNNNNNNNNNNNN"));
    r.setByte("LinkWeb", 0);
    r.setText("Number", d.Account);
    // This field and the two after it are not in every layout, hence the tests.
    if (r.has("CashAccount"))
        r.setByte("CashAccount", 0);
    if (r.has("CreateDate"))
        r.setDate("CreateDate", QDate::currentDate());
    if (r.has("AcceptMail"))
        r.setByte("AcceptMail", 1);
}

void CustomerDetails(PastelRecord r, const TBasicAddress& d)
{
    r.setText("Description", d.Name);
    // Elements count from 1 and the arrays from 0, so n = 5 writes Postal[4]. Empty lines are
    // written as well, so an existing customer's old text does not stay behind.
    for (int n = 1; n <= 5; ++n) {
        r.setElementText("Address", n, 30, d.Postal[size_t(n - 1)]);
        r.setElementText("UserDefined", n, 16, d.User[size_t(n - 1)]);
    }
    r.setText("ExemptRef", d.VatNo);
    if (r.has("UpdatedOn"))
        r.setText("UpdatedOn", QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")));
    // 0 stands for no limit given: a new customer keeps the parameter default and an existing one
    // the stored limit.
    if (d.CreditLimit != 0)
        r.setInt32("CreditLimit", d.CreditLimit);
    r.setByte("Blocked", d.Blocked ? 1 : 0);
}

void ContactDetails(PastelRecord r, const TBasicAddress& d, bool isNew)
{
    // Account and contact code identify the contact, so they are set only on a new record; an
    // update keeps the ones already there.
    if (isNew) {
        r.setText("Account", d.Account);
        r.setText("ContactCode", d.ContactCode);
        ZeroFields(r, {"SalesCode", "Unused"});
    }
    r.setText("ContactName", d.Contact);
    r.setText("Telephone", d.Phone);
    r.setText("CellPhone", d.Cell);
    r.setText("Fax", d.Fax);
    for (int n = 1; n <= 5; ++n)
        r.setElementText("DeliveryAddress", n, 30, d.Delivery[size_t(n - 1)]);
    r.setText("Email", d.Email);
    // One test answers for all four fields, which a layout is taken to have together.
    if (r.has("DocContact")) {
        r.setText("DocContact", d.DocContact);
        r.setText("DocEmail", d.DocEmail);
        r.setText("StatContact", d.StatContact);
        r.setText("StatEmail", d.StatEmail);
    }
}

int16_t Write(PastelTable& table, bool exists) { return exists ? table.Update() : table.Insert(); }

} // namespace

int16_t CreatePastelCustomer(const TBasicAddress& details)
{
    PastelTable& customers = Required(PastelFile::AccMasd);
    PastelTable& contacts = Required(PastelFile::AccDeliv);
    // Both answers are taken before any clearing, because they also choose between update and
    // insert further down.
    const bool customerExists = customers.HasRecord();
    const bool contactExists = contacts.HasRecord();
    // Removes what an earlier record left, since fields not set below would otherwise go into the
    // new one. A record that was found stays in the buffer, and its untouched fields are written
    // back as they were.
    if (!contactExists)
        contacts.ClearRecord();
    if (!customerExists)
        customers.ClearRecord();
    if (!customerExists)
        NewCustomerDefaults(customers.record(), details);
    CustomerDetails(customers.record(), details);
    ContactDetails(contacts.record(), details, !contactExists);
    // Each write's own status: two failures must not add up to success.
    if (const int16_t status = Write(customers, customerExists))
        return status;
    return Write(contacts, contactExists);
}

QString SuggestAccountCode(const QString& name)
{
    if (!TableOf(PastelFile::AccMasd))
        return {};
    static const QString removed = QStringLiteral(" ^&*%$\u00A3\"!()_-+=[]{}:;@'~#<,>.?/");
    QString rest;
    for (const QChar ch : name)
        if (!removed.contains(ch))
            rest += ch;
    // "O'Hara & Co" gives OHA. A shorter name gives a shorter prefix, so "Li" leads to LI001 and
    // an empty name to 001.
    const QString prefix = rest.left(3).toUpper();
    for (int n = 1; n <= 999; ++n) {
        // Zero padding keeps the number at three digits, 7 becoming 007, so a full prefix makes a
        // six-character code.
        const QString code = prefix + QString::number(n).rightJustified(3, QLatin1Char('0'));
        constexpr int16_t KeyNotFound = 4;
        if (SeekCustomer(code) == KeyNotFound)
            return code;
    }
    return {};
}

QString PostalAddressLabel(int n)
{
    PastelTable* t = Existing(PastelFile::AccPrmDc);
    // Without the file a numbered placeholder is built for any n; with it only 1 to 5 have a
    // label, read as 10 characters.
    if (!t)
        return QStringLiteral("Postal Address 0%1:").arg(n);
    t->GetFirst();
    if (n < 1 || n > 5)
        return {};
    return t->record().elementText("PostalAddress", n, 10);
}

int ReadDefaultTerms() { return Int16At({"DefaultTerms"}, 0); }
int ReadDefaultPayTerms() { return Int16At({"DefaultPayterms", "DefaultPayTerms01"}, 0); }
double ReadDefaultDiscount()
{
    PastelTable* t = Parameters();
    // Stored in hundredths: 1250 gives 12.5. NewCustomerDefaults multiplies by 100 again and
    // rounds.
    return t ? t->record().int16("DefaultDiscount") / 100.0 : 0;
}
double ReadDefaultCreditLimit()
{
    PastelTable* t = Parameters();
    return t ? t->record().int32("DefaultCreditLimit") : 0;
}
bool ReadDefaultMonthOrDay()
{
    PastelTable* t = Parameters();
    return !t || t->record().bytes("DfltMonthorDay").at(0) == 0;
}
QString ReadDefaultIncExc()
{
    PastelTable* t = Parameters();
    return t ? TrimPastel(maker::FromAnsi(t->record().bytes("DefaultIncExc").left(1))) : QStringLiteral("0");
}
int ReadDefaultInterestAfter()
{
    PastelTable* t = Parameters();
    // A missing parameter record gives -1, which keeps it apart from a stored 0;
    // NewCustomerDefaults passes the -1 on into the customer.
    return t ? t->record().int16("DefaultInterestAfter") : -1;
}
int ReadDefaultPriceRegime()
{
    PastelTable* t = Parameters();
    return t ? t->record().int16("DefaultPriceregime") : -1;
}
int ReadDefaultAgedMessage() { return Int16At({"DefaultAgedMess"}, 0); }
int ReadDefaultStatPrint() { return Int16At({"DfltStatPrnte"}, 0); }
int ReadDefaultDocPrint() { return Int16At({"DfltDocPrntEM", "DfltDocPrntEm"}, 0); }

} // namespace pastel
