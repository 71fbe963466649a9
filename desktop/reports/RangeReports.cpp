/*
 * Builds what differs between the seven range reports: the table of names and templates, the
 * select statements with their bound parameters, the template variables and the opening inputs.
 * RangeReportKind picks the branch in each lookup, so a kind needs both a row in the table and a
 * case in RangeReportQueries. The statements are assembled from shared fragments that rely on
 * fixed table aliases, such as B for BILLING, C for the customer, U for the user and D for a
 * document. User values travel as parameters bound by name; the SQL text itself varies only with
 * the ticked codes and the sort order.
 */
#include "desktop/reports/RangeReports.h"

#include "maker/RegionalSettings.h"

#include <stdexcept>

namespace desktop {

namespace {

const QString kNoRecords = QStringLiteral("No records found, nothing to print");

// Texts and joins every entry listing shares.
const char* const kNotUndone = "(B.BILLUNDONE IS NULL OR B.BILLUNDONE <> 1)";
// Needs BILLING under the alias B. A RATETYPE outside 1 to 3 gives NULL, as the CASE has no ELSE.
const char* const kRateTypeText = "CASE B.RATETYPE WHEN 1 THEN 'Activity' WHEN 2 THEN 'Expense' WHEN 3 THEN 'Admin' END";
// RATEID is a code of a different table for each RATETYPE, so the description has to come from the
// alias that matches the type. AC, EX and AD are defined only where the statement also includes
// kRateJoins.
const char* const kRateDescription =
    "CASE B.RATETYPE WHEN 1 THEN AC.ACTDESCRIPTION WHEN 2 THEN EX.EXPDESCRIPTION WHEN 3 THEN AD.DESCRIPTION END";
// All three tables are joined on the same RATEID whatever the type, and LEFT JOIN keeps an entry
// whose code is in none of them. kRateDescription then reads the one that applies.
const char* const kRateJoins = "LEFT JOIN ACTIVITY AC ON AC.ACTIVITYCODE = B.RATEID "
                               "LEFT JOIN EXPENSECODE EX ON EX.EXPCODE = B.RATEID "
                               "LEFT JOIN ADMINCODE AD ON AD.ADMINCODE = B.RATEID";

QString BillTypeText(bool withCorrection)
{
    // Without the correction branch a BILLTYPE of 4 comes out as NULL; with it the entry reads
    // 'Correction'.
    return QStringLiteral("CASE B.BILLTYPE WHEN 1 THEN 'Billable' WHEN 2 THEN 'Not Chargeable' WHEN 3 THEN 'Do Not Bill'%1 END")
        .arg(withCorrection ? QStringLiteral(" WHEN 4 THEN 'Correction'") : QString());
}

// The flag makes this a date by type, which counts for both date tests. A date passed through
// TextParam is recognised only by IsDateParameter, and only if its name contains "DATE".
StatementParam DateParam(const char* name, const QDate& date) { return {QLatin1String(name), date, true}; }
StatementParam TextParam(const char* name, const QString& text) { return {QLatin1String(name), text, false}; }

// Values are bound by name, so the spellings in the text and in the parameter list have to be
// changed together. The LEFT JOINs keep an entry that has no matching user, note or customer.
ReportQuery DaySummary(const RangeInputs& in)
{
    return {QStringLiteral("dbActivity"),
            QStringLiteral("SELECT B.WORKDATE, B.TIMESTART, B.TIMEEND, B.HOURS, %1 AS RATETYPE, B.EMPID, U.FULLNAME,\n"
                           "  N.NOTES AS NOTES, C.NAME\n"
                           "FROM BILLING B\n"
                           "  LEFT JOIN ZYNUSERS U ON U.EMPID = B.EMPID\n"
                           "  LEFT JOIN BILLINGNOTES N ON N.ID = B.ID\n"
                           "  LEFT JOIN ACCCUSTOMER C ON C.ACCOUNTNR = B.ACCOUNTNR\n"
                           "WHERE B.WORKDATE BETWEEN :DateStart AND :DateEnd AND B.EMPID BETWEEN :Empstart AND :EmpEnd\n"
                           "  AND %2\n"
                           "ORDER BY B.EMPID, B.WORKDATE, B.TIMESTART, B.TIMEEND")
                .arg(QLatin1String(kRateTypeText), QLatin1String(kNotUndone)),
            {DateParam("DateStart", in.dateStart), DateParam("DateEnd", in.dateEnd), TextParam("Empstart", in.empStart),
             TextParam("EmpEnd", in.empEnd)}};
}

QString WorkDayLengths()
{
    QStringList days;
    // arg replaces every %1 in the text at once, so d = 3 gives "(W.DAY03END - W.DAY03START) /
    // 3600 AS DAY03". With a start of 28800 and an end of 61200 that column is 9. The alias W must
    // be joined by the statement that uses this.
    for (int d = 1; d <= 7; ++d)
        days << QStringLiteral("(W.DAY0%1END - W.DAY0%1START) / 3600 AS DAY0%1").arg(d);
    return days.join(QStringLiteral(", "));
}

// Both statements share one filter, one CALLOUT expression and one parameter list, so that the two
// datasets of the report cover the same entries.
std::vector<ReportQuery> Summary(const RangeInputs& in)
{
    // RATETYPE 2 is an expense and carries no time to sum. An entry with a NULL RATETYPE drops out
    // too, since the comparison is then unknown.
    const QString where = QStringLiteral("WHERE B.WORKDATE BETWEEN :DateStart AND :DateEnd AND B.RATETYPE <> 2 AND %1\n")
                              .arg(QLatin1String(kNotUndone));
    // ACTIVITY is joined on RATEID alone, so an admin code spelled like an activity code would
    // pick up that activity's call-out mark without the test on RATETYPE.
    const QString callout = QStringLiteral("CASE WHEN B.RATETYPE = 1 THEN COALESCE(AC.CALLOUT, 0) ELSE 0 END AS CALLOUT");
    const std::vector<StatementParam> params{DateParam("DateStart", in.dateStart), DateParam("DateEnd", in.dateEnd)};
    // The holiday is looked up with EXISTS rather than a join, so two calendar rows on one date
    // cannot double the hours of an entry.
    ReportQuery activity{
        QStringLiteral("dbActivity"),
        QStringLiteral("SELECT B.ID, B.WORKDATE, B.BILLNO, B.EMPID, B.RATEID, B.BILLTYPE, B.BILLABLE, B.RATETYPE, B.HOURS,\n"
                       "  U.WORKWEEK, %1, W.DEDUCTTIME, U.FULLNAME,\n"
                       "  CASE WHEN EXISTS (SELECT 1 FROM CALENDAR K WHERE K.CALDATE = B.WORKDATE) THEN 1 ELSE 0 END AS AHOLIDAY,\n"
                       "  %2\n"
                       "FROM BILLING B\n"
                       "  LEFT JOIN ZYNUSERS U ON U.EMPID = B.EMPID\n"
                       "  LEFT JOIN WORKWEEK W ON W.ID = U.WORKWEEK\n"
                       "  LEFT JOIN ACTIVITY AC ON AC.ACTIVITYCODE = B.RATEID\n"
                       "%3"
                       "ORDER BY B.WORKDATE, B.EMPID")
            .arg(WorkDayLengths(), callout, where),
        params};
    // The commitment is matched to the month of each entry: one worked on 15 March 2024 takes the
    // row with YEARNO 2024 and MONTHNO 3. COMMITBILLABLE is therefore repeated on every entry of
    // that employee and month and must not be summed over the rows.
    ReportQuery summary{
        QStringLiteral("dbSummary"),
        QStringLiteral("SELECT B.HOURS AS BILLABLE, E.COMMITBILLABLE, B.EMPID, U.FULLNAME, B.BILLTYPE, B.RATETYPE, %1\n"
                       "FROM BILLING B\n"
                       "  LEFT JOIN ZYNUSERS U ON U.EMPID = B.EMPID\n"
                       "  LEFT JOIN EMPBILLCOMMIT E ON E.USERID = U.ID AND E.YEARNO = EXTRACT(YEAR FROM B.WORKDATE)\n"
                       "    AND E.MONTHNO = EXTRACT(MONTH FROM B.WORKDATE)\n"
                       "  LEFT JOIN ACTIVITY AC ON AC.ACTIVITYCODE = B.RATEID\n"
                       "%2"
                       // then by the kind of time, so that the report sums each kind on one line
                       "ORDER BY B.EMPID, U.FULLNAME, E.COMMITBILLABLE, B.RATETYPE, B.BILLTYPE, CALLOUT")
            .arg(callout, where),
        params};
    return {activity, summary};
}

// The columns of the time spent listing, also printed by the duties report.
QString EntryColumns(bool withCorrection)
{
    // The three CASE texts go in through a single arg call, which fills all places in one pass.
    // The statement has to include EntryJoins, which supplies the aliases C and U and those behind
    // the description.
    return QStringLiteral("B.ID, B.ACCOUNTNR, B.EMPID, B.RATEID, B.WORKDATE, B.BILLTYPE, B.BILLABLE, B.RATETYPE, B.HOURS,\n"
                          "  B.HOURSNOCHARGE, B.QTY, B.RATE, C.NAME, B.BRFDESCR, B.QTY * B.RATE AS LINETOTAL,\n"
                          "  %1 AS BILLTYPEDESCR, %2 AS RATETYPEDESCR, %3 AS RATEDESCR, U.FULLNAME AS EMPNAME")
        .arg(BillTypeText(withCorrection), QLatin1String(kRateTypeText), QLatin1String(kRateDescription));
}

QString EntryJoins()
{
    // The text ends with a line break, so a caller can append further joins or its WHERE clause
    // directly.
    return QStringLiteral("FROM BILLING B\n"
                          "  LEFT JOIN ACCCUSTOMER C ON C.ACCOUNTNR = B.ACCOUNTNR\n"
                          "  LEFT JOIN ZYNUSERS U ON U.EMPID = B.EMPID\n"
                          "  %1\n")
        .arg(QLatin1String(kRateJoins));
}

ReportQuery TimeSpent(const RangeInputs& in)
{
    // Activities only. The column list ends without a line break, hence the one between %1 and %2;
    // EntryJoins brings its own before WHERE.
    return {QStringLiteral("dbTimeSpent"),
            QStringLiteral("SELECT %1\n%2"
                           "WHERE B.RATETYPE = 1 AND B.WORKDATE BETWEEN :DateStart AND :DateEnd AND %3\n"
                           "ORDER BY B.RATETYPE, B.RATEID, B.EMPID")
                .arg(EntryColumns(false), EntryJoins(), QLatin1String(kNotUndone)),
            {DateParam("DateStart", in.dateStart), DateParam("DateEnd", in.dateEnd)}};
}

// ":prefix0, :prefix1, ..." with one parameter per code.
QString CodeList(const char* prefix, const QStringList& codes, std::vector<StatementParam>& params)
{
    QStringList names;
    // With the prefix "ActCode" and two codes the result is ":ActCode0, :ActCode1", and params
    // gains ActCode0 and ActCode1. Binding the codes keeps a quote in one of them from breaking
    // the statement. An empty list would give "IN ()", which is no valid SQL, so callers test for
    // that first.
    for (int i = 0; i < codes.size(); ++i) {
        const QString name = QLatin1String(prefix) + QString::number(i);
        names << QLatin1Char(':') + name;
        params.push_back({name, codes[i], false});
    }
    return names.join(QStringLiteral(", "));
}

ReportQuery AdminDuty(const RangeInputs& in)
{
    // The dates are bound as ISO text, 5 March 2024 as "2024-03-05", and are not marked as dates
    // by type; HasDateParameters still finds them by name.
    std::vector<StatementParam> params{TextParam("DateStart", in.dateStart.toString(QStringLiteral("yyyy-MM-dd"))),
                                       TextParam("DateEnd", in.dateEnd.toString(QStringLiteral("yyyy-MM-dd"))),
                                       TextParam("EmpStart", in.empStart), TextParam("EmpEND", in.empEnd)};
    QStringList conditions;
    // The two lists need different prefixes, or their numbered parameters would collide in the one
    // params vector.
    if (!in.adminCodes.isEmpty())
        conditions << QStringLiteral("(B.RATETYPE = 3 AND B.RATEID IN (%1))").arg(CodeList("AdminCode", in.adminCodes, params));
    if (!in.activityCodes.isEmpty())
        conditions << QStringLiteral("(B.BILLTYPE <> 1 AND B.RATETYPE = 1 AND B.RATEID IN (%1))")
                          .arg(CodeList("ActCode", in.activityCodes, params));
    // The outer parentheses hold the OR together; without them the activity branch would escape
    // the date and employee ranges. With nothing ticked the whole condition is left out, and
    // entries of every rate type in the range are listed.
    const QString codes = conditions.isEmpty() ? QString() : QStringLiteral("  AND (%1)\n").arg(conditions.join(QStringLiteral(" OR ")));
    return {QStringLiteral("dbAdminDuty"),
            QStringLiteral("SELECT %1, N.NOTES\n%2"
                           "  LEFT JOIN BILLINGNOTES N ON N.ID = B.ID\n"
                           "WHERE %3 AND B.WORKDATE BETWEEN :DateStart AND :DateEnd AND B.EMPID BETWEEN :EmpStart AND :EmpEND\n"
                           "%4"
                           "ORDER BY B.EMPID, B.WORKDATE, B.RATETYPE, B.RATEID")
                .arg(EntryColumns(true), EntryJoins(), QLatin1String(kNotUndone), codes),
            params};
}

ReportQuery ProjectHrs(const RangeInputs& in)
{
    // A date plus a time gives a timestamp in Firebird, but a NULL time would make the sum NULL,
    // so an entry without a start time gets midnight of its work date. The stage's budget is
    // renamed BUDGETHRS1 because the project's already takes the name BUDGETHRS.
    return {QStringLiteral("repProject"),
            QStringLiteral("SELECT B.*, C.NAME, B.QTY * B.RATE AS LINETOTAL,\n"
                           "  CASE WHEN B.TIMESTART IS NULL THEN CAST(B.WORKDATE AS TIMESTAMP) ELSE B.WORKDATE + B.TIMESTART END\n"
                           "    AS ENTRYSTARTTIME,\n"
                           "  %1 AS BILLTYPEDESCR, %2 AS RATETYPEDESCR, %3 AS RATEDESCR, U.FULLNAME AS EMPNAME,\n"
                           "  P.PROJECTCODE, P.PROJECTTITLE, P.BUDGETHRS, S.STAGECODE, S.STAGETITLE, S.BUDGETHRS AS BUDGETHRS1,\n"
                           "  T.TAXDESCR, 0 AS WEEKNO, CASE WHEN B.BILLED = 1 THEN 'Billed' ELSE 'Not Billed' END AS BILLSTATUS,\n"
                           "  N.WORKTXT, N.NOTES\n"
                           "%4"
                           "  LEFT JOIN PROJECTS P ON P.ID = B.PROJECTID\n"
                           "  LEFT JOIN PROJECTSTAGE S ON S.ID = B.PROJECTSTAGE\n"
                           "  LEFT JOIN ACCTAXCODES T ON T.TAXCODE = B.TAXCODE\n"
                           "  LEFT JOIN BILLINGNOTES N ON N.ID = B.ID\n"
                           "WHERE B.PROJECTID = :ID\n"
                           "ORDER BY P.PROJECTCODE, S.STAGECODE, B.BILLED, B.BILLTYPE, B.WORKDATE")
                .arg(BillTypeText(false), QLatin1String(kRateTypeText), QLatin1String(kRateDescription), EntryJoins()),
            {{QStringLiteral("ID"), in.projectId, false}}};
}

// One row per document line. What a line adds (LINETOTAL, LINEVAT) is added to the rows as its
// document has it (ReadReportRows): quantity x rate summed here left out the discount, contract-paid
// hours, corrections and a written-down total. A line credited on a bill that was posted stays
// listed with its bill, whose credit note is listed beside it; a credit note of a bill credited
// whole is listed for what it gives back of what was paid (ReadOwedRowAmounts).
ReportQuery NotPaid(const RangeInputs& in)
{
    // Any index other than 0 sorts by customer first. The order is chosen between two fixed texts
    // because a column list cannot be bound as a parameter.
    const QString order = in.orderIndex == 0 ? QStringLiteral("B.EMPID, B.ACCOUNTNR, D.INVOICENR, B.BILLNO")
                                             : QStringLiteral("B.ACCOUNTNR, B.EMPID, D.INVOICENR, B.BILLNO");
    // DOCROWID keeps DISTINCT from merging two lines of one document that look alike. A NULL
    // PAIDFLAG counts as unpaid. The EXISTS looks at the bill as a whole: if one of its rows is
    // not reversed, its reversed rows stay listed as well. DOCFACTOR is -1 for document type 104,
    // so that the report can turn the amounts, which are selected here without a sign change.
    return {QStringLiteral("dbNotPaid"),
            QStringLiteral("SELECT DISTINCT D.ID AS DOCROWID, D.BILLNO AS DOCUMENTNO, D.BILLDATE, D.INVOICENR, D.DOCTYPE, D.GOODSTOTAL,\n"
                           "  D.VATAMOUNT, D.GOODSTOTAL + D.VATAMOUNT AS TOTAL, D.ALLOCAMOUNT, D.PAIDFLAG, B.ACCOUNTNR, C.NAME,\n"
                           "  B.EMPID, U.FULLNAME, B.BILLNO, CASE WHEN D.DOCTYPE = 104 THEN -1 ELSE 1 END AS DOCFACTOR\n"
                           "FROM BILLINGDOCS D\n"
                           "  JOIN BILLING B ON B.ID = D.BILLID\n"
                           "  LEFT JOIN ACCCUSTOMER C ON C.ACCOUNTNR = B.ACCOUNTNR\n"
                           "  LEFT JOIN ZYNUSERS U ON U.EMPID = B.EMPID\n"
                           "WHERE (D.PAIDFLAG = 0 OR D.PAIDFLAG IS NULL) AND D.INVOICENR IS NOT NULL AND D.INVOICENR <> ''\n"
                           "  AND B.EMPID BETWEEN :EMPStart AND :EmpEnd AND B.ACCOUNTNR BETWEEN :AccountStart AND :AccountEnd\n"
                           "  AND B.BILLTYPE IN (1, 4) AND (D.NOTTRANSFER IS NULL OR D.NOTTRANSFER <> 1)\n"
                           "  AND EXISTS (SELECT 1 FROM BILLINGDOCS R WHERE R.BILLNO = D.BILLNO AND COALESCE(R.REVERSED, 0) <> 1)\n"
                           "ORDER BY %1")
                .arg(order),
            {TextParam("EMPStart", in.empStart), TextParam("EmpEnd", in.empEnd),
             TextParam("AccountStart", in.accountStart), TextParam("AccountEnd", in.accountEnd)}};
}

ReportQuery FeesOverdue(const RangeInputs& in)
{
    // The sort by 5 means the fifth column of FeesDocumentColumns, INVOICETOTAL, largest first
    // within a customer. The minimum is compared with the total before its sign is turned: with a
    // minimum of 100, a type 104 document stored as 120 is listed, and shown as -120.
    return {QStringLiteral("dbFees"),
            FeesDocumentColumns() +
                QStringLiteral("FROM BILLINGDOCS D\n"
                               "  LEFT JOIN BILLING B ON B.ID = D.BILLID\n"
                               "  LEFT JOIN ACCCUSTOMER C ON C.ACCOUNTNR = B.ACCOUNTNR\n"
                               "WHERE D.BILLDATE <= :Date AND D.GOODSTOTAL + D.VATAMOUNT >= :Value AND D.POSTED = 1\n"
                               "  AND (D.REVERSED = 0 OR D.REVERSED IS NULL) AND (D.PAIDFLAG IS NULL OR D.PAIDFLAG <> 1)\n"
                               "ORDER BY C.ACCOUNTNR, 5 DESC"),
            {TextParam("Date", in.dueDate.toString(QStringLiteral("yyyy-MM-dd"))), {QStringLiteral("Value"), in.overValue, false}}};
}

} // namespace

QString FeesDocumentColumns()
{
    // Goods of 100, VAT of 20, 50 allocated and 10 written off leave 60 outstanding, or -60 for
    // type 104. An allocation that is NULL has to become 0 first, or the outstanding amount would
    // be NULL. Keep INVOICETOTAL in fifth place, since FeesOverdue sorts by that position.
    const QString sign = QStringLiteral("CASE WHEN D.DOCTYPE = 104 THEN -1 ELSE 1 END");
    return QStringLiteral("SELECT DISTINCT D.BILLNO, D.INVOICENR, D.BILLDATE, D.POSTED,\n"
                          "  %1 * (D.GOODSTOTAL + D.VATAMOUNT) AS INVOICETOTAL,\n"
                          "  COALESCE(D.ALLOCAMOUNT, 0) AS ALLOCAMOUNT, COALESCE(D.ALLOCWOFF, 0) AS ALLOCWOFF, D.PAIDFLAG,\n"
                          "  %1 * (D.GOODSTOTAL + D.VATAMOUNT - COALESCE(D.ALLOCAMOUNT, 0) - COALESCE(D.ALLOCWOFF, 0))\n"
                          "    AS OUTSTANDING,\n"
                          "  C.ACCOUNTNR, C.NAME, C.EMAIL, C.TELEPHONE, D.DOCTYPE\n")
        .arg(sign);
}

const std::vector<RangeReportDef>& RangeReportDefs()
{
    using K = RangeReportKind;
    // Built on the first call and never changed afterwards, so references to its rows stay valid;
    // RangeReportRun keeps one for its whole life. The initialisers follow the field order of
    // RangeReportDef. An empty last field lets a report be produced without rows.
    static const std::vector<RangeReportDef> defs{
        {K::DaySummary, "TfrmRepDaySummary", "frmRepDaySummary", "Report_DailySummary", "User Daily Summary ", "Daily Time",
         "DailyTS.fr3", "Daily Timesheet Entries", {"dbActivity"}, kNoRecords},
        {K::Summary, "TfrmRepSummary", "frmRepSummary", "Report_Summary", "Time Summary for Period", "Summary Activity",
         "Summarytb.fr3", "Vaza vud Udurivo Summary Activity", {"dbActivity", "dbSummary"}, QString()},
        {K::TimeSpent, "TfrmRepTimeSpent", "frmRepTimeSpent", "Report_TimeSpent", "Time spent on activity",
         "Time spent on activities", "Timespent.fr3", "Time Spent on Activities", {"dbTimeSpent"},
         "No activity records for date range"},
        {K::AdminDuty, "TfrmRepAdminDuty", "frmRepAdminDuty", "Report_AdminDuty", "Admin and Non/Billable duties",
         "Admin/Non Billable duties", "Adminnonbill.fr3", "Admin/Non Billable duties", {"dbAdminDuty"},
         "No records located based on selection made"},
        {K::ProjectHrs, "TfrmRepProjectHrs", "frmRepProjectHrs", "Report_ProjectHrs", "Project Hours Information",
         "Project Hours Report", "Projecthrs.fr3", "Project Hours Report", {"repProject"}, QString()},
        {K::NotPaid, "TfrmRepNotPaid", "frmRepNotPaid", "Report_NotPaid", "Customer unpaid documents", "NotPaid",
         "NotPaid.fr3", "Unpaid Customer Transactions", {"dbNotPaid"}, kNoRecords},
        {K::FeesOverdue, "TfrmrepFeesOvdue", "frmRepFeesOvdue", "rep_FeesOverDue", "T&B Fees Overdue ", "Fees Overdue",
         "FeesOverdue.fr3", "T&B Fees Overdue", {"dbFees"}, kNoRecords},
    };
    return defs;
}

const RangeReportDef& RangeReport(RangeReportKind kind)
{
    for (const RangeReportDef& def : RangeReportDefs())
        if (def.kind == kind)
            return def;
    // Reached only when a kind has no row in the table, which is a programming error and no user
    // input.
    throw std::logic_error("unknown range report");
}

std::vector<ReportQuery> RangeReportQueries(RangeReportKind kind, const RangeInputs& inputs)
{
    switch (kind) {
    case RangeReportKind::DaySummary: return {DaySummary(inputs)};
    case RangeReportKind::Summary: return Summary(inputs);
    case RangeReportKind::TimeSpent: return {TimeSpent(inputs)};
    case RangeReportKind::AdminDuty: return {AdminDuty(inputs)};
    case RangeReportKind::ProjectHrs: return {ProjectHrs(inputs)};
    case RangeReportKind::NotPaid: return {NotPaid(inputs)};
    case RangeReportKind::FeesOverdue: return {FeesOverdue(inputs)};
    }
    // A kind without a case would end here with no queries, which RangeReportRun then treats like
    // a run that found no rows.
    return {};
}

std::vector<std::pair<QString, QString>> RangeReportVariables(RangeReportKind kind, const RangeInputs& inputs)
{
    // Tells the template which sort order the query used, so that its grouping can follow: "0" for
    // employee first.
    if (kind == RangeReportKind::NotPaid)
        return {{QStringLiteral("ReportOrderBy"), QString::number(inputs.orderIndex)}};
    // The values are expressions for the report, so the date is put in quotes to be read as text.
    // QString::number always writes a decimal point, whatever the regional settings: 12.5 becomes
    // "12.50".
    if (kind == RangeReportKind::FeesOverdue)
        return {{QStringLiteral("DueDate"), QStringLiteral("'%1'").arg(maker::DateToText(inputs.dueDate))},
                {QStringLiteral("OverValue"), QString::number(inputs.overValue, 'f', 2)}};
    return {};
}

std::pair<QDate, QDate> WholeMonth(const QDate& date)
{
    const QDate first(date.year(), date.month(), 1);
    // Going to the first of the next month and one day back gives the right length for every
    // month: 10 February 2024 yields 1 to 29 February.
    return {first, first.addMonths(1).addDays(-1)};
}

RangeInputs DefaultRangeInputs(RangeReportKind kind, const QDate& today, const QString& firstEmpId, const QString& lastEmpId)
{
    RangeInputs in;
    std::tie(in.dateStart, in.dateEnd) = WholeMonth(today);
    // Only the upper end of the employee range is preset for the duties report; the unpaid
    // documents below get both ends.
    if (kind == RangeReportKind::AdminDuty)
        in.empEnd = lastEmpId;
    if (kind == RangeReportKind::NotPaid) {
        in.empStart = firstEmpId;
        in.empEnd = lastEmpId;
        in.accountEnd = QStringLiteral("ZZZZZZ");
    }
    // Set for every kind, though only the fees report reads it: opened on 15 March, it offers 8
    // March.
    in.dueDate = today.addDays(-7);
    return in;
}

} // namespace desktop
