// The "User Reports" sub-menu and the running of a user report, against a company database with
// two employees, and through the main window's menu.
#include "desktop/core/FBDefaultLibrary.h"
#include "desktop/core/UserReports.h"
#include "desktop/core/ufbData.h"
#include "desktop/core/views/UserReportsMenu.h"
#include "desktop/core/views/ThesaurusDialog.h"
#include "desktop/core/Spelling.h"
#include "desktop/core/views/ufrmDesktop.h"
#include "desktop/core/tests/WidgetTestApp.h"

#include "maker/zynTaskDialog.h"
#include "platform/firebird/Query.h"
#include "testing/firebird/FirebirdServer.h"
#include "testing/firebird/ServerWatch.h"
#include "testing/firebird/TempDatabase.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>
#include <QMenu>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace desktop;
using platform::firebird::Query;
using platform::firebird::Transaction;
using platform::firebird::TransactionKind;
using testing_support::TempDatabase;

namespace {

// A template without a query, so a run depends only on the file. The test of the PDF expects
// [ReportFullName] to be printed as the template's full path.
const char* const kTemplate =
    R"(<zreport name="Fees"><page><summary height="8"><text width="180" height="6">Fee listing [ReportFullName]</text></summary></page></zreport>)";

// Gives each test its own company database, temporary folder and recorded messages. Anna is logged
// in, and six reports differ in menu flag, privacy and owner, so that each rule of the menu has a
// row that shows it.
class UserReports : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp.isValid());
        // Keeps what is stored under the user's data folder inside the temporary folder. The
        // variable holds for the whole process, so each SetUp sets it again to its own folder.
        qputenv("XDG_DATA_HOME", temp.filePath("data").toUtf8());
        // Connects zynDB directly instead of through TfbData::Connect, so neither the log-in check
        // nor the steps after it run. That is why LoginUserID is set by hand.
        data.zynDB.Connect(company.path(), TempDatabase::user(), TempDatabase::password());
        LoginUserID = QStringLiteral("ANNA");
        // CRMID is matched with the log-in name and EMPID is the employee id that reports are
        // owned by and stamped with: ANNA becomes E01, BEN becomes E02.
        run("INSERT INTO ZYNUSERS (ID, EMPID, FULLNAME, CRMID, ENABLED) VALUES (1, 'E01', 'Anna', 'ANNA', 1)");
        run("INSERT INTO ZYNUSERS (ID, EMPID, FULLNAME, CRMID, ENABLED) VALUES (2, 'E02', 'Ben', 'BEN', 1)");
        run("INSERT INTO SYSTEMOPT (ID, PDFFOLDER) VALUES (1, :PDF)", {{"PDF", pdfFolder()}});
        templateFile = temp.filePath("fees.fr3");
        QFile file(templateFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kTemplate);
        file.close();
        const struct {
            const char *id, *title;
            int incMenu, privateReport;
            const char* owner;
        } rows[] = {
            {"R1", " Fees ", 1, 0, ""},  {"R2", "Anna private", 1, 1, "E01"}, {"R3", "Ben private", 1, 1, "E02"},
            {"R4", "Hidden", 0, 0, ""}, {"R5", "Another", 1, 0, ""},         {"R6", "Anna hidden", 0, 1, "E01"},
        };
        // All six rows share one template, so their PDFs have the same name; only the stamp on a
        // row tells which report was run.
        for (const auto& r : rows)
            run("INSERT INTO USERREPORTS (ID, REPORTTITLE, INCMENU, USERREPORT, USERID, REPORTLOCATION, OUTPUTDEST) "
                "VALUES (:ID, :TITLE, :INC, :PRIV, :OWNER, :LOC, 3)",
                {{"ID", r.id}, {"TITLE", r.title}, {"INC", r.incMenu}, {"PRIV", r.privateReport}, {"OWNER", r.owner},
                 {"LOC", templateFile}});
    }

    // Not created here: a test can then tell whether a run made the folder. The blank in the name
    // makes sure that such a path works too.
    QString pdfFolder() const { return temp.filePath("pdf out"); }

    // Commits each statement in a transaction of its own, so that the code under test, which reads
    // in other transactions, sees the row.
    void run(const char* sql, const QVariantMap& params = {})
    {
        Transaction tr(data.zynDB, TransactionKind::Write);
        Query q(data.zynDB, tr, QString::fromLatin1(sql));
        for (auto it = params.begin(); it != params.end(); ++it)
            q.SetParam(it.key(), it.value());
        q.ExecQuery();
        tr.Commit();
    }

    // LASTRUN and LASTUSER of a row.
    std::pair<QDateTime, QString> stamp(const char* id)
    {
        Transaction tr(data.zynDB, TransactionKind::Read);
        Query q(data.zynDB, tr, "SELECT LASTRUN, LASTUSER FROM USERREPORTS WHERE ID = :ID");
        q.SetParam("ID", QString::fromLatin1(id));
        q.ExecQuery();
        // A LASTRUN that is null comes back as an invalid QDateTime, so isValid() tells whether
        // the report was ever stamped.
        return {q.FieldByName("LASTRUN").IsNull() ? QDateTime() : q.FieldByName("LASTRUN").AsDateTime(),
                q.FieldByName("LASTUSER").AsString()};
    }

    // A template of one query, qryUsers, that lists [qryUsers.FULLNAME].
    QString sharedTemplate(const QString& name, const QString& sql)
    {
        const QString path = temp.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The SQL is escaped because it stands inside XML, where a < or & would break the
        // template. The query must return a column FULLNAME, which the text prints. Writing to the
        // same name again replaces the earlier template, which lets one report row run several
        // queries in turn.
        file.write(QStringLiteral(R"(<zreport name="Shared"><data><database name="zynDB" kind="firebird"/>
            <query name="qryUsers" database="zynDB"><sql>%1</sql></query></data>
            <page><data dataset="qryUsers"><row height="6"><text width="180" height="6">User [qryUsers.FULLNAME]</text></row></data>
            </page></zreport>)")
                       .arg(sql.toHtmlEscaped())
                       .toUtf8());
        return path;
    }

    // Runs an entry as the user would, found by its full caption with the three dots. A missing
    // caption fails the test but does not end it, so a later check may fail as a result.
    static void click(TfrmDesktop& desktop, const QString& caption)
    {
        for (QAction* action : UserReportsMenu(desktop)->actions())
            if (action->text() == caption)
                return action->trigger();
        ADD_FAILURE() << "no menu entry " << caption.toStdString();
    }

    // Joins id and caption, as in "R1:Fees...", so that one comparison covers the choice, the
    // order and the text of the entries.
    QStringList menuFor(const QString& employee)
    {
        QStringList captions;
        ListUserReportsForMenu(employee, [&](const UserReportMenuEntry& e) { captions << e.id + QLatin1Char(':') + e.caption; });
        return captions;
    }

    // Members are destroyed in reverse order, so the application, declared first, outlives
    // everything that may need it. It is null when the test program already runs one.
    std::unique_ptr<QApplication> app = desktop_tests::EnsureWidgetApp();
    QTemporaryDir temp;
    // Declared before data so that the database is still there when data, which is connected to
    // it, is destroyed.
    TempDatabase company = TempDatabase::Company();
    TfbData data;
    QString templateFile;
    // Takes the place of the message dialogs and records them, so that a test does not wait for an
    // answer and can check what the user would have been told.
    maker::ScriptedTaskMessages messages;
    platform::report::Report report;
    platform::report::PdfExport pdf;
    platform::report::OutputUi ui; // headless: no dialog, nothing opened
};

TEST_F(UserReports, MenuListsPublicAndOwnReportsByTitle)
{
    // The order comes from the stored title, the caption from the trimmed one: " Fees " begins
    // with a blank and so sorts before "Anna private", yet shows as "Fees...". R4 and R6 have no
    // menu flag, and R6 stays out even for its owner E01.
    EXPECT_EQ(menuFor("E01"), (QStringList{"R1:Fees...", "R2:Anna private...", "R5:Another..."}));
    EXPECT_EQ(menuFor("E02"), (QStringList{"R1:Fees...", "R5:Another...", "R3:Ben private..."}));
    // Without an employee id only the public reports remain; an empty id does not match any
    // private report's owner.
    EXPECT_EQ(menuFor(""), (QStringList{"R1:Fees...", "R5:Another..."}));
}

TEST_F(UserReports, RunWritesThePdfAndStampsTheRow)
{
    // One second of slack, because a stamp stored without its fraction of a second would otherwise
    // compare as earlier than the start of the run.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    // The id is given with blanks around it and must still find row R1.
    RunUserReport(QStringLiteral(" R1 "), report, pdf, ui);

    // The PDF takes its name from the template file, fees.fr3, and not from the report's title.
    const QString written = pdfFolder() + QStringLiteral("/fees.pdf");
    ASSERT_TRUE(QFile::exists(written)) << "the PDF folder is made and the PDF written without a dialog";
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {written, QStringLiteral("-")});
    text.waitForFinished(30000);
    EXPECT_TRUE(QString::fromUtf8(text.readAllStandardOutput()).contains(QStringLiteral("Fee listing ") + templateFile));
    const auto [lastRun, lastUser] = stamp("R1");
    EXPECT_GE(lastRun, before);
    // The stamp holds the employee id E01, not the log-in name ANNA.
    EXPECT_EQ(lastUser, QStringLiteral("E01"));
    EXPECT_TRUE(messages.asked().isEmpty());
}

TEST_F(UserReports, FailuresAreShownAndLeaveTheRowUnstamped)
{
    const QString missing = temp.filePath("gone.fr3");
    const QString broken = temp.filePath("broken.fr3");
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a template");
    file.close();
    // Two different failures: R2 points to a file that does not exist, R5 to one that exists but
    // cannot be read as a template.
    run("UPDATE USERREPORTS SET REPORTLOCATION = :LOC WHERE ID = 'R2'", {{"LOC", missing}});
    run("UPDATE USERREPORTS SET REPORTLOCATION = :LOC WHERE ID = 'R5'", {{"LOC", broken}});

    RunUserReport(QStringLiteral("R2"), report, pdf, ui);
    RunUserReport(QStringLiteral("R5"), report, pdf, ui);
    RunUserReport(QStringLiteral("  "), report, pdf, ui);      // no id: nothing
    RunUserReport(QStringLiteral("NOPE"), report, pdf, ui);    // no row: nothing

    const QList<maker::TaskMessage> asked = messages.asked();
    // Four runs but two messages: the blank id and the unknown id end silently.
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0].content, QStringLiteral("Report could not be found \r\r") + missing);
    EXPECT_EQ(asked[0].icon, maker::tiInformation);
    EXPECT_TRUE(asked[1].content.contains(QStringLiteral("broken.fr3"))) << asked[1].content.toStdString();
    EXPECT_FALSE(stamp("R2").first.isValid());
    EXPECT_FALSE(stamp("R5").first.isValid());
    // A failed run does not even make the PDF folder.
    EXPECT_FALSE(QDir(pdfFolder()).exists());
}

TEST_F(UserReports, MainWindowMenuFollowsTheLoggedInUser)
{
    TfrmDesktop desktop; // installs the report and spelling services itself
    QMenu* menu = UserReportsMenu(desktop);
    ASSERT_NE(menu, nullptr);
    auto captions = [menu] {
        QStringList list;
        for (const QAction* a : menu->actions())
            list << a->text();
        return list;
    };

    // Called by hand, because the fixture's direct connection runs no step that would fill the
    // menu.
    BuildUserReportsMenu(desktop);
    EXPECT_EQ(captions(), (QStringList{"Fees...", "Anna private...", "Another..."}));
    LoginUserID = QStringLiteral("BEN");
    // Building again replaces the entries instead of adding to them, and looks the employee up
    // afresh from LoginUserID. The QMenu itself stays the same, so the pointer taken above remains
    // valid.
    BuildUserReportsMenu(desktop);
    EXPECT_EQ(captions(), (QStringList{"Fees...", "Another...", "Ben private..."}));

    menu->actions().constLast()->trigger(); // Ben's own report, as a click would run it
    EXPECT_TRUE(QFile::exists(pdfFolder() + QStringLiteral("/fees.pdf")));
    // fees.pdf would look the same for any of the rows, so the stamps decide: R3 was run by E02,
    // and R1 was left alone.
    EXPECT_EQ(stamp("R3").second, QStringLiteral("E02"));
    EXPECT_FALSE(stamp("R1").first.isValid());

    QDir().mkpath(QDir::currentPath() + QStringLiteral("/screenshots"));
    menu->popup(QPoint(0, 0));
    // Lets the popup be laid out and painted before it is grabbed for the picture.
    QApplication::processEvents();
    EXPECT_TRUE(menu->grab().save(QDir::currentPath() + QStringLiteral("/screenshots/user_reports_menu.png")));
    menu->hide();
}

// Another user's shared report, run by whoever opens it from the menu: its queries read the company
// database, but nothing in them can write or grant, however it tries.
TEST_F(UserReports, AReportFromTheMenuReadsButCanNeverGrantOrWrite)
{
    // The block returns FULLNAME like an ordinary query, so the template itself would fit it. Its
    // two writes use autonomous transactions, which commit on their own: rolling back the report's
    // transaction would not undo them, so the query has to be refused before it runs.
    const QString grant = sharedTemplate(
        "grant.fr3", "EXECUTE BLOCK RETURNS (FULLNAME VARCHAR(60)) AS BEGIN "
                     "EXECUTE STATEMENT 'GRANT RDB$ADMIN TO BEN' WITH AUTONOMOUS TRANSACTION; "
                     "IN AUTONOMOUS TRANSACTION DO UPDATE ZYNUSERS SET ENABLED = 0 WHERE CRMID = 'ANNA'; "
                     "FULLNAME = 'x'; SUSPEND; END");
    const QString reads = sharedTemplate("users.fr3", "SELECT FULLNAME FROM ZYNUSERS ORDER BY ID");
    // Leaves USERID out and sets USERREPORT to 0, which makes the report public, so it appears in
    // Anna's menu.
    run("INSERT INTO USERREPORTS (ID, REPORTTITLE, INCMENU, USERREPORT, REPORTLOCATION, OUTPUTDEST) "
        "VALUES ('BEN1', 'Shared by Ben', 1, 0, :LOC, 3)",
        {{"LOC", grant}});
    run("INSERT INTO USERREPORTS (ID, REPORTTITLE, INCMENU, USERREPORT, REPORTLOCATION, OUTPUTDEST) "
        "VALUES ('BEN2', 'Users', 1, 0, :LOC, 3)",
        {{"LOC", reads}});

    TfrmDesktop desktop;
    BuildUserReportsMenu(desktop);
    click(desktop, "Shared by Ben...");
    ASSERT_EQ(messages.asked().size(), 1);
    EXPECT_EQ(messages.asked()[0].content,
              QStringLiteral("The report \"Shared\" (%1) is not run. The dataset \"qryUsers\" is refused: a report's query "
                             "may only read, and it is not a select (it begins with \"EXECUTE BLOCK\").")
                  .arg(grant));
    EXPECT_FALSE(stamp("BEN1").first.isValid());
    // Begun after the run, so that it would see anything an autonomous transaction had committed.
    Transaction tr(data.zynDB, TransactionKind::Read);
    // Firebird records the grant of a role as a privilege row with the role's name in
    // RDB$RELATION_NAME, so a count of 0 means that BEN did not receive it.
    Query granted(data.zynDB, tr, "SELECT COUNT(*) FROM RDB$USER_PRIVILEGES WHERE RDB$USER = 'BEN' AND RDB$RELATION_NAME = 'RDB$ADMIN'");
    granted.ExecQuery();
    EXPECT_EQ(granted.Fields(0).AsInteger(), 0) << "the grant never happened";
    Query enabled(data.zynDB, tr, "SELECT ENABLED FROM ZYNUSERS WHERE CRMID = 'ANNA'");
    enabled.ExecQuery();
    EXPECT_EQ(enabled.Fields(0).AsInteger(), 1);
    tr.Commit();

    click(desktop, "Users...");
    // Still the one message from the refused report: a plain select runs without a new one, which
    // shows that the refusal is for the query and not for shared reports as such.
    EXPECT_EQ(messages.asked().size(), 1) << messages.asked().last().content.toStdString();
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {pdfFolder() + QStringLiteral("/users.pdf"), QStringLiteral("-")});
    text.waitForFinished(30000);
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(printed.contains("User Anna") && printed.contains("User Ben")) << printed.toStdString();
    // The stamp names Anna, who ran the report, whoever shared it.
    EXPECT_EQ(stamp("BEN2").second, QStringLiteral("E01"));
}

// An ordinary user's shared report, opened by the server's administrator from the menu: its query
// tries, in an autonomous transaction, what only the administrator may do (the security database
// and the other attachments are out of a read-only transaction's reach). Each is refused naming the
// report and its dataset; the server's users, mappings, passwords and attachments are as before.
TEST_F(UserReports, AnOrdinaryUsersSharedReportCannotUseTheAdministratorsRights)
{
    testing_support::FirebirdServer server;
    const TempDatabase onServer = TempDatabase::Company();
    server.addUser("ACME01", "acme pw");
    // The fixture's connection is given up for one through the test server, where user accounts
    // and other attachments exist to be tried on. Only zynDB changes; the rest of the fixture
    // stays in use.
    data.zynDB.Disconnect();
    data.zynDB.Connect(server.path(onServer.path()), TempDatabase::user(), TempDatabase::password());
    // This is a second database without the rows SetUp inserted, so the user and the PDF folder
    // are entered again.
    run("INSERT INTO ZYNUSERS (ID, EMPID, FULLNAME, CRMID, ENABLED) VALUES (1, 'E01', 'Anna', 'ANNA', 1)");
    run("INSERT INTO SYSTEMOPT (ID, PDFFOLDER) VALUES (1, :PDF)", {{"PDF", pdfFolder()}});
    // Only the path goes into the row here. The file is written in the loop, once for each query,
    // so the menu need not be rebuilt.
    const QString shared = temp.filePath("acme.fr3");
    run("INSERT INTO USERREPORTS (ID, REPORTTITLE, INCMENU, USERREPORT, REPORTLOCATION, OUTPUTDEST) "
        "VALUES ('ACME', 'Shared by Acme', 1, 0, :LOC, 3)",
        {{"LOC", shared}});
    testing_support::ServerWatch watch(server, onServer.path(), "ACME01", "acme pw");
    // The state before any report is opened, with which the state after each query is compared.
    const QString before = watch.State();

    TfrmDesktop desktop;
    BuildUserReportsMenu(desktop);
    // Each query is asked to return its result as FULLNAME, the column the template prints, so
    // that a refusal cannot come from a column that does not fit.
    for (const testing_support::EscalationQuery& q : testing_support::EscalationQueries("ACME01", "FULLNAME")) {
        SCOPED_TRACE(q.what.toStdString());
        sharedTemplate("acme.fr3", q.sql);
        // Messages add up over the loop; counting before the click shows that this query brought
        // exactly one more.
        const qsizetype shown = messages.asked().size();
        click(desktop, "Shared by Acme...");
        ASSERT_EQ(messages.asked().size(), shown + 1);
        EXPECT_TRUE(messages.asked().last().content.startsWith(
            QStringLiteral("The report \"Shared\" (%1) is not run. The dataset \"qryUsers\" is refused").arg(shared)))
            << messages.asked().last().content.toStdString();
        // Compared inside the loop, so that a change is laid to the query that made it. Standard
        // strings are used because gtest prints them readably when they differ.
        EXPECT_EQ(watch.State().toStdString(), before.toStdString());
    }
    // After all the attempts the row has no stamp and no PDF was written.
    EXPECT_FALSE(stamp("ACME").first.isValid());
    EXPECT_FALSE(QFile::exists(pdfFolder() + QStringLiteral("/acme.pdf")));
}

TEST_F(UserReports, MainWindowOpensTheThesaurusOnTheFocusedControl)
{
    zynSpell().SetFiles(SpellingFilesIn(temp.filePath("dict")));
    TfrmDesktop desktop;
    // Usually done by the step after a connection; the fixture connects without the steps, so the
    // actions are enabled here.
    desktop.EnableActions(true);
    EXPECT_TRUE(desktop.Action("Help_Thesaurus")->isEnabled());
    EXPECT_TRUE(desktop.Action("Setup_spell")->isEnabled());
    EXPECT_EQ(desktop.zynReport.Functions().size(), 4u);

    // a text control of another window has the focus (the main window is not shown: its start-up would run)
    auto line = std::make_unique<QLineEdit>(QStringLiteral("a happy day"));
    line->show();
    QApplication::setActiveWindow(line.get());
    line->setFocus();
    // Position 3 of "a happy day" lies just behind the h, inside the word to be looked up, and
    // nothing is selected.
    line->setCursorPosition(3);
    ASSERT_EQ(QApplication::focusWidget(), line.get());

    bool shown = false;
    // Execute below does not return while the modal dialog is open, so the answer has to come from
    // a timer that fires in the dialog's own event loop. It must be started before Execute.
    auto* timer = new QTimer(&desktop);
    QObject::connect(timer, &QTimer::timeout, &desktop, [&shown, timer] {
        auto* dialog = qobject_cast<TThesaurusDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Stopped before the dialog is accepted, so that no further tick handles it again.
        timer->stop();
        shown = true;
        const auto found = dialog->lstSynonyms->findItems(QStringLiteral("glad (related term)"), Qt::MatchExactly);
        if (!found.isEmpty())
            dialog->lstSynonyms->setCurrentItem(found.constFirst());
        // Accepted even if the synonym was not found: the test then fails on the text below
        // instead of waiting for ever.
        dialog->accept();
    });
    timer->start(10);
    desktop.Execute(QStringLiteral("Help_Thesaurus"));
    EXPECT_TRUE(shown);
    // Only the word goes into the text, without the note "(related term)", and the words around it
    // stay as they were.
    EXPECT_EQ(line->text(), QStringLiteral("a glad day"));
}

} // namespace
