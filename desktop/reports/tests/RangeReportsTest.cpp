/*
 * Checks the reports that are run for a range of dates, employees or accounts, from the rows they
 * find to the printed PDF and the settings stored for a scheduled run. Most tests take the inputs
 * for March from the fixture, change what matters to them and call generate(), then look at the
 * report's datasets, variables, messages or files. The later tests pass the finished run's queries
 * to SetTaskParameters and check the resulting lines, including that the stored statement finds
 * the same number of rows when executed by itself.
 */
#include "desktop/reports/RangeReportRun.h"
#include "desktop/reports/ReportScheduling.h"

#include "ReportsFixture.h"

#include "maker/RegionalSettings.h"
#include "scheduledreports/ReportSettings.h"

#include <QFile>
#include <QRegularExpression>

using namespace desktop;

TEST_F(RangeReportsTest, EveryWindowFindsItsRows)
{
    // Summary appears twice because it fills two datasets, and both are counted.
    const struct {
        RangeReportKind kind;
        const char* dataset;
        int rows;
    } cases[] = {
        {RangeReportKind::DaySummary, "dbActivity", 4},   // March, not undone, E1..E2
        {RangeReportKind::Summary, "dbActivity", 3},      // expenses left out
        {RangeReportKind::Summary, "dbSummary", 3},
        {RangeReportKind::TimeSpent, "dbTimeSpent", 2},   // activities only
        {RangeReportKind::AdminDuty, "dbAdminDuty", 2},   // admin AD1 and the non-chargeable A2 (all ticked)
        {RangeReportKind::ProjectHrs, "repProject", 1},
        {RangeReportKind::NotPaid, "dbNotPaid", 2},
        {RangeReportKind::FeesOverdue, "dbFees", 2},
    };
    for (const auto& c : cases) {
        RangeInputs in = march(c.kind);
        // This report depends on ticked codes. With AD1 and both activities ticked it finds the
        // AD1 entry and the A2 one; A1 is billable and adds nothing.
        if (c.kind == RangeReportKind::AdminDuty) {
            in.adminCodes = {"AD1"};
            in.activityCodes = {"A1", "A2"};
        }
        const auto run = generate(c.kind, in);
        EXPECT_TRUE(run->ReportRun()) << c.dataset;
        EXPECT_EQ(rows(c.dataset), c.rows) << c.dataset;
    }
    // One preview for each of the eight cases, and no message on the way.
    EXPECT_EQ(ui.previews, 8);
    EXPECT_TRUE(messages.asked().isEmpty());
}

TEST_F(RangeReportsTest, NoRowsGiveTheWindowsMessage)
{
    RangeInputs in = march(RangeReportKind::DaySummary);
    // An empty employee range matches nobody here; it does not mean all employees. The run then
    // reports failure, shows one message and opens no preview.
    in.empStart.clear();
    in.empEnd.clear();
    const auto run = generate(RangeReportKind::DaySummary, in);
    EXPECT_FALSE(run->ReportRun());
    ASSERT_EQ(messages.asked().size(), 1);
    EXPECT_EQ(messages.asked()[0].content, "No records found, nothing to print");
    EXPECT_EQ(ui.previews, 0);
}

TEST_F(RangeReportsTest, DutiesCodeSelection)
{
    // Ticking nothing switches the code filter off altogether, which gives more rows than any
    // selection. As soon as one list has a tick, the other list, if empty, contributes nothing:
    // AD1 alone gives one row, not AD1 plus the activities.
    const struct {
        QStringList admin, activity;
        int rows;
    } cases[] = {
        {{}, {}, 4},          // no tick at all: every entry of the range, expenses and billable ones too
        {{"AD1"}, {}, 1},     // admin entries of the ticked codes only
        {{}, {"A2"}, 1},      // non-billable activities of the ticked codes
        {{"AD1"}, {"A1"}, 1}, // A1 is billable: only the admin entry
    };
    for (const auto& c : cases) {
        RangeInputs in = march(RangeReportKind::AdminDuty);
        in.adminCodes = c.admin;
        in.activityCodes = c.activity;
        const auto run = generate(RangeReportKind::AdminDuty, in);
        EXPECT_EQ(rows("dbAdminDuty"), c.rows) << c.admin.join(',').toStdString() << c.activity.join(',').toStdString();
    }
}

TEST_F(RangeReportsTest, CreditNotesCountNegative)
{
    // Rows come in account order, C1 before C3. This dataset keeps amounts positive and puts the
    // sign into DOCFACTOR, so a total has to multiply by it.
    const auto notPaid = generate(RangeReportKind::NotPaid, march(RangeReportKind::NotPaid));
    EXPECT_EQ(value("dbNotPaid", "ACCOUNTNR", 0).toString(), "C1");
    EXPECT_EQ(value("dbNotPaid", "DOCFACTOR", 0).toInt(), 1);
    EXPECT_EQ(value("dbNotPaid", "ACCOUNTNR", 1).toString(), "C3");
    EXPECT_EQ(value("dbNotPaid", "DOCFACTOR", 1).toInt(), -1);
    // The credit note was posted at totals of the ledger's own (57.50) other than its line's (230.00):
    // its row adds what the ledger holds.
    EXPECT_DOUBLE_EQ(value("dbNotPaid", "LINETOTAL", 1).toDouble(), 50.0);
    // Goods of 50.00 and tax of 7.50 make up the 57.50 of the ledger.
    EXPECT_DOUBLE_EQ(value("dbNotPaid", "LINEVAT", 1).toDouble(), 7.5);

    const auto fees = generate(RangeReportKind::FeesOverdue, march(RangeReportKind::FeesOverdue));
    // Unlike the dataset above, this one has the sign in the amount itself, so it must not be
    // multiplied by a factor again.
    EXPECT_DOUBLE_EQ(value("dbFees", "INVOICETOTAL", 1).toDouble(), -57.5);
    EXPECT_EQ(report.Variable("OverValue"), "0.00");
}

TEST_F(RangeReportsTest, FeesOverdueReportsADocumentWhoseCustomerOrEntryIsGone)
{
    // an entry of an account without a customer row, and a document without its entry
    const qint64 orphan = addEntry("GONE", {{"BILLED", 1}, {"WORKDATE", QDate(2026, 2, 22)}});
    // The entry exists but its account GONE has no customer row; the document must still be
    // listed.
    insert("BILLINGDOCS", {{"ID", 3}, {"BILLID", orphan}, {"BILLNO", "BI000002"}, {"BILLDATE", QDate(2026, 2, 28)},
                           {"INVOICENR", "IN0002"}, {"GOODSTOTAL", 100.0}, {"VATAMOUNT", 15.0}, {"POSTED", 1},
                           {"REVERSED", 0}, {"PAIDFLAG", 0}, {"DOCTYPE", 103}});
    // No entry has the number 999999, so this document has neither an entry nor, through it, a
    // customer.
    insert("BILLINGDOCS", {{"ID", 4}, {"BILLID", 999999}, {"BILLNO", "BI000003"}, {"BILLDATE", QDate(2026, 2, 28)},
                           {"INVOICENR", "IN0003"}, {"GOODSTOTAL", 300.0}, {"VATAMOUNT", 45.0}, {"POSTED", 1},
                           {"REVERSED", 0}, {"PAIDFLAG", 0}, {"DOCTYPE", 103}});
    const auto run = generate(RangeReportKind::FeesOverdue, march(RangeReportKind::FeesOverdue));
    // Two documents of the fixture and the two added here. A join that demands a customer or an
    // entry would drop the added ones and leave money owed out of the report.
    EXPECT_EQ(rows("dbFees"), 4);
    QStringList bills;
    for (int row = 0; row < rows("dbFees"); ++row)
        bills << value("dbFees", "BILLNO", row).toString();
    // Sorted because this test is about which documents appear, not about their order.
    bills.sort();
    EXPECT_EQ(bills, QStringList({"BI000001", "BI000002", "BI000003", "CF000001"}));
}

// A bill credited whole is settled with its credit notes: the overdue list shows neither, while a
// credit note of a bill credited in part stays beside its bill.
TEST_F(RangeReportsTest, FeesOverdueLeavesOutABillCreditedWholeAndItsCreditNotes)
{
    // The bill has two entries, a fee and a disbursement, and so two ledger rows under the number
    // BI000007, each of which carries the same amounts.
    const qint64 fee = addEntry("C1", {{"BILLED", 1}, {"WORKDATE", QDate(2026, 2, 22)}});
    const qint64 disbursement = addEntry("C1", {{"BILLED", 1}, {"WORKDATE", QDate(2026, 2, 22)}, {"RATETYPE", 2}, {"RATEID", "X1"}});
    const QVariantMap bill{{"BILLNO", "BI000007"}, {"BILLDATE", QDate(2026, 2, 28)}, {"INVOICENR", "IN0007"},
                           {"GOODSTOTAL", 300.0}, {"VATAMOUNT", 30.0}, {"POSTED", 1}, {"REVERSED", 1}, {"PAIDFLAG", 0},
                           {"DOCTYPE", 103}};
    // The credit notes are posted, not reversed and not paid, so their own flags would keep them
    // in the list. They can be left out only by looking at the bill they belong to.
    const QVariantMap credit{{"BILLDATE", QDate(2026, 3, 2)}, {"POSTED", 1}, {"REVERSED", 0}, {"PAIDFLAG", 0}, {"DOCTYPE", 104}};
    // One counter serves bills and credit notes, giving the IDs 10 to 13, clear of the low numbers
    // used for other documents.
    int id = 10;
    for (const qint64 entry : {fee, disbursement}) {
        QVariantMap row = bill;
        row.insert({{"ID", id++}, {"BILLID", entry}});
        insert("BILLINGDOCS", row);
    }
    // The two credit notes add up to the whole bill: 200 + 100 = 300 of goods and 30 + 0 = 30 of
    // tax. Each is tied to its bill row by the same entry, not by the bill's number.
    const struct {
        qint64 entry;
        const char* number;
        double goods, tax;
    } credits[] = {{fee, "CF000007", 200.0, 30.0}, {disbursement, "CF000008", 100.0, 0.0}};
    for (const auto& c : credits) {
        QVariantMap row = credit;
        // Merges the values of this credit note into the common ones; the invoice number follows
        // from the bill number, so CF000007 gets CN000007.
        row.insert({{"ID", id++}, {"BILLID", c.entry}, {"BILLNO", c.number}, {"INVOICENR", QString(c.number).replace("CF", "CN")},
                    {"GOODSTOTAL", c.goods}, {"VATAMOUNT", c.tax}});
        insert("BILLINGDOCS", row);
    }
    const auto run = generate(RangeReportKind::FeesOverdue, march(RangeReportKind::FeesOverdue));
    QStringList bills;
    for (int row = 0; row < rows("dbFees"); ++row)
        bills << value("dbFees", "BILLNO", row).toString();
    bills.sort();
    // What remains are the fixture's own documents: neither the two rows of BI000007 nor its
    // credit notes appear.
    EXPECT_EQ(bills, QStringList({"BI000001", "CF000001"}));
}

TEST_F(RangeReportsTest, TheDueDateIsWrittenInTheWorkstationsShortDateFormat)
{
    // The format is a setting that outlasts this test, so it is kept here and put back at the end.
    // The check in the loop is an EXPECT, which lets the test go on to that last line after a
    // failure.
    const QString before = maker::ShortDateFormat();
    // The same day, 31 March 2026, in three formats. The quotes belong to the value, as the
    // variable holds a quoted text.
    for (const auto& [format, expected] : {std::pair{"dd/MM/yyyy", "'31/03/2026'"}, std::pair{"MM/dd/yyyy", "'03/31/2026'"},
                                          std::pair{"yyyy-MM-dd", "'2026-03-31'"}}) {
        maker::SetShortDateFormat(format);
        generate(RangeReportKind::FeesOverdue, march(RangeReportKind::FeesOverdue));
        EXPECT_EQ(report.Variable("DueDate"), expected) << format;
    }
    maker::SetShortDateFormat(before);
}

TEST_F(RangeReportsTest, PdfOfTheDailySummary)
{
    // The last argument, 3, sends the report to a PDF file instead of the preview.
    const auto run = generate(RangeReportKind::DaySummary, march(RangeReportKind::DaySummary), 3);
    const QString file = pdfFolder() + "DailyTS.pdf";
    ASSERT_TRUE(QFile::exists(file));
    const QString text = PdfText(file);
    EXPECT_TRUE(text.contains("Daily Timesheet Entries")) << text.toStdString();
    EXPECT_TRUE(text.contains("Eve Employee"));
    EXPECT_TRUE(text.contains("Sam Second"));
    EXPECT_TRUE(text.contains("Second Customer"));
}

// The time summary prints one line per employee and kind of time, which its columns name: E1's two
// billable activities are summed on one line, apart from the non-chargeable admin entry.
TEST_F(RangeReportsTest, PdfOfTheTimeSummarySumsEachKindOfTimeOnOneLine)
{
    // Brings E1's billable hours to 3.50, so the first activity accounts for 2.00. The entry must
    // exist before the report is generated.
    addEntry("C2", {{"HOURS", 1.5}}); // a second billable activity of E1
    generate(RangeReportKind::Summary, march(RangeReportKind::Summary), 3);
    const QString file = pdfFolder() + "Summarytb.pdf";
    ASSERT_TRUE(QFile::exists(file));
    const QString text = PdfText(file);
    QStringList lines;
    // Text taken from a PDF has uneven spacing; simplified() trims it and reduces runs of blanks
    // to one, so whole lines can be compared.
    for (const QString& line : text.split('\n'))
        if (!line.simplified().isEmpty())
            lines << line.simplified();
    // Finds the line beginning with the given text and expects exactly one, which is how a kind of
    // time split over two lines would be noticed. With no match it returns an empty string, so the
    // caller's comparison fails without a crash.
    const auto lineOf = [&](const QString& start) {
        const QStringList found = lines.filter(QRegularExpression("^" + QRegularExpression::escape(start)));
        EXPECT_EQ(found.size(), 1) << start.toStdString() << "\n" << text.toStdString();
        return found.value(0);
    };
    EXPECT_EQ(lineOf("E1 "), "E1 Eve Employee");
    // The columns are chargeable hours, other hours and the number of entries: 2.00 + 1.50 = 3.50
    // from 2 entries.
    EXPECT_EQ(lineOf("Activity Billable"), "Activity Billable 3.50 0.00 2") << "one line for both entries";
    EXPECT_EQ(lineOf("Admin Not Chargeable"), "Admin Not Chargeable 0.00 1.00 1");
    EXPECT_EQ(lineOf("Activity Not Chargeable"), "Activity Not Chargeable 0.00 1.50 1") << "E2's";
    // One total per employee, E1 first: 3.50 and 1.00 hours from 2 + 1 = 3 entries, then E2 with
    // 1.50 from one.
    EXPECT_EQ(lines.filter(QRegularExpression("^Employee total")),
              QStringList({"Employee total 3.50 1.00 3", "Employee total 0.00 1.50 1"}));
    // The sum of both employees: 3.50 + 0.00 and 1.00 + 1.50.
    EXPECT_EQ(lineOf("Report total"), "Report total 3.50 2.50");
}

TEST_F(RangeReportsTest, SettingsKeysOfEveryWindow)
{
    // The keys that come before the datasets in all the cases below. They are compared letter by
    // letter and in order, so DataPasssword counts exactly as written.
    const QStringList header{"DataLocation", "DataUserName", "DataPasssword", "DataClientDll", "Destination",
                             "DestinationName", "ReportPath", "EmailFrom", "EmailTo", "Emailcc", "Emailbcc",
                             "EmailSubject", "EmailRealName", "EmailBody", "PDF"};
    // Builds the keys expected for one dataset: the counts and the SQL, then the variables, then
    // the parameters, and repDB last. The first dataset has no suffix, so its first variable is
    // Var_0 and VName_0; with "1" the same keys become Var_1_0 and VName_1_0.
    const auto block = [](const QString& k, const QStringList& params, int variables) {
        const QString n = k.isEmpty() ? QString() : "_" + k;
        QStringList keys{"ParamCount" + n, "SQL" + n, "Variables" + n};
        for (int i = 0; i < variables; ++i)
            keys << QString("Var%1_%2").arg(n).arg(i) << QString("VName%1_%2").arg(n).arg(i);
        for (int i = 0; i < params.size(); ++i)
            keys << QString("Param%1_%2").arg(n).arg(i) << QString("VParam%1_%2").arg(n).arg(i);
        return keys << "repDB" + n;
    };
    // Summary has two datasets, so RepDBNo comes first and a second block with the suffix follows.
    // AdminDuty has a parameter for the single code ticked, numbered from 0.
    const struct {
        RangeReportKind kind;
        QStringList keys;
    } cases[] = {
        {RangeReportKind::DaySummary, block("", {"DateStart", "DateEnd", "Empstart", "EmpEnd"}, 1)},
        {RangeReportKind::Summary, QStringList{"RepDBNo"} + block("", {"DateStart", "DateEnd"}, 1) +
                                       block("1", {"DateStart", "DateEnd"}, 1)},
        {RangeReportKind::TimeSpent, block("", {"DateStart", "DateEnd"}, 1)},
        {RangeReportKind::AdminDuty, block("", {"DateStart", "DateEnd", "EmpStart", "EmpEND", "AdminCode0"}, 1)},
        {RangeReportKind::ProjectHrs, block("", {"ID"}, 1)},
        {RangeReportKind::NotPaid, block("", {"EMPStart", "EmpEnd", "AccountStart", "AccountEnd"}, 2)},
        {RangeReportKind::FeesOverdue, block("", {"Date", "Value"}, 3)},
    };
    ScheduleSources sources;
    sources.options.Destination = 2;
    sources.options.DestinationName = "/srv/pdf/";
    for (const auto& c : cases) {
        RangeInputs in = march(c.kind);
        in.adminCodes = {"AD1"};
        const auto run = generate(c.kind, in);
        QStringList keys;
        // Just the part before the first equals sign is kept, as this test is about the names and
        // their order, not the values.
        for (const QString& line : SetTaskParameters(run->Queries(), report, false, sources))
            keys << line.left(line.indexOf('='));
        EXPECT_EQ(keys, header + c.keys) << run->Definition().className.toStdString();
    }
}

TEST_F(RangeReportsTest, ScheduledSettingsReadBackAsTheWindowRanIt)
{
    // The run supplies both sides of the comparison: its queries are written out as settings text
    // and then read back.
    const auto run = generate(RangeReportKind::NotPaid, march(RangeReportKind::NotPaid));
    ScheduleSources sources;
    sources.connection = {data->zynDB.DatabaseName(), "SYSDBA", "masterkey", "libfbclient.so.2"};
    sources.options.Destination = 1;
    sources.options.DestinationName = "Office";
    // The same phrase has to be given for writing and for reading; the password is expected back
    // in its original form.
    sources.passPhrase = "phrase";
    const auto text = scheduledreports::ReportSettingsText(SetTaskParameters(run->Queries(), report, false, sources));
    const auto back = scheduledreports::ReadReportSettings(text, "phrase");
    EXPECT_EQ(back.options.Destination, 1);
    EXPECT_EQ(back.options.DestinationName, "Office");
    EXPECT_EQ(back.connection.password, "masterkey");
    ASSERT_EQ(back.datasets.size(), 1u);
    EXPECT_EQ(back.datasets[0].name, "dbNotPaid");
    EXPECT_EQ(back.datasets[0].sql, scheduledreports::JoinSqlLines(run->Queries()[0].sql));
    // With no account range entered, the start is empty and the end is a run of Z, so the range
    // spans the accounts. Order counts too, since the vectors are compared element by element.
    std::vector<scheduledreports::ReportParameter> expected{
        {"EMPStart", "E1"}, {"EmpEnd", "E2"}, {"AccountStart", ""}, {"AccountEnd", "ZZZZZZ"}};
    EXPECT_EQ(back.datasets[0].params, expected);
    ASSERT_EQ(back.variables.size(), 2u);
    EXPECT_EQ(back.variables[0].name, "ReportFullName");
    EXPECT_EQ(back.variables[1].name, "ReportOrderBy");
    EXPECT_EQ(back.variables[1].value, "1");

    // The stored statement runs on its own with the stored values and finds the window's rows.
    platform::firebird::Transaction tr(data->zynDB, platform::firebird::TransactionKind::Read);
    // Runs the statement that was read back, not the one in memory, so anything lost while storing
    // it would show here.
    platform::firebird::Query q(data->zynDB, tr, back.datasets[0].sql);
    // The values are set as the text that was stored, by parameter name.
    for (const auto& p : back.datasets[0].params)
        q.SetParam(p.name, p.value);
    int found = 0;
    for (q.ExecQuery(); !q.Eof(); q.Next())
        ++found;
    // The same two rows, of C1 and C3, that the window itself finds.
    EXPECT_EQ(found, 2);
}

TEST_F(RangeReportsTest, DateStepRewritesOnlyDatasetsWithDates)
{
    const auto run = generate(RangeReportKind::Summary, march(RangeReportKind::Summary));
    QStringList asked;
    ScheduleSources sources;
    // Stands in for the step in which the user picks a macro for each date. It is called with one
    // query at a time, notes its name and returns the statement to be stored.
    sources.dateStep = [&](const ReportQuery& q) {
        asked << q.name;
        std::vector<ParamDateRow> rows = ParamDateRows(q.params);
        // The rows follow the order of the parameters, so row 0 is the start date and row 1 the
        // end date; choices 4 and 5 are the start and end of the month.
        rows[0].choice = 4;
        rows[1].choice = 5;
        return ApplyParamDateChoices(q.sql, rows);
    };
    const QStringList lines = SetTaskParameters(run->Queries(), report, false, sources);
    // Both datasets have dates, so both are asked about, in the order of the queries.
    EXPECT_EQ(asked, QStringList({"dbActivity", "dbSummary"}));
    // The suffix _1 belongs to the second dataset, dbSummary, which shows that the changed text is
    // stored beyond the first dataset too.
    const QString sql = scheduledreports::SettingsValue(lines, "SQL_1");
    EXPECT_TRUE(sql.contains("BETWEEN ?MonthStart AND ?MonthEnd")) << sql.toStdString();

    // The project report has the single parameter ID and no date, so the step must not be called.
    // The list is cleared first because the callback still adds to the same one.
    const auto project = generate(RangeReportKind::ProjectHrs, march(RangeReportKind::ProjectHrs));
    asked.clear();
    SetTaskParameters(project->Queries(), report, false, sources);
    EXPECT_TRUE(asked.isEmpty());
}
