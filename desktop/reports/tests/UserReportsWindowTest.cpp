/*
 * Checks the user report window, the rule that hides other employees' private reports, and the
 * scheduler settings written from a report's template. The fixture logs on as "eve", who is
 * employee E1, and stores four report rows that share one template file. The window tests drive
 * the grid and the run button, then read back the recorded messages, the table and the PDF folder.
 * The scheduling tests bypass the window: they pass queries to SetTaskParameters with a counting
 * date step, and one of them reads the written settings back.
 */
#include "desktop/reports/ReportScheduling.h"
#include "desktop/reports/UserReportRows.h"
#include "desktop/reports/views/ufrmRepUsers.h"

#include "ReportsFixture.h"

#include "desktop/core/FBDefaultLibrary.h"
#include "maker/EZYNError.h"
#include "testing/firebird/FirebirdServer.h"
#include "testing/firebird/ServerWatch.h"
#include "testing/ui/WindowTesting.h"

#include <QComboBox>
#include <QPushButton>
#include <QTableWidget>

using namespace desktop;

namespace {

// A template of the user's own with one query over the billing database and a date parameter.
const char* const kUserTemplate = R"(<?xml version="1.0" encoding="UTF-8"?>
<zreport name="Hours by customer">
  <variables><variable name="ReportFullName">''</variable><variable name="Heading">'Hours'</variable></variables>
  <data>
    <database name="zynDB" kind="firebird"/>
    <query name="qryHours" database="zynDB">
      <sql>SELECT ACCOUNTNR, SUM(HOURS) AS HOURS FROM BILLING
           WHERE WORKDATE &gt;= :FROMDATE GROUP BY ACCOUNTNR</sql>
      <param name="FROMDATE" type="date" value="2026-03-01"/>
    </query>
  </data>
  <page><reporttitle height="10"><text left="0" top="0" width="100" height="6">[ReportTitle] [Heading]</text></reporttitle></page>
</zreport>
)";

// Leaves four reports behind for each test: two without the private mark, one private to E1 and
// one private to E2. LoginUserID is shared by the whole program, so it is set here and cleared
// again in TearDown.
class UserReportsTest : public RangeReportsTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because the statements below already need its database and
        // PDF folder.
        RangeReportsTest::SetUp();
        // Ties the login name to an employee: reports are owned and stamped by EMPID, so a run by
        // "eve" is later found as "E1".
        run("UPDATE ZYNUSERS SET CRMID = 'eve' WHERE EMPID = 'E1'");
        LoginUserID = "eve";
        templateFile = pdfFolder() + "hours.fr3";
        QFile file(templateFile);
        // A fatal failure here ends the set-up, and the test body is then skipped instead of
        // running against rows without a template.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kUserTemplate);
        file.close();
        // For E1 rows A, B and D are visible and C is not. B's owner is padded with blanks to show
        // that the comparison trims, and D still names E2 but has lost its private mark, so the
        // owner no longer counts.
        const struct {
            const char* id;
            const char* title;
            int userReport;
            const char* userId;
        } rows[] = {{"A", "Public hours", 0, ""}, {"B", "Eve's own", 1, " E1 "}, {"C", "Sam's own", 1, "E2"}, {"D", "Was Sam's", 0, "E2"}};
        for (const auto& r : rows)
            insert("USERREPORTS", {{"ID", r.id}, {"REPORTTITLE", r.title}, {"USERREPORT", r.userReport}, {"USERID", r.userId},
                                   {"OUTPUTDEST", 2}, {"REPORTLOCATION", templateFile}});
    }
    // Clears the login before the base class tears down, so that no later test starts as "eve".
    void TearDown() override
    {
        LoginUserID.clear();
        RangeReportsTest::TearDown();
    }

    QString templateFile;
};

} // namespace

// A row without the private mark is visible whoever its USERID names. A marked row needs both ids
// to be equal after trimming: " E1 " matches "E1 ", while "e1" does not match "E1" because case
// counts. An empty owner matches only an empty employee.
TEST(UserReportRule, PrivateRowsShowOnlyToTheirEmployee)
{
    const struct {
        bool userReport;
        const char* userId;
        const char* employee;
        bool visible;
    } cases[] = {{false, "", "E1", true}, {false, "E2", "E1", true}, {true, "E1", "E1", true}, {true, " E1 ", "E1 ", true},
                 {true, "E2", "E1", false}, {true, "e1", "E1", false}, {true, "", "E1", false}, {true, "", "", true}};
    for (const auto& c : cases) {
        UserReportRow row;
        row.userReport = c.userReport;
        row.userId = c.userId;
        EXPECT_EQ(UserReportVisible(row, c.employee), c.visible) << c.userId << "/" << c.employee;
    }
}

// Follows one window through listing, reloading, a refused edit and an accepted one. The steps
// build on each other: row 0 has to stay report A throughout.
TEST_F(UserReportsTest, WindowListsPublicAndOwnReports)
{
    TfrmRepUsers window(*data, report, pdf, &ui);
    window.show();
    // Three of the four stored rows: C is private to E2. The item checks below rest on this count,
    // since item() returns null for a row that is not there, hence the assert.
    ASSERT_EQ(window.grdReports->rowCount(), 3);
    EXPECT_EQ(window.grdReports->item(0, TfrmRepUsers::colTitle)->text(), "Public hours");
    EXPECT_EQ(window.grdReports->item(1, TfrmRepUsers::colTitle)->text(), "Eve's own");
    EXPECT_EQ(window.grdReports->item(2, TfrmRepUsers::colTitle)->text(), "Was Sam's");
    // Saving an image does not create its folder, so the folder is made first.
    QDir().mkpath(QDir::currentPath() + "/screenshots");
    EXPECT_TRUE(window.grab().save(QDir::currentPath() + "/screenshots/frmRepUsers.png"));

    // Clearing the private mark of Sam's report makes it everyone's.
    run("UPDATE USERREPORTS SET USERREPORT = 0 WHERE ID = 'C'");
    // The update went past the window, so the grid has to read the table again before C appears as
    // the fourth row.
    window.Reload();
    EXPECT_EQ(window.grdReports->rowCount(), 4);

    // A title longer than its 50 characters is refused by name and the cell shows the stored one.
    window.grdReports->item(0, TfrmRepUsers::colTitle)->setText(QString(51, 'x'));
    // 51 characters are one over the limit. Setting the cell's text is enough to start the check,
    // just as typing would.
    ASSERT_EQ(messages.asked().size(), 1);
    EXPECT_EQ(messages.asked()[0].content, "Report Title holds at most 50 characters.");
    EXPECT_EQ(window.grdReports->item(0, TfrmRepUsers::colTitle)->text(), "Public hours");
    EXPECT_EQ(scalar("SELECT REPORTTITLE FROM USERREPORTS WHERE ID = 'A'"), "Public hours");

    // The list's index is what gets stored: the fixture wrote 2, and choosing index 1 saves "1" at
    // once, without a separate save step.
    static_cast<QComboBox*>(window.grdReports->cellWidget(0, TfrmRepUsers::colOutput))->setCurrentIndex(1);
    EXPECT_EQ(scalar("SELECT OUTPUTDEST FROM USERREPORTS WHERE ID = 'A'"), "1");
}

// Runs a report whose template is missing and then one that works, in the same window, to show
// that the failure leaves neither a stamp nor a block on the next run.
TEST_F(UserReportsTest, RunStampsTheRowAndAMissingTemplateSaysSo)
{
    run("UPDATE USERREPORTS SET REPORTLOCATION = '/nowhere/gone.fr3' WHERE ID = 'D'");
    TfrmRepUsers window(*data, report, pdf, &ui);
    // Row 2 is report D, because C is hidden from E1 and does not take up a row.
    window.grdReports->setCurrentCell(2, TfrmRepUsers::colTitle);
    QTest::mouseClick(window.btnRun, Qt::LeftButton);
    ASSERT_EQ(messages.asked().size(), 1);
    EXPECT_EQ(messages.asked()[0].content, "Report not found\n\n/nowhere/gone.fr3");
    // LASTUSER is still null, which COALESCE turns into "-"; the failed run must not be recorded
    // as a use.
    EXPECT_EQ(scalar("SELECT COALESCE(LASTUSER, '-') FROM USERREPORTS WHERE ID = 'D'"), "-");

    window.grdReports->setCurrentCell(0, TfrmRepUsers::colTitle);
    QTest::mouseClick(window.btnRun, Qt::LeftButton);
    // The count is still 1, from the missing template, so the second run raised no message. The
    // text after the check is only evaluated when it fails.
    EXPECT_EQ(messages.asked().size(), 1) << messages.asked().last().content.toStdString();
    // The row's output destination is 2, which writes a PDF named after the template file:
    // hours.fr3 gives hours.pdf.
    EXPECT_TRUE(QFile::exists(pdfFolder() + "hours.pdf"));
    EXPECT_EQ(scalar("SELECT LASTUSER FROM USERREPORTS WHERE ID = 'A'"), "E1");
    // The grid shows the stamp without a call to Reload from the test.
    EXPECT_EQ(window.grdReports->item(0, TfrmRepUsers::colLastUser)->text(), "E1");
}

// An ordinary user's shared report, run by the server's administrator from the window: its query
// tries, in an autonomous transaction, what only the administrator may do. Each is refused naming the
// report and its dataset; the server's users, mappings, passwords and attachments are as before.
TEST_F(UserReportsTest, AnOrdinaryUsersSharedReportCannotUseTheAdministratorsRights)
{
    testing_support::FirebirdServer server;
    const testing_support::TempDatabase onServer = testing_support::TempDatabase::Company();
    server.addUser("ACME01", "acme pw");
    // Moves the fixture's connection to a database on the server. The rows from SetUp stay behind
    // in the earlier database, so the user, the options and the report are inserted again below.
    data->zynDB.Disconnect();
    data->zynDB.Connect(server.path(onServer.path()), testing_support::TempDatabase::user(),
                        testing_support::TempDatabase::password());
    insert("ZYNUSERS", {{"EMPID", "E1"}, {"FULLNAME", "Eve Employee"}, {"CRMID", "eve"}, {"ENABLED", 1}});
    insert("SYSTEMOPT", {{"ID", 1}, {"PDFFOLDER", pdfFolder()}});
    const QString shared = pdfFolder() + "acme.fr3";
    insert("USERREPORTS", {{"ID", "ACME"}, {"REPORTTITLE", "Shared by Acme"}, {"USERREPORT", 0}, {"OUTPUTDEST", 2},
                           {"REPORTLOCATION", shared}});
    testing_support::ServerWatch watch(server, onServer.path(), "ACME01", "acme pw");
    // Taken before the first run and compared after each query, so a change made by any one of
    // them shows up under that query's trace.
    const QString before = watch.State();

    TfrmRepUsers window(*data, report, pdf, &ui);
    ASSERT_EQ(window.grdReports->rowCount(), 1);
    window.grdReports->setCurrentCell(0, TfrmRepUsers::colTitle);
    for (const testing_support::EscalationQuery& q : testing_support::EscalationQueries("ACME01", "ACCOUNTNR")) {
        SCOPED_TRACE(q.what.toStdString());
        // Each round rewrites the same file, so the one grid row stays selected and valid while
        // the query behind it changes.
        QFile file(shared);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The select text is escaped because it sits inside an XML element, where a bare "<" or
        // "&" would break the template before the query was ever judged.
        file.write(QStringLiteral(R"(<zreport name="Hours by customer"><data><database name="zynDB" kind="firebird"/>
            <query name="qryHours" database="zynDB"><sql>%1</sql></query></data>
            <page><data dataset="qryHours"><row height="6"><text width="180" height="6">[qryHours.ACCOUNTNR]</text></row></data>
            </page></zreport>)")
                       .arg(q.sql.toHtmlEscaped())
                       .toUtf8());
        // Closed before the click so that the whole template is on disk when the window loads it.
        file.close();
        // Messages pile up over the rounds, so each round expects exactly one more than it started
        // with.
        const qsizetype shown = messages.asked().size();
        QTest::mouseClick(window.btnRun, Qt::LeftButton);
        ASSERT_EQ(messages.asked().size(), shown + 1);
        EXPECT_TRUE(messages.asked().last().content.startsWith(
            QStringLiteral("The report \"Hours by customer\" (%1) is not run. The dataset \"qryHours\" is refused").arg(shared)))
            << messages.asked().last().content.toStdString();
        EXPECT_EQ(watch.State().toStdString(), before.toStdString());
    }
    // After all the refusals the row has no last user and there is no PDF: a refused report counts
    // as not run.
    EXPECT_EQ(scalar("SELECT COALESCE(LASTUSER, '-') FROM USERREPORTS WHERE ID = 'ACME'"), "-");
    EXPECT_FALSE(QFile::exists(pdfFolder() + "acme.pdf"));
}

// Writes the settings of a template with one query and one date parameter, then reads them back,
// so that writer and reader are held to the same key names.
TEST_F(UserReportsTest, ScheduledSettingsCarryEveryQueryOfTheTemplate)
{
    LoadUserReportTemplate(report, templateFile);
    ScheduleSources sources;
    sources.options.Destination = 2;
    sources.options.DestinationName = "/srv/pdf/";
    int asked = 0;
    // Stands in for the date dialog: it counts its calls and returns the select text with the
    // chosen date word in place of the parameter.
    sources.dateStep = [&](const ReportQuery& q) {
        ++asked;
        std::vector<ParamDateRow> rows = ParamDateRows(q.params);
        rows[0].choice = 6; // ?Year Start
        return ApplyParamDateChoices(q.sql, rows);
    };
    const QStringList lines = SetTaskParameters(TemplateQueries(report), report, true, sources);
    EXPECT_EQ(asked, 1);
    QStringList keys;
    for (const QString& line : lines)
        keys << line.left(line.indexOf('='));
    // The first 15 keys are skipped, and the rest must come in this order. The numbers count from
    // 0: User_Param_0_0 is the first parameter of the first query, and Var_0 to Var_2 are the
    // three variables.
    EXPECT_EQ(keys.mid(15), QStringList({"User_Report", "User_ParamCount_0", "User_SQL_0", "User_Param_0_0", "User_VParam_0_0",
                                         "User_repDB_0", "Variables", "Var_0", "VName_0", "Var_1", "VName_1", "Var_2",
                                         "VName_2"}));
    const auto back = scheduledreports::ReadReportSettings(scheduledreports::ReportSettingsText(lines), QString());
    ASSERT_TRUE(back.userReport);
    ASSERT_EQ(back.datasets.size(), 1u);
    EXPECT_EQ(back.datasets[0].name, "qryHours");
    // The parameter :FROMDATE has become ?YearStart in the select text, while the parameter entry
    // checked next keeps the template's own date.
    EXPECT_TRUE(back.datasets[0].sql.contains("WORKDATE >= ?YearStart GROUP BY")) << back.datasets[0].sql.toStdString();
    EXPECT_EQ(back.datasets[0].params[0].value, "2026-03-01");
    EXPECT_EQ(back.variables.size(), 3u); // _CoName, Heading, ReportFullName
}

// With the user report flag set, only the parameter's declared type opens the date step; without
// it, a name containing "DATE" opens it too. UPDATEDBY is run both ways to show the difference.
TEST_F(UserReportsTest, TheUserDateStepGoesByTheParametersTypesAlone)
{
    const struct {
        const char* param;
        bool dateType;
        bool userReport;
        int asked; // times the date step opens
    } cases[] = {
        {"UPDATEDBY", false, true, 0}, // a name holding "DATE" is no date in a user report
        {"FROMDATE", true, true, 1},
        {"WORKDAY", true, true, 1},
        {"UPDATEDBY", false, false, 1}, // the report windows also go by the name
        {"EMPID", false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.param) + (c.userReport ? " user report" : " report window"));
        ScheduleSources sources;
        int asked = 0;
        // An empty answer stands for no replacement, so the query must be stored with its
        // parameter still in it.
        sources.dateStep = [&](const ReportQuery&) {
            ++asked;
            return QString();
        };
        // The value is the text "E1" in every case, even for the date types, so the outcome cannot
        // come from the value.
        const std::vector<ReportQuery> queries{
            {"qryRows", QString("SELECT * FROM BILLING WHERE X = :%1").arg(c.param), {{c.param, QVariant("E1"), c.dateType}}}};
        const QStringList lines = SetTaskParameters(queries, report, c.userReport, sources);
        EXPECT_EQ(asked, c.asked);
        EXPECT_TRUE(lines.join('\n').contains(QString("= :%1 ").arg(c.param))) << "the select text is stored as it stands";
    }
}
