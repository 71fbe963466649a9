/*
 * Holds the state behind the timesheet window: the current employee, the last bill number seen and
 * the posting pipeline. LoadEmployee or SwitchEmployee settles the employee and passes the ID on
 * to the pipeline, and the day list, new entries and bill numbers then work from that ID. Reads go
 * through CoreReads, while deletes go through m_posting, which calls back into AssignNextBillNo
 * when an entry needs a number.
 */
#include "desktop/timecapture/TSEntry.h"

#include "desktop/core/CoreRoutines.h"
#include "desktop/core/CoreSettings.h"
#include "desktop/core/DocumentNumbers.h"
#include "desktop/core/FBDefaultLibrary.h"
#include "desktop/core/OutOfHours.h"
#include "desktop/core/Rating.h"
#include "desktop/core/SettingsFile.h"
#include "desktop/core/ufbData.h"
#include "maker/zynTaskDialog.h"
#include "platform/firebird/Query.h"

namespace desktop {

namespace {

bool ask(const QString& question, int defaultButton)
{
    return maker::ShowTaskMessage(QString(), question, QString(), maker::cbYes | maker::cbNo, maker::tiQuestion, defaultButton) ==
           maker::mrYes;
}

// Each statement must select at least three columns in the order key, code, description; whatever
// follows lands in more, in select order. The key stays a QVariant as read, so text codes and
// numeric IDs both fit, and only the text columns are trimmed.
QList<LookupItem> lookup(const QString& sql, const QVariantMap& params = {})
{
    QList<LookupItem> items;
    CoreReads().Rows(sql, params, [&](const platform::firebird::Query& q) {
        LookupItem item{q.Fields(0).Value(), q.Fields(1).AsString().trimmed(), q.Fields(2).AsString().trimmed(), {}};
        for (int c = 3; c < q.FieldCount(); ++c)
            item.more << q.Fields(c).AsString().trimmed();
        items << item;
    });
    return items;
}

} // namespace

// m_posting is built from the member EmployeeID, not from the parameter, which has been moved from
// by then. This relies on EmployeeID being declared before m_posting in the class.
TSEntry::TSEntry(QString employeeId, QString employeeName)
    : EmployeeID(std::move(employeeId)), EmployeeName(std::move(employeeName)), m_posting(EmployeeID)
{
    // The callback captures this, so the object has to stay at its address for as long as the
    // pipeline may call it.
    m_posting.assignBillNo = [this](EntryRecord& e) { AssignNextBillNo(e); };
}

// An employee ID that is already set wins and is not looked up here; the log-in is consulted only
// when it is empty.
bool TSEntry::LoadEmployee()
{
    if (EmployeeID.isEmpty()) {
        QString id, name;
        // A log-in whose employee has a blank ID counts as having no employee, and EmployeeID and
        // EmployeeName then stay as they were.
        m_noEmployee = !GetLoginEmployee(id, name) || id.trimmed().isEmpty();
        if (!m_noEmployee) {
            EmployeeID = id.trimmed();
            EmployeeName = name.trimmed();
        }
    } else {
        m_noEmployee = false;
    }
    // Passed on even when it is empty, so that the pipeline and the window agree on the employee.
    m_posting.setWindowEmployee(EmployeeID);
    return !m_noEmployee;
}

void TSEntry::SwitchEmployee(const QString& employeeId)
{
    m_noEmployee = false;
    EmployeeID = employeeId;
    EmployeeName = GetEmployeeName(employeeId);
    m_posting.setWindowEmployee(EmployeeID);
}

QList<DayListRow> TSEntry::DayList() const
{
    QList<DayListRow> rows;
    if (EmployeeID.isEmpty())
        return rows;
    // RATEID points into a different table for each RATETYPE, so all three are joined and the CASE
    // takes the description from the right one. The outer joins keep an entry whose customer or
    // code is gone. A missing quantity or rate counts as 0: QTY 2.5 at RATE 80 gives 200, and QTY
    // 2.5 without a rate gives 0.
    CoreReads().Rows(QStringLiteral(
        "SELECT B.ID, B.WORKDATE, B.TIMESTART, B.TIMEEND, B.RATETYPE, C.NAME, "
        "CASE B.RATETYPE WHEN 1 THEN A.ACTDESCRIPTION WHEN 2 THEN X.EXPDESCRIPTION WHEN 3 THEN D.DESCRIPTION END AS RATEDESCR, "
        "CASE B.RATETYPE WHEN 1 THEN 'Activity' WHEN 2 THEN 'Expense' WHEN 3 THEN 'Admin' END AS RATETYPEDESCR, "
        "COALESCE(B.QTY, 0) * COALESCE(B.RATE, 0) AS BILLTOTAL "
        "FROM BILLING B LEFT JOIN ACCCUSTOMER C ON C.ACCOUNTNR = B.ACCOUNTNR "
        "LEFT JOIN ACTIVITY A ON A.ACTIVITYCODE = B.RATEID LEFT JOIN EXPENSECODE X ON X.EXPCODE = B.RATEID "
        "LEFT JOIN ADMINCODE D ON D.ADMINCODE = B.RATEID "
        "WHERE B.EMPID = :EMPID AND B.BILLED = 0 "
        "ORDER BY B.WORKDATE DESCENDING, CASE B.RATETYPE WHEN 1 THEN 1 WHEN 3 THEN 2 ELSE 3 END, B.BILLTYPE"),
                     {{QStringLiteral("EMPID"), EmployeeID}}, [&](const platform::firebird::Query& q) {
                         // The values are matched to DayListRow by position, so a field added or
                         // moved there has to be added or moved here too.
                         rows << DayListRow{q.FieldByName("ID").AsInt64(),          q.FieldByName("WORKDATE").AsDate(),
                                            q.FieldByName("TIMESTART").AsTime(),    q.FieldByName("TIMEEND").AsTime(),
                                            q.FieldByName("NAME").AsString().trimmed(), q.FieldByName("RATEDESCR").AsString().trimmed(),
                                            q.FieldByName("RATETYPEDESCR").AsString(), q.FieldByName("RATETYPE").AsInteger(),
                                            q.FieldByName("BILLTOTAL").AsDouble()};
                     });
    return rows;
}

EntryRecord TSEntry::NewEntry()
{
    EntryRecord e;
    const QDate today = QDate::currentDate();
    // The key is drawn before anything is saved, and a generator does not take values back, so an
    // entry that is abandoned leaves a gap in the IDs.
    e.ID = fbData().zynDB.GenId(QStringLiteral("GEN_BILLING"));
    e.EMPID = EmployeeID;
    e.WORKDATE = today;
    e.RATETYPE = kRateActivity;
    e.BILLABLE = 1;
    e.SHOWBILL = false;
    e.BILLED = false;
    e.MINCHARGE = false;
    e.READYTOBILL = false;
    // Judged for today only; a work date changed later is not looked at again here.
    e.OTRATE = IsPublicHoliday(today);
    e.BILLSEP = false;
    return e;
}

// A type that is neither expense nor admin gets the activity list. Admin codes are read without a
// tax code, so their items carry only the unit in more, where the other two carry the unit and
// then the tax code.
QList<LookupItem> TSEntry::RateCodes(int rateType) const
{
    switch (rateType) {
    case kRateExpense:
        return lookup(QStringLiteral("SELECT EXPCODE, EXPCODE, EXPDESCRIPTION, UOM, TAXCODE FROM EXPENSECODE WHERE COALESCE(BLOCKED, 0) <> 1 "
                                     "ORDER BY EXPDESCRIPTION"));
    case kRateAdmin:
        return lookup(QStringLiteral("SELECT ADMINCODE, ADMINCODE, DESCRIPTION, UOM FROM ADMINCODE WHERE COALESCE(BLOCKED, 0) <> 1 "
                                     "ORDER BY DESCRIPTION"));
    default:
        return lookup(QStringLiteral("SELECT ACTIVITYCODE, ACTIVITYCODE, ACTDESCRIPTION, UOM, TAXCODE FROM ACTIVITY WHERE COALESCE(BLOCKED, 0) <> 1 "
                                     "ORDER BY ACTDESCRIPTION"));
    }
}

// Offers the codes valid on the date, first and last day included, and leaves out those without a
// description.
QList<LookupItem> TSEntry::TaxCodes(const QDate& date) const
{
    return lookup(QStringLiteral("SELECT TAXCODE, TAXCODE, TAXDESCR FROM ACCTAXCODES WHERE TAXSTART <= :D AND TAXEND >= :D "
                                 "AND COALESCE(TAXDESCR, '') <> '' ORDER BY 1"),
                  {{QStringLiteral("D"), date}});
}

QList<LookupItem> TSEntry::Projects(const QString& account) const
{
    return lookup(QStringLiteral("SELECT ID, PROJECTCODE, PROJECTTITLE FROM PROJECTS WHERE ACCOUNTNR = :A AND COALESCE(COMPLETE, 0) <> 1 "
                                 "ORDER BY PROJECTTITLE"),
                  {{QStringLiteral("A"), account}});
}

QList<LookupItem> TSEntry::Stages(qint64 projectId) const
{
    return lookup(QStringLiteral("SELECT ID, STAGECODE, STAGETITLE FROM PROJECTSTAGE WHERE PROJECTID = :P AND COALESCE(COMPLETE, 0) <> 1"),
                  {{QStringLiteral("P"), projectId}});
}

// Blank numbers are ignored, so clearing the field does not lose the number remembered for
// AssignNextBillNo.
void TSEntry::SeeBillNo(const QString& billNo)
{
    if (!billNo.trimmed().isEmpty())
        m_lastBillNo = billNo.trimmed();
}

void TSEntry::AssignNextBillNo(EntryRecord& e)
{
    // The question comes up only when a number is remembered, and No is preselected, so a quick
    // Enter draws a new one. The number is drawn for the window's employee, not for e.EMPID.
    if (!m_lastBillNo.isEmpty() && ask(QStringLiteral("Do you wish to use the last assigned bill number"), maker::mrNo))
        e.BILLNO = m_lastBillNo;
    else
        e.BILLNO = GetNextBillNo(EmployeeID);
}

// Two rows are enough to tell a single match from an ambiguous one, and the ordering puts an exact
// match first. With only "Abc1" stored, typing "ABC1" returns "Abc1". With "Abc1" and "ABC1" both
// stored, typing "ABC1" finds itself, while "abc1" matches two rows and neither exactly, so it
// comes back as typed.
QString TSEntry::StoredAccount(const QString& typed)
{
    const QString account = typed.trimmed();
    QStringList found;
    CoreReads().Rows(QStringLiteral("SELECT FIRST 2 ACCOUNTNR FROM ACCCUSTOMER WHERE UPPER(ACCOUNTNR) = UPPER(:A) "
                                    "ORDER BY CASE WHEN ACCOUNTNR = :A THEN 0 ELSE 1 END"),
                     {{QStringLiteral("A"), account}},
                     [&](const platform::firebird::Query& q) { found << q.Fields(0).AsString().trimmed(); });
    if (found.size() == 1 || (!found.isEmpty() && found.first() == account))
        return found.first();
    return account;
}

bool TSEntry::CheckAccount(const QString& account) const
{
    const QString a = account.trimmed();
    // An empty account passes, so the editor can be left without choosing one.
    if (a.isEmpty())
        return true;
    if (!CustomerExists(a)) {
        maker::ShowTaskMessage(QString(), QStringLiteral("Account number entered is not valid"), QString(), maker::cbOK,
                               maker::tiInformation, 0);
        return false;
    }
    // Only a notice: the account is still accepted.
    if (IsGroupAccount(a))
        maker::ShowTaskMessage(QString(),
                               QStringLiteral("The selected account is linked to a group of companies. Please make sure you have used "
                                              "the correct account for the completed work."),
                               QString(), maker::cbOK, maker::tiInformation, 0);
    return true;
}

bool TSEntry::ShowsBlocked(const QString& account) { return IsCustomerBlocked(account.trimmed()); }

// False covers a declined question, a delete the pipeline did not carry out and an exception,
// which is shown first. No is preselected because the delete cannot be undone from here.
bool TSEntry::DeleteEntry(qint64 id)
{
    if (!ask(QStringLiteral("Delete the current entry. Are you sure"), maker::mrNo))
        return false;
    try {
        return m_posting.Delete(id);
    } catch (const std::exception& e) {
        maker::ShowTaskMessage(QString(), QStringLiteral("The entry could not be deleted"), QString::fromUtf8(e.what()), maker::cbOK,
                               maker::tiInformation, maker::mrOK);
        return false;
    }
}

void TSEntry::ShowNoEmployeeAdvice()
{
    // One arg call fills every %1 of a text, because QString::arg replaces all occurrences of the
    // lowest-numbered marker.
    const QString login = LoginUserID.trimmed().toUpper();
    maker::ShowTaskMessage(
        QString(), QStringLiteral("The log-in %1 has no employee to record time for").arg(login),
        QStringLiteral("Timesheet entries belong to an employee, and no employee row with an Employee ID has the Firebird ID %1.\r\r"
                       "In Setup > \"Employee / Users details...\", give the row whose Firebird ID is %1 an Employee ID and an "
                       "Employee Name, tick \"Enabled\", choose its work week and save; then open this window again.")
            .arg(login),
        maker::cbOK, maker::tiInformation, maker::mrOK);
}

bool TSEntry::OfferNewEntry() { return ask(QStringLiteral("Hello, would you like to create an empty timesheet now"), maker::mrYes); }

int TSEntry::LoadPanelWidth() { return LoadTSEntrySettings(SettingsFileName()).pnlCalendar; }

void TSEntry::SavePanelWidth(int width)
{
    // The stored settings are read first so that saving the width writes the others back
    // unchanged.
    TSEntrySettings s = LoadTSEntrySettings(SettingsFileName());
    s.pnlCalendar = width;
    SaveTSEntrySettings(SettingsFileName(), s);
}

} // namespace desktop
