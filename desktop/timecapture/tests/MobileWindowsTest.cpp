/*
 * Drives the Android import, Android data update and Windows CE windows with simulated keys and
 * clicks, then compares grids, message texts, written files and stored rows. An answer is queued
 * in messages before the click that raises the question, because the click runs through the
 * questions before it returns. Afterwards shown() gives the message texts and messages.asked() the
 * full requests, of which the last is usually the one compared. Settings are saved before a window
 * is built, so that the window finds them when it opens.
 */
#include "AndroidDevice.h"
#include "maker/SpecialFolders.h"
#include "platform/ui/TaskDialogPresenter.h"
#include "EntryFixture.h"

#include "desktop/core/SettingsFile.h"
#include "desktop/timecapture/views/ufrmAndroidUpdate.h"
#include "desktop/timecapture/views/ufrmAndroidtbl.h"
#include "desktop/timecapture/views/ufrmWindowsCE.h"
#include "testing/ui/WindowTesting.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace desktop;

namespace {

// The windows of the Mobile menu shown as a user sees them, with a settings folder of their own.
class MobileWindows : public EntryFixture {
protected:
    // The variable is set before the application is made and before a test body runs, so no window
    // can look up its settings in the user's own data folder first.
    void SetUp() override
    {
        EntryFixture::SetUp();
        qputenv("XDG_DATA_HOME", settings.path().toUtf8());
        app = testing_support::MakeTestApplication();
    }

    // Waits until the window is active, because keyboard focus only takes effect in an active
    // window. The check is an EXPECT, since an ASSERT cannot stand in a function that returns a
    // value.
    template <class W>
    W* show(W* window)
    {
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        return window;
    }

    // Selecting everything lets the first typed character replace the old content, and Return
    // commits the entry. An empty text sends no characters, so the old content would stay.
    static void type(QLineEdit* editor, const QString& text)
    {
        editor->setFocus(Qt::TabFocusReason);
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
    }

    // Finds the button by its object name. The ASSERT leaves only this helper, so after a missing
    // button the calling test still runs on.
    static void click(QWidget* window, const char* button)
    {
        auto* b = window->findChild<QPushButton*>(button);
        ASSERT_NE(b, nullptr) << button;
        QTest::mouseClick(b, Qt::LeftButton);
    }

    // Pictures go below the current directory of the test run. A name used twice overwrites the
    // earlier picture.
    static void screenshot(QWidget* window, const QString& name)
    {
        QDir().mkpath(QDir::currentPath() + "/screenshots");
        EXPECT_TRUE(window->grab().save(QDir::currentPath() + "/screenshots/" + name + ".png"));
    }

    // Members are destroyed in reverse order, so the application ends while the settings folder
    // still exists.
    QTemporaryDir settings;
    std::unique_ptr<QApplication> app;
};

} // namespace

TEST_F(MobileWindows, AndroidTimesheetsLoadTickAndTransfer)
{
    AndroidDevice device;
    // Fields left out are filled in by the helper: this sheet later appears as E1 / 2026-03-02
    // though neither is given here. NOBODY is an employee the database does not have, so the third
    // sheet can be loaded but not transferred.
    device.add({{"rateCode", "A1"}});
    device.add({{"TimeStart", "11:00"}, {"TimeEnd", "12:30"}, {"worknotes", "second"}});
    device.add({{"EmpID", "NOBODY"}});
    TfrmAndroidTbl window;
    show(&window);
    QTableWidget* grid = window.grid();

    // A path that is no device file: the message names the trouble and the grid stays empty.
    type(window.edtDB(), device.folder() + "/none.db");
    click(&window, "btnTS");
    // The count is asserted first, because last() on an empty list is not allowed.
    ASSERT_EQ(shown().size(), 1);
    EXPECT_TRUE(shown().last().contains("does not exist")) << shown().last().toStdString();
    EXPECT_EQ(grid->rowCount(), 0);

    type(window.edtDB(), device.path());
    click(&window, "btnTS");
    // Loading accepts the unknown employee as well; that sheet is refused only at the transfer.
    // The stored code A1 is shown in words, as "Activity A1".
    ASSERT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(grid->item(0, TfrmAndroidTbl::colRateCode)->text(), "Activity A1");
    EXPECT_EQ(grid->item(0, TfrmAndroidTbl::colRateType)->text(), "Activity");
    EXPECT_EQ(grid->item(1, TfrmAndroidTbl::colNotes)->text(), "second");

    messages.answer(maker::mrYes);
    click(&window, "btnTransfer");
    EXPECT_EQ(shown().last(), "No time sheets have been selected to transfer");

    // Tick rows by keyboard, as a user does: the tick box of the row, then Space.
    for (int row : {0, 1, 2}) {
        // Space acts on the current cell, so focus and cell are set before the key. Each box
        // starts empty and gets one press, which leaves it checked.
        grid->setFocus();
        grid->setCurrentCell(row, TfrmAndroidTbl::colTransfer);
        QTest::keyClick(grid->viewport(), Qt::Key_Space);
        EXPECT_EQ(grid->item(row, TfrmAndroidTbl::colTransfer)->checkState(), Qt::Checked) << row;
    }
    messages.answer(maker::mrYes);
    click(&window, "btnTransfer");
    EXPECT_EQ(shown().last(), "Transfer of selected items completed");
    // Of three ticked rows two are written and one is refused with its reason. Messages count rows
    // from 1, so grid row 2 is named "Row 3". The stored count must agree with the message.
    const QString content = messages.asked().last().content;
    EXPECT_TRUE(content.contains("2 timesheet(s) transferred.")) << content.toStdString();
    EXPECT_TRUE(content.contains("Row 3 (NOBODY / 2026-03-02): Employee ID \"NOBODY\" does not exist")) << content.toStdString();
    EXPECT_EQ(count(), 2);
    screenshot(&window, "androidtimesheets");

    // Again: the rows are named as skipped and nothing more is written.
    messages.answer(maker::mrYes);
    // The ticks are still set, so the same rows are offered again. The count staying at 2 shows
    // that a repeated transfer creates no duplicates.
    click(&window, "btnTransfer");
    EXPECT_TRUE(messages.asked().last().content.contains("Skipped, transferred before:\rRow 1 (E1 / 2026-03-02)"));
    EXPECT_EQ(count(), 2);

    // Empty: the row not transferred is named, and kept unless the user says otherwise.
    messages.answer(maker::mrYes).answer(maker::mrNo);
    // Two questions follow each other: Yes to emptying, then No to deleting the untransferred
    // sheets as well. The two transferred rows go and one of three remains, both in the grid and
    // in the device file.
    click(&window, "btnEmpty");
    EXPECT_EQ(messages.asked().last().instruction, "Time sheets not transferred");
    EXPECT_TRUE(messages.asked().last().content.contains("1 time sheet(s) on the device have not been transferred"));
    EXPECT_TRUE(messages.asked().last().content.contains("Row 3 (NOBODY / 2026-03-02)")) << messages.asked().last().content.toStdString();
    EXPECT_LT(messages.asked().last().content.indexOf("Delete them as well?"), messages.asked().last().content.indexOf("Row 3"))
        << "the question stays above a list that scrolls";
    ASSERT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(grid->item(0, TfrmAndroidTbl::colEmp)->text(), "NOBODY");
    EXPECT_EQ(device.rows("SELECT EmpID FROM Timesheet"), QStringList({"NOBODY"}));
    messages.answer(maker::mrYes).answer(maker::mrCancel);
    // Cancel at the second question stops the whole action, whereas No would still have removed
    // transferred rows.
    click(&window, "btnEmpty");
    EXPECT_EQ(grid->rowCount(), 1) << "Cancel deletes nothing";
    messages.answer(maker::mrYes).answer(maker::mrYes);
    click(&window, "btnEmpty");
    EXPECT_EQ(grid->rowCount(), 0);
    EXPECT_TRUE(device.rows("SELECT * FROM Timesheet").isEmpty());

    messages.answer(maker::mrYes);
    click(&window, "btnDefaults");
    // The codes are read from the device file itself, not from the window, so this proves that the
    // button wrote them.
    EXPECT_EQ(device.rows("SELECT RateCode FROM RATECODES WHERE RateID = 1"), QStringList({"E1", "E2"}));
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(MobileWindows, AndroidDataUpdatesWritesTheFeedAndOpensTheImport)
{
    QTemporaryDir out;
    TfrmAndroidUpdate window;
    show(&window);
    EXPECT_TRUE(window.findChild<QLabel*>("lblProtection")->text().contains("protects"));

    click(&window, "btnCreate"); // no name: nothing happens
    EXPECT_TRUE(shown().isEmpty());

    const QString path = out.filePath("android.php");
    type(window.edtfilename(), path);
    click(&window, "btnCreate");
    EXPECT_EQ(shown().last(), "Operation complete file created \r\r" + path);
    QFile feed(path);
    // Opened without text translation, so the carriage return and line feed after the opening tag
    // are compared as the bytes on disk.
    ASSERT_TRUE(feed.open(QIODevice::ReadOnly));
    EXPECT_TRUE(feed.readAll().startsWith("<?php\r\n"));
    // The button has to be usable again, because the next step clicks it a second time and a
    // disabled button ignores clicks.
    EXPECT_TRUE(window.findChild<QPushButton*>("btnCreate")->isEnabled());

    // The folders in this path are never made, so the file cannot be created. Only the start of
    // the message is compared, up to the blank line after the path.
    type(window.edtfilename(), out.filePath("missing/folder/android.php"));
    click(&window, "btnCreate");
    EXPECT_TRUE(shown().last().startsWith("ERROR: Creating Php file " + out.filePath("missing/folder/android.php") + "\r\r"))
        << shown().last().toStdString();
    screenshot(&window, "androiddataupdates");

    bool opened = false;
    // The handler is set up before the click, because the click returns only when the modal window
    // has closed. Esc in the handler closes it; without that the test would hang. The flag proves
    // that the handler ran at all.
    testing_support::WhenModal<TfrmAndroidTbl>(&window, [&](TfrmAndroidTbl* import) {
        opened = true;
        screenshot(import, "androidtimesheets_empty");
        QTest::keyClick(import, Qt::Key_Escape);
    });
    click(&window, "btnTimeSheet");
    EXPECT_TRUE(opened);
    click(&window, "btnClose");
    EXPECT_FALSE(window.isVisible());
}

TEST_F(MobileWindows, WindowsCELinkRunsIntoTheDeviceFolder)
{
    QTemporaryDir work;
    QDir(work.path()).mkpath("device/Program files/zyntimebill");
    const QString converter = work.filePath("convert.sh");
    QFile script(converter);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // Stands in for the converter and uses only its third argument, the source file. It drops the
    // extension, turns the name into capitals and copies the file beside the source: codes.txt
    // becomes EZYN90100_CODES.PDB in the same folder.
    script.write("#!/bin/sh\nbase=$(basename \"$3\")\nname=$(echo \"${base%.*}\" | tr '[:lower:]' '[:upper:]')\n"
                 "cp \"$3\" \"$(dirname \"$3\")/EZYN90100_$name.PDB\"\n");
    // Closing writes the buffered text to disk before the script is run, and the execute
    // permission lets it be started as a program.
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    maker::PrepareSettingsFolder();
    SaveMobileSettings(SettingsFileName(), {"https://mail.example.org/send.php", converter, work.filePath("device")});

    TfrmWindowsCE window;
    show(&window);
    EXPECT_EQ(window.edtWebaddress()->text(), "https://mail.example.org/send.php");
    QListWidget* items = window.cbDataTransfer();
    // The count is asserted before items are picked by index, since item() gives null outside the
    // list. Indexes start at 0, so the two entries unticked at the start are the eighth and the
    // ninth.
    ASSERT_EQ(items->count(), 11);
    EXPECT_EQ(items->item(7)->checkState(), Qt::Unchecked);
    EXPECT_EQ(items->item(8)->checkState(), Qt::Unchecked);
    EXPECT_EQ(items->item(0)->checkState(), Qt::Checked);

    type(window.edtEmpID(), "e1");
    EXPECT_EQ(window.edtEmpID()->text(), "E1");
    EXPECT_EQ(window.statusPanel()->text(), "Employee E1");
    // Everything is switched off first, so that the single tick on row 3 decides alone what is
    // transferred.
    click(&window, "btnAllOff");
    items->setFocus();
    items->setCurrentRow(3);
    QTest::keyClick(items->viewport(), Qt::Key_Space);
    EXPECT_EQ(items->item(3)->checkState(), Qt::Checked);

    messages.answer(maker::mrYes);
    click(&window, "btnProcess");
    const QStringList log = window.cxResults()->toPlainText().split('\n');
    EXPECT_EQ(log.first(), "Checking connection");
    EXPECT_TRUE(log.contains("Creating Activity code file for device ... total transfered 3")) << log.join('\n').toStdString();
    // The list compares whole lines, so longer lines containing these words are not counted. One
    // ticked entry gives three transfers, matching the three files in the device folder below.
    EXPECT_EQ(log.count("Data Transfered"), 3); // activity codes, rate types, codes
    EXPECT_EQ(log.last(), "Finished");
    EXPECT_EQ(QDir(work.filePath("device/Program files/zyntimebill")).entryList(QDir::Files).size(), 3);
    screenshot(&window, "windowsce");

    type(window.edtWebaddress(), "https://other.example.org/send.php");
    // Closing with Esc stores the changed address without a separate save. Both values are read
    // back from the file, and the unchanged converter shows that the other settings survive.
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(LoadMobileSettings(SettingsFileName()).mobileEmail, "https://other.example.org/send.php");
    EXPECT_EQ(LoadMobileSettings(SettingsFileName()).ceConverter, converter);
}

TEST_F(MobileWindows, WindowsCELinkWithoutItsDeviceFolderSaysWhatItNeeds)
{
    maker::PrepareSettingsFolder();
    SaveMobileSettings(SettingsFileName(), {"", "", ""});
    TfrmWindowsCE window;
    show(&window);
    type(window.edtEmpID(), "e1");
    // The second answer is for the message that reports the failure, so exactly two requests are
    // expected.
    messages.answer(maker::mrYes).answer(maker::mrOK);
    click(&window, "btnProcess");
    ASSERT_EQ(messages.asked().size(), 2);
    const QString told = messages.asked().last().instruction;
    EXPECT_TRUE(told.startsWith("Connection can not be made to your device\r")) << told.toStdString();
    EXPECT_TRUE(told.contains("CE_DEVICE_FOLDER in the section MOBILE_INFO of vozurev.ini")) << told.toStdString();
    EXPECT_FALSE(told.contains("Activesync")) << told.toStdString();
    EXPECT_EQ(window.cxResults()->toPlainText().split('\n').last(), "Failed:Connection check");
    screenshot(&window, "windowsce_nodevice");
    // The message as the program shows it.
    platform::ui::TaskDialog shown(messages.asked().last(), &window);
    // From here the local dialog hides the fixture function of the same name. show() returns at
    // once, so the picture can be taken without anyone answering.
    shown.show();
    screenshot(&shown, "windowsce_nodevice_message");
}
