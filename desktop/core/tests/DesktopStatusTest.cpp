// The main window without a connection: its status panels and the help contents.
#include "desktop/core/views/ufrmDesktop.h"
#include "desktop/core/tests/WidgetTestApp.h"

#include "maker/zynTaskDialog.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QStatusBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace desktop;

namespace {

// Points the user's data directory at an empty temporary one, so that files left by another run or
// by the real user cannot influence the window. The variable must be set before a test builds its
// TfrmDesktop.
class DesktopStatus : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    }
    std::unique_ptr<QApplication> app = desktop_tests::EnsureWidgetApp();
    QTemporaryDir home;
};

} // namespace

TEST_F(DesktopStatus, TheMailPanelShowsBesideTheDatabaseAndUserPanels)
{
    TfrmDesktop desktop;
    auto* database = desktop.findChild<QLabel*>("appStatus0");
    auto* user = desktop.findChild<QLabel*>("appStatus1");
    auto* mail = desktop.findChild<QLabel*>("appStatus4");
    auto* mailImage = desktop.findChild<QLabel*>("appStatus4Image");
    // findChild returns null for a name it does not find, so this check must come before the
    // labels are used.
    ASSERT_TRUE(database && user && mail && mailImage);
    database->setText("/data/company.fdb");
    user->setText("ANNA");
    desktop.statusBar()->show();

    desktop.ShowMailStatus(12, "sending document to anna@example.com/BI000001.pdf");
    EXPECT_EQ(mail->text(), "sending document to anna@example.com/BI000001.pdf");
    EXPECT_FALSE(mailImage->pixmap().isNull());
    // A temporary message in a QStatusBar hides the ordinary widgets in it, so the mail text has
    // to go into its own panel.
    EXPECT_TRUE(desktop.statusBar()->currentMessage().isEmpty()); // no passing message over the panels
    // isVisibleTo asks whether the panels would show if the status bar did, which works although
    // the main window is not shown.
    EXPECT_TRUE(database->isVisibleTo(desktop.statusBar()) && user->isVisibleTo(desktop.statusBar()));
    EXPECT_EQ(database->text(), "/data/company.fdb");
    EXPECT_EQ(user->text(), "ANNA");
    QDir().mkpath(QDir::currentPath() + "/screenshots");
    desktop.resize(900, 300);
    EXPECT_TRUE(desktop.statusBar()->grab().save(QDir::currentPath() + "/screenshots/desktop_mail_status.png"));

    // With -1 and no text the panel loses both its picture and its words.
    desktop.ShowMailStatus(-1, QString());
    EXPECT_TRUE(mail->text().isEmpty());
    EXPECT_TRUE(mailImage->pixmap().isNull());
}

TEST_F(DesktopStatus, HelpContentsStaysOnWithoutAConnectionAndSaysWhenNoHelpIsInstalled)
{
    // Must exist before the action is triggered, so that the message is recorded instead of
    // waiting for a user.
    maker::ScriptedTaskMessages messages;
    TfrmDesktop desktop;
    desktop.EnableActions(false);
    QAction* help = desktop.Action("Help_Content");
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isEnabled());
    help->trigger(); // the test program ships no help file
    ASSERT_EQ(messages.asked().size(), 1);
    EXPECT_EQ(messages.asked()[0].instruction, "No help installed");
    EXPECT_TRUE(messages.asked()[0].content.startsWith("No help is installed with this program: "));
    // The start and the end of the text are compared; the file path between them is left open.
    EXPECT_TRUE(messages.asked()[0].content.endsWith(".hlp was not found"));
}
