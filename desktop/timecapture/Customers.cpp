/*
 * Holds what is edited for one customer account: the customer row, delivery addresses, rates and,
 * through Contracts, the contract pages, with the billing activity to look at. OpenCustomer first
 * closes the previous customer, which posts its pending rows, then points the datasets at the new
 * account; a post that fails stops the switch with the old customer still open. The hooks and the
 * nested Contracts share m_account, so it changes only between closing and opening. The rest
 * supplies pick lists and copies data into memory tables for printing.
 */
#include "desktop/timecapture/Customers.h"

#include "desktop/core/DocumentTotals.h"
#include "desktop/core/Rating.h"
#include "platform/report/Dataset.h"
#include "desktop/timecapture/CodesAndRates.h"

#include <QDate>
#include "desktop/core/CoreSettings.h"
#include "desktop/core/ufbData.h"
#include "maker/zynTaskDialog.h"

namespace desktop {

using platform::firebird::Dataset;
using platform::firebird::TransactionKind;

namespace {

// An entry with BILLUNDONE 1 counts as zero in all three computed amounts. Otherwise 2 units at 50
// with BILLTYPE 2 give LINETOTAL 100, ACTUALVALUE 0 and ADJQTY 2. TRIM is there because Firebird
// pads the results of a CASE over literals to the longest one. The left joins keep entries that
// have no document, project or note.
const char* kActivitySQL =
    "SELECT B.*, "
    "CASE WHEN B.BILLUNDONE = 1 THEN 0 ELSE B.QTY * B.RATE END AS LINETOTAL, "
    "CASE WHEN B.BILLUNDONE = 1 THEN 0 WHEN B.BILLTYPE = 1 THEN B.QTY * B.RATE ELSE 0 END AS ACTUALVALUE, "
    "CASE WHEN B.BILLUNDONE = 1 THEN 0 ELSE B.QTY END AS ADJQTY, "
    "TRIM(CASE B.BILLTYPE WHEN 1 THEN 'Billable' WHEN 2 THEN 'Not Chargeable' WHEN 3 THEN 'Do Not Bill' END) "
    "  AS BILLTYPETXT, "
    "TRIM(CASE B.RATETYPE WHEN 1 THEN 'Activity' WHEN 2 THEN 'Expense' WHEN 3 THEN 'Admin' END) AS RATETYPETXT, "
    "CASE B.RATETYPE WHEN 1 THEN A.ACTDESCRIPTION WHEN 2 THEN E.EXPDESCRIPTION WHEN 3 THEN M.DESCRIPTION END "
    "  AS RATEDESCRIPTION, "
    "U.FULLNAME, P.PROJECTCODE, P.PROJECTTITLE, S.STAGECODE, S.STAGETITLE, "
    "D.INVOICENR, D.BILLDATE, D.BILLNO AS DOCBILLNO, D.DOCTYPE, D.INVOICETYPE, N.NOTES, N.WORKTXT "
    "FROM BILLING B "
    "LEFT JOIN BILLINGDOCS D ON D.BILLID = B.ID "
    "LEFT JOIN ACTIVITY A ON A.ACTIVITYCODE = B.RATEID "
    "LEFT JOIN EXPENSECODE E ON E.EXPCODE = B.RATEID "
    "LEFT JOIN ADMINCODE M ON M.ADMINCODE = B.RATEID "
    "LEFT JOIN ZYNUSERS U ON U.EMPID = B.EMPID "
    "LEFT JOIN PROJECTS P ON P.ID = B.PROJECTID "
    "LEFT JOIN PROJECTSTAGE S ON S.ID = B.PROJECTSTAGE "
    "LEFT JOIN BILLINGNOTES N ON N.ID = B.ID "
    "WHERE B.ACCOUNTNR = :ACCOUNTNR ORDER BY B.WORKDATE, B.EMPID";

} // namespace

// The argument is the alias of TERMCODES in the caller's query. Type 1 with 5 percent and 30 days
// reads like "5% if paid within 30 day(s) from date of Invoice". Another type, or a null percent
// or day count, makes the whole text null. QString::arg leaves "% if" alone, since no digit
// follows the sign.
QString Customers::TermTextSQL(const QString& a)
{
    return QStringLiteral("CASE %1.TERMTYPE WHEN 1 THEN %1.TERMPERCENT || '% if paid within ' || %1.TERMDAYS || "
                          "' day(s) from date of Invoice' WHEN 2 THEN %1.TERMPERCENT || '% if paid within ' || "
                          "%1.TERMDAYS || ' day(s) from end of the month' END")
        .arg(a);
}

// Contracts gets references to m_write and m_account, so it writes through the same transaction
// and follows each account OpenCustomer sets.
Customers::Customers(TfbData& data)
    : Customer(data.zynDB, data.TransRead, m_write), Delivery(data.zynDB, data.TransRead, m_write),
      Rates(data.zynDB, data.TransRead, m_write), Activity(data.zynDB, data.TransRead, m_write),
      Contracts(data, m_write, m_account), m_data(data), m_write(data.zynDB, TransactionKind::Write)
{
    prepare();
}

Customers::~Customers() = default;

void Customers::prepare()
{
    Customer.SelectSQL = QStringLiteral("SELECT C.*, R.DESCRIPTION, %1 AS TERMDESCR FROM ACCCUSTOMER C "
                                        "LEFT JOIN RATECODE R ON R.RATEID = C.RATEID "
                                        "LEFT JOIN TERMCODES T ON T.ID = C.TERMCODE WHERE C.ACCOUNTNR = :ACCOUNTNR")
                             .arg(TermTextSQL(QStringLiteral("T")));
    Customer.TableName = QStringLiteral("ACCCUSTOMER");
    Customer.KeyFields = {QStringLiteral("ACCOUNTNR")};
    Customer.BeforePost = [](Dataset& ds) {
        if (ds.FieldByName("RATEID").AsString().trimmed().isEmpty())
            ds.SetField("RATEID", GetDefaultRateGroup());
    };

    Delivery.SelectSQL = QStringLiteral("SELECT * FROM ACCDELIVERY WHERE ACCOUNTNR = :ACCOUNTNR ORDER BY DELCODE");
    Delivery.TableName = QStringLiteral("ACCDELIVERY");
    Delivery.KeyFields = {QStringLiteral("ACCOUNTNR"), QStringLiteral("DELCODE")};
    Delivery.OnNewRecord = [this](Dataset& ds) { ds.SetField("ACCOUNTNR", m_account); };

    // RATEID may name an activity or an expense, so both tables are joined and RATETYPE decides
    // whose unit and description are shown: type 1 takes the activity, any other the expense.
    Rates.SelectSQL = QStringLiteral(
        "SELECT R.*, CASE WHEN R.RATETYPE = 1 THEN A.UOM ELSE E.UOM END AS UOM, "
        "CASE WHEN R.RATETYPE = 1 THEN A.ACTDESCRIPTION ELSE E.EXPDESCRIPTION END AS RATEDESCRIPTION "
        "FROM CUSTOMERRATE R LEFT JOIN ACTIVITY A ON A.ACTIVITYCODE = R.RATEID "
        "LEFT JOIN EXPENSECODE E ON E.EXPCODE = R.RATEID "
        "WHERE R.ACCOUNTNR = :ACCOUNTNR ORDER BY R.RATETYPE, R.RATEID, R.HRMIN, R.HRMAX");
    Rates.TableName = QStringLiteral("CUSTOMERRATE");
    Rates.KeyFields = {QStringLiteral("ID")};
    Rates.OnNewRecord = [this](Dataset& ds) {
        ds.SetField("ID", m_data.zynDB.GenId(QStringLiteral("GEN_CUSTOMERRATE")));
        ds.SetField("ACCOUNTNR", m_account);
        ds.SetField("EMPID", -1);
    };

    Activity.SelectSQL = QString::fromLatin1(kActivitySQL);
}

namespace {

const QString kAccountLabel = QStringLiteral("Customer Account");

QString accountRefusal(const platform::firebird::TableRules& rules, const QString& account)
{
    return rules.Refusal(QStringLiteral("ACCOUNTNR"), account, {{QStringLiteral("ACCOUNTNR"), kAccountLabel}});
}

} // namespace

QString Customers::AccountRefusal(const QString& account)
{
    TfbData& data = fbData();
    return accountRefusal(platform::firebird::TableRules::Read(data.zynDB, data.TransRead, QStringLiteral("ACCCUSTOMER")), account);
}

bool Customers::OpenCustomer(const QString& account)
{
    Customer.SetDisplayLabel("ACCOUNTNR", kAccountLabel);
    // The new account is checked before the current customer is closed, so a refused one leaves
    // the open customer as it was.
    if (const QString refusal = accountRefusal(Customer.Rules(), account); !refusal.isEmpty()) {
        ShowRefusal(refusal);
        return false;
    }
    if (!CloseCustomer())
        return false;
    // Set only after CloseCustomer succeeds: rows still pending belong to the old account, and
    // openDetails reads the new one from here.
    m_account = account;
    Customer.SetParam("ACCOUNTNR", account);
    Customer.Open();
    openDetails();
    // An account with no row is a new customer. The row is only appended here and is stored by a
    // later post, such as the one in CloseCustomer.
    if (Customer.IsEmpty()) {
        Customer.Append();
        Customer.SetField("ACCOUNTNR", account);
        Customer.SetField("INTERNAL", 1);
    }
    return true;
}

void Customers::openDetails()
{
    for (Dataset* ds : {&Rates, &Delivery, &Activity}) {
        ds->SetParam("ACCOUNTNR", m_account);
        ds->Open();
    }
    // Contracts.Open leaves the fee datasets closed, so OpenFee follows; ReadDetailsPrint copies
    // them too, even if the fee page was never shown.
    Contracts.Open();
    Contracts.OpenFee();
}

// Posting comes before any closing: a failed post returns false with the datasets still open,
// while rows posted before it stay stored. With no customer open the answer is true, which lets
// the first OpenCustomer pass.
bool Customers::CloseCustomer()
{
    if (!Customer.Active())
        return true;
    // The row is put in edit even when nothing was typed, so that the post can also fill in a
    // missing rate group. Editing covers a new customer not yet stored.
    if (!Customer.IsEmpty() || Editing(Customer)) {
        Customer.Edit();
        if (!PostOrReport(Customer))
            return false;
    }
    for (Dataset* ds : {&Rates, &Delivery})
        if (!PostOrReport(*ds))
            return false;
    if (!Contracts.PostPending())
        return false;
    closeDetails();
    Customer.Close();
    return true;
}

void Customers::closeDetails()
{
    for (Dataset* ds : {&Rates, &Delivery, &Activity})
        ds->Close();
    Contracts.Close();
}

// No gives a null string whatever was typed; any other button gives the text without outer spaces,
// so " C10 " becomes "C10".
QString Customers::AccountFromInput(int pressedButton, const QString& typed)
{
    return pressedButton == maker::mrNo ? QString() : typed.trimmed();
}

void Customers::SetGroupAccount(const QString& chosen)
{
    if (chosen.isEmpty() || !Customer.Active())
        return;
    // The change stays in edit and is stored with the next post of the customer.
    Customer.Edit();
    Customer.SetField("GRPCODE", chosen);
}

void Customers::AppendDelivery() { Delivery.Append(); }

bool Customers::SaveDelivery() { return PostOrReport(Delivery); }

bool Customers::DeleteDelivery()
{
    if (Delivery.IsEmpty() || !ConfirmDelete(QStringLiteral("Delete the selected additional delivery address")))
        return false;
    return DeleteOrReport(Delivery);
}

void Customers::AppendRate() { Rates.Append(); }

bool Customers::SaveRate() { return PostOrReport(Rates); }

bool Customers::DeleteRate()
{
    if (Rates.IsEmpty() || !ConfirmDelete(QStringLiteral("Delete the selected customer rate. Are you sure")))
        return false;
    return DeleteOrReport(Rates);
}

bool Customers::ChooseRateCode(const QString& code)
{
    Rates.Edit();
    Rates.SetField("RATEID", code);
    return PostOrReport(Rates);
}

// Any type other than 1 lists expense codes, the same split the Rates query uses. A null BLOCKED
// counts as not blocked.
QString Customers::RateCodeListSQL(int rateType)
{
    return rateType == 1 ? QStringLiteral("SELECT ACTIVITYCODE AS CODE, ACTDESCRIPTION AS DESCRIPTION FROM ACTIVITY "
                                          "WHERE BLOCKED IS DISTINCT FROM 1 ORDER BY ACTIVITYCODE")
                         : QStringLiteral("SELECT EXPCODE AS CODE, EXPDESCRIPTION AS DESCRIPTION FROM EXPENSECODE "
                                          "WHERE BLOCKED IS DISTINCT FROM 1 ORDER BY EXPCODE");
}

// Depends on the RATETYPE of the focused rate, so the list has to be read again when the row or
// its type changes.
PickList Customers::RateCodeList() const
{
    return ReadPickList(m_data.zynDB, m_data.TransRead, RateCodeListSQL(Rates.FieldByName("RATETYPE").AsInteger()));
}

// The value picked is ZYNUSERS.ID, not EMPID, which only appears in the text. COALESCE is needed
// for a user without a name, as joining a null would make the whole text null.
PickList Customers::Employees() const
{
    return ReadPickList(m_data.zynDB, m_data.TransRead,
                        QStringLiteral("SELECT ID, TRIM(EMPID) || ' ' || COALESCE(FULLNAME, '') FROM ZYNUSERS "
                                       "WHERE ENABLED = 1 ORDER BY EMPID"));
}

// The value here is EMPID, the column the contracts query joins users on.
PickList Customers::EmployeeIds() const
{
    return ReadPickList(m_data.zynDB, m_data.TransRead,
                        QStringLiteral("SELECT EMPID, FULLNAME FROM ZYNUSERS WHERE ENABLED = 1 ORDER BY EMPID"));
}

PickList Customers::RateGroups() const
{
    return ReadPickList(m_data.zynDB, m_data.TransRead,
                        QStringLiteral("SELECT RATEID, DESCRIPTION FROM RATECODE WHERE BLOCKED IS DISTINCT FROM 1 "
                                       "ORDER BY RATEID"));
}

PickList Customers::TermCodes() const
{
    return ReadPickList(m_data.zynDB, m_data.TransRead,
                        QStringLiteral("SELECT T.ID, %1 FROM TERMCODES T ORDER BY T.TERMTYPE, T.TERMDAYS, T.TERMPERCENT")
                            .arg(TermTextSQL(QStringLiteral("T"))));
}

bool Customers::PrepareDetailsPrint()
{
    for (Dataset* ds : {&Customer, &Rates, &Delivery})
        if (!PostOrReport(*ds))
            return false;
    // Reads DESCRIPTION and TERMDESCR again, which come from joins and would not follow a rate
    // group or term just changed.
    Customer.Refresh();
    return true;
}

QList<Customers::PrintDataset> Customers::ReadDetailsPrint()
{
    if (!PrepareDetailsPrint())
        return {};
    QList<PrintDataset> print;
    // The returned pointer stays good while the list grows, because the table sits on the heap and
    // the list holds only a shared pointer to it.
    const auto add = [&](const char* name) {
        print.append({QString::fromLatin1(name), std::make_shared<platform::report::MemoryTable>()});
        return print.last().rows.get();
    };
    const std::pair<const char*, Dataset*> copies[] = {
        {"dbCustomer", &Customer},           {"dbDelivery", &Delivery},
        {"dbCustomerRates", &Rates},         {"dbContracts", &Contracts.Contracts},
        {"dbContractCode", &Contracts.ContractCodes}, {"dbContractHeader", &Contracts.ContractHeader},
        {"dbContractLines", &Contracts.ContractLines}, {"dbTSEntry", &Activity}};
    for (const auto& [name, dataset] : copies)
        CopyToMemoryTable(*dataset, *add(name));
    QueryToMemoryTable(m_data.zynDB, m_data.TransRead, ValidTaxCodesSQL(), {{QStringLiteral("TODAY"), QDate::currentDate()}},
                       *add("dbTaxCodes"));
    return print;
}

// The invoice type is tested first, so a document of type 104 with invoice type 2 still gets the
// free text template.
Customers::Reprint Customers::ReprintTemplate(int docType, int invoiceType)
{
    if (invoiceType == 2)
        return {QStringLiteral("Free Text Document"), QStringLiteral("billFreetxt.fr3")};
    if (docType == 104)
        return {QStringLiteral("Credit Document"), QStringLiteral("Creditdoc.fr3")};
    return {QStringLiteral("Billing Document"), QStringLiteral("billdocument.fr3")};
}

void Customers::ReadDocument(const QString& billNo, platform::report::MemoryTable& lines,
                             platform::report::MemoryTable& notes, platform::report::MemoryTable& customer)
{
    // The key serves the lines and the notes. The customer table is read for m_account instead, so
    // billNo has to belong to the customer that is open.
    const QVariantMap key{{QStringLiteral("BILLNO"), billNo}};
    ReadDocumentLines(m_data.zynDB, m_data.TransRead, DocumentLinesSQL(), key, lines);
    QueryToMemoryTable(m_data.zynDB, m_data.TransRead,
                       QStringLiteral("SELECT N.* FROM BILLINGNOTES N WHERE N.ID IN "
                                      "(SELECT D.BILLID FROM BILLINGDOCS D WHERE D.BILLNO = :BILLNO)"),
                       key, notes);
    QueryToMemoryTable(m_data.zynDB, m_data.TransRead, QStringLiteral("SELECT * FROM ACCCUSTOMER WHERE ACCOUNTNR = :ACCOUNTNR"),
                       {{QStringLiteral("ACCOUNTNR"), m_account}}, customer);
}

// Reads the billed entries of one document. Those with BILLTYPE 3 are left out, and within the
// same day and employee activities come first, then admin, then expense lines. 2 units at 50 with
// BILLTYPE 2 show LINETOTAL 100 but ACTUALVALUE 0.
QString Customers::DocumentLinesSQL()
{
    // The customer's own term wins over the one of the rate group: COALESCE takes T first and F
    // only where T gives null. The rate join has to stand before F, because F is looked up through
    // its alias R.
    return QStringLiteral(
        "SELECT B.ID, B.EXTREF, B.ACCOUNTNR, B.EMPID, B.RATEID, B.WORKDATE, B.SHOWBILL, B.BILLTYPE, B.BILLCODE, "
        "B.BILLABLE, B.BILLED, B.REFERENCE, B.PROJECTID, B.PROJECTSTAGE, B.TIMESTART, B.TIMEEND, B.MINCHARGE, "
        "B.HOURS, B.HOURSNOCHARGE, B.QTY, B.RATE, B.TAXCODE, B.TERMSPAYMENT, B.BRFDESCR, B.RATETYPE, B.OTRATE, B.CONTRACTTIME, "
        "B.BILLUNDONE, B.BILLNO AS TSBILLNO, C.NAME, B.QTY * B.RATE AS LINETOTAL, "
        "TRIM(CASE B.BILLTYPE WHEN 1 THEN 'Billable' WHEN 2 THEN 'Not Chargeable' WHEN 3 THEN 'Do Not Bill' "
        "  WHEN 4 THEN 'Correction' END) AS BILLTYPETXT, "
        "TRIM(CASE B.RATETYPE WHEN 1 THEN 'Activity' WHEN 2 THEN 'Expense' WHEN 3 THEN 'Admin' END) AS RATETYPETXT, "
        "CASE B.RATETYPE WHEN 1 THEN A.UOM WHEN 2 THEN E.UOM WHEN 3 THEN M.UOM END AS UOM, "
        "CASE B.RATETYPE WHEN 1 THEN A.ACTDESCRIPTION WHEN 2 THEN E.EXPDESCRIPTION WHEN 3 THEN M.DESCRIPTION END "
        "  AS RATEDESCRIPTION, "
        "U.FULLNAME AS EMPNAME, P.PROJECTTITLE, S.STAGETITLE, "
        "CASE WHEN B.BILLTYPE = 1 THEN B.QTY * B.RATE ELSE 0 END AS ACTUALVALUE, "
        "D.BILLNO, D.BILLDATE, D.BILLDISCOUNT, D.BILLINFO, D.ADJUSTTOTAL, D.BILLTOTAL, D.NEWTOTAL, D.INVOICETYPE, "
        "D.FREETEXT, D.DOCTYPE, X.TAXRATE, "
        "COALESCE(T.TERMPERCENT, F.TERMPERCENT) AS CLIENTPERCENT, COALESCE(T.TERMDAYS, F.TERMDAYS) AS CLIENTDAYS, "
        "COALESCE(T.TERMTYPE, F.TERMTYPE) AS CLIENTTYPE "
        "FROM BILLINGDOCS D JOIN BILLING B ON B.ID = D.BILLID "
        "LEFT JOIN ACCCUSTOMER C ON C.ACCOUNTNR = B.ACCOUNTNR "
        "LEFT JOIN ACTIVITY A ON A.ACTIVITYCODE = B.RATEID "
        "LEFT JOIN EXPENSECODE E ON E.EXPCODE = B.RATEID "
        "LEFT JOIN ADMINCODE M ON M.ADMINCODE = B.RATEID "
        "LEFT JOIN ZYNUSERS U ON U.EMPID = B.EMPID "
        "LEFT JOIN PROJECTS P ON P.ID = B.PROJECTID "
        "LEFT JOIN PROJECTSTAGE S ON S.ID = B.PROJECTSTAGE "
        "LEFT JOIN ACCTAXCODES X ON X.TAXCODE = B.TAXCODE "
        "LEFT JOIN TERMCODES T ON T.ID = C.TERMCODE ")
        + GroupActivityRateJoin(QStringLiteral("R"), QStringLiteral("B"), QStringLiteral("C")) + QStringLiteral(
        "LEFT JOIN TERMCODES F ON F.ID = R.TERMCODE "
        "WHERE D.BILLNO = :BILLNO AND B.BILLED = 1 AND B.BILLTYPE IN (1, 2, 4) "
        "ORDER BY D.BILLNO, B.WORKDATE, B.EMPID, CASE B.RATETYPE WHEN 1 THEN 1 WHEN 3 THEN 2 ELSE 3 END, B.BILLTYPE");
}

} // namespace desktop
