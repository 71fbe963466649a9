// The unpacker's window, shown offscreen and left to run as it does on a workstation.
#include "UnpackerFixtures.h"

#include "update_unpacker/views/loadmenuu.h"

#include "maker/zynTaskDialog.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace unpacker;
using namespace unpacker_tests;

namespace {

// Every test starts from the same state: a temporary folder holding an installed "old program", a
// cabinet with its replacement, and the command line that the window is created from. The launcher
// notes each start in a list and calls onStart while it happens, which is how the tests look at
// the window in the middle of a run.
class TLoadMainTest : public ::testing::Test {
protected:
    QTemporaryDir work;
    QString app, cabinet;
    QStringList commandLine;
    RecordingLauncher launcher;

    void SetUp() override
    {
        app = work.path() + "/app";
        WriteFile(app + "/zyn719", "old program", 0755);
        // The order of the two entries matters: the tests read the report as row 1 of the list and
        // expect the progress bar to end on its 200000 bytes. Its name is stored with a backslash,
        // yet it has to land in the folder Reports.
        cabinet = BuildCabinet(work.path(), "zyn3001.cab",
                               {{"zyn719", "new program"},
                                {"Reports\\billdocument.fr3", RandomBytes(200000, 4), QDateTime(QDate(2025, 11, 28), QTime(9, 30))}});
        commandLine = {"qulLoad", cabinet, app + '/', app + "/zyn719"};
    }
};

// The folder argument is a single space, so an argument of blanks alone counts as missing. Create
// then returns null after one message, without starting or changing anything. Tests that look only
// at what Create does pass 60000 as its last argument; those that wait for a whole run pass 0.
TEST_F(TLoadMainTest, BlankArgumentsGiveTheMessageAndNoWindow)
{
    maker::ScriptedTaskMessages messages;
    EXPECT_EQ(TLoadMain::Create({"qulLoad", cabinet, " ", app + "/zyn719"}, launcher, 60000), nullptr);
    ASSERT_EQ(messages.asked().size(), 1);
    EXPECT_TRUE(messages.asked().at(0).content.startsWith("You must supply all three parameters"));
    EXPECT_TRUE(launcher.starts.isEmpty());
    EXPECT_EQ(ReadFile(app + "/zyn719"), "old program");
}

TEST_F(TLoadMainTest, UnpacksOnFirstPaintAndRestartsTheProgram)
{
    maker::ScriptedTaskMessages messages;
    std::unique_ptr<TLoadMain> window = TLoadMain::Create(commandLine, launcher, 0);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Zyn Tolvan Workstation Auto Update");
    EXPECT_EQ(window->size(), QSize(490, 356));
    EXPECT_EQ(window->findChild<QLabel*>("lblCabinet")->text(), "Unpack file: " + cabinet);
    EXPECT_EQ(window->findChild<QLabel*>("lblFolder")->text(), "Main directory: " + app + '/');
    EXPECT_EQ(window->findChild<QLabel*>("lblProgram")->text(), "Application to re-start: " + app + "/zyn719");
    auto* list = window->findChild<QTreeWidget*>("cabContent");
    auto* bar = window->findChild<QProgressBar*>("dxProgBar");
    auto* status = window->findChild<QLabel*>("lblStatus");

    // What the window shows while the program is started again.
    QString statusAtStart;
    QPoint placeAtStart;
    // The status text and the position are copied inside this hook because the window closes soon
    // after the start. The picture goes to a screenshots folder under the current directory, made
    // here if needed.
    launcher.onStart = [&] {
        statusAtStart = status->text();
        placeAtStart = window->pos();
        QDir().mkpath(QDir::currentPath() + "/screenshots");
        window->grab().save(QDir::currentPath() + "/screenshots/qulload.png");
    };
    window->show();
    // qWaitFor keeps the event loop going, which the paint and the unpacking need, and gives up
    // after 20 seconds. The window must be shown before this, or the condition would be true at
    // once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 20000)) << "the window closes after the run";

    EXPECT_EQ(ReadFile(app + "/zyn719"), "new program");
    EXPECT_EQ(ReadFile(app + "/Reports/billdocument.fr3").size(), 200000);
    ASSERT_EQ(launcher.starts.size(), 1);
    EXPECT_EQ(launcher.starts.at(0).arguments, QStringList{"AUTO"});
    EXPECT_EQ(launcher.starts.at(0).folder, app + '/');
    EXPECT_EQ(statusAtStart, "Re-Starting: " + app + "/zyn719");
    EXPECT_EQ(placeAtStart, QPoint(0, 0));
    EXPECT_TRUE(messages.asked().isEmpty());

    // The window is closed but still owned by the unique_ptr, so its list and bar can be read
    // after the run.
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->headerItem()->text(0), "File");
    EXPECT_EQ(list->headerItem()->text(3), "Path");
    const QTreeWidgetItem* row = list->topLevelItem(1);
    EXPECT_EQ(row->text(0), "Reports\\billdocument.fr3");
    // The date column follows the locale of the machine, so the expected text is built with
    // QLocale and not written out.
    EXPECT_EQ(row->text(1), QLocale().toString(QDate(2025, 11, 28), QLocale::ShortFormat));
    EXPECT_EQ(row->text(2), "200000");
    EXPECT_EQ(row->text(3), "");
    EXPECT_EQ(list->columnWidth(0), 150);
    // The first file has 11 bytes, so a bar counting both files would end at 200011.
    EXPECT_EQ(bar->maximum(), 200000) << "the last file's size";
    EXPECT_EQ(bar->value(), 200000);
}

// A plain file named Reports keeps the folder of the second entry from being made, and it is still
// there when Yes asks for another try, so both attempts fail. The program's own entry could have
// been written, but it stays "old program": an update is installed whole or not at all.
TEST_F(TLoadMainTest, AFailedUnpackAsksAndStillRestarts)
{
    WriteFile(app + "/Reports", "a file where the folder goes");
    maker::ScriptedTaskMessages messages;
    messages.answer(maker::mrYes).answer(maker::mrOK);
    std::unique_ptr<TLoadMain> window = TLoadMain::Create(commandLine, launcher, 0);
    window->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 20000));
    ASSERT_EQ(messages.asked().size(), 2);
    EXPECT_TRUE(messages.asked().at(0).content.startsWith("Not all files could be extracted"));
    EXPECT_TRUE(messages.asked().at(1).content.startsWith("Sorry: Still could not unpack"));
    EXPECT_EQ(ReadFile(app + "/zyn719"), "old program");
    EXPECT_EQ(launcher.starts.size(), 1) << "the previous version is started again";
}

// The journal names zyn719 as a file to install, with the old copy under previous and the
// replacement under new. Create has to complete that move by itself, as the window is never shown
// here. The result is "earlier program" and not "new program", because the cabinet of this run has
// not been unpacked yet.
TEST_F(TLoadMainTest, AnEarlierInterruptedUpdateIsFinishedFirst)
{
    // A run killed after moving the old program aside, before putting the new one in place.
    const QString work = app + "/.qulLoad-Qr90St";
    WriteFile(work + "/previous/zyn719", "old program", 0755);
    WriteFile(work + "/new/zyn719", "earlier program", 0755);
    WriteFile(work + "/journal", "f zyn719\n");
    // SetUp installed a program here; it has to go, since the killed run had already moved it
    // aside.
    QFile::remove(app + "/zyn719");
    maker::ScriptedTaskMessages messages;
    std::unique_ptr<TLoadMain> window = TLoadMain::Create(commandLine, launcher, 60000);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(ReadFile(app + "/zyn719"), "earlier program") << "finished before the window shows";
    EXPECT_FALSE(QFileInfo::exists(work));
    window->close();
    EXPECT_TRUE(messages.asked().isEmpty());
}

// Here the journal comes with an undo file, so recovery goes backward: p.so is already back under
// new and only the folder plugins is left to remove. It is not empty, so it stays, and Create
// reports it before the window shows. The run that follows must leave the program alone but still
// start it.
TEST_F(TLoadMainTest, AnInterruptedUpdateThatStaysIsReportedAndNothingIsInstalledOverIt)
{
    // A run killed while it undid a failed install, and since then a stranger's file in a folder
    // the install had made: the folder cannot go, so the journal stays.
    const QString work = app + "/.qulLoad-Uv12Wx";
    WriteFile(work + "/new/plugins/p.so", "plugin");
    WriteFile(work + "/journal", "d plugins\nf plugins/p.so\n");
    WriteFile(work + "/undo", "");
    WriteFile(app + "/plugins/stranger.txt", "kept");
    maker::ScriptedTaskMessages messages;
    messages.answer(maker::mrOK);
    std::unique_ptr<TLoadMain> window = TLoadMain::Create(commandLine, launcher, 0);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(messages.asked().size(), 1);
    EXPECT_TRUE(messages.asked().at(0).content.contains("could not be finished or undone")) << messages.asked().at(0).content.toStdString();
    EXPECT_TRUE(messages.asked().at(0).content.contains(app + "/plugins")) << messages.asked().at(0).content.toStdString();
    window->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 20000));
    EXPECT_EQ(ReadFile(app + "/zyn719"), "old program") << "this update is not installed";
    EXPECT_TRUE(QFileInfo::exists(work + "/journal")) << "it waits for the next start";
    EXPECT_EQ(launcher.starts.size(), 1) << "the program is started again all the same";
}

// The window also closes by itself after a run, so the final wait would succeed even if Escape did
// nothing. The result is therefore taken inside onStart, straight after the key. The key is sent
// to the native window and not to a widget, so it reaches the list that has the focus, as a real
// key press would.
TEST_F(TLoadMainTest, EscapeClosesTheWindowWhateverHasTheFocus)
{
    std::unique_ptr<TLoadMain> window = TLoadMain::Create(commandLine, launcher, 0);
    bool closedByEscape = false;
    launcher.onStart = [&] {
        window->findChild<QTreeWidget*>("cabContent")->setFocus();
        QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
        closedByEscape = !window->isVisible();
    };
    window->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 20000));
    EXPECT_TRUE(closedByEscape);
}

} // namespace
