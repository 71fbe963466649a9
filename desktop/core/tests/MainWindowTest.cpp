/*
 * Runs the main window once from start to close against a temporary company database and a
 * temporary data directory. The company list is saved before the window is built, because the
 * window finds its database there without any dialog. The test then waits for the connection,
 * reads the status bar, saves a picture and checks what closing leaves behind.
 */
#include "desktop/core/CompanyList.h"
#include "desktop/core/FBDefaultLibrary.h"
#include "desktop/core/SettingsFile.h"
#include "desktop/core/ufbData.h"
#include "desktop/core/views/ufrmDesktop.h"

#include "platform/ini/IniFile.h"
#include "testing/firebird/TempDatabase.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace desktop;

namespace {
// The application object lives as long as the test that needs it.
std::unique_ptr<QApplication> makeApp()
{
    // QApplication keeps a reference to argc and uses argv for its whole life, so both must
    // outlive this function.
    static int argc = 1;
    static char name[] = "desktop_core_tests";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QApplication>(argc, argv);
}

QStringList statusTexts(const QMainWindow& w)
{
    QStringList texts;
    for (const QLabel* label : w.statusBar()->findChildren<QLabel*>())
        texts << label->text();
    return texts;
}
} // namespace

TEST(MainWindow, StartsConnectsToTheCompanyAndSavesItsPortOnClose)
{
    const auto app = makeApp();
    QTemporaryDir xdg;
    // Must come before the first data file name is asked for, so that the folders checked at the
    // end land in the temporary directory.
    qputenv("XDG_DATA_HOME", xdg.path().toLocal8Bit());
    const testing_support::TempDatabase company = testing_support::TempDatabase::Company();
    ASSERT_TRUE(SaveCompanyList(CompanyListFileName(), {company.path()}));
    FBAdminUser.clear();
    FBServerAddress.clear();

    TfbData data;
    TfrmDesktop window;
    window.resize(900, 600);
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return data.Connected(); }, 20000));
    EXPECT_TRUE(statusTexts(window).contains(company.path()));
    EXPECT_TRUE(statusTexts(window).contains("SYSDBA"));
    EXPECT_EQ(data.tblUserDetails.RecordCount(), 0);

    QDir().mkpath("screenshots");
    EXPECT_TRUE(window.grab().save("screenshots/frmDesktop.png"));

    window.close();
    EXPECT_FALSE(data.Connected());
    // The default of 0 makes a missing key fail too.
    EXPECT_EQ(platform::ini::IniFile(SettingsFileName()).ReadInteger("BroadCast", "BroadCast_Port", 0), 10950);
    EXPECT_TRUE(QDir(xdg.filePath("ZYN Tolvan/ZYN719/emlMsg")).exists());
    EXPECT_TRUE(QDir(xdg.filePath("ZYN Tolvan/ZYN719/EmailBill")).exists());
}
