/*
 * Three independent groups of helpers for the timesheet window. The stop-watch turns a run into
 * start and end times in whole minutes within one day. The default-entry functions confirm the
 * action, make sure the customer has rates, and then read each default item, build an entry from
 * it and save it through the window's posting pipeline. The report functions fill memory tables by
 * joins and grouping in the database.
 */
#include "desktop/timecapture/TimesheetTools.h"

#include "desktop/core/CoreRoutines.h"
#include "desktop/core/CoreSettings.h"
#include "desktop/core/MasterData.h"
#include "desktop/core/Rating.h"
#include "desktop/core/ufbData.h"
#include "maker/RegionalSettings.h"
#include "platform/firebird/Query.h"
#include "platform/report/Dataset.h"

#include <algorithm>

namespace desktop {

using platform::firebird::Query;

// ---------------------------------------------------------------- stop-watch

const QString kStopWatchCutAtMidnight = QStringLiteral(
    "The stop-watch ran past midnight: the entry ends at 23:59 of the day it started. Enter the time after midnight as an "
    "entry of the next day.");

// Goes through setClock so that an empty clock is replaced here too.
StopWatch::StopWatch(Clock clock)
{
    setClock(std::move(clock));
}

void StopWatch::setClock(Clock clock)
{
    // An empty function falls back to the system time, so m_clock can be called without a test.
    // Passing another clock makes the times predictable.
    m_clock = clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); });
}

QTime StopWatch::Start()
{
    const QDateTime now = m_clock();
    // The milliseconds are dropped so that the caption steps together with the clock's own
    // seconds.
    m_start = QDateTime(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()));
    m_running = true;
    return m_start.time();
}

QString StopWatch::Caption() const
{
    // A clock set back during the run would give a negative time, which is shown as zero, as is a
    // stopped watch. 3725 seconds read 01:02:05; the hours do not wrap at 24.
    const qint64 seconds = m_running ? std::max<qint64>(0, m_start.secsTo(m_clock())) : 0;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// The start is rounded down to the minute and the end up, so a started minute counts in full:
// 09:00:40 to 09:10:05 becomes 09:00 to 09:11. Start has to come first, because the result is
// taken from m_start.
StopWatch::Result StopWatch::Stop()
{
    const QDateTime now = m_clock();
    QDateTime stop(now.date(), QTime(now.time().hour(), now.time().minute()));
    // Added to the date and time together, so that rounding up can move the date. A stop at
    // 23:59:30 becomes 00:00 of the next day and is then cut to 23:59 below; a bare QTime would
    // wrap to 00:00 unnoticed, ahead of the start.
    if (now.time().second() != 0)
        stop = stop.addSecs(60);
    m_running = false;
    Result r;
    r.start = QTime(m_start.time().hour(), m_start.time().minute());
    r.end = stop.time();
    // An entry lies within one day: a run that reaches the next day ends at the start day's last minute.
    if (stop.date() != m_start.date()) {
        r.end = QTime(23, 59);
        r.cutAtMidnight = true;
    }
    // Taken from the rounded and possibly cut times, so the hours agree with the start and end the
    // entry gets.
    r.hours = HoursBetween(DayFraction(r.start), DayFraction(r.end));
    return r;
}

// ---------------------------------------------------------------- default entries

QList<DefaultItem> ReadDefaultItems(const QString& account)
{
    QList<DefaultItem> items;
    // Only the customer's rates marked DEFAULTBILL are read. RATETYPE 2 takes its description and
    // tax code from the expense codes, and any other type from the activities. MINCHARGE comes
    // from the activity rates of the rate group that the customer is assigned to, not from the
    // customer's own rate row.
    CoreReads().Rows(
        QStringLiteral(
            "SELECT R.RATETYPE, R.RATEID, R.RATEVALUE, R.DEFAULTQTY, "
            "CASE R.RATETYPE WHEN 2 THEN X.EXPDESCRIPTION ELSE A.ACTDESCRIPTION END AS DESCRIPTION, "
            "CASE R.RATETYPE WHEN 2 THEN X.TAXCODE ELSE A.TAXCODE END AS TAXCODE, "
            "CASE R.RATETYPE WHEN 2 THEN 0 ELSE A.CALLOUT END AS CALLOUT, "
            "(SELECT FIRST 1 G.MINCHARGE FROM ACTIVITYRATE G JOIN ACCCUSTOMER C ON C.RATEID = G.RATEID "
            " WHERE C.ACCOUNTNR = R.ACCOUNTNR AND G.ACTIVITYCODE = R.RATEID) AS MINCHARGE "
            "FROM CUSTOMERRATE R "
            "LEFT JOIN ACTIVITY A ON R.RATETYPE <> 2 AND A.ACTIVITYCODE = R.RATEID "
            "LEFT JOIN EXPENSECODE X ON R.RATETYPE = 2 AND X.EXPCODE = R.RATEID "
            "WHERE R.ACCOUNTNR = :ACCOUNTNR AND R.DEFAULTBILL = 1"),
        {{QStringLiteral("ACCOUNTNR"), account}}, [&](const Query& q) {
            DefaultItem item;
            item.rateType = q.FieldByName(QStringLiteral("RATETYPE")).AsInteger();
            item.rateId = q.FieldByName(QStringLiteral("RATEID")).AsString().trimmed();
            item.rate = q.FieldByName(QStringLiteral("RATEVALUE")).AsDouble();
            item.quantity = q.FieldByName(QStringLiteral("DEFAULTQTY")).AsDouble();
            // An activity without a default quantity takes the minimum charge; an expense keeps
            // its zero.
            if (item.rateType == kRateActivity && item.quantity == 0)
                item.quantity = q.FieldByName(QStringLiteral("MINCHARGE")).AsDouble();
            item.description = q.FieldByName(QStringLiteral("DESCRIPTION")).AsString().trimmed();
            item.taxCode = Nullable<int>::fromVariant(q.FieldByName(QStringLiteral("TAXCODE")).Value());
            item.callOut = q.FieldByName(QStringLiteral("CALLOUT")).AsInteger() == 1;
            items << item;
        });
    return items;
}

// The entry passed in is a fresh one from NewEntry and keeps its own key and employee. The current
// entry supplies the bill number, references, account, date and project, and the item supplies the
// code, quantity, rate and tax code.
EntryRecord DefaultEntry(EntryRecord entry, const EntryRecord& current, const DefaultItem& item)
{
    entry.BILLNO = current.BILLNO;
    entry.EXTREF = current.EXTREF;
    entry.ACCOUNTNR = current.ACCOUNTNR;
    entry.REFERENCE = current.REFERENCE;
    entry.WORKDATE = current.WORKDATE;
    entry.PROJECTID = current.PROJECTID;
    entry.PROJECTSTAGE = current.PROJECTSTAGE;
    entry.RATETYPE = item.rateType;
    entry.RATEID = item.rateId;
    entry.BILLTYPE = 1;
    entry.QTY = item.quantity;
    entry.RATE = item.rate;
    entry.TAXCODE = item.taxCode;
    // The item ends at the moment the current entry starts, and its own start is worked out from
    // that moment and the quantity. Each item is placed against this same base time, not one after
    // the other.
    const TDateTime base = DayFraction(current.TIMESTART);
    entry.TIMEEND = TimeOfDay(base);
    entry.TIMESTART = TimeOfDay(DefaultItemStart(base, item.quantity));
    entry.notes = item.description;
    return entry;
}

bool ConfirmDefaultEntries(const EntryRecord& current)
{
    const QString account = current.ACCOUNTNR.trimmed();
    const QString date = current.WORKDATE.isNull() ? QString() : maker::DateToText(current.WORKDATE.value());
    return AskYes(QStringLiteral("This will add the customers default entries\r\rA/c: ") + account + QLatin1Char('/') + GetCustomerName(account) +
                      QStringLiteral("\rEntry Date: ") + date + QStringLiteral("\r\rDo you wish to add entries"),
                  true);
}

// The rates are asked for twice: the set-up callback runs only when there are none, and the second
// look decides, whatever the callback did. An empty callback is allowed and skips the set-up.
bool EnsureDefaultItems(const QString& account, const std::function<void(const QString& account)>& setUpDefaults)
{
    if (!HasCustomerRates(account) && setUpDefaults) {
        try {
            setUpDefaults(account);
        } catch (const std::exception&) {
            // The set-up window could not make them; whether there are rates now is asked next.
        }
    }
    if (HasCustomerRates(account))
        return true;
    ShowFailure(QStringLiteral("Customer does not have any default items, nothing to add"));
    return false;
}

// Each item is saved by itself, so a refused one does not undo those before it, and the result can
// be lower than the number of default items.
int WriteDefaultEntries(const EntryRecord& current, TSEntry& rules)
{
    EntryPosting& posting = rules.posting();
    int written = 0;
    for (const DefaultItem& item : ReadDefaultItems(current.ACCOUNTNR.trimmed())) {
        EntryRecord entry = DefaultEntry(rules.NewEntry(), current, item);
        // These switches belong to the window's own pipeline, not to a private one. They have to
        // be set before the save and off again after it, or the next ordinary save would run under
        // the rules for default items. skipOutOfHours follows the item, since only call-out
        // activities ask for it.
        posting.defaultItemsMode = true;
        posting.baseTime = DayFraction(current.TIMESTART);
        posting.skipOutOfHours = item.callOut;
        if (posting.SaveShown(entry)) // a refusal was shown; the next item follows
            ++written;
        posting.defaultItemsMode = false;
        posting.skipOutOfHours = false;
    }
    return written;
}

// ---------------------------------------------------------------- reports

void ReadTimesheetEntries(const QString& employeeId, platform::report::MemoryTable& entries, platform::report::MemoryTable& notes)
{
    // Both queries share this parameter and the same unbilled condition, so the notes belong to
    // the entries read.
    const QVariantMap params{{QStringLiteral("EMPID"), employeeId}};
    // Uses the day list's condition and order, so the report follows the window. TRIM is needed
    // because Firebird types a CASE over literals as CHAR and pads the shorter ones: 'Admin' would
    // come back with blanks up to the length of 'Activity'.
    QueryToMemoryTable(
        fbData().zynDB, fbData().TransRead,
        QStringLiteral(
            "SELECT B.*, C.NAME, U.FULLNAME AS EMPNAME, P.PROJECTCODE, P.PROJECTTITLE, S.STAGECODE, S.STAGETITLE, T.TAXDESCR, "
            "CASE B.RATETYPE WHEN 1 THEN A.ACTDESCRIPTION WHEN 2 THEN X.EXPDESCRIPTION WHEN 3 THEN D.DESCRIPTION END AS RATEDESCR, "
            "TRIM(CASE B.BILLTYPE WHEN 1 THEN 'Billable' WHEN 2 THEN 'Not Chargeable' WHEN 3 THEN 'Do Not Bill' END) AS BILLTYPEDESCR, "
            "TRIM(CASE B.RATETYPE WHEN 1 THEN 'Activity' WHEN 2 THEN 'Expense' WHEN 3 THEN 'Admin' END) AS RATETYPEDESCR "
            "FROM BILLING B LEFT JOIN ACCCUSTOMER C ON C.ACCOUNTNR = B.ACCOUNTNR "
            "LEFT JOIN ACTIVITY A ON A.ACTIVITYCODE = B.RATEID LEFT JOIN EXPENSECODE X ON X.EXPCODE = B.RATEID "
            "LEFT JOIN ADMINCODE D ON D.ADMINCODE = B.RATEID LEFT JOIN ZYNUSERS U ON U.EMPID = B.EMPID "
            "LEFT JOIN PROJECTS P ON P.ID = B.PROJECTID LEFT JOIN PROJECTSTAGE S ON S.ID = B.PROJECTSTAGE "
            "LEFT JOIN ACCTAXCODES T ON T.TAXCODE = B.TAXCODE "
            "WHERE B.EMPID = :EMPID AND B.BILLED = 0 "
            "ORDER BY B.WORKDATE DESCENDING, CASE B.RATETYPE WHEN 1 THEN 1 WHEN 3 THEN 2 ELSE 3 END, B.BILLTYPE"),
        params, entries);
    // The notes go into a table of their own, tied to the entries by ID. An entry without a notes
    // row has no row here.
    QueryToMemoryTable(fbData().zynDB, fbData().TransRead,
                       QStringLiteral("SELECT N.ID, N.NOTES, N.WORKTXT FROM BILLINGNOTES N JOIN BILLING B ON B.ID = N.ID "
                                      "WHERE B.EMPID = :EMPID AND B.BILLED = 0 ORDER BY N.ID"),
                       params, notes);
}

// Runs from the first day of the previous month to the last day of the work date's month: 15 March
// gives 1 February to 31 March, and a January date reaches back into December. Starting from day 1
// keeps addMonths from shortening the day in short months.
std::pair<QDate, QDate> BreakdownRange(const QDate& workDate)
{
    const QDate first(workDate.year(), workDate.month(), 1);
    return {first.addMonths(-1), first.addMonths(1).addDays(-1)};
}

void ReadHoursBreakdown(const QString& employeeId, const QDate& from, const QDate& to, platform::report::MemoryTable& rows)
{
    // Gives one row per day, rate type and bill type with the summed quantity, billed entries
    // included and those with BILLUNDONE 1 left out. GROUP BY and ORDER BY name columns by
    // position, so a change to the select list has to be carried into both.
    QueryToMemoryTable(
        fbData().zynDB, fbData().TransRead,
        QStringLiteral(
            "SELECT B.WORKDATE, B.RATETYPE, B.BILLTYPE, "
            "TRIM(CASE B.RATETYPE WHEN 1 THEN 'Activity' WHEN 2 THEN 'Expense' WHEN 3 THEN 'Admin' END) AS RATETYPEDESCR, "
            "TRIM(CASE B.BILLTYPE WHEN 1 THEN 'Billable' WHEN 2 THEN 'Not Chargeable' WHEN 3 THEN 'Do Not Bill' END) AS BILLTYPEDESCR, "
            "SUM(B.QTY) AS TOTALQTY FROM BILLING B "
            "WHERE B.EMPID = :EMPID AND B.WORKDATE BETWEEN :DATESTART AND :DATEEND AND COALESCE(B.BILLUNDONE, 0) <> 1 "
            "GROUP BY 1, 2, 3, 4, 5 ORDER BY 1, 2, 3"),
        {{QStringLiteral("EMPID"), employeeId}, {QStringLiteral("DATESTART"), from}, {QStringLiteral("DATEEND"), to}}, rows);
}

QString BreakdownEmployee(const QString& employeeId)
{
    return GetEmployeeName(employeeId) + QStringLiteral(" (") + employeeId + QLatin1Char(')');
}

} // namespace desktop
