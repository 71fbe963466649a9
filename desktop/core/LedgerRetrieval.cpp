/*
 * Copies the master lists of a Pastel or Palladium ledger object into the billing tables, finding
 * each row by its key. For most lists RunWalk moves the ledger object from record to record, while
 * a callback reads the current one through Text and Flag and hands the values to a KeyedWrite in
 * the order Begin, Set, Post. Posts are committed one by one, so an exception from a ledger call
 * leaves the earlier rows in place. A row the database refuses is only counted, and ReportLeftOut
 * tells the user once at the end. Rows the ledger no longer holds are not deleted.
 */
#include "desktop/core/LedgerRetrieval.h"

#include "desktop/core/CoreSettings.h"
#include "desktop/core/LedgerServers.h"
#include "desktop/core/ufbData.h"

#include "maker/zynTaskDialog.h"
#include "platform/com/Variant.h"
#include "platform/firebird/Dataset.h"

#include <QDate>
#include <QDateTime>
#include <QLoggingCategory>

#include <functional>

namespace desktop {

using ledger::IzynTBPastel;
using ledger::Izyntbpalladium;
using platform::com::HRESULT;
using platform::com::Variant;
using platform::com::VARIANT;
using platform::com::VARIANT_BOOL;
using platform::com::VARIANT_FALSE;
using platform::firebird::Dataset;

namespace {

Q_LOGGING_CATEGORY(lcRetrieval, "zyn.ledger.retrieval")

// ---- reading the ledger object

template <typename Server>
QString Text(Server& server, HRESULT (Server::*getter)(VARIANT*), const char* member, bool trim = true)
{
    // The member name serves only to identify the call to CheckLedgerCall. Pass trim as false
    // where the ledger's spacing has to survive, as for the Palladium tax code, which is matched
    // by its exact text.
    Variant value;
    CheckLedgerCall((server.*getter)(value.get()), member);
    return trim ? value.toText().trimmed() : value.toText();
}

// Reads a yes/no member. The test is against VARIANT_FALSE because COM's true is -1, not 1;
// callers that store a flag turn it into 1 or 0 themselves.
template <typename Server>
bool Flag(Server& server, HRESULT (Server::*getter)(VARIANT_BOOL*), const char* member)
{
    VARIANT_BOOL value = VARIANT_FALSE;
    CheckLedgerCall((server.*getter)(&value), member);
    return value != VARIANT_FALSE;
}

// Pastel positioning members: a record is there while the status is 0.
bool PastelThere(IzynTBPastel& pastel, HRESULT (IzynTBPastel::*move)(short*), const char* member)
{
    // Starts at a value other than 0, so a call that leaves the status untouched reads as no
    // record and ends the walk.
    short status = -1;
    CheckLedgerCall((pastel.*move)(&status), member);
    return status == 0;
}

QString PastelAddress(IzynTBPastel& pastel, HRESULT (IzynTBPastel::*getter)(short, VARIANT*), short line,
                      const char* member)
{
    Variant value;
    CheckLedgerCall((pastel.*getter)(line, value.get()), member);
    return value.toText().trimmed();
}

// OLE dates count days from 30 December 1899, with the time of day as the fraction. The cast drops
// the fraction: 2.75 gives 1 January 1900, and 0 gives the base date itself.
QDate OleDate(double date) { return QDate(1899, 12, 30).addDays(static_cast<qint64>(date)); }

// A walk over one master list: nothing when it does not open; else every record, then close.
struct Walk {
    // open, first and next answer true for success or for a record being there. The callbacks
    // refer to the ledger object without owning it, so a Walk must not outlive that object.
    std::function<bool()> open;
    std::function<bool()> first;
    std::function<bool()> next;
    std::function<void()> close;
};

// Calls record once for each position, after first and after every successful next. A list that
// opens but is empty is still closed; one that does not open is not, and the caller gets no sign
// of it.
void RunWalk(const Walk& walk, const std::function<void()>& record)
{
    if (!walk.open())
        return;
    for (bool there = walk.first(); there; there = walk.next())
        record();
    walk.close();
}

// Only open and close differ between the Palladium lists. palFirstRecord and palnextRecord take no
// list argument, so they work on whichever list was opened last, and walks on one object must not
// be nested.
Walk PalladiumWalk(Izyntbpalladium& p, HRESULT (Izyntbpalladium::*open)(VARIANT_BOOL*), const char* openName,
                   HRESULT (Izyntbpalladium::*close)(VARIANT_BOOL*), const char* closeName)
{
    return {[&p, open, openName] { return Flag(p, open, openName); },
            [&p] { return Flag(p, &Izyntbpalladium::palFirstRecord, "palFirstRecord"); },
            [&p] { return Flag(p, &Izyntbpalladium::palnextRecord, "palnextRecord"); },
            [&p, close, closeName] { Flag(p, close, closeName); }};
}

// ---- writing the billing tables

// One dataset over a table, positioned by key for each ledger record: the record's row is edited,
// or a new one appended, and posted (committed at once). A row the database refuses is left out.
class KeyedWrite {
public:
    // The select must take its parameters under the names given to Begin. AutoCommit makes each
    // Post final on its own, so a later failure does not undo the rows before it.
    KeyedWrite(const QString& table, const QString& select, const QStringList& keys)
        : m_data(fbData().zynDB, fbData().UpdateTrans, fbData().UpdateTrans)
    {
        m_data.TableName = table;
        m_data.SelectSQL = select;
        m_data.KeyFields = keys;
        m_data.AutoCommit = true;
    }
    ~KeyedWrite() { m_data.Close(); }

    // Positions on the row of the parameters; true when a new row was appended.
    bool Begin(const QVariantMap& params)
    {
        // Closed first so that Open runs the select again with the new key values instead of
        // staying on the previous record's row.
        m_data.Close();
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            m_data.SetParam(it.key(), it.value());
        m_data.Open();
        // No row for the key means a new one. On an existing row, columns that the caller does not
        // Set keep their values, which is how a rate group chosen in the billing program survives
        // a retrieval.
        if (m_data.IsEmpty()) {
            m_data.Append();
            return true;
        }
        m_data.Edit();
        return false;
    }
    void Set(const QString& column, const QVariant& value) { m_data.SetField(column, value); }
    QString Current(const QString& column) const { return m_data.FieldByName(column).AsString(); }

    // Only the write itself is guarded. A failure while reading the ledger or looking up the row
    // passes through and ends the retrieval, but a refused row lets the walk go on.
    void Post()
    {
        try {
            m_data.Post();
        } catch (const std::exception& e) {
            // Drops the pending edit so the dataset can be used for the next record.
            m_data.Cancel();
            const QString reason = QString::fromUtf8(e.what());
            qCWarning(lcRetrieval).noquote() << m_data.TableName << "row left out:" << reason;
            // Keeps the reason of the first refusal only; the later ones go to the log.
            if (m_leftOut++ == 0)
                m_firstReason = reason;
        }
    }

    // Says how many records were left out, and the reason of the first.
    void ReportLeftOut() const
    {
        if (m_leftOut == 0)
            return;
        // The table and the reason go in through one arg call, so a percent marker inside the
        // database's error text is not taken for a placeholder.
        maker::ShowTaskMessage(QString(), QString(),
                               QStringLiteral("%1 record(s) from the ledger could not be written to %2. The first "
                                              "failed with: %3")
                                   .arg(m_leftOut)
                                   .arg(m_data.TableName, m_firstReason),
                               maker::cbOK, maker::tiWarning, 0);
    }

private:
    Dataset m_data;
    int m_leftOut = 0;
    QString m_firstReason;
};

// A customer row without a rate group gets the default one; a set one stays.
void KeepOrDefaultRateGroup(KeyedWrite& customer)
{
    // Has to run between Begin and Post: it reads the row that Begin positioned on and may change
    // it.
    if (customer.Current(QStringLiteral("RATEID")).trimmed().isEmpty())
        customer.Set(QStringLiteral("RATEID"), GetDefaultRateGroup());
}

// Shared by the Pastel and Palladium routines, so both match existing rows the same way. Tax codes
// have no common select, because each ledger identifies them by a different column.
const QString kProductSelect = QStringLiteral("SELECT * FROM ACCPRODUCT WHERE ITEMCODE = :ITEMCODE");
const QString kGLSelect = QStringLiteral("SELECT * FROM ACCGLCODES WHERE GLCODE = :GLCODE");
const QString kCustomerSelect = QStringLiteral("SELECT * FROM ACCCUSTOMER WHERE ACCOUNTNR = :ACCOUNTNR");

} // namespace

// ---- Pastel

void PastelRetrieveProducts(IzynTBPastel& p)
{
    KeyedWrite row(QStringLiteral("ACCPRODUCT"), kProductSelect, {QStringLiteral("ITEMCODE")});
    RunWalk({[&] { return Flag(p, &IzynTBPastel::OpenProductMaster, "OpenProductMaster"); },
             [&] { return PastelThere(p, &IzynTBPastel::getProductFirst, "getProductFirst"); },
             [&] { return PastelThere(p, &IzynTBPastel::getProductNext, "getProductNext"); },
             [&] { CheckLedgerCall(p.CloseProductMaster(), "CloseProductMaster"); }},
            [&] {
                const QString code = Text(p, &IzynTBPastel::get_getProductCode, "getProductCode");
                row.Begin({{QStringLiteral("ITEMCODE"), code}});
                // The key is set as well as looked up, so that an appended row carries it. The
                // other routines do the same.
                row.Set(QStringLiteral("ITEMCODE"), code);
                row.Set(QStringLiteral("DESCRIPTION"), Text(p, &IzynTBPastel::get_getProductDetails, "getProductDetails"));
                row.Set(QStringLiteral("BLOCKED"), Flag(p, &IzynTBPastel::get_getProductBlocked, "getProductBlocked") ? 1 : 0);
                // Written on found rows too, so a row whose code also exists in the ledger loses
                // its internal mark.
                row.Set(QStringLiteral("INTERNAL"), 0);
                row.Post();
            });
    row.ReportLeftOut();
}

void PastelRetrieveGLCodes(IzynTBPastel& p)
{
    KeyedWrite row(QStringLiteral("ACCGLCODES"), kGLSelect, {QStringLiteral("GLCODE")});
    RunWalk({[&] { return Flag(p, &IzynTBPastel::OpenNominalMaster, "OpenNominalMaster"); },
             [&] { return PastelThere(p, &IzynTBPastel::getNominalFirst, "getNominalFirst"); },
             [&] { return PastelThere(p, &IzynTBPastel::getNominalNext, "getNominalNext"); },
             [&] { CheckLedgerCall(p.CloseNominalMaster(), "CloseNominalMaster"); }},
            [&] {
                const QString code = Text(p, &IzynTBPastel::get_getNominalCode, "getNominalCode");
                row.Begin({{QStringLiteral("GLCODE"), code}});
                row.Set(QStringLiteral("GLCODE"), code);
                row.Set(QStringLiteral("GLDESCRIPTION"), Text(p, &IzynTBPastel::get_getNominalTitle, "getNominalTitle"));
                row.Set(QStringLiteral("BLOCKED"), Flag(p, &IzynTBPastel::get_getNominalBlocked, "getNominalBlocked") ? 1 : 0);
                row.Set(QStringLiteral("INTERNAL"), 0);
                row.Post();
            });
    row.ReportLeftOut();
}

void PastelRetrieveTaxCodes(IzynTBPastel& p)
{
    // Tax codes are read by number, not by first and next, so this routine opens and closes the
    // table itself instead of using RunWalk.
    if (!Flag(p, &IzynTBPastel::OpenTaxTable, "OpenTaxTable"))
        return;
    KeyedWrite row(QStringLiteral("ACCTAXCODES"), QStringLiteral("SELECT * FROM ACCTAXCODES WHERE TAXCODE = :TAXCODE"),
                   {QStringLiteral("TAXCODE")});
    // Every number from 1 to 99 is written, with no test for an empty title, so the table gets a
    // row even for a code without a description. The ledger's own number is the TAXCODE.
    for (short code = 1; code <= 99; ++code) {
        Variant title;
        CheckLedgerCall(p.get_getTaxTitle(code, title.get()), "getTaxTitle");
        double start = 0, end = 0, rate = 0;
        CheckLedgerCall(p.getTaxStartDate(code, &start), "getTaxStartDate");
        CheckLedgerCall(p.getTaxEndDate(code, &end), "getTaxEndDate");
        CheckLedgerCall(p.get_getTaxPercentage(code, &rate), "getTaxPercentage");
        row.Begin({{QStringLiteral("TAXCODE"), code}});
        row.Set(QStringLiteral("TAXCODE"), code);
        row.Set(QStringLiteral("TAXDESCR"), title.toText().trimmed());
        row.Set(QStringLiteral("TAXSTART"), OleDate(start));
        row.Set(QStringLiteral("TAXEND"), OleDate(end));
        row.Set(QStringLiteral("TAXRATE"), rate);
        row.Post();
    }
    CheckLedgerCall(p.CloseTaxTable(), "CloseTaxTable");
    row.ReportLeftOut();
}

void PastelRetrieveCustomers(IzynTBPastel& p)
{
    // Two datasets, because one customer record can lead to one ACCCUSTOMER row and several
    // ACCDELIVERY rows, with refusals counted for each table separately.
    KeyedWrite customer(QStringLiteral("ACCCUSTOMER"), kCustomerSelect, {QStringLiteral("ACCOUNTNR")});
    KeyedWrite delivery(QStringLiteral("ACCDELIVERY"),
                        QStringLiteral("SELECT * FROM ACCDELIVERY WHERE ACCOUNTNR = :ACCOUNTNR AND DELCODE = :DELCODE"),
                        {QStringLiteral("ACCOUNTNR"), QStringLiteral("DELCODE")});
    const auto contactText = [&](HRESULT (IzynTBPastel::*getter)(VARIANT*), const char* member) {
        return Text(p, getter, member);
    };
    RunWalk({[&] { return Flag(p, &IzynTBPastel::OpenCustomerMaster, "OpenCustomerMaster"); },
             [&] { return PastelThere(p, &IzynTBPastel::getCustomerFirst, "getCustomerFirst"); },
             [&] { return PastelThere(p, &IzynTBPastel::getCustomerNext, "getCustomerNext"); },
             [&] { Flag(p, &IzynTBPastel::CloseCustomerMaster, "CloseCustomerMaster"); }},
            [&] {
                const QString account = Text(p, &IzynTBPastel::get_getCustomerAccount, "getCustomerAccount");
                // Contacts are located before any field is read, since the phone, fax, cell,
                // contact and email members used for the customer row are the same ones the
                // delivery loop reads again after each getContactNext.
                short contactStatus = -1;
                {
                    // The inner block releases both variants as soon as the call is done. A
                    // contact was found only if the status comes back as 0.
                    Variant accountValue(account), blank{QString()};
                    CheckLedgerCall(p.LocateCustomerContact(accountValue.value(), blank.value(), &contactStatus),
                                    "LocateCustomerContact");
                }
                customer.Begin({{QStringLiteral("ACCOUNTNR"), account}});
                customer.Set(QStringLiteral("ACCOUNTNR"), account);
                customer.Set(QStringLiteral("INTERNAL"), 0);
                customer.Set(QStringLiteral("NAME"), Text(p, &IzynTBPastel::get_getCustomerName, "getCustomerName"));
                for (short line = 1; line <= 5; ++line)
                    customer.Set(QStringLiteral("ADDRESS%1").arg(line),
                                 PastelAddress(p, &IzynTBPastel::get_getCustomerAddress, line, "getCustomerAddress"));
                customer.Set(QStringLiteral("TELEPHONE"), contactText(&IzynTBPastel::get_getCustomerPhone, "getCustomerPhone"));
                customer.Set(QStringLiteral("FAX"), contactText(&IzynTBPastel::get_getCustomerFax, "getCustomerFax"));
                customer.Set(QStringLiteral("CELLPHONE"), contactText(&IzynTBPastel::get_getCustomerCell, "getCustomerCell"));
                customer.Set(QStringLiteral("CONTACT"), contactText(&IzynTBPastel::get_getCustomerContact, "getCustomerContact"));
                customer.Set(QStringLiteral("DOCSCONTACT"),
                             contactText(&IzynTBPastel::get_getCustomerDocContact, "getCustomerDocContact"));
                customer.Set(QStringLiteral("EMAIL"), contactText(&IzynTBPastel::get_getCustomerEmail, "getCustomerEmail"));
                customer.Set(QStringLiteral("DOCSEMAIL"),
                             contactText(&IzynTBPastel::get_getCustomerDocEmail, "getCustomerDocEmail"));
                customer.Set(QStringLiteral("BLOCKED"),
                             Flag(p, &IzynTBPastel::get_getCustomerBlocked, "getCustomerBlocked") ? 1 : 0);
                customer.Set(QStringLiteral("SALESCODE"),
                             contactText(&IzynTBPastel::get_getCustomerSalesCode, "getCustomerSalesCode"));
                customer.Set(QStringLiteral("VATNO"), Text(p, &IzynTBPastel::getCustomerVATNo, "getCustomerVATNo"));
                // The rate group belongs to the billing side and is not read from the ledger, so
                // it is only filled in when blank.
                KeepOrDefaultRateGroup(customer);
                customer.Post();

                // Each contact with an ID becomes a delivery row keyed by account and ID. The loop
                // also runs when the customer row was refused, because Post does not throw for
                // that.
                while (contactStatus == 0) {
                    // getContactNext can move on to another customer's contacts. With contacts of
                    // A1, A1 and A2, the first two are written for A1 and the third ends the loop.
                    if (Text(p, &IzynTBPastel::getContactAccount, "getContactAccount") != account)
                        break;
                    const QString contactId = contactText(&IzynTBPastel::get_getCustomerContactID, "getCustomerContactID");
                    // The ID is the DELCODE half of the key, so a contact without one is passed
                    // over, but the loop still moves on to the next.
                    if (!contactId.isEmpty()) {
                        delivery.Begin({{QStringLiteral("ACCOUNTNR"), account}, {QStringLiteral("DELCODE"), contactId}});
                        delivery.Set(QStringLiteral("ACCOUNTNR"), account);
                        delivery.Set(QStringLiteral("DELCODE"), contactId);
                        for (short line = 1; line <= 5; ++line)
                            delivery.Set(QStringLiteral("ADDRESS%1").arg(line),
                                         PastelAddress(p, &IzynTBPastel::get_getCustomerDelivery, line, "getCustomerDelivery"));
                        delivery.Set(QStringLiteral("CONTACT"), contactText(&IzynTBPastel::get_getCustomerContact, "getCustomerContact"));
                        delivery.Set(QStringLiteral("TELEPHONE"), contactText(&IzynTBPastel::get_getCustomerPhone, "getCustomerPhone"));
                        delivery.Set(QStringLiteral("FAX"), contactText(&IzynTBPastel::get_getCustomerFax, "getCustomerFax"));
                        delivery.Set(QStringLiteral("CELLPHONE"), contactText(&IzynTBPastel::get_getCustomerCell, "getCustomerCell"));
                        delivery.Set(QStringLiteral("EMAIL"), contactText(&IzynTBPastel::get_getCustomerEmail, "getCustomerEmail"));
                        delivery.Set(QStringLiteral("SALESCODE"),
                                     contactText(&IzynTBPastel::get_getCustomerSalesCode, "getCustomerSalesCode"));
                        delivery.Post();
                    }
                    // Reset so that a call that does not set the status ends the loop; the old 0
                    // would keep it going.
                    contactStatus = -1;
                    CheckLedgerCall(p.getContactNext(&contactStatus), "getContactNext");
                }
            });
    customer.ReportLeftOut();
    delivery.ReportLeftOut();
}

// ---- Palladium

void PalladiumRetrieveProducts(Izyntbpalladium& p)
{
    KeyedWrite row(QStringLiteral("ACCPRODUCT"), kProductSelect, {QStringLiteral("ITEMCODE")});
    RunWalk(PalladiumWalk(p, &Izyntbpalladium::palOpenStock, "palOpenStock", &Izyntbpalladium::palCloseStock, "palCloseStock"),
            [&] {
                // BLOCKED is not set from this ledger, so an existing product keeps the value it
                // has.
                const QString code = Text(p, &Izyntbpalladium::Get_palStockCode, "palStockCode");
                row.Begin({{QStringLiteral("ITEMCODE"), code}});
                row.Set(QStringLiteral("ITEMCODE"), code);
                row.Set(QStringLiteral("DESCRIPTION"), Text(p, &Izyntbpalladium::Get_palStockDetails, "palStockDetails"));
                row.Set(QStringLiteral("INTERNAL"), 0);
                row.Post();
            });
    row.ReportLeftOut();
}

void PalladiumRetrieveGLCodes(Izyntbpalladium& p)
{
    KeyedWrite row(QStringLiteral("ACCGLCODES"), kGLSelect, {QStringLiteral("GLCODE")});
    RunWalk(PalladiumWalk(p, &Izyntbpalladium::palOpenGL, "palOpenGL", &Izyntbpalladium::palCloseGL, "palCloseGL"), [&] {
        const QString code = Text(p, &Izyntbpalladium::Get_palGLAccount, "palGLAccount");
        row.Begin({{QStringLiteral("GLCODE"), code}});
        row.Set(QStringLiteral("GLCODE"), code);
        row.Set(QStringLiteral("GLDESCRIPTION"), Text(p, &Izyntbpalladium::Get_palGLDetails, "palGLDetails"));
        row.Set(QStringLiteral("BLOCKED"), Flag(p, &Izyntbpalladium::Get_palGLInactive, "palGLInactive") ? 1 : 0);
        row.Set(QStringLiteral("INTERNAL"), 0);
        row.Post();
    });
    row.ReportLeftOut();
}

void PalladiumRetrieveTaxCodes(Izyntbpalladium& p)
{
    // The parameter named TAXCODE carries the ledger's text code and is compared with EXTCODE; the
    // TAXCODE column holds a number given out here. KeyFields names that column, not the one
    // searched.
    KeyedWrite row(QStringLiteral("ACCTAXCODES"), QStringLiteral("SELECT * FROM ACCTAXCODES WHERE EXTCODE = :TAXCODE"),
                   {QStringLiteral("TAXCODE")});
    RunWalk(PalladiumWalk(p, &Izyntbpalladium::palOpenTax, "palOpenTax", &Izyntbpalladium::palCloseTax, "palCloseTax"), [&] {
        // Left untrimmed, because this text is both the look-up value and what is stored in
        // EXTCODE.
        const QString code = Text(p, &Izyntbpalladium::Get_palTaxCode, "palTaxCode", false);
        double rate = 0;
        CheckLedgerCall(p.Get_palTaxRate(&rate), "palTaxRate");
        // Only a new row gets a number. If 1, 2 and 4 are taken, a new ledger code is stored under
        // 3; the next retrieval finds it by EXTCODE and leaves the 3 alone, so references to it
        // stay valid.
        if (row.Begin({{QStringLiteral("TAXCODE"), code}}))
            row.Set(QStringLiteral("TAXCODE"), NextFreeTaxCode());
        row.Set(QStringLiteral("EXTCODE"), code);
        row.Set(QStringLiteral("TAXDESCR"), Text(p, &Izyntbpalladium::Get_palTaxDescription, "palTaxDescription"));
        // No validity dates are read from this ledger, so the row gets a fixed wide range. The
        // start is the same day that OleDate gives for 0.
        row.Set(QStringLiteral("TAXSTART"), QDate(1899, 12, 30));
        row.Set(QStringLiteral("TAXEND"), QDate(2999, 12, 31));
        row.Set(QStringLiteral("TAXRATE"), rate);
        row.Post();
    });
    row.ReportLeftOut();
}

void PalladiumRetrieveCustomers(Izyntbpalladium& p)
{
    // Fills ACCCUSTOMER only; no delivery rows are written for this ledger.
    KeyedWrite row(QStringLiteral("ACCCUSTOMER"), kCustomerSelect, {QStringLiteral("ACCOUNTNR")});
    const auto text = [&](HRESULT (Izyntbpalladium::*getter)(VARIANT*), const char* member) {
        return Text(p, getter, member);
    };
    RunWalk(PalladiumWalk(p, &Izyntbpalladium::palOpenCustomerList, "palOpenCustomerList",
                          &Izyntbpalladium::palCloseCustomerList, "palCloseCustomerList"),
            [&] {
                // Cut to 15 characters after trimming and before the look-up, so the key searched
                // for and the key stored are the same. Cutting only the stored one would make a
                // longer account miss its own row next time.
                const QString account = text(&Izyntbpalladium::Get_palCustomerAct, "palCustomerAct").left(15);
                row.Begin({{QStringLiteral("ACCOUNTNR"), account}});
                row.Set(QStringLiteral("ACCOUNTNR"), account);
                row.Set(QStringLiteral("INTERNAL"), 0);
                row.Set(QStringLiteral("NAME"), Text(p, &Izyntbpalladium::Get_palCustomerName, "palCustomerName", false));
                row.Set(QStringLiteral("ADDRESS1"), text(&Izyntbpalladium::Get_palCustomerStreet1, "palCustomerStreet1"));
                row.Set(QStringLiteral("ADDRESS2"), text(&Izyntbpalladium::Get_palCustomerStreet2, "palCustomerStreet2"));
                // The address lines have fixed meanings here: two for the street, then city,
                // postal code and province.
                row.Set(QStringLiteral("ADDRESS3"), text(&Izyntbpalladium::Get_palCustomerCity, "palCustomerCity"));
                row.Set(QStringLiteral("ADDRESS4"), text(&Izyntbpalladium::Get_palCustomerPostal, "palCustomerPostal"));
                row.Set(QStringLiteral("ADDRESS5"), text(&Izyntbpalladium::Get_palCustomerProvince, "palCustomerProvince"));
                row.Set(QStringLiteral("CONTACT"), text(&Izyntbpalladium::Get_palCustomerContact, "palCustomerContact"));
                row.Set(QStringLiteral("TELEPHONE"), text(&Izyntbpalladium::Get_palCustomerPhone, "palCustomerPhone"));
                row.Set(QStringLiteral("FAX"), text(&Izyntbpalladium::Get_palCustomerFax, "palCustomerFax"));
                row.Set(QStringLiteral("CELLPHONE"), text(&Izyntbpalladium::Get_palCustomerCellPhone, "palCustomerCellPhone"));
                row.Set(QStringLiteral("EMAIL"), text(&Izyntbpalladium::Get_palCustomerEmail, "palCustomerEmail"));
                row.Set(QStringLiteral("BLOCKED"),
                        Flag(p, &Izyntbpalladium::Get_palCustomerInactive, "palCustomerInactive") ? 1 : 0);
                // Written as empty on every retrieval, so a sales code entered on the billing side
                // does not last for a customer that this ledger holds.
                row.Set(QStringLiteral("SALESCODE"), QString());
                row.Set(QStringLiteral("VATNO"), text(&Izyntbpalladium::Get_palCustomerVAT, "palCustomerVAT"));
                KeepOrDefaultRateGroup(row);
                row.Post();
            });
    row.ReportLeftOut();
}

// Finds the lowest unused number by walking the codes in ascending order and counting along with
// them. An empty table gives 1; codes 1, 2, 3 give 4; codes 1, 2, 4 give 3. It reserves nothing,
// so the number is taken only once the row is posted.
int NextFreeTaxCode()
{
    int next = 1;
    bool gap = false;
    CoreReads().Rows(QStringLiteral("SELECT TAXCODE FROM ACCTAXCODES ORDER BY TAXCODE"), {},
                     [&](const platform::firebird::Query& q) {
                         // The first code that differs from the expected one marks the gap, and
                         // from then on next stays as it is while the remaining rows are read. The
                         // ascending order of the query is what makes this work.
                         if (gap || q.Fields(0).AsInteger() != next)
                             gap = true;
                         else
                             ++next;
                     });
    return next;
}

} // namespace desktop
