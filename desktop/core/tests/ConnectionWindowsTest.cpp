/*
 * Drives the windows that set up a Firebird connection, pick or create a database and log in, by
 * clicking their own buttons and then checking what they leave behind. Results are read from the
 * global connection values, from the settings and company list files on disk, and in one case from
 * the new database itself. The fixture points the data folder at a temporary directory and resets
 * the globals before each test, so tests share no settings. Where a window asks or reports
 * something, a ScriptedTaskMessages object set up beforehand supplies the answers and records the
 * messages.
 */
#include "desktop/core/CompanyList.h"
#include "desktop/core/FBDefaultLibrary.h"
#include "desktop/core/SettingsFile.h"
#include "desktop/core/views/ufrmCreateDB.h"
#include "desktop/core/views/ufrmFirebird.h"
#include "desktop/core/views/ufrmLogin.h"
#include "desktop/core/views/ufrmOpenData.h"

#include "maker/SpecialFolders.h"
#include "maker/zynTaskDialog.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Transaction.h"
#include "platform/ini/IniFile.h"
#include "testing/TestPaths.h"
#include "testing/firebird/TempDatabase.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include "testing/ui/WindowTesting.h"

#include <gtest/gtest.h>

using namespace desktop;

namespace {

QStringList listed(const TfrmOpenData& w)
{
    QStringList items;
    for (int i = 0; i < w.lstDatasets->count(); ++i)
        items << w.lstDatasets->item(i)->text();
    return items;
}

class ConnectionWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The redirect has to come before the settings folder is looked up, otherwise the next
        // line could create and use the folder of the user running the tests.
        qputenv("XDG_DATA_HOME", xdg.path().toLocal8Bit());
        QDir().mkpath(maker::SettingsFolder());
        // These are globals that outlive a test, so values set by one test would otherwise reach
        // the next.
        FBServerAddress.clear();
        FBProtocol.clear();
        FBAdminUser = testing_support::TempDatabase::user();
        FBAdminPassword = testing_support::TempDatabase::password();
    }
    // A member is built before SetUp and the test body and destroyed after the windows in that
    // body, which is the lifetime widgets need from their QApplication.
    std::unique_ptr<QApplication> app = testing_support::MakeTestApplication();
    QTemporaryDir xdg;
};

} // namespace

TEST_F(ConnectionWindows, FirstStartOffersTheLocalEngineAndOkSavesTheSettings)
{
    // Undoes the fixture's account, so the window finds no user and has to offer its own defaults.
    FBAdminUser.clear();
    FBAdminPassword.clear();
    TfrmFirebird w;
    w.IniFileName = "vozurev.ini";
    w.CacheFileName = "zynfb.cache";
    EXPECT_EQ(w.edtUser->text(), "SYSDBA");
    EXPECT_EQ(w.edtProtocol->currentText(), "TCP");
    EXPECT_TRUE(w.edtServer->text().isEmpty());
    bool factoryPasswordNamed = false;
    for (const QLabel* label : w.findChildren<QLabel*>())
        factoryPasswordNamed |= label->text().contains("The initial password for the SYSDBA user is lanternox (if it has not been changed)");
    EXPECT_TRUE(factoryPasswordNamed);

    w.edtPassword->setText("s3cret");
    QTest::mouseClick(w.findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(FBAdminUser, "SYSDBA");
    EXPECT_EQ(FBAdminPassword, "s3cret");
    // Reads the file back rather than the globals, to show that OK stored the values for the next
    // start.
    const platform::ini::IniFile ini(SettingsFileName());
    EXPECT_EQ(ini.ReadString("Firebird_settings", "User", ""), "SYSDBA");
    EXPECT_EQ(ini.ReadString("Firebird_settings", "Protocol", ""), "TCP");
    // The stored form is left open; the only demand is that the typed password does not appear in
    // it.
    EXPECT_FALSE(ini.ReadString("Firebird_settings", "PWD", "").contains("s3cret"));
}

TEST_F(ConnectionWindows, CancelAsksAndOnlyNoKeepsTheWindowOpen)
{
    maker::ScriptedTaskMessages answers;
    // Answers are used up in order: the first click on Cancel gets No and the window stays, the
    // second gets Yes and it closes.
    answers.answer(maker::mrNo).answer(maker::mrYes);
    TfrmFirebird w;
    w.IniFileName = "vozurev.ini";
    w.CacheFileName = "zynfb.cache";
    w.show();
    w.edtUser->setText("OTHER");
    QPushButton* cancel = w.findChild<QPushButton*>("btnCancel");
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_TRUE(w.isVisible());
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
    ASSERT_EQ(answers.asked().size(), 2);
    EXPECT_EQ(answers.asked().front().content, "Are you sure that you do not want to change the settings");
    EXPECT_EQ(FBAdminUser, "SYSDBA"); // nothing saved
    // The temporary folder starts without a settings file, so its absence proves that Cancel wrote
    // none.
    EXPECT_FALSE(QFileInfo::exists(SettingsFileName()));
}

TEST_F(ConnectionWindows, MissingFileNamesAreReportedOnFirstPaint)
{
    maker::ScriptedTaskMessages answers;
    TfrmFirebird w;
    w.show();
    // The messages come with painting, which needs the event loop; qWaitFor keeps it running and
    // gives up after two seconds. ASSERT stops here, as the indexes below need both messages.
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.asked().size() == 2; }, 2000));
    EXPECT_EQ(answers.asked()[0].content, "INI Filename has not been supplied");
    EXPECT_EQ(answers.asked()[1].content, "FIB Cache filename has not been supplied");
}

TEST_F(ConnectionWindows, CompanyListIsSortedAddKeepsBlanksRemoveKeepsTheDatabase)
{
    maker::ScriptedTaskMessages answers;
    const QString keep = xdg.filePath("keep.fdb");
    // An empty file will do, because the test only asks later whether it still exists.
    QFile(keep).open(QIODevice::WriteOnly);
    SaveCompanyList(CompanyListFileName(), {"/data/zulu.fdb", keep, "/data/alpha.fdb"});
    TfrmOpenData w;
    w.show();
    EXPECT_EQ(listed(w), QStringList({"/data/alpha.fdb", "/data/zulu.fdb", keep}));

    // Registered before the click, because the input dialog is modal and the click does not return
    // until something closes it.
    testing_support::WhenModal<QInputDialog>(&w, [](QInputDialog* input) {
        EXPECT_EQ(input->windowTitle(), "Enter Company");
        input->setTextValue("  TBALIAS  ");
        input->accept();
    });
    QTest::mouseClick(w.findChild<QPushButton*>("btnAdd"), Qt::LeftButton);
    // Checked in the saved list, with both leading and trailing blanks: the entry must come back
    // exactly as typed.
    EXPECT_TRUE(LoadCompanyList(CompanyListFileName()).contains("  TBALIAS  "));

    answers.answer(maker::mrYes);
    // The row is looked up by its text, since the added entry may have moved the others.
    w.lstDatasets->setCurrentRow(listed(w).indexOf(keep));
    QTest::mouseClick(w.findChild<QPushButton*>("btnRemove"), Qt::LeftButton);
    EXPECT_FALSE(LoadCompanyList(CompanyListFileName()).contains(keep));
    EXPECT_TRUE(QFileInfo::exists(keep)); // only the entry goes

    // Looked up afresh, because the removal shifts the rows behind the removed one.
    w.lstDatasets->setCurrentRow(listed(w).indexOf("/data/zulu.fdb"));
    QTest::mouseClick(w.btnOpen, Qt::LeftButton);
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(DatabaseName, "/data/zulu.fdb");
}

TEST_F(ConnectionWindows, CreateDatabaseWindowMakesAListedDatabaseWithItsUsers)
{
    maker::ScriptedTaskMessages answers;
    TfrmCreateDB w;
    w.creator.scriptFile = QDir(testing_support::SourceDir()).filePath("sqlscript/SQLScript.sql");
    w.show();
    // The name is still empty, so this click must end in the message alone. The same window is
    // then used for the real creation.
    QTest::mouseClick(w.btnCreate, Qt::LeftButton);
    ASSERT_EQ(answers.asked().size(), 1);
    EXPECT_EQ(answers.asked().back().content, "Please enter a valid database name");

    // Given without an extension: TB2026 becomes TB2026.fdb in the edit field, the company list
    // and the result text.
    const QString name = xdg.filePath("TB2026");
    w.edtDBName->setText(name);
    QTest::mouseClick(w.btnAdd, Qt::LeftButton);
    w.grdUsers->setItem(0, 0, new QTableWidgetItem(FBAdminUser)); // known to the server: no new server user
    w.grdUsers->setItem(0, 2, new QTableWidgetItem("Administrator"));
    QTest::mouseClick(w.btnAdd, Qt::LeftButton); // an empty row is skipped
    QTest::mouseClick(w.btnCreate, Qt::LeftButton);
    ASSERT_EQ(answers.asked().size(), 2);
    EXPECT_EQ(answers.asked().back().content, "New database has been created");
    EXPECT_EQ(w.edtDBName->text(), name + ".fdb");
    EXPECT_EQ(LoadCompanyList(CompanyListFileName()), QStringList({name + ".fdb"}));
    EXPECT_TRUE(w.memResult->toPlainText().startsWith("Database has been created " + name + ".fdb")); // newest at the top
    EXPECT_TRUE(w.btnCreate->isEnabled() && w.btnClose->isEnabled());

    // A connection of the test's own sees only what the window has committed.
    platform::firebird::Database db;
    db.Connect(name + ".fdb", FBAdminUser, FBAdminPassword);
    platform::firebird::Transaction tr(db, platform::firebird::TransactionKind::Read);
    platform::firebird::Query q(db, tr, "SELECT CRMID || '|' || FULLNAME FROM ZYNUSERS ORDER BY ID");
    QStringList rows;
    for (q.ExecQuery(); !q.Eof(); q.Next())
        rows << q.Fields(0).AsString();
    // The grid's user comes first by ID; the System User row is added without being entered in the
    // grid.
    EXPECT_EQ(rows, QStringList({FBAdminUser + "|Administrator", FBAdminUser + "|System User"}));
}

TEST_F(ConnectionWindows, TheLogInSaysWhenNoServerChecksThePassword)
{
    struct Case {
        const char* server;
        bool notice;
    } cases[] = {{"", true}, {"LocalHost", true}, {"DBSRV", false}};
    for (const Case& c : cases) {
        // Set before the window is built. An empty address and localhost in any mix of case count
        // as local, a server name does not.
        FBServerAddress = c.server;
        TfrmLogin w;
        w.show();
        const auto* notice = w.findChild<QLabel*>("lblLocalEngine");
        ASSERT_EQ(notice != nullptr, c.notice) << c.server;
        if (!notice)
            continue;
        EXPECT_EQ(notice->text(), "A local database opened without a server does not check passwords; a server does.");
        EXPECT_TRUE(notice->isVisible());
        EXPECT_FALSE(notice->wordWrap()); // one line
        QDir().mkpath(QDir::currentPath() + "/screenshots");
        // Both local cases save to the same file, so the picture that remains is the one for
        // LocalHost.
        EXPECT_TRUE(w.grab().save(QDir::currentPath() + "/screenshots/frmLogin_local.png"));
    }
    FBServerAddress.clear();
}
