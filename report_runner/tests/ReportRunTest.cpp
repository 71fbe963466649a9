/*
 * Takes scheduled tasks from stored settings to the finished result and checks the exit code, the
 * log, the output folder and the history table. A test usually changes the settings from
 * WindowSettings, turns them into task data with SettingsData, stores them with SaveTask and runs
 * them with RunTask; PdfText then reads the report back. The run's clock is fixed, so file names
 * and date ranges can be compared literally. Tests that run several cases share one fixture, so
 * they clear the log or the output folder between cases where an earlier result would be mistaken
 * for a new one.
 */
#include "RunnerFixture.h"

#include "report_runner/ScheduledTask.h"

#include "desktop/core/FBDefaultLibrary.h"
#include "platform/report/PreparedReport.h"
#include "testing/firebird/FirebirdServer.h"
#include "testing/firebird/ServerWatch.h"

#include <QRegularExpression>
#include <QStandardPaths>

using namespace runner_tests;

namespace {

// Adds nothing to RunnerFixture: TEST_F takes the suite's name from the class. GoogleTest builds a
// new object for each test, so tasks, folders and rows from one test do not reach the next.
class ReportRun : public RunnerFixture {};

} // namespace

TEST_F(ReportRun, ATaskRunsIntoAPdfWithItsVariablesDatasetsAndDialogValues)
{
    // The dialog keys are given with both "dlg_" and "DLG_", and both must arrive. The values come
    // out as the template prints them: the stored 2024-02-29 appears as 29/02/2024.
    SaveTask(QStringLiteral("Rows report"),
             SettingsData(WindowSettings(), {"dlg_edtNote=Quarterly run", "DLG_chkTotals=True", "dlg_dtFrom=2024-02-29",
                                             "dlg_cbOrder=2"}));
    EXPECT_EQ(RunTask(QStringLiteral("Rows report")), 0) << logText().toStdString();

    // zyn_ + the fixed clock + _ + the template's name with the extension replaced.
    ASSERT_EQ(outFiles(), QStringList{QStringLiteral("zyn_20240313101530_runnerrows.pdf")});
    // first() needs a list that is not empty; the ASSERT on the file list before it guarantees
    // that.
    const QString text = PdfText(QDir(outFolder()).filePath(outFiles().first()));
    EXPECT_TRUE(text.contains(QStringLiteral("Heading Scheduled heading"))) << text.toStdString();
    EXPECT_TRUE(text.contains(templateFile)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Note Quarterly run Totals True From 29/02/2024 Order 2")))
        << text.toStdString();
    // The stored parameter: rows from 10 March on.
    EXPECT_FALSE(text.contains(QStringLiteral("Row 09")));
    // The first, a middle and the last row of the range: from 10 March on, the table gives Row 10
    // to Row 20.
    for (const char* row : {"Row 10", "Row 15", "Row 20"})
        EXPECT_TRUE(text.contains(QLatin1String(row))) << row;
    // A run with nothing to report leaves the log empty, so any text in it means that something
    // went wrong.
    EXPECT_TRUE(logText().isEmpty()) << logText().toStdString();
}

TEST_F(ReportRun, VariableAndParameterRangesOfTheSharedKeys)
{
    // "Variables" is the last index and "ParamCount" the count: with Variables=1 both variables
    // apply; a second parameter line beyond ParamCount=1 is not read.
    scheduledreports::ReportSettings s = WindowSettings();
    // Two variables give the last index 1. The inner quotes belong to the stored value, which is
    // an expression: 'First' prints as First.
    s.variables = {{QStringLiteral("Heading"), QStringLiteral("'First'")}, {QStringLiteral("Extra"), QStringLiteral("'Second'")}};
    // Entries count from 0, so Param_1 would be the second parameter. It names FROMDAY again with
    // a later day: were it read, the report would start at Row 19. Row 10 in the text shows that
    // it was not.
    QByteArray data = SettingsData(s, {"Param_1=FROMDAY", "VParam_1=2024-03-19"});
    SaveTask(QStringLiteral("Ranges"), data);
    ASSERT_EQ(RunTask(QStringLiteral("Ranges")), 0) << logText().toStdString();
    // value(0) gives an empty string for an empty list, where first() would be undefined.
    const QString text = PdfText(QDir(outFolder()).filePath(outFiles().value(0)));
    EXPECT_TRUE(text.contains(QStringLiteral("Heading First"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Row 10"))) << text.toStdString();
}

TEST_F(ReportRun, DateMacrosInTheStoredSelectCountFromTheRunDay)
{
    // Run on Wednesday 13 March: last week is 4 to 10 March.
    scheduledreports::ReportSettings s = WindowSettings();
    // The two macros are written in different letter case and both must be replaced, while the
    // ordinary parameter :FROMDAY beside them is still bound.
    s.datasets[0].sql = QStringLiteral("SELECT NAME FROM RUNROWS WHERE WORKDAY BETWEEN ?LastWeekStart AND ?lastweekend "
                                       "AND WORKDAY >= :FROMDAY ORDER BY WORKDAY");
    // Moved to before last week, so that the macros alone limit the rows. With the usual 10 March
    // only Row 10 would be left.
    s.datasets[0].params[0].value = QStringLiteral("2024-03-01");
    SaveTask(QStringLiteral("Last week"), SettingsData(s));
    ASSERT_EQ(RunTask(QStringLiteral("Last week")), 0) << logText().toStdString();
    const QString text = PdfText(QDir(outFolder()).filePath(outFiles().value(0)));
    const QRegularExpression rows(QStringLiteral("Row (\\d\\d)"));
    QStringList found;
    for (auto m = rows.globalMatch(text); m.hasNext();)
        found << m.next().captured(1);
    // Comparing the whole list also checks the order, and that no row is missing or printed twice.
    EXPECT_EQ(found, (QStringList{"04", "05", "06", "07", "08", "09", "10"}));
}

// Each case breaks one thing in settings that otherwise deliver, so the logged reason can only
// come from that change.
TEST_F(ReportRun, FailuresAreLoggedWithTheirReasonAndEndNonZero)
{
    scheduledreports::ReportSettings noFolder = WindowSettings();
    noFolder.options.DestinationName.clear();
    scheduledreports::ReportSettings badDb = WindowSettings();
    badDb.connection.location = dir.filePath(QStringLiteral("missing.fdb"));
    scheduledreports::ReportSettings printer = WindowSettings();
    printer.options.Destination = 1;
    printer.options.DestinationName = QStringLiteral("No Such Printer");
    scheduledreports::ReportSettings seventh = WindowSettings();
    seventh.options.Destination = 7;
    // A template's query runs with the rights of the task's database user, but can never write.
    scheduledreports::ReportSettings writes = WindowSettings();
    // An autonomous transaction commits by itself, so rolling back the query's own transaction
    // would not undo the update. The query has to be refused before it runs.
    writes.datasets[0].sql = QStringLiteral("EXECUTE BLOCK RETURNS (NAME VARCHAR(40)) AS BEGIN "
                                            "EXECUTE STATEMENT 'UPDATE RUNROWS SET NAME = ''changed''' WITH AUTONOMOUS TRANSACTION; "
                                            "NAME = 'x'; SUSPEND; END");
    const QByteArray good = SettingsData(WindowSettings());
    QByteArray noDestination = good;
    // Cuts the line out of the written text, line end included. If the text did not match, replace
    // would change nothing, the task would deliver, and the case would fail on its exit code.
    noDestination.replace("Destination=2\r\n", "");
    QByteArray hugeCount = good;
    // The number still fits a signed 32-bit integer, but the data holds a single parameter. The
    // count must be checked against the data, not followed.
    hugeCount.replace("ParamCount=1\r\n", "ParamCount=2000000000\r\n");
    const struct {
        const char* task;    // the task saved under "Saved", the name the runner is given
        // A null string stands for a start without any argument, which is not the same as an empty
        // name.
        QString argument;
        QByteArray data;
        // A task's comment holds the path of its template; only the missing template case sets it
        // here.
        QString comment;
        const char* logged;
    } cases[] = {
        {"no argument", QString(), good, {}, "No scheduled task was named"},
        {"unknown task", QStringLiteral("Nothing like it"), good, {}, "No scheduled task is named \"Nothing like it\""},
        {"other case", QStringLiteral("saved"), good, {}, "No scheduled task is named \"saved\""},
        {"missing template", QStringLiteral("Saved"), good, dir.filePath(QStringLiteral("gone.fr3")), "gone.fr3\" of the task Saved does not exist"},
        {"no connection", QStringLiteral("Saved"), SettingsData(badDb), {}, "could not be opened"},
        {"no destination", QStringLiteral("Saved"), noDestination, {}, "\"Destination\""},
        {"a count beyond the data", QStringLiteral("Saved"), hugeCount, {}, "2000000000 entries under \"ParamCount\""},
        {"empty output folder", QStringLiteral("Saved"), SettingsData(noFolder), {}, "names no output folder"},
        {"unknown printer", QStringLiteral("Saved"), SettingsData(printer), {}, "printer \"No Such Printer\""},
        {"unknown destination", QStringLiteral("Saved"), SettingsData(seventh), {}, "destination 7"},
        {"a query that writes", QStringLiteral("Saved"), SettingsData(writes), {}, "The dataset \"dbRows\" is refused"},
    };
    for (const auto& c : cases) {
        // Removes the previous case's log, or its text could satisfy this case's checks. It has to
        // happen before the RunLog for this case is made.
        QDir(logFolder()).removeRecursively();
        // Every case saves under the same name, so each task takes the place of the one before.
        SaveTask(QStringLiteral("Saved"), c.data, c.comment);
        runner::RunLog log(logFolder());
        const QStringList arguments = c.argument.isNull() ? QStringList() : QStringList{c.argument};
        // Calls the runner directly because RunTask is given a task name and cannot express an
        // empty argument list.
        EXPECT_EQ(runner::RunReportRunner(arguments, store, ports, log), 1) << c.task;
        EXPECT_TRUE(logText().contains(QStringLiteral("ERROR: "))) << c.task;
        EXPECT_TRUE(logText().contains(QLatin1String(c.logged))) << c.task << ": " << logText().toStdString();
        // A failed run must leave nothing in the folder, not even a partly written report.
        EXPECT_TRUE(outFiles().isEmpty()) << c.task;
        EXPECT_FALSE(logText().contains(testing_support::TempDatabase::password())) << c.task; // no secret in the log
    }
    // Checked once after the loop: no case may have added a history row or changed a row of the
    // table.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM REPORTHISTORY")).toInt(), 0);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM RUNROWS WHERE NAME = 'changed'")).toInt(), 0);
    // The working folder got nothing either.
    EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath(QStringLiteral("zyn_20240313101530_runnerrows.pdf"))));
}

// The counterpart of the failures above: the fault is logged, yet the report is delivered and the
// exit code stays 0.
TEST_F(ReportRun, ADeliveredRunEndsWithZeroAndKeepsWhatWentWrongInTheLog)
{
    QByteArray noVariables;
    // Splitting at the line feed leaves the carriage return on each line, so adding the line feed
    // back restores the original ending. The empty piece after the last line end is dropped.
    for (const QByteArray& line : SettingsData(WindowSettings()).split('\n')) {
        if (!line.isEmpty() && !line.startsWith("Variables="))
            noVariables += line + '\n';
    }
    scheduledreports::ReportSettings unnamed = WindowSettings();
    // Appended after the valid variables, so those keep their indexes and only this entry is
    // skipped.
    unnamed.variables.push_back({QString(), QStringLiteral("'lost'")});
    const struct {
        const char* what;
        QByteArray data;
        const char* logged;
    } cases[] = {
        {"no variable count", noVariables, "\"Variables\""},
        {"a variable without a name", SettingsData(unnamed), "without a name is skipped"},
        {"a Pastel link to no company",
         SettingsData(WindowSettings(), {QStringLiteral("PastelLink=%1").arg(dir.filePath(QStringLiteral("nothing")))}),
         "holds no Pastel company"},
    };
    for (const auto& c : cases) {
        QDir(logFolder()).removeRecursively();
        // Each case expects exactly one file, so the previous report must go. The folder is made
        // again at once, because the task still names it as its destination.
        QDir(outFolder()).removeRecursively();
        QDir().mkpath(outFolder());
        SaveTask(QStringLiteral("Delivered"), c.data);
        EXPECT_EQ(RunTask(QStringLiteral("Delivered")), 0) << c.what;
        EXPECT_EQ(outFiles().size(), 1) << c.what;
        EXPECT_TRUE(logText().contains(QLatin1String(c.logged))) << c.what << ": " << logText().toStdString();
    }
}

TEST_F(ReportRun, AUserWhoHoldsOnlyTheProgramsRoleRunsItsReportOnTheServer)
{
    // A company on a real server, where passwords and rights are checked, and a user who is not the
    // administrator and holds nothing but the program's role.
    testing_support::FirebirdServer server;
    const testing_support::TempDatabase company = testing_support::TempDatabase::Company();
    const QString location = server.path(company.path());
    {
        platform::firebird::Database admin;
        admin.Connect(location, testing_support::TempDatabase::user(), testing_support::TempDatabase::password());
        platform::firebird::Transaction tr(admin, platform::firebird::TransactionKind::Write);
        // This row is what the report must print later, which proves that the clerk could really
        // read the table.
        platform::firebird::Query(admin, tr, "INSERT INTO ACCCUSTOMER (ACCOUNTNR, NAME) VALUES ('C1', 'Role Customer')")
            .ExecQuery();
        desktop::GrantProgramRole(admin, tr, "CLERK");
        // The row and the grant become visible to other connections only with the commit. The
        // block then closes the administrator's connection before the clerk's run starts.
        tr.Commit();
    }
    server.addUser("CLERK", "clerk's pw");

    scheduledreports::ReportSettings s = WindowSettings();
    s.connection = {location, QStringLiteral("CLERK"), QStringLiteral("clerk's pw"), {}};
    // The dataset keeps the name dbRows because the template refers to it by that name. The
    // parameter list is empty since this query has none.
    s.datasets = {{QStringLiteral("dbRows"), QStringLiteral("SELECT NAME FROM ACCCUSTOMER ORDER BY NAME"), {}}};
    SaveTask(QStringLiteral("Clerk's customers"), SettingsData(s));
    EXPECT_EQ(RunTask(QStringLiteral("Clerk's customers")), 0) << logText().toStdString();
    ASSERT_EQ(outFiles().size(), 1) << logText().toStdString();
    EXPECT_TRUE(PdfText(QDir(outFolder()).filePath(outFiles().first())).contains(QStringLiteral("Row Role Customer")));
    // Checked apart from the exit code, because a run that delivers can still have logged an error
    // on the way.
    EXPECT_FALSE(logText().contains(QStringLiteral("no permission"))) << logText().toStdString();
}

// A shared user report that an ordinary user wrote and the administrator scheduled: its query tries,
// in an autonomous transaction, what only the administrator may do. Each run is refused naming the
// report and its dataset, and the server's users, mappings, passwords and attachments stay as they were.
TEST_F(ReportRun, AScheduledUserReportCannotUseTheAdministratorsRights)
{
    testing_support::FirebirdServer server;
    const testing_support::TempDatabase company = testing_support::TempDatabase::Company();
    server.addUser(QStringLiteral("ACME01"), QStringLiteral("acme pw"));
    testing_support::ServerWatch watch(server, company.path(), QStringLiteral("ACME01"), QStringLiteral("acme pw"));
    // Taken after the user and the company database exist, so that the set-up itself does not
    // count as a change.
    const QString before = watch.State();

    const QString file = dir.filePath(QStringLiteral("shared.fr3"));
    // Puts the same query into the template and into the task's stored dataset, so neither place
    // holds a harmless version. The SQL is escaped for the template because characters such as <
    // and & would break the XML.
    const auto scheduleUserReport = [&](const QString& sql) {
        WriteFile(file, QStringLiteral(R"(<zreport name="Shared by Acme"><data><database name="zynDB" kind="firebird"/>
            <query name="qryUsers" database="zynDB"><sql>%1</sql></query></data>
            <page><data name="Users" dataset="qryUsers"><row height="6"><text width="180" height="6">User [qryUsers.FULLNAME]</text></row></data>
            </page></zreport>)")
                            .arg(sql.toHtmlEscaped())
                            .toUtf8());
        scheduledreports::ReportSettings s = WindowSettings();
        // The task signs in as the administrator, so the server's rights would not stop the query;
        // the refusal has to come from the runner.
        s.connection = {server.path(company.path()), testing_support::TempDatabase::user(),
                        testing_support::TempDatabase::password(), {}};
        s.userReport = true;
        s.datasets = {{QStringLiteral("qryUsers"), scheduledreports::JoinSqlLines(sql), {}}};
        SaveTask(QStringLiteral("Acme's report"), SettingsData(s), file);
    };
    // FULLNAME is the field the template prints.
    for (const testing_support::EscalationQuery& q : testing_support::EscalationQueries(QStringLiteral("ACME01"), QStringLiteral("FULLNAME"))) {
        SCOPED_TRACE(q.what.toStdString());
        QDir(logFolder()).removeRecursively();
        scheduleUserReport(q.sql);
        EXPECT_EQ(RunTask(QStringLiteral("Acme's report")), 1);
        EXPECT_TRUE(logText().contains(QStringLiteral("The report \"Shared by Acme\" (%1) is not run.").arg(file))) << logText().toStdString();
        EXPECT_TRUE(logText().contains(QStringLiteral("The dataset \"qryUsers\" is refused: a report's query may only read"))) << logText().toStdString();
        EXPECT_TRUE(outFiles().isEmpty());
        // Compared as standard strings so that a failure prints both states readably.
        EXPECT_EQ(watch.State().toStdString(), before.toStdString());
    }
    // The same report reading the users runs.
    scheduleUserReport(QStringLiteral("SELECT FULLNAME FROM ZYNUSERS"));
    // Shows that the refusal depends on what the query does, not on the report being a user's. The
    // refused runs left no file, so exactly one is expected.
    EXPECT_EQ(RunTask(QStringLiteral("Acme's report")), 0) << logText().toStdString();
    EXPECT_EQ(outFiles().size(), 1);
}

TEST_F(ReportRun, HistoryIsKeptOnlyForSavePreviewYes)
{
    const struct {
        const char* value;
        int rows;
    } cases[] = {{"Yes", 1}, {"yes", 0}, {"YES", 0}, {"", 0}};
    // The table is not emptied between cases, so the count is a running total. "Yes" comes first
    // and adds one row; the other spellings must leave it at 1.
    int expected = 0;
    for (const auto& c : cases) {
        SaveTask(QStringLiteral("History"),
                 SettingsData(WindowSettings(), {QStringLiteral("SavePreview=%1").arg(c.value), "ReportID=4711"}));
        ASSERT_EQ(RunTask(QStringLiteral("History")), 0) << logText().toStdString();
        expected += c.rows;
        EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM REPORTHISTORY")).toInt(), expected) << c.value;
    }
    // These selects need no WHERE because the loop leaves exactly one row.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT REPORTID FROM REPORTHISTORY")).toLongLong(), 4711);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT RUNBY FROM REPORTHISTORY")).toString(), QStringLiteral("SCHEDULE"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT RUNDATE FROM REPORTHISTORY")).toDateTime(), kNow);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT CHAR_LENGTH(ID) FROM REPORTHISTORY")).toInt(), 32);
    // The kept pages are the engine's saved form and load again.
    platform::report::PreparedReport pages;
    pages.LoadFromText(Scalar(QStringLiteral("SELECT REPORTPREVIEW FROM REPORTHISTORY")).toString());
    EXPECT_EQ(pages.PageCount(), 1);
}

TEST_F(ReportRun, TheTaskIsFoundByItsExactName)
{
    // The blanks around the name are part of it: neither the trimmed name nor another letter case
    // may find the task.
    SaveTask(QStringLiteral(" Spaced Name "), SettingsData(WindowSettings()));
    EXPECT_FALSE(runner::FindScheduledTask(store, QStringLiteral("Spaced Name")).has_value());
    EXPECT_FALSE(runner::FindScheduledTask(store, QStringLiteral(" spaced name ")).has_value());
    const auto task = runner::FindScheduledTask(store, QStringLiteral(" Spaced Name "));
    ASSERT_TRUE(task.has_value());
    EXPECT_EQ(task->comment, templateFile);
    // The expected bytes are built a second time, so this also relies on the same settings being
    // written identically each time.
    EXPECT_EQ(task->data, SettingsData(WindowSettings()));
}

TEST_F(ReportRun, AVirtualQueryReadsTheRowsOfTheStoredDataset)
{
    // The source names the stored dataset in another letter case; a link of two fields gives no rows.
    const QString file = dir.filePath(QStringLiteral("virtual.fr3"));
    // The accepted link has three fields, the middle one empty, and the last, T1, is the table
    // name its SQL uses. The broken link lacks the middle field.
    WriteFile(file, R"(<?xml version="1.0" encoding="UTF-8"?>
<zreport name="Virtual">
  <data>
    <virtualquery name="vqCount"><link>DBROWS||T1</link>
      <sql>SELECT COUNT(*) AS N, MIN(NAME) AS FIRSTNAME FROM T1</sql></virtualquery>
    <virtualquery name="vqBroken"><link>dbRows|T1</link><sql>SELECT COUNT(*) AS N FROM T1</sql></virtualquery>
  </data>
  <page>
    <data name="Rows" dataset="dbRows"><row height="5"><text left="0" top="0" width="100" height="5">Row [dbRows.NAME]</text></row></data>
    <summary height="12">
      <text left="0" top="0" width="150" height="5">Count [vqCount.N] from [vqCount.FIRSTNAME]</text>
    </summary>
    <data name="Broken" dataset="vqBroken"><row height="5"><text left="0" top="0" width="100" height="5">Broken [vqBroken.N]</text></row></data>
  </page>
</zreport>
)");
    SaveTask(QStringLiteral("Virtual"), SettingsData(WindowSettings()), file);
    ASSERT_EQ(RunTask(QStringLiteral("Virtual")), 0) << logText().toStdString();
    const QString text = PdfText(QDir(outFolder()).filePath(outFiles().value(0)));
    // Rows 10 to 20 make 11. MIN compares the names as text, which gives Row 10 because all the
    // numbers have two digits.
    EXPECT_TRUE(text.contains(QStringLiteral("Count 11 from Row 10"))) << text.toStdString();
    // The broken link leaves its band without rows but does not fail the run, which ended with 0
    // above.
    EXPECT_FALSE(text.contains(QStringLiteral("Broken"))) << text.toStdString();
}

TEST_F(ReportRun, TheSpreadsheetDestinationWritesAWorkbook)
{
    scheduledreports::ReportSettings s = WindowSettings();
    s.options.Destination = 4;
    // The workbook's folder comes from the XLS key, which is added as an extra line because the
    // settings written by the report windows do not have it.
    SaveTask(QStringLiteral("Workbook"), SettingsData(s, {QStringLiteral("XLS=%1").arg(outFolder())}));
    ASSERT_EQ(RunTask(QStringLiteral("Workbook")), 0) << logText().toStdString();
    ASSERT_EQ(outFiles(), QStringList{QStringLiteral("zyn_20240313101530_runnerrows.xlsx")});
    QFile book(QDir(outFolder()).filePath(outFiles().first()));
    ASSERT_TRUE(book.open(QIODevice::ReadOnly));
    EXPECT_TRUE(book.read(2) == "PK"); // a zip container, as .xlsx files are
    // The cells hold the rows (where unzip is at hand to read the workbook's texts).
    if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty())
        return;
    QProcess unzip;
    // The -p option sends the archive member to standard output, so nothing is unpacked to disk.
    // Text cells are looked up in this shared strings part.
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), book.fileName(), QStringLiteral("xl/sharedStrings.xml")});
    ASSERT_TRUE(unzip.waitForFinished(30000));
    EXPECT_TRUE(unzip.readAllStandardOutput().contains("Row 15"));
}
