#include "EntryFixture.h"
#include "desktop/core/views/TypedEdit.h"
#include "desktop/core/views/ufrmFinder.h"
#include "desktop/timecapture/TSCopy.h"
#include "desktop/timecapture/views/ufrmTSCopy.h"
#include "desktop/timecapture/views/ufrmTSEntry.h"
#include "platform/ui/DataGrid.h"
#include "testing/ui/WindowTesting.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace desktop;

// A source entry of E1 on Monday that was ready to bill, raised to its minimum charge, after hours
// and with a prompt-payment value; E2 has its own bill sequence and its own rate for A1.
class TSCopyTest : public EntryFixture {
protected:
    void SetUp() override
    {
        EntryFixture::SetUp();
        run("UPDATE ZYNUSERS SET NEXTBILLNO = 'EB000007' WHERE EMPID = 'E2'");
        insert("EMPLOYEERATE", {{"ID", 1}, {"USERID", scalar("SELECT ID FROM ZYNUSERS WHERE EMPID = 'E2'").toInt()}, {"RATETYPE", 1},
                                {"RATEID", "A1"}, {"RATEVALUE", 200.0}});
        sourceId = source("A1");
    }

    qint64 source(const QString& code)
    {
        const qint64 id = data->zynDB.GenId("GEN_BILLING");
        insert("BILLING", {{"ID", id}, {"EMPID", "E1"}, {"ACCOUNTNR", "C1"}, {"RATEID", code}, {"RATETYPE", 1}, {"BILLTYPE", 1},
                           {"BILLABLE", 1}, {"BILLNO", "TB000001"}, {"WORKDATE", kMonday}, {"TIMESTART", QTime(9, 0)},
                           {"TIMEEND", QTime(10, 0)}, {"HOURS", 1.0}, {"QTY", 2.0}, {"RATE", 100.0}, {"REFERENCE", "JOB1"},
                           {"READYTOBILL", 1}, {"MINCHARGE", 1}, {"OTRATE", 1}, {"BILLED", 0}, {"TERMSPAYMENT", 5.0}});
        insert("BILLINGNOTES", {{"ID", id}, {"NOTES", "worked"}, {"WORKTXT", "internal only"}});
        return id;
    }

    int notesCount() { return scalar("SELECT COUNT(*) FROM BILLINGNOTES").toInt(); }

    TSEntry window{"E1", "Employee E1"};
    qint64 sourceId = 0;
};

TEST_F(TSCopyTest, ValuesStartAsTheSourceEntrys)
{
    TSCopy copy;
    copy.LoadEntry(sourceId);
    ASSERT_TRUE(copy.found());
    EXPECT_EQ(copy.values.employeeId, "E1");
    EXPECT_EQ(copy.values.billNo, "TB000001");
    EXPECT_EQ(copy.values.workDate.value(), kMonday);
    EXPECT_EQ(copy.values.timeStart.value(), QTime(9, 0));
    EXPECT_EQ(copy.values.timeEnd.value(), QTime(10, 0));
    EXPECT_EQ(copy.values.notes, "worked");
}

TEST_F(TSCopyTest, CopyForAnotherEmployeeTakesTheirBillSequenceAndRate)
{
    TSCopy copy;
    copy.LoadEntry(sourceId);
    copy.values.employeeId = " E2 ";
    copy.values.billNo = "  ";
    copy.values.workDate = kMonday.addDays(1);
    copy.values.timeStart = QTime(10, 0);
    copy.values.timeEnd = QTime(11, 30);
    copy.values.notes = "visited again";
    messages.answer(maker::mrYes).answer(maker::mrYes); // next bill number; create the copy
    ASSERT_TRUE(copy.Check());
    EXPECT_EQ(copy.values.billNo, "EB000007") << "E2's own sequence";
    ASSERT_TRUE(copy.Write(window));

    EXPECT_EQ(shown(), (QStringList{"Would you like to assign the next bill number", "Do you wish to create copy of timesheet entry.",
                                    "Operation completed\r\rTimesheet copied for user E2"}));
    EXPECT_EQ(scalar("SELECT NEXTBILLNO FROM ZYNUSERS WHERE EMPID = 'E2'"), "EB000008");
    EXPECT_EQ(scalar("SELECT NEXTBILLNO FROM SYSTEMOPT"), "TB000001") << "the settings row's sequence is untouched";
    const QString made = "ID <> " + QString::number(sourceId);
    ASSERT_EQ(count(made), 1);
    EXPECT_EQ(scalar("SELECT EMPID || '|' || BILLNO || '|' || WORKDATE || '|' || TIMESTART || '|' || TIMEEND || '|' || HOURS || '|' || "
                     "QTY || '|' || RATE || '|' || READYTOBILL || MINCHARGE || BILLED || OTRATE || '|' || TERMSPAYMENT || '|' || "
                     "ACCOUNTNR || '|' || RATEID || '|' || REFERENCE FROM BILLING WHERE " + made),
              "E2|EB000007|2026-03-03|10:00:00.0000|11:30:00.0000|1.50|1.50|200.00|0000|0.00|C1|A1|JOB1")
        << "rated afresh at E2's rate, with the marks of a fresh entry";
    EXPECT_EQ(scalar("SELECT COALESCE(NOTES, '') || '|' || COALESCE(WORKTXT, '') FROM BILLINGNOTES N JOIN BILLING B ON B.ID = N.ID "
                     "WHERE B." + made),
              "visited again|") << "the internal notes are not copied";
    for (const DayListRow& row : window.DayList())
        EXPECT_EQ(row.id, sourceId) << "the window lists its own employee's entries only";
}

TEST_F(TSCopyTest, CopyIntoAnOutOfHoursBandIsCutLikeAnySave)
{
    TSCopy copy;
    copy.LoadEntry(sourceId);
    copy.values.timeStart = QTime(7, 0);
    messages.answer(maker::mrYes);
    ASSERT_TRUE(copy.Check());
    ASSERT_TRUE(copy.Write(window));
    EXPECT_EQ(column("SELECT TIMESTART || '-' || TIMEEND || ' ' || OTRATE || ' ' || RATE FROM BILLING WHERE ID <> " +
                     QString::number(sourceId) + " ORDER BY TIMESTART"),
              (QStringList{"07:00:00.0000-08:00:00.0000 1 150.00", "08:00:00.0000-10:00:00.0000 0 100.00"}));
}

TEST_F(TSCopyTest, ChecksStopBeforeAnythingIsWritten)
{
    const struct {
        const char* name;
        qint64 entry; // 0: the fixture's source
        QString employee;
        QString billNo;
        QList<int> answers;
        QString lastMessage;
    } cases[] = {
        {"source gone", 999999, "E1", "TB1", {}, "Original timesheet entry was not found. Aborting copy"},
        {"no employee", 0, "  ", "TB1", {}, "Please supply an employee ID"},
        {"unknown employee", 0, "NOBODY", "TB1", {}, "Please supply a valid employee ID"},
        {"no bill number wanted", 0, "E2", "", {maker::mrNo}, "Would you like to assign the next bill number"},
        {"copy not wanted", 0, "E2", "TB1", {maker::mrNo}, "Do you wish to create copy of timesheet entry."},
    };
    for (const auto& c : cases) {
        maker::ScriptedTaskMessages answers;
        for (int a : c.answers)
            answers.answer(a);
        TSCopy copy;
        copy.LoadEntry(c.entry ? c.entry : sourceId);
        if (copy.found()) {
            copy.values.employeeId = c.employee;
            copy.values.billNo = c.billNo;
        }
        EXPECT_FALSE(copy.Check()) << c.name;
        ASSERT_FALSE(answers.asked().isEmpty()) << c.name;
        EXPECT_EQ(answers.asked().last().instruction, c.lastMessage) << c.name;
        EXPECT_EQ(count(), 1) << c.name;
        EXPECT_EQ(scalar("SELECT NEXTBILLNO FROM ZYNUSERS WHERE EMPID = 'E2'"), "EB000007") << c.name;
    }
}

TEST_F(TSCopyTest, RefusedCopyIsReportedAndWritesNothing)
{
    // A source without a rate code: the pipeline refuses the copy.
    run("UPDATE BILLING SET RATEID = NULL");
    TSCopy copy;
    copy.LoadEntry(sourceId);
    messages.answer(maker::mrYes);
    ASSERT_TRUE(copy.Check());
    EXPECT_FALSE(copy.Write(window));
    const QStringList texts = shown();
    EXPECT_TRUE(texts.contains("Please enter a valid Rate code"));
    EXPECT_EQ(texts.last(), "ERROR: Trying to create copy of timesheet");
    for (const QString& text : texts)
        EXPECT_FALSE(text.startsWith("Operation completed")) << "a refusal is no success";
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(notesCount(), 1) << "no notes without their entry";
}

// The dialog driven from the timesheet window, by keyboard.
class TSCopyWindow : public TSCopyTest {
protected:
    void SetUp() override
    {
        TSCopyTest::SetUp();
        qputenv("XDG_DATA_HOME", settings.path().toUtf8());
        app = testing_support::MakeTestApplication();
    }

    QTemporaryDir settings;
    std::unique_ptr<QApplication> app;
};

TEST_F(TSCopyWindow, CopyEntryButtonCopiesTheCurrentEntryAndTheListShowsIt)
{
    auto* window = new TfrmTSEntry;
    window->EmployeeID = "E1";
    window->EmployeeName = "Employee E1";
    window->resize(1100, 800);
    window->show();
    window->FormShow();
    messages.answer(maker::mrNo); // no new entry
    window->FormPaint();
    ASSERT_EQ(window->current().ID, sourceId);

    bool seen = false;
    testing_support::WhenModal<TfrmTSCopy>(window, [&](TfrmTSCopy* dialog) {
        seen = true;
        EXPECT_EQ(dialog->windowTitle(), "Copy Timesheet Entry");
        EXPECT_EQ(dialog->edtEmployee->text(), "E1");
        dialog->activateWindow(); // back from the finder
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
        EXPECT_EQ(dialog->memNotes->toPlainText(), "worked");
        // F5 finds an employee, whose name becomes the hint; Del clears; typing is upper case.
        testing_support::WhenModal<TfrmFinder>(dialog, [](TfrmFinder* finder) {
            platform::ui::DataGrid* grid = finder->currentGrid();
            for (int r = 0; r < grid->shownRowCount(); ++r) {
                grid->focusRow(r);
                if (grid->focusedValue("EMPID").toString() == "E2")
                    break;
            }
            finder->findChild<QPushButton*>("btnUseSelected")->click();
        });
        dialog->edtEmployee->setFocus();
        QTest::keyClick(dialog->edtEmployee, Qt::Key_F5);
        EXPECT_EQ(dialog->edtEmployee->text(), "E2");
        EXPECT_EQ(dialog->edtEmployee->toolTip(), "Employee E2");
        QTest::keyClick(dialog->edtEmployee, Qt::Key_Delete);
        EXPECT_EQ(dialog->edtEmployee->text(), "");
        QTest::keyClicks(dialog->edtEmployee, "e1");
        EXPECT_EQ(dialog->edtEmployee->text(), "E1");
        dialog->activateWindow(); // back from the finder
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
        // A date that is no date is refused naming its field, and nothing is copied.
        dialog->edtWorkDate->setFocus(Qt::TabFocusReason);
        dialog->edtWorkDate->selectAll();
        QTest::keyClicks(dialog->edtWorkDate, "31/02/2026");
        dialog->btnCopy->click();
        EXPECT_EQ(count(), 1);
        ASSERT_FALSE(messages.asked().isEmpty());
        EXPECT_TRUE(messages.asked().last().instruction.contains("Work date") ||
                    messages.asked().last().content.contains("Work date"));
        // Put right, the start moved, a bill number typed in lower case, by keyboard.
        dialog->edtWorkDate->selectAll();
        QTest::keyClicks(dialog->edtWorkDate, "03/03/2026");
        QTest::keyClick(dialog->edtWorkDate, Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), dialog->edtStart) << "Enter moves on";
        dialog->edtStart->selectAll();
        QTest::keyClicks(dialog->edtStart, "1100");
        QTest::keyClick(dialog->edtStart, Qt::Key_Return);
        dialog->edtEnd->selectAll();
        QTest::keyClicks(dialog->edtEnd, "1200");
        dialog->edtBillNo->setFocus();
        dialog->edtBillNo->selectAll();
        QTest::keyClicks(dialog->edtBillNo, "tb9");
        EXPECT_EQ(dialog->edtBillNo->text(), "TB9");
        QDir().mkpath(QDir::currentPath() + "/screenshots");
        dialog->grab().save(QDir::currentPath() + "/screenshots/tscopy.png");
        messages.answer(maker::mrYes); // create the copy
        dialog->btnCopy->setFocus();
        QTest::keyClick(dialog->btnCopy, Qt::Key_Return);
    });
    window->findChild<QPushButton*>("btnCopyEntry")->click();
    ASSERT_TRUE(seen);
    EXPECT_EQ(shown().last(), "Operation completed\r\rTimesheet copied for user E1");
    EXPECT_EQ(scalar("SELECT BILLNO || ' ' || WORKDATE || ' ' || TIMESTART || ' ' || HOURS FROM BILLING WHERE ID <> " +
                     QString::number(sourceId)),
              "TB9 2026-03-03 11:00:00.0000 1.00");
    EXPECT_EQ(window->dayList()->shownRowCount(), 2) << "the window's list shows the copy";
    window->grab().save(QDir::currentPath() + "/screenshots/tsentry_copied.png");
    window->close();
    delete window;
}
