// The upgrade window and the connect-time question, driven as a user would, over a company
// database at version 1.0.
#include "desktop/core/CoreSettings.h"
#include "desktop/core/FBDefaultLibrary.h"
#include "desktop/core/ufbData.h"
#include "desktop/core/views/ufrmDBUpgrade.h"

#include "maker/zynTaskDialog.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Script.h"
#include "testing/TestPaths.h"
#include "testing/firebird/TempDatabase.h"

#include <QApplication>
#include <QCommandLinkButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include "testing/ui/WindowTesting.h"

#include <gtest/gtest.h>

using namespace desktop;
using maker::ScriptedTaskMessages;
using platform::firebird::Database;
using platform::firebird::Query;
using platform::firebird::Transaction;
using platform::firebird::TransactionKind;
using testing_support::TempDatabase;

namespace {

// The version 1.0 database, made once per test run from the fixture script; each test works on a copy.
QString versionOneTemplate()
{
    // Kept static so the directory and the template in it last until the test program ends. It is
    // declared before path, whose initialiser writes into it.
    static QTemporaryDir dir;
    // The lambda runs on the first call; later calls return the stored file name. If it throws,
    // path stays uninitialised and the next call starts the work again.
    static const QString path = [] {
        QFile script(testing_support::SourceDir() + "/sqlscript/upgrade-1.0.sql");
        if (!script.open(QIODevice::ReadOnly | QIODevice::Text))
            throw std::runtime_error("cannot read the version 1.0 fixture");
        const QString file = dir.filePath("v1.fdb");
        // Local to the lambda, so this object is gone before a caller gets the file name and
        // copies the file.
        Database db;
        Database::CreateOptions options;
        options.forcedWrites = false; // a throw-away database
        db.Create(file, TempDatabase::user(), TempDatabase::password(), options);
        platform::firebird::RunScript(db, QString::fromUtf8(script.readAll()));
        return file;
    }();
    return path;
}

// Creates the folder on demand under the current directory; mkpath also succeeds when the folder
// is already there. A picture that cannot be saved counts as a test failure but does not stop the
// test.
void saveScreenshot(QWidget* w, const QString& name)
{
    QDir().mkpath(QDir::currentPath() + "/screenshots");
    EXPECT_TRUE(w->grab().save(QDir::currentPath() + "/screenshots/" + name));
}

// Empty parts are dropped, so a trailing line break in the memo does not count as a line and the
// size can be compared with the number of messages.
QStringList memoLines(const TfrmDBUpgrade& w) { return w.vwResults->toPlainText().split('\n', Qt::SkipEmptyParts); }

// Gives the titles in the order the messages were asked. Comparing the whole list therefore also
// shows that no further message came up.
QStringList titles(const ScriptedTaskMessages& messages)
{
    QStringList result;
    for (const maker::TaskMessage& m : messages.asked())
        result << m.title;
    return result;
}

// The data module connected to a copy of the 1.0 database, with the administrator's settings.
class DBUpgradeWindow : public ::testing::Test {
protected:
    // The connection settings are globals that outlive a test, so each test sets them again for
    // its own copy. The module is connected last, once they are all in place.
    void SetUp() override
    {
        // QFile::copy does not overwrite, which suits the fresh directory. A failed copy ends
        // SetUp here, and the test body is then not run.
        ASSERT_TRUE(QFile::copy(versionOneTemplate(), path));
        // A copied file takes over the permissions of its source, so the copy is given read and
        // write access explicitly.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        FBServerAddress.clear();
        DatabaseName = path;
        FBAdminUser = TempDatabase::user();
        FBAdminPassword = TempDatabase::password();
        data.zynDB.Connect(path, TempDatabase::user(), TempDatabase::password());
    }

    // Works through its own connection, apart from the one in data, and commits before returning
    // so that the window's later reads can see the change. The statement must be one that returns
    // no rows to the caller.
    void run(const QString& sql)
    {
        Database db;
        db.Connect(path, TempDatabase::user(), TempDatabase::password());
        Transaction tr(db, TransactionKind::Write);
        Query(db, tr, sql).ExecQuery();
        tr.Commit();
    }

    // The order of the members matters. The application comes first because widgets need one; dir
    // comes before path, which is built from it; data comes last and so is destroyed first, before
    // the directory with its database is removed.
    std::unique_ptr<QApplication> app = testing_support::MakeTestApplication();
    QTemporaryDir dir;
    const QString path = dir.filePath("company.fdb");
    TfbData data;
};

} // namespace

// Walks the full upgrade: the labels before the start, the question, the closing message, the
// stored version and the log.
TEST_F(DBUpgradeWindow, ProceedBringsVersionOneToTheCurrentVersion)
{
    TfrmDBUpgrade w;
    EXPECT_EQ(w.windowTitle(), "Time / Billing Database Upgrade");
    EXPECT_EQ(w.lbl_Current->text(), "Your data version is: 1.0");
    EXPECT_EQ(w.lbl_New->text(), "We need to get you to version: 39.0");
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));

    ScriptedTaskMessages messages;
    // The answers are queued before the click because the click returns after the run has ended:
    // Yes to the question, then OK to the closing message.
    messages.answer(maker::mrYes).answer(maker::mrOK);
    QTest::mouseClick(w.btnProceed, Qt::LeftButton);

    EXPECT_EQ(titles(messages), QStringList({"Upgrade Data", "Completed"}));
    EXPECT_EQ(messages.asked().first().content,
              "We are ready to upgrade your database. Please make sure that you have a current valid backup\r\r"
              "Are you ready to upgrade your data");
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_FALSE(w.UpgradeFailed());
    EXPECT_EQ(GetDBVersion(), "39.0");
    const QStringList lines = memoLines(w);
    // Going from version 1 to 39 takes 38 steps, and each logs a start and a finish, which gives
    // 76 lines.
    ASSERT_EQ(lines.size(), 2 * 38);
    // The log has its newest line on top, so the finish of the last step stands first, its start
    // second, and the start of the very first step at the bottom.
    EXPECT_EQ(lines.first(), "Data upgraded to version 39");
    EXPECT_EQ(lines[1], "Upgrading to version 39");
    EXPECT_EQ(lines.last(), "Upgrading to version 2");

    w.show(); // closed by the completed run; shown once more for the picture
    saveScreenshot(&w, "frmDBUpgrade.png");
}

// Covers three ways out without an upgrade: No to the question, the Escape key and the Cancel
// button. In each the version stays 1.0 and UpgradeFailed stays false, which sets a cancelled
// upgrade apart from a failed one.
TEST_F(DBUpgradeWindow, RefusingOrCancellingChangesNothing)
{
    TfrmDBUpgrade w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ScriptedTaskMessages messages;
    messages.answer(maker::mrNo);
    QTest::mouseClick(w.btnProceed, Qt::LeftButton);
    EXPECT_EQ(titles(messages), QStringList({"Upgrade Data"}));
    // Refusing leaves the window open with an empty log, so the user can still proceed or cancel;
    // the Escape key below relies on it.
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.vwResults->toPlainText().isEmpty());
    EXPECT_EQ(GetDBVersion(), "1.0");

    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.result(), QDialog::Rejected);
    EXPECT_FALSE(w.UpgradeFailed());

    // A second window is needed because Escape has already closed the first.
    TfrmDBUpgrade again;
    again.show();
    QTest::mouseClick(again.btnCancel, Qt::LeftButton);
    EXPECT_FALSE(again.isVisible());
    EXPECT_FALSE(again.UpgradeFailed());
    EXPECT_EQ(GetDBVersion(), "1.0");
}

TEST_F(DBUpgradeWindow, AFailedRunKeepsTheLastCommittedVersionAndEndsTheProgram)
{
    // Each case breaks the database with setup and repairs it with cleanup, because both share the
    // one copy that SetUp made for this test.
    struct Case {
        const char* setup;
        const char* versionAfter;
        const char* logged; // part of the logged reason
        const char* cleanup;
    } cases[] = {
        // step 2 meets a generator of the name it creates: the server's message is logged
        {"CREATE SEQUENCE GEN_EMAILSEND", "1.0", "GEN_EMAILSEND", "DROP SEQUENCE GEN_EMAILSEND"},
        // a version no step starts from would otherwise be read for ever
        {"UPDATE SYSTEMOPT SET DBVERSION = '7.5'", "7.5", "7.5", "UPDATE SYSTEMOPT SET DBVERSION = '1.0'"},
    };
    for (const Case& c : cases) {
        // Runs before the window is built, so the window meets the damaged database from the
        // start.
        run(c.setup);
        TfrmDBUpgrade w;
        w.show();
        ScriptedTaskMessages messages;
        messages.answer(maker::mrYes).answer(maker::mrOK);
        QTest::mouseClick(w.btnProceed, Qt::LeftButton);

        EXPECT_EQ(titles(messages), QStringList({"Upgrade Data", "Failed"})) << c.setup;
        EXPECT_EQ(messages.asked().last().content, "The data upgrade did not complete. Closing");
        // The caller learns of the failure from this flag; the window itself closes just as it
        // does after a completed run.
        EXPECT_TRUE(w.UpgradeFailed()) << c.setup;
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(GetDBVersion(), c.versionAfter) << c.setup;
        EXPECT_TRUE(w.vwResults->toPlainText().contains(c.logged)) << w.vwResults->toPlainText().toStdString();
        // No step finishes in either case, so the log holds a reason but no line about a version
        // reached.
        EXPECT_FALSE(w.vwResults->toPlainText().contains("Data upgraded")) << c.setup;
        run(c.cleanup);
    }
}

// The question and the window as the main window runs them after a connect.
TEST_F(DBUpgradeWindow, ConnectTimeCheckAsksThenUpgrades)
{
    // The upgrade case must stay last: it leaves the shared copy at 39.0, while the two refusals
    // need a database still at 1.0.
    struct Case {
        const char* choice; // in the question: "upgrade", "cancel" or "escape"
        DBVersionCheck expected;
        const char* versionAfter;
    } cases[] = {
        {"cancel", DBVersionCheck::Terminate, "1.0"},
        {"escape", DBVersionCheck::Terminate, "1.0"},
        {"upgrade", DBVersionCheck::Reconnect, "39.0"},
    };
    for (const Case& c : cases) {
        ScriptedTaskMessages messages;
        // Used up in the upgrade case alone; the two refusals end before the upgrade window can
        // ask anything.
        messages.answer(maker::mrYes).answer(maker::mrOK);
        bool questionSeen = false;
        bool windowSeen = false;
        // CheckDBVersionWithUpgrade does not return while a modal window is open, so the clicks
        // must come from a timer that fires inside that window's event loop.
        QTimer driver; // acts on whichever modal window is up
        QObject::connect(&driver, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* question = qobject_cast<TdlgUpgrade*>(modal); question && !questionSeen) {
                // Set before the click, so that a later tick that still finds the question open
                // does not answer it twice.
                questionSeen = true;
                EXPECT_EQ(question->windowTitle(), "Database Upgrade");
                // Cancel is the default button, so an upgrade has to be chosen on purpose.
                EXPECT_TRUE(question->btnCancel->isDefault());
                saveScreenshot(question, "dlgUpgrade.png");
                if (QString(c.choice) == "upgrade")
                    QTest::mouseClick(question->btnUpgrade, Qt::LeftButton);
                else if (QString(c.choice) == "cancel")
                    QTest::mouseClick(question->btnCancel, Qt::LeftButton);
                else
                    QTest::keyClick(question, Qt::Key_Escape);
            } else if (auto* window = qobject_cast<TfrmDBUpgrade*>(modal); window && !windowSeen) {
                // Also set first: the click below opens further messages and returns after the
                // run, and a tick in between must not press Proceed again.
                windowSeen = true;
                QTest::mouseClick(window->btnProceed, Qt::LeftButton);
            }
        });
        driver.start(10);

        EXPECT_EQ(CheckDBVersionWithUpgrade(nullptr), c.expected) << c.choice;
        driver.stop();
        EXPECT_TRUE(questionSeen);
        // The upgrade window may appear after "upgrade" and must not appear after either refusal.
        EXPECT_EQ(windowSeen, QString(c.choice) == "upgrade") << c.choice;
        EXPECT_EQ(GetDBVersion(), c.versionAfter) << c.choice;
    }
}
