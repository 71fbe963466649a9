/*
 * Drives the desktop main window through whole sessions with simulated keys and clicks: start,
 * log-in, child windows, lost connection, update offer and close. Each test makes a TfbData and a
 * TfrmDesktop, registers handlers for the modal windows it expects, and only then shows the
 * window, because the start-up dialogs are answered while the event loop runs. The fixture
 * prepares a settings folder and a company database per test; the first-start test does without it
 * and begins with nearly empty settings. Connection settings and the log-in are process-wide
 * globals, so each test must set or clear them before the window is shown.
 */
#include "desktop/ProgramWindows.h"
#include "desktop/core/BillingIndexes.h"
#include "desktop/core/CompanyList.h"
#include "desktop/core/ContractRating.h"
#include "desktop/core/FBDefaultLibrary.h"
#include "desktop/core/Login.h"
#include "desktop/core/Presence.h"
#include "desktop/core/SettingsFile.h"
#include "desktop/core/ufbData.h"
#include "desktop/core/views/ufrmChangePWD.h"
#include "desktop/core/views/ufrmDBUpgrade.h"
#include "desktop/core/views/ufrmDesktop.h"
#include "desktop/core/views/ufrmFBUsersConnected.h"
#include "desktop/core/views/ufrmFirebird.h"
#include "desktop/core/views/ufrmLogin.h"
#include "desktop/core/views/MasterTableWindow.h"
#include "desktop/core/views/ufrmOpenData.h"
#include "desktop/timecapture/views/ufrmCustomerList.h"
#include "desktop/timecapture/views/ufrmCustomers.h"
#include "platform/firebird/Reader.h"
#include "platform/ui/DataGrid.h"

#include "maker/SpecialFolders.h"
#include "maker/ZYNFiles.h"
#include "maker/zynTaskDialog.h"
#include "platform/firebird/Query.h"
#include "platform/ini/IniFile.h"
#include "testing/TestPaths.h"
#include "testing/firebird/TempDatabase.h"
#include "testing/odbc/OdbcSandbox.h"

#include <QAction>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include "platform/firebird/FbError.h"
#include "testing/ui/WindowTesting.h"

#include <QToolBar>
#include <gtest/gtest.h>

using namespace desktop;
using testing_support::TempDatabase;

namespace {

// The main window as the program makes it: with every subsystem's windows.
class ProgramWindows : public ::testing::Environment {
public:
    void SetUp() override { RegisterProgramWindows(); }
};
// The variable exists only to make the call happen during static initialization, before the tests
// run. GoogleTest takes ownership of the environment, so nothing here may delete it.
const auto* const programWindows = ::testing::AddGlobalTestEnvironment(new ProgramWindows);

// Clears the user box first because it can arrive prefilled, but types the password onto whatever
// the password box already holds. The click is delivered directly, so the log-in has been tried by
// the time this returns and a caller can check its outcome at once.
void logIn(TfrmLogin* login, const QString& user, const QString& password)
{
    login->edtUserID->clear();
    QTest::keyClicks(login->edtUserID, user);
    QTest::keyClicks(login->edtPWD, password);
    QTest::mouseClick(login->findChild<QPushButton*>("btnLogin"), Qt::LeftButton);
}

// Searches the window's children at every depth. Actions without an object name are skipped, since
// a failure could not tell which one was meant; sorting makes the result independent of creation
// order.
QStringList enabledActions(const TfrmDesktop& w)
{
    QStringList names;
    for (const QAction* a : w.findChildren<QAction*>())
        if (a->isEnabled() && !a->objectName().isEmpty())
            names << a->objectName();
    names.sort();
    return names;
}

// A workstation with settings (administrator, update folder without an update) and one company of
// the current version whose users are the administrator and a disabled BEN.
class MainWindow : public ::testing::Test {
protected:
    // Order matters here: the data folder is redirected before a settings path is asked for, and
    // the globals are filled before they are written out. The globals outlive a test, so they are
    // set again for each one.
    void SetUp() override
    {
        qputenv("XDG_DATA_HOME", xdg.path().toLocal8Bit());
        FBServerAddress.clear();
        FBAdminUser = TempDatabase::user();
        FBAdminPassword = TempDatabase::password();
        AutoUpdateFolder = updates.path();
        BroadcastPort = -1; // presence off: no fixed port taken by tests
        QDir().mkpath(xdg.filePath("ZYN Tolvan/ZYN719"));
        // Writes the connection globals assigned above to the settings file, so that the window
        // under test starts from the same values.
        SaveConnectionSettings(SettingsFileName());
        ASSERT_TRUE(SaveCompanyList(CompanyListFileName(), {company.path()}));
        platform::firebird::Database db;
        company.connect(db);
        platform::firebird::Transaction tr(db, platform::firebird::TransactionKind::Write);
        // The version row makes the company count as current, so no upgrade is due. ENABLED is 1
        // for SYSDBA and 0 for BEN, and that 0 is what gets BEN refused at log-in.
        for (const char* sql : {"INSERT INTO SYSTEMOPT (ID, DBVERSION, APVERSION) VALUES (1, '39.0', '0.0.0.0')",
                                "INSERT INTO ZYNUSERS (CRMID, FULLNAME, ENABLED) VALUES ('SYSDBA', 'System User', 1)",
                                "INSERT INTO ZYNUSERS (CRMID, FULLNAME, ENABLED) VALUES ('BEN', 'Ben Botha', 0)"}) {
            platform::firebird::Query q(db, tr, sql);
            q.ExecQuery();
        }
        GrantProgramRole(db, tr, "BEN");
        // Without the commit the rows would be rolled back with the local transaction, and the
        // window's own connection would not see them.
        tr.Commit();
    }

    // Declared first so that it is constructed before the other members and destroyed after them.
    // The widgets are locals of the test bodies and are gone before the fixture is torn down.
    std::unique_ptr<QApplication> app = testing_support::MakeTestApplication();
    // Both folders are removed with the fixture, so settings or an update description written by
    // one test cannot reach the next.
    QTemporaryDir xdg, updates;
    TempDatabase company = TempDatabase::Company();
};

} // namespace

// Walks one administrator session from start to close. The steps build on each other: the child
// window opened early is the one closed later, and the recorded messages are counted across the
// whole second half.
TEST_F(MainWindow, StartsLogsInOpensOneChildAndSavesOnClose)
{
    // Declared before the window so that it is destroyed after it; the window still works with the
    // connection while it closes.
    TfbData data;
    TfrmDesktop window;
    window.resize(1000, 640);
    QStringList offered;
    // Copies the offered paths out while the dialog is open, because the dialog and its list are
    // not available once the button has been clicked.
    testing_support::WhenModal<TfrmOpenData>(&window, [&](TfrmOpenData* open) {
        for (int i = 0; i < open->lstDatasets->count(); ++i)
            offered << open->lstDatasets->item(i)->text();
        QTest::mouseClick(open->btnOpen, Qt::LeftButton);
    });
    testing_support::WhenModal<TfrmLogin>(&window, [](TfrmLogin* login) { logIn(login, "sysdba", "masterkey"); });
    window.show();
    // Both halves are needed. Before the first dialog appears there is no modal widget either, so
    // that test alone would end the wait at once; the connection alone could be up while a dialog
    // is still open.
    ASSERT_TRUE(QTest::qWaitFor([&] { return data.Connected() && !QApplication::activeModalWidget(); }, 30000));
    EXPECT_EQ(offered, QStringList({company.path()}));
    // The name was typed as "sysdba", so this also checks that the log-in stores it in upper case.
    EXPECT_EQ(LoginUserID, "SYSDBA");
    EXPECT_EQ(window.findChild<QLabel*>("appStatus0")->text(), company.path());
    EXPECT_EQ(window.findChild<QLabel*>("appStatus1")->text(), "System User");
    EXPECT_TRUE(window.Action("Help_UsersConnected")->isEnabled());
    EXPECT_TRUE(window.Action("Edit_Customers")->isEnabled());
    EXPECT_TRUE(window.Action("Setup_Settings")->isEnabled());
    EXPECT_FALSE(window.Action("Help_ReportDesigner")->isEnabled()); // no window of its own: it stays off

    // A child window kind exists at most once and an open one comes back restored.
    int made = 0;
    // Replaces the registered customer window with a plain label and counts how often it is made,
    // so the test can tell a reused window from a second one.
    window.SetWindow("Edit_Customers", {[&](TfrmDesktop&) {
                                            ++made;
                                            return new QLabel("customers");
                                        },
                                        {}});
    window.EnableActions(true);
    window.Action("Edit_Customers")->trigger();
    ASSERT_EQ(window.mdiArea()->subWindowList().size(), 1);
    QMdiSubWindow* child = window.mdiArea()->subWindowList().front();
    // The label was made without an object name, so the name found here was given by the main
    // window when it took the widget in.
    EXPECT_EQ(child->widget()->objectName(), "frmCustomerList");
    // Minimizing first gives the second trigger something to restore. The count must stay at 1 and
    // the same subwindow must come back.
    child->showMinimized();
    window.Action("Edit_Customers")->trigger();
    EXPECT_EQ(made, 1);
    EXPECT_EQ(window.mdiArea()->subWindowList().size(), 1);
    EXPECT_FALSE(child->isMinimized());

    // The users-connected list shows the log-in connection, not its own; the password window
    // refuses a re-entered password that differs.
    QStringList listedUsers;
    testing_support::WhenModal<TfrmFBUsersConnected>(&window, [&](TfrmFBUsersConnected* users) {
        // A row without an item in its first column is recorded as an empty string, which is how
        // the single empty row expected below shows up in the list.
        for (int row = 0; row < users->grdUsers->rowCount(); ++row)
            listedUsers << (users->grdUsers->item(row, 0) ? users->grdUsers->item(row, 0)->text() : QString());
        users->accept();
    });
    window.Action("Help_UsersConnected")->trigger();
    // The administrator logged in himself: his log-in and the listing connection are both his own
    // connections, hidden; one empty row stays.
    EXPECT_EQ(listedUsers, QStringList({""}));
    // From here on message boxes are recorded instead of shown. The list only grows: one entry
    // after the refused password, two after the lost connection.
    maker::ScriptedTaskMessages messages;
    testing_support::WhenModal<TfrmChangePWD>(&window, [&](TfrmChangePWD* change) {
        EXPECT_EQ(change->UserID, "SYSDBA");
        // "one" and "two" differ, so the change is refused and the window must still be visible.
        // The handler then rejects it itself; otherwise the modal window would stay open and the
        // trigger below would not return.
        QTest::keyClicks(change->edtNew, "one");
        QTest::keyClicks(change->edtCheck, "two");
        QTest::mouseClick(change->findChild<QPushButton*>("btnChange"), Qt::LeftButton);
        EXPECT_TRUE(change->isVisible());
        change->reject();
    });
    window.Action("File_ChangePwd")->trigger();
    // An assertion rather than an expectation, because front() on an empty list is undefined.
    ASSERT_EQ(messages.asked().size(), 1);
    EXPECT_EQ(messages.asked().front().content,
              "The re-enter password does not match the new password captured\rPlease correct and try again");

    // The picture goes to the working directory, not to a temporary folder, so it is still there
    // after the test.
    QDir().mkpath(QDir::currentPath() + "/screenshots");
    EXPECT_TRUE(window.grab().save(QDir::currentPath() + "/screenshots/frmDesktop.png"));

    // The guarded pointer turns null when the subwindow is deleted, which tells a real deletion
    // from mere hiding. The deletion happens in the event loop, hence the wait after close().
    QPointer<QMdiSubWindow> closing = child;
    child->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return closing.isNull(); }, 2000));
    EXPECT_TRUE(window.mdiArea()->subWindowList().isEmpty());

    // A lost connection while a window opens asks what to do; Cancel closes the connection.
    window.SetWindow("Edit_Projects", {[](TfrmDesktop&) -> QWidget* {
                                           throw platform::firebird::FbError("Error writing data to the connection.",
                                                                             335544721L); // isc_network_error
                                       },
                                       {}});
    // Queued before the trigger, because the question is put and answered while trigger() is still
    // running.
    messages.answer(2);
    window.Action("Edit_Projects")->trigger();
    ASSERT_EQ(messages.asked().size(), 2);
    EXPECT_TRUE(messages.asked().back().content.startsWith("Connection Lost -> " + company.path()));
    EXPECT_FALSE(data.Connected());

    window.close();
    EXPECT_FALSE(data.Connected());
    EXPECT_FALSE(window.zynUDPClient->Active());
    // The default of 0 differs from the expected -1, so an absent key cannot pass for the stored
    // value.
    EXPECT_EQ(platform::ini::IniFile(SettingsFileName()).ReadInteger("BroadCast", "BroadCast_Port", 0), -1); // written back
    EXPECT_FALSE(platform::ini::IniFile(xdg.filePath("ZYN Tolvan/ZYN719/toolbar.ini")).ReadString("Layout", "State", "").isEmpty());
    EXPECT_EQ(platform::ini::IniFile(TfrmLogin::SettingsFile()).ReadString("TSLogin", "edtUserID.Text", ""), "SYSDBA");
    // The fixture makes only the parent folder; these two subfolders have to come from the
    // program's own run.
    EXPECT_TRUE(QDir(xdg.filePath("ZYN Tolvan/ZYN719/emlMsg")).exists());
    EXPECT_TRUE(QDir(xdg.filePath("ZYN Tolvan/ZYN719/EmailBill")).exists());
}

// BEN exists but is disabled, so the refusal comes from his user row. Cancelling afterwards must
// leave the window open without a connection and with its actions reduced.
TEST_F(MainWindow, ARefusedUserThenCancelLeavesOnlyTheFourActions)
{
    maker::ScriptedTaskMessages messages;
    TfbData data;
    TfrmDesktop window;
    testing_support::WhenModal<TfrmOpenData>(&window, [](TfrmOpenData* open) { QTest::mouseClick(open->btnOpen, Qt::LeftButton); });
    bool refusedShown = false;
    testing_support::WhenModal<TfrmLogin>(&window, [&](TfrmLogin* login) {
        logIn(login, "ben", "pw");
        // Can be read straight after logIn(), since the click has already run the whole attempt,
        // message included.
        refusedShown = !messages.asked().isEmpty();
        EXPECT_TRUE(login->isVisible()); // stays open for another attempt
        QTest::mouseClick(login->findChild<QPushButton*>("btnCancel"), Qt::LeftButton);
    });
    window.show();
    // Waits on the flag because no connection comes about here. The flag also guarantees that
    // front() below has a message to return.
    ASSERT_TRUE(QTest::qWaitFor([&] { return refusedShown && !QApplication::activeModalWidget(); }, 30000));
    EXPECT_EQ(messages.asked().front().content, "User ID not valid or disabled from log-in");
    EXPECT_FALSE(data.Connected());
    // Checks in one direction only: an enabled action outside the four fails by name, while one of
    // the four may be off. The two that must be on are checked separately below.
    for (const QString& name : enabledActions(window))
        EXPECT_TRUE(QStringList({"File_LogOut", "File_Exit", "Help_About", "Help_Content"}).contains(name)) << name.toStdString();
    EXPECT_TRUE(window.Action("File_LogOut")->isEnabled());
    EXPECT_TRUE(window.Action("File_Exit")->isEnabled());
    EXPECT_EQ(window.Action("File_Exit")->shortcut(), QKeySequence("Ctrl+Q"));
    // The toolbar's connect button is the File menu's log-out/connect, which works without a connection.
    QAction* connect = window.findChild<QToolBar*>("MainToolbar")->actions().value(0);
    // value(0) yields a null pointer for a toolbar without actions, so this stops the test before
    // the pointer is used.
    ASSERT_NE(connect, nullptr);
    EXPECT_EQ(connect, window.Action("File_LogOut"));
    EXPECT_TRUE(connect->isEnabled());
    window.close();
}

// The first log-in on a workstation: the box holds the operating system's user name, which the
// company database does not know. Login with it says so, and the window stays for the right name.
TEST_F(MainWindow, TheFirstLogInWithThePrefilledNameIsRefusedAsNotValid)
{
    maker::ScriptedTaskMessages messages;
    TfbData data;
    TfrmDesktop window;
    testing_support::WhenModal<TfrmOpenData>(&window, [](TfrmOpenData* open) { QTest::mouseClick(open->btnOpen, Qt::LeftButton); });
    bool refused = false;
    testing_support::WhenModal<TfrmLogin>(&window, [&](TfrmLogin* login) {
        EXPECT_EQ(login->edtUserID->text(), maker::GetWindowsUserName().toUpper());
        // The password box is left as it came; the prefilled name alone has to bring the refusal.
        QTest::mouseClick(login->findChild<QPushButton*>("btnLogin"), Qt::LeftButton);
        refused = !messages.asked().isEmpty();
        EXPECT_TRUE(login->isVisible()) << "stays open for another attempt";
        EXPECT_FALSE(data.Connected());
        // The second attempt runs in the same open window. logIn() clears the prefilled name
        // first, otherwise "sysdba" would be appended to it.
        logIn(login, "sysdba", "masterkey");
    });
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return data.Connected() && !QApplication::activeModalWidget(); }, 30000));
    // Asserted so that the front() calls below have an entry. The successful second attempt adds
    // nothing in front of it.
    ASSERT_TRUE(refused);
    EXPECT_EQ(messages.asked().front().content, "User ID not valid or disabled from log-in");
    EXPECT_EQ(messages.asked().front().icon, maker::tiInformation);
    EXPECT_EQ(window.findChild<QLabel*>("appStatus1")->text(), "System User");
    window.close();
}

// Connects twice in one session and expects a single message in total, so the notice must neither
// block the log-in nor come back on the second connect.
TEST_F(MainWindow, AMissingReportWriterDriverIsToldOnceAndTheLogInGoesOn)
{
    // Set up before the window connects, because the driver is looked for during the connect.
    testing_support::OdbcSandbox::Instance(); // an ODBC configuration without the Firebird driver
    maker::ScriptedTaskMessages messages;
    TfbData data;
    TfrmDesktop window;
    // Registers answers for one round of company list and log-in. It is called once per connect,
    // each time before the step that brings up the dialogs.
    const auto answerLogIn = [&window] {
        testing_support::WhenModal<TfrmOpenData>(&window, [](TfrmOpenData* open) { QTest::mouseClick(open->btnOpen, Qt::LeftButton); });
        testing_support::WhenModal<TfrmLogin>(&window, [](TfrmLogin* login) { logIn(login, "sysdba", "masterkey"); });
    };
    answerLogIn();
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return data.Connected() && !QApplication::activeModalWidget(); }, 30000));
    answerLogIn();
    window.Action("File_LogOut")->trigger(); // the next connect registers again
    ASSERT_TRUE(QTest::qWaitFor([&] { return data.Connected() && !QApplication::activeModalWidget(); }, 30000));
    EXPECT_TRUE(window.Action("Edit_Customers")->isEnabled());
    QStringList told;
    for (const maker::TaskMessage& m : messages.asked())
        told << m.content;
    // The joined texts appear in the failure output, so an unexpected extra message can be read
    // there.
    ASSERT_EQ(told.size(), 1) << told.join("\n").toStdString();
    EXPECT_TRUE(told.front().contains("\"Firebird/InterBase(r) driver\" is not installed")) << told.front().toStdString();
    EXPECT_TRUE(told.front().contains("ZYN719_FB"));
    window.close();
}

// Follows a new workstation from its first dialog to a first saved billing entry. Later steps use
// the rows of earlier ones: work week, employee, activity code and customer must exist before the
// entry can be made, so the order is fixed.
TEST(MainWindowFirstStart, SettingsUpdateFolderDefaultCompanyLogInThenTheReadmesSetUpToTheFirstEntry)
{
    const auto app = testing_support::MakeTestApplication();
    QTemporaryDir xdg;
    qputenv("XDG_DATA_HOME", xdg.path().toLocal8Bit());
    // Fixture tests in the same process leave values in these globals; cleared, they make the
    // program start as if nothing had been configured.
    FBServerAddress.clear();
    FBProtocol.clear();
    FBAdminUser.clear();
    FBAdminPassword.clear();
    AutoUpdateFolder.clear();
    QDir().mkpath(maker::SettingsFolder());
    platform::ini::IniFile ini(SettingsFileName()); // nothing but the presence switched off
    ini.WriteInteger("BroadCast", "BroadCast_Port", -1);
    // Writes the value to disk before the window opens the same file through its own object.
    ini.UpdateFile();
    // The default company is made from the creation script in the program folder: always this
    // build's script, since one left there by an older build makes a company that needs an upgrade.
    const QString script = maker::AppFolder() + "sqlscript/SQLScript.sql";
    QDir().mkpath(maker::AppFolder() + "sqlscript");
    // QFile::copy does not overwrite an existing file, so a script left in place would make the
    // copy fail.
    QFile::remove(script);
    ASSERT_TRUE(QFile::copy(QDir(testing_support::SourceDir()).filePath("sqlscript/SQLScript.sql"), script));

    maker::ScriptedTaskMessages messages; // a question at the first start fails the test instead of waiting
    TfbData data;
    TfrmDesktop window;
    QStringList seen, offered;
    testing_support::WhenModal<TfrmFirebird>(&window, [&](TfrmFirebird* settings) {
        seen << "settings";
        QTest::mouseClick(settings->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
        // QDialog names no particular window, so this handler is registered only after the
        // settings window has been answered.
        testing_support::WhenModal<QDialog>(&window, [&](QDialog* folder) {
            seen << folder->windowTitle();
            folder->reject(); // no update folder yet: asked again at the next start
        });
    });
    testing_support::WhenModal<TfrmOpenData>(&window, [&](TfrmOpenData* open) {
        seen << "company list";
        for (int i = 0; i < open->lstDatasets->count(); ++i)
            offered << open->lstDatasets->item(i)->text();
        QTest::mouseClick(open->btnOpen, Qt::LeftButton);
    });
    testing_support::WhenModal<TfrmLogin>(&window, [&](TfrmLogin* login) {
        seen << "log-in";
        logIn(login, "SYSDBA", "");
    });
    // Not expected to run. If an upgrade is offered after all, it is recorded and closed, and the
    // wait below ends on it instead of running for the full 60 seconds.
    testing_support::WhenModal<TdlgUpgrade>(&window, [&](TdlgUpgrade* upgrade) {
        seen << "upgrade"; // a company just made from this build's script never needs one
        upgrade->reject();
    });
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return (data.Connected() && !QApplication::activeModalWidget()) || seen.contains("upgrade"); },
                                60000))
        << seen.join(", ").toStdString();
    // Checks the order as well as the presence of the dialogs; a repeated or additional one makes
    // the list longer and fails.
    EXPECT_EQ(seen, QStringList({"settings", "ZYN Auto update process", "company list", "log-in"}));
    EXPECT_EQ(offered, QStringList({maker::SettingsFolder() + "Default.fdb"}));
    // The global was cleared and the handler only pressed OK, so the name stored here was supplied
    // by the settings window.
    EXPECT_EQ(platform::ini::IniFile(SettingsFileName()).ReadString("Firebird_settings", "User", ""), "SYSDBA");
    EXPECT_EQ(LoginFullName, "System User");
    for (const maker::TaskMessage& m : messages.asked()) // only the missing report-writer driver may be told
        EXPECT_TRUE(m.content.contains("is not installed on this workstation")) << m.content.toStdString();

    // The README's set-up of the new company, as a new practice follows it.
    const auto child = [&window](const QString& action) -> QWidget* {
        // Returns whichever subwindow is active after the trigger. One left open from an earlier
        // step could be mistaken for the new one, which is why each step ends with closeChild().
        window.Action(action)->trigger();
        QApplication::processEvents();
        QMdiSubWindow* sub = window.mdiArea()->activeSubWindow();
        return sub ? sub->widget() : nullptr;
    };
    const auto closeChild = [](QWidget* w) {
        // The widget's parent is the subwindow around it, and that is what has to be closed. The
        // pointer must not be used afterwards.
        w->parentWidget()->close();
        QApplication::processEvents();
    };
    const auto typeInto = [](QWidget* editor, const QString& text) {
        editor->setFocus();
        // Line edits have their content selected so that typing replaces it: "Anna Smith" takes
        // the place of the name already in the row. Other editors simply receive the keys.
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            line->selectAll();
        QTest::keyClicks(editor, text);
    };
    const auto stored = [&data](const QString& sql) {
        return platform::firebird::Reader(data.zynDB, data.TransRead).Value(sql).AsString();
    };
    // Before it, the timesheet has no one to record time for, and says what to set up.
    auto told = messages.asked().size();
    QWidget* timesheet = child("Process_TSEmp");
    ASSERT_NE(timesheet, nullptr);
    // Compares with the count taken before opening, since earlier start-up messages may already be
    // in the list.
    ASSERT_TRUE(QTest::qWaitFor([&] { return messages.asked().size() > told; }, 10000));
    EXPECT_EQ(messages.asked().last().instruction, "The log-in SYSDBA has no employee to record time for");
    closeChild(timesheet);
    // 5. the practice's work week
    auto* week = qobject_cast<TMasterTableWindow*>(child("Setup_WorkWeek"));
    ASSERT_NE(week, nullptr);
    QTest::mouseClick(week->button("&Append"), Qt::LeftButton);
    typeInto(week->editor("DESCRIPTION"), "Office");
    QTest::mouseClick(week->button("&Save"), Qt::LeftButton);
    closeChild(week);
    // 6. the log-in's own row gets its Employee ID, name and work week
    auto* users = qobject_cast<TMasterTableWindow*>(child("Setup_employee"));
    ASSERT_NE(users, nullptr);
    ASSERT_EQ(users->grid()->shownRowCount(), 1) << "the new company holds the log-in's row";
    users->grid()->focusRow(0);
    typeInto(users->editor("EMPID"), "e1");
    typeInto(users->editor("FULLNAME"), "Anna Smith");
    users->editor("WORKWEEK")->setFocus();
    // One step down picks the work week saved in the step before, which the stored value 1 below
    // confirms.
    QTest::keyClick(users->editor("WORKWEEK"), Qt::Key_Down);
    told = messages.asked().size();
    QTest::mouseClick(users->button("&Save"), Qt::LeftButton);
    EXPECT_EQ(messages.asked().size(), told) << "saved without a word";
    // In SQL a null operand makes the whole concatenation null, so one unfilled column fails the
    // comparison. No WHERE is needed because the table was just seen to hold one row. "e1" is
    // stored as "E1".
    EXPECT_EQ(stored("SELECT CRMID || '|' || EMPID || '|' || FULLNAME || '|' || WORKWEEK FROM ZYNUSERS"), "SYSDBA|E1|Anna Smith|1");
    closeChild(users);
    // 7. an activity code
    auto* codes = qobject_cast<TMasterTableWindow*>(child("Setup_ActivityCode"));
    ASSERT_NE(codes, nullptr);
    QTest::mouseClick(codes->button("&Append"), Qt::LeftButton);
    typeInto(codes->editor("ACTIVITYCODE"), "cons");
    typeInto(codes->editor("ACTDESCRIPTION"), "Consulting");
    QTest::mouseClick(codes->button("&Save"), Qt::LeftButton);
    closeChild(codes);
    // 8. the first customer
    auto* customers = qobject_cast<TfrmCustomerList*>(child("Edit_Customers"));
    ASSERT_NE(customers, nullptr);
    // Two windows follow each other: the first asks for the account, and Return there leads to the
    // customer window. Its handler is registered from inside the first, so it is waiting when that
    // window opens.
    testing_support::WhenModal<QDialog>(customers, [](QDialog* input) {
        QTest::keyClicks(input->findChild<QLineEdit*>(), "ACME");
        QTest::keyClick(input->findChild<QLineEdit*>(), Qt::Key_Return);
        testing_support::WhenModal<TfrmCustomers>(qApp, [](TfrmCustomers* c) {
            auto* name = c->findChild<QLineEdit*>("edtCustomername");
            name->setFocus();
            QTest::keyClicks(name, "Acme Ltd");
            // Leaving with Escape does not discard the typed name; the query below finds it in the
            // table.
            QTest::keyClick(c, Qt::Key_Escape);
        });
    });
    // The click returns only after both modal windows have been dealt with, so the row can be read
    // on the next line.
    QTest::mouseClick(customers->btnRetrieve, Qt::LeftButton);
    EXPECT_EQ(stored("SELECT NAME FROM ACCCUSTOMER WHERE ACCOUNTNR = 'ACME'"), "Acme Ltd");
    closeChild(customers);
    // Then the timesheet opens for that employee and the first entry is saved.
    messages.answer(maker::mrYes); // "Hello, would you like to create an empty timesheet now"
    timesheet = child("Process_TSEmp");
    ASSERT_NE(timesheet, nullptr);
    auto* account = timesheet->findChild<QLineEdit*>("edtAccount");
    // The new entry is ready for typing only when the account box is enabled and has the focus;
    // keys sent earlier would be lost.
    ASSERT_TRUE(QTest::qWaitFor([&] { return account->isEnabled() && timesheet->focusWidget() == account; }, 10000))
        << "a new entry waits for its account: " << messages.asked().last().instruction.toStdString();
    QTest::keyClicks(account, "acme");
    QTest::keyClick(account, Qt::Key_Return);
    auto* code = timesheet->findChild<QComboBox*>("cbRateCode");
    code->setFocus();
    // Picks the activity code saved above, typed as "cons" and read back as CONS in the stored
    // entry.
    QTest::keyClick(code, Qt::Key_Down);
    messages.answer(maker::mrYes); // the code's save offers the next bill number
    QTest::mouseClick(timesheet->findChild<QPushButton*>("btnSave"), Qt::LeftButton);
    // Reads without a WHERE, so it relies on this being the only entry in the new company.
    EXPECT_EQ(stored("SELECT EMPID || '|' || ACCOUNTNR || '|' || RATEID FROM BILLING"), "E1|ACME|CONS");
    QDir().mkpath(QDir::currentPath() + "/screenshots");
    window.grab().save(QDir::currentPath() + "/screenshots/first-start-first-entry.png");
    closeChild(timesheet);
    window.close();
}

TEST_F(MainWindow, PublishedUpdateIsAskedAndAbortingEndsWithoutConnecting)
{
    QFile description(updates.filePath("zynUpdate.ini"));
    ASSERT_TRUE(description.open(QIODevice::WriteOnly));
    description.write("Version=99.0.0.1\nCabinet=zyn99.cab\n");
    // Closed before the window starts, so that the buffered text is on disk when the update folder
    // is looked at.
    description.close();
    TfbData data;
    TfrmDesktop window;
    QStringList asked;
    // Stands in for the update question: it records the version and cabinet read from the file and
    // answers with the abort.
    window.AskForUpdate = [&](const UpdateOffer& offer) {
        asked << offer.version + " " + offer.cabinet;
        return int(AbortTheUpdate);
    };
    bool companyListShown = false;
    // Should not run. If the company list does open, the flag records it and the rejection keeps
    // the dialog from blocking the test.
    testing_support::WhenModal<TfrmOpenData>(&window, [&](TfrmOpenData* open) {
        companyListShown = true;
        open->reject();
    });
    window.show();
    // The aborted start closes the main window, so its disappearance is the sign that the decision
    // has been carried out.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }, 10000));
    EXPECT_EQ(asked, QStringList({"99.0.0.1 zyn99.cab"}));
    EXPECT_FALSE(companyListShown);
    EXPECT_FALSE(data.Connected());
}

// A company of the current version made before the index of one account's entries by work date, as
// its users meet it: each logs in without being asked about an upgrade and rates entries as on a new
// database; an ordinary user leaves the database as it is, the administrator alone on it gets the
// index without a question.
TEST_F(MainWindow, ACurrentCompanyWithoutTheEntriesIndexOpensWithoutAQuestionAndRates)
{
    {
        // The inner scope ends this connection before the program opens the company; the
        // administrator gets the index only when alone on the database.
        platform::firebird::Database db;
        company.connect(db);
        platform::firebird::Transaction tr(db, platform::firebird::TransactionKind::Write);
        // The contract covers ten hours and account C1 has used six. The nine hours of C2 are
        // there to be ignored: counted in, they would make fifteen and leave nothing of the band.
        for (const char* sql :
             {"DROP INDEX IDX_BILLING12", "UPDATE ZYNUSERS SET ENABLED = 1 WHERE CRMID = 'BEN'",
              "INSERT INTO CUSTCONTRACT (ACCOUNTNR, BILLABLE, BILLHIGH, RATEDEFAULT, RATEOVERHRS, CONTRACTSTART, "
              "CONTRACTEND, BLOCKED) VALUES ('C1', 0, 10, 100, 80, '2026-01-01', '2026-12-31', 0)",
              "INSERT INTO BILLING (ACCOUNTNR, EMPID, RATEID, WORKDATE, BILLTYPE, RATETYPE, QTY) "
              "VALUES ('C1', 'E1', 'A1', '2026-03-02', 1, 1, 6)",
              "INSERT INTO BILLING (ACCOUNTNR, EMPID, RATEID, WORKDATE, BILLTYPE, RATETYPE, QTY) "
              "VALUES ('C2', 'E1', 'A1', '2026-03-02', 1, 1, 9)"}) {
            platform::firebird::Query q(db, tr, sql);
            q.ExecQuery();
        }
        tr.Commit();
    }
    // The order is essential: the administrator's log-in creates the index, so the ordinary user
    // has to come first to show that his log-in leaves it out.
    const struct {
        const char* user;
        bool indexAfter;
    } cases[] = {{"ben", false}, {"sysdba", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.user);
        // Made anew in each pass and destroyed at its end, so the first user's connection is gone
        // before the administrator logs in to the same company.
        TfbData data;
        TfrmDesktop window;
        bool upgradeOffered = false;
        testing_support::WhenModal<TdlgUpgrade>(&window, [&](TdlgUpgrade* question) {
            upgradeOffered = true;
            QTest::mouseClick(question->btnCancel, Qt::LeftButton);
        });
        testing_support::WhenModal<TfrmOpenData>(&window, [](TfrmOpenData* open) { QTest::mouseClick(open->btnOpen, Qt::LeftButton); });
        testing_support::WhenModal<TfrmLogin>(&window, [&](TfrmLogin* login) { logIn(login, c.user, "masterkey"); });
        window.show();
        // Also ends when the window closes without a connection, so a start that gives up is
        // reported by the checks below rather than by a timeout.
        ASSERT_TRUE(QTest::qWaitFor([&] { return (data.Connected() || !window.isVisible()) && !QApplication::activeModalWidget(); },
                                    30000));
        EXPECT_FALSE(upgradeOffered);
        ASSERT_TRUE(data.Connected());
        EXPECT_EQ(BillingIndexesMissing(data.zynDB), !c.indexAfter);
        // Four of the band's ten hours are left: a five-hour entry is cut to four.
        ContractAnswer answer;
        // The date lies within the contract period. Of the five hours, 10 - 6 = 4 fit; the rate
        // for hours beyond the band is the contract's 80, not its default of 100.
        EXPECT_TRUE(ApplyCustomerContract(0, "C1", "E1", QDate(2026, 3, 10), "A1", 5, answer));
        EXPECT_DOUBLE_EQ(answer.fittingHours, 4);
        EXPECT_DOUBLE_EQ(answer.overHoursRate, 80);
        window.close();
    }
}
