/*
 * Drives the report windows, the task wizard and the task list with simulated clicks and keys
 * against the fixture's database, then checks the widgets and what the actions leave behind:
 * dataset rows, recorded messages and tasks in a store. Scheduling needs a fixed order: a
 * ScheduleService first, since its constructor points XDG_DATA_HOME at a private store, then a
 * completed report run, then the schedule action. Handlers for modal dialogs and answers to
 * messages are set up before the click that opens them, because that click returns only after the
 * dialogs have closed. The fixture's report, PDF export and preview counter are shared with each
 * window, so results are read back through them.
 */
#include "desktop/reports/TaskList.h"
#include "desktop/reports/views/RangeReportWindow.h"
#include "desktop/reports/views/TaskWizard.h"
#include "desktop/reports/views/ufrmParamDate.h"
#include "desktop/reports/views/ufrmTaskList.h"

#include "ReportsFixture.h"

#include "components/taskscheduler/TTaskItem.h"
#include "desktop/core/Deployment.h"
#include "maker/SpecialFolders.h"
#include "maker/zynTaskDialog.h"
#include "platform/scheduler/CommandLine.h"
#include "scheduledreports/ReportSettings.h"
#include "scheduledreports/TaskOptions.h"
#include "testing/ui/WindowTesting.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStyle>
#include <QTimeEdit>
#include <QTableWidget>
#include <QTreeWidget>

using namespace desktop;

namespace {

// Adds window handling to the report fixture. Each window works on the fixture's own report and
// recorder, so the effect of a click on Start can be checked with rows(), report and ui.previews.
class ReportWindowsTest : public RangeReportsTest {
protected:
    void SetUp() override
    {
        RangeReportsTest::SetUp();
        // The scheduling test expects this title as the author of the stored task, and the task
        // list test relies on its ZYN719 mark to tell the program's own tasks from others.
        // Changing it here means changing both.
        maker::SetApplicationTitle("Vaza vud Udurivo (ZYN719)");
        // Saving an image does not create its folder, so without this every screenshot expectation
        // would fail.
        QDir().mkpath(QDir::currentPath() + "/screenshots");
    }

    // Returns a window that is already shown, because the tests send it focus and key events. The
    // caller owns it through the unique_ptr; with delete-on-close left on, closing the window
    // would delete it a second time.
    std::unique_ptr<RangeReportWindow> open(RangeReportKind kind)
    {
        auto w = std::make_unique<RangeReportWindow>(kind, *data, report, pdf, &ui);
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->show();
        return w;
    }

    // Uses EXPECT, so a failed save marks the test as failed but lets the remaining checks run. A
    // later call with the same name overwrites the earlier picture.
    void screenshot(QWidget* w, const QString& name) { EXPECT_TRUE(w->grab().save(QDir::currentPath() + "/screenshots/" + name + ".png")); }

};

// Goes through the wizard's pages as a user would: PDF into the folder, a daily trigger, an account;
// on the Finish page `atFinish` may do more before Finish is clicked.
void FillWizard(TNewTaskWizard* w, const QString& folder, const std::function<void(TNewTaskWizard*)>& atFinish = {})
{
    // The clicks on Next are counted, not searched for, so the wizard must stand on its Start Page
    // with no trigger chosen when this begins. A caller that has moved on has to click Back first.
    QTest::mouseClick(w->btnNext, Qt::LeftButton); // Start Page -> Custom Data
    // Index 1 is what the scheduling test later reads back from the task as Destination 2,
    // together with the folder set on the next line.
    w->cbDestination->setCurrentIndex(1);
    w->lblDestination->setText(folder);
    QTest::mouseClick(w->btnNext, Qt::LeftButton); // -> Task Name
    EXPECT_FALSE(w->btnNext->isEnabled()) << "no trigger chosen yet";
    w->rbTrigger[wtDaily]->setChecked(true);
    QTest::mouseClick(w->btnNext, Qt::LeftButton); // -> Trigger Details (the task is made)
    EXPECT_EQ(w->CurrentPage(), TNewTaskWizard::pgTrigger);
    w->edtTime->setTime(QTime(6, 30));
    QTest::mouseClick(w->btnNext, Qt::LeftButton); // -> Account Info
    w->edtUserName->setText("anna");
    QTest::keyClicks(w->edtPassword, "s3cret");
    // One letter short on purpose: "s3cre" against "s3cret" must keep Next disabled. The single
    // "t" typed afterwards is appended and makes the two boxes equal.
    QTest::keyClicks(w->edtConfirm, "s3cre");
    EXPECT_FALSE(w->btnNext->isEnabled()) << "the passwords differ";
    QTest::keyClicks(w->edtConfirm, "t");
    QTest::mouseClick(w->btnNext, Qt::LeftButton); // -> Finish
    EXPECT_EQ(w->CurrentPage(), TNewTaskWizard::pgFinish);
    EXPECT_EQ(w->btnNext->text(), "&Finish");
    EXPECT_TRUE(w->grab().save(QDir::currentPath() + "/screenshots/TaskWizard.png"));
    // The default argument is an empty std::function, which tests as false; calling it would
    // throw.
    if (atFinish)
        atFinish(w);
    // On the Finish page the same button completes the wizard, so w is not touched after this
    // click.
    QTest::mouseClick(w->btnNext, Qt::LeftButton);
}

} // namespace

// Opens each defined report window once and checks the defaults common to them, then looks closer
// at three kinds whose ranges and lists start out differently.
TEST_F(ReportWindowsTest, EveryWindowOpensWithItsDefaults)
{
    for (const RangeReportDef& def : RangeReportDefs()) {
        auto w = open(def.kind);
        EXPECT_EQ(w->windowTitle(), def.caption);
        EXPECT_EQ(w->cbDestination->currentText(), "Window");
        // The pointer is tested because not each window has a date range. FeesOverdue is left out
        // of the whole-month check; its own due date is checked at the end.
        if (w->edtDateStart && def.kind != RangeReportKind::FeesOverdue) {
            EXPECT_EQ(w->edtDateStart->date().day(), 1);
            // Adding a month to the first day and taking one day off gives the month's last day
            // whatever its length: 1 February 2026 becomes 1 March, then 28 February.
            EXPECT_EQ(w->edtDateEnd->date(), w->edtDateStart->date().addMonths(1).addDays(-1));
        }
        screenshot(w.get(), def.className);
    }
    auto notPaid = open(RangeReportKind::NotPaid);
    EXPECT_EQ(notPaid->cbEmpStart->Value(), "E1");
    EXPECT_EQ(notPaid->cbEmpEnd->Value(), "E2");
    EXPECT_EQ(notPaid->edtAccountEnd->text(), "ZZZZZZ");
    EXPECT_EQ(notPaid->cbOrder->currentText(), "Customer, Employee");
    auto duties = open(RangeReportKind::AdminDuty);
    // The admin window starts with a blank first employee, unlike NotPaid, which proposes E1; both
    // end at E2.
    EXPECT_EQ(duties->cbEmpStart->Value(), "");
    EXPECT_EQ(duties->cbEmpEnd->Value(), "E2");
    EXPECT_EQ(duties->lstAdmin->count(), 1);
    EXPECT_EQ(duties->lstActivity->count(), 2);
    EXPECT_EQ(duties->lstActivity->item(0)->checkState(), Qt::Checked);
    auto fees = open(RangeReportKind::FeesOverdue);
    // The proposed due date lies a week back, so on 13 March it would be 6 March.
    EXPECT_EQ(fees->edtDueDate->date(), QDate::currentDate().addDays(-7));
}

TEST_F(ReportWindowsTest, CustomerBoxesTakeLowerCaseAsUpperCase)
{
    auto w = open(RangeReportKind::NotPaid);
    w->edtAccountStart->setFocus();
    QTest::keyClicks(w->edtAccountStart, "c1");
    EXPECT_EQ(w->edtAccountStart->text(), "C1") << "typed letters are kept, in upper case";
    QTest::keyClick(w->edtAccountStart, Qt::Key_Return); // Enter moves on: leaving the start copies it
    EXPECT_EQ(w->edtAccountEnd->text(), "C1");
    // The end box already holds the copied "C1"; without the selection the typed text would be
    // added to it instead of replacing it.
    w->edtAccountEnd->selectAll();
    QTest::keyClicks(w->edtAccountEnd, "c3zzzzz9");
    EXPECT_EQ(w->edtAccountEnd->text(), "C3ZZZZZ9");
    QTest::mouseClick(w->btnStart, Qt::LeftButton);
    EXPECT_TRUE(w->Run().ReportRun());
    // Both fixture documents lie in the range C1 to C3ZZZZZ9: the invoice belongs to C1 and the
    // credit note to C3. rows() gives -1 when the dataset does not exist, so the count also proves
    // that it was built.
    EXPECT_EQ(rows("dbNotPaid"), 2);
    screenshot(w.get(), "NotPaidCustomerRange");
}

// An account longer than six characters (the customer window takes fifteen) is typed whole, and the
// report for it holds its document.
TEST_F(ReportWindowsTest, ACustomerRangeTakesTheWholeAccount)
{
    insert("ACCCUSTOMER", {{"ACCOUNTNR", "ACME0001"}, {"NAME", "Acme"}});
    // ID 3 follows the two documents of the fixture. addEntry returns the new entry's number, and
    // BILLID ties the document to that entry and through it to ACME0001. Cut to six characters the
    // range would run from ACME00 to ACME00 and miss the account.
    insert("BILLINGDOCS", {{"ID", 3}, {"BILLID", addEntry("ACME0001", {{"BILLED", 1}, {"WORKDATE", QDate(2026, 2, 22)}})},
                           {"BILLNO", "BI000002"}, {"BILLDATE", QDate(2026, 2, 28)}, {"INVOICENR", "IN0002"},
                           {"GOODSTOTAL", 100.0}, {"VATAMOUNT", 15.0}, {"POSTED", 1}, {"REVERSED", 0}, {"PAIDFLAG", 0},
                           {"DOCTYPE", 103}});
    auto w = open(RangeReportKind::NotPaid);
    QTest::mouseClick(w->edtAccountStart, Qt::LeftButton);
    QTest::keyClicks(w->edtAccountStart, "acme0001");
    QTest::keyClick(w->edtAccountStart, Qt::Key_Return); // leaving the start copies it to the end
    EXPECT_EQ(w->edtAccountEnd->text(), "ACME0001");
    QTest::mouseClick(w->btnStart, Qt::LeftButton);
    ASSERT_TRUE(w->Run().ReportRun());
    EXPECT_EQ(rows("dbNotPaid"), 1) << "the account's document, not the empty range of its first six characters";
}

TEST_F(ReportWindowsTest, DailySummaryDrivenByKeyboard)
{
    auto w = open(RangeReportKind::DaySummary);
    // The start box needs the focus before Return is sent, since it is leaving the box that copies
    // its date to the end.
    w->edtDateStart->setFocus();
    w->edtDateStart->setDate(QDate(2026, 3, 1));
    QTest::keyClick(w->edtDateStart, Qt::Key_Return); // leaves the start: the end takes the date
    EXPECT_EQ(w->edtDateEnd->date(), QDate(2026, 3, 1));
    w->edtDateEnd->setDate(QDate(2026, 3, 31));
    w->cbEmpStart->setCurrentIndex(w->cbEmpStart->findData("E1"));
    // Setting the index from code does not emit activated, which Qt reserves for a choice by the
    // user. It is emitted by hand so that the window copies the start employee to the end box.
    emit w->cbEmpStart->activated(w->cbEmpStart->currentIndex());
    EXPECT_EQ(w->cbEmpEnd->Value(), "E1");
    w->cbEmpEnd->setCurrentIndex(w->cbEmpEnd->findData("E2"));
    QTest::mouseClick(w->btnStart, Qt::LeftButton);
    EXPECT_EQ(ui.previews, 1);
    EXPECT_TRUE(w->Run().ReportRun());
    EXPECT_EQ(report.FileName(), maker::AppFolder() + "Reports/DailyTS.fr3");

    w->SetEmployee("E2");
    EXPECT_FALSE(w->cbEmpStart->isEnabled());
    EXPECT_EQ(w->cbEmpEnd->Value(), "E2");
    screenshot(w.get(), "frmRepDaySummary-run");
}

// Whichever end of the range is edited, both dates snap to the first and last day of the edited
// date's month.
TEST_F(ReportWindowsTest, TimeSummaryKeepsWholeMonths)
{
    auto w = open(RangeReportKind::Summary);
    w->edtDateStart->setDate(QDate(2026, 2, 17));
    // setDate alone does not emit editingFinished, so the signal that makes the window round the
    // dates is sent by hand.
    emit w->edtDateStart->editingFinished();
    EXPECT_EQ(w->edtDateStart->date(), QDate(2026, 2, 1));
    EXPECT_EQ(w->edtDateEnd->date(), QDate(2026, 2, 28));
    // Editing the end pulls the start along as well, here back from 2026 to February 2024, a leap
    // year, so the range ends on the 29th.
    w->edtDateEnd->setDate(QDate(2024, 2, 10));
    emit w->edtDateEnd->editingFinished();
    EXPECT_EQ(w->edtDateStart->date(), QDate(2024, 2, 1));
    EXPECT_EQ(w->edtDateEnd->date(), QDate(2024, 2, 29));
}

// The refused amount stays in the box for correcting, exactly one message quotes it, and neither a
// run nor a preview takes place.
TEST_F(ReportWindowsTest, AnAmountThatIsNoNumberIsRefused)
{
    auto w = open(RangeReportKind::FeesOverdue);
    w->edtValue->clear();
    QTest::keyClicks(w->edtValue, "12,5x");
    QTest::mouseClick(w->btnStart, Qt::LeftButton);
    ASSERT_EQ(messages.asked().size(), 1);
    EXPECT_TRUE(messages.asked()[0].content.startsWith("Unpaid documents greater than: \"12,5x\"")) << messages.asked()[0].content.toStdString();
    EXPECT_EQ(w->edtValue->text(), "12,5x");
    EXPECT_FALSE(w->Run().ReportRun());
    EXPECT_EQ(ui.previews, 0);
}

TEST_F(ReportWindowsTest, ScheduleBeforeAnyReportOpensNoWizard)
{
    auto w = open(RangeReportKind::TimeSpent);
    bool wizard = false;
    w->RunWizard = [&](components::TTaskScheduler&) -> components::TTaskItem* {
        wizard = true;
        return nullptr;
    };
    w->actSchedule->trigger();
    EXPECT_FALSE(wizard);
    ASSERT_EQ(messages.asked().size(), 1);
    EXPECT_EQ(messages.asked()[0].content, "Please run the report with the required parameters first");
}

TEST_F(ReportWindowsTest, ScheduleReportIsInTheWindowsSystemMenuReachedByKeysAndMouse)
{
    QMainWindow main;
    auto* area = new QMdiArea;
    main.setCentralWidget(area);
    // Held by a plain pointer because the sub-window takes it over: the area owns the sub-window
    // and main owns the area, so all of them go when main leaves scope. A unique_ptr here would
    // delete the window twice.
    auto* w = new RangeReportWindow(RangeReportKind::TimeSpent, *data, report, pdf, &ui);
    QMdiSubWindow* sub = area->addSubWindow(w);
    main.resize(900, 700);
    main.show();
    sub->show();
    area->setActiveSubWindow(sub); // as a window is once it opens
    QMenu* menu = sub->systemMenu();
    ASSERT_TRUE(menu->actions().contains(w->actSchedule));
    EXPECT_TRUE(menu->actions().at(menu->actions().indexOf(w->actSchedule) - 1)->isSeparator());

    // The frame's menu button opens it for the mouse.
    const int titleBar = sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, sub);
    // Aims at the middle of the menu button, whose place follows from the style's title bar
    // height: a height of 24 gives the point (16, 12).
    const QPoint button(titleBar / 2 + 4, titleBar / 2);
    QTest::mouseMove(sub, button); // the pointer goes there first, as a hand moves it
    // A press without a release is enough, as the next check finds the menu already open.
    QTest::mousePress(sub, Qt::LeftButton, {}, button);
    ASSERT_TRUE(menu->isVisible());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(w->actSchedule).center());
    // No report has been run in this window, so each route ends in the refusal. One message after
    // the mouse and two after the keyboard show that each fired the action once.
    ASSERT_EQ(messages.asked().size(), 1);
    EXPECT_EQ(messages.asked()[0].content, "Please run the report with the required parameters first");

    // Alt+- opens the menu from inside the window; the last item is "Schedule Report".
    w->edtDateStart->setFocus();
    QTest::keyClick(w->edtDateStart, Qt::Key_Minus, Qt::AltModifier);
    ASSERT_TRUE(menu->isVisible());
    screenshot(menu, "ScheduleReportSystemMenu");
    // Up in the freshly opened menu goes round to its last entry, so the check that follows also
    // fixes the action's place at the bottom.
    QTest::keyClick(menu, Qt::Key_Up);
    EXPECT_EQ(menu->activeAction(), w->actSchedule);
    QTest::keyClick(menu, Qt::Key_Return);
    ASSERT_EQ(messages.asked().size(), 2);
    EXPECT_EQ(messages.asked()[1].content, "Please run the report with the required parameters first");
}

// Follows one schedule from the report window to the stored task: run the report, go through the
// wizard, swap the fixed dates for month placeholders, then load the task from the store and
// decode its settings.
TEST_F(ReportWindowsTest, ScheduleMakesARunnerTaskInTheServicesStore)
{
    ScheduleService service;
    // running is false if the service did not answer within ten seconds; nothing after this would
    // mean anything then.
    ASSERT_TRUE(service.running);
    auto w = open(RangeReportKind::DaySummary);
    w->edtDateStart->setDate(QDate(2026, 3, 1));
    w->edtDateEnd->setDate(QDate(2026, 3, 31));
    w->cbEmpStart->SetValue("E1");
    w->cbEmpEnd->SetValue("E2");
    QTest::mouseClick(w->btnStart, Qt::LeftButton);
    ASSERT_TRUE(w->Run().ReportRun());

    // Both handlers are registered before the action is triggered, because trigger() returns only
    // when the wizard, the parameter dialog and the final message are done.
    testing_support::WhenModal<TNewTaskWizard>(w.get(), [](TNewTaskWizard* wizard) { FillWizard(wizard, "/srv/pdf/"); });
    testing_support::WhenModal<TfrmParamDate>(w.get(), [](TfrmParamDate* dialog) {
        // An ASSERT inside a handler leaves only that lambda, not the whole test, which is also
        // why these lambdas return nothing.
        ASSERT_EQ(dialog->grdParams->rowCount(), 2);
        EXPECT_EQ(dialog->grdParams->item(0, 0)->text(), "Datestart");
        EXPECT_EQ(dialog->grdParams->item(0, 1)->text(), "2026-03-01");
        // These choices replace the dates of March 2026, and the stored SQL must then read BETWEEN
        // ?MonthStart AND ?MonthEnd.
        static_cast<QComboBox*>(dialog->grdParams->cellWidget(0, 2))->setCurrentIndex(3); // ?Month Start
        static_cast<QComboBox*>(dialog->grdParams->cellWidget(1, 2))->setCurrentIndex(4); // ?Month End
        EXPECT_TRUE(dialog->grab().save(QDir::currentPath() + "/screenshots/frmParamDate.png"));
        // accept() is called through QDialog, where it is public. It is virtual, so an override in
        // the dialog would still run.
        static_cast<QDialog*>(dialog)->accept();
    });
    messages.answer(maker::mrOK);
    w->actSchedule->trigger();
    ASSERT_EQ(messages.asked().size(), 1);
    EXPECT_EQ(messages.asked()[0].content, "Report scheduled");

    const auto task = service.store->load("\\", "Daily Timesheet Entries");
    ASSERT_TRUE(task.has_value());
    ASSERT_EQ(task->definition.actions.size(), 1u);
    EXPECT_EQ(task->definition.actions[0]->path, ReportRunnerPath());
    // The name contains spaces, so it is stored in quotes to reach the runner as one argument.
    EXPECT_EQ(task->definition.actions[0]->arguments, "\"Daily Timesheet Entries\"");
    EXPECT_EQ(task->definition.author, "Vaza vud Udurivo (ZYN719)");
    EXPECT_EQ(task->definition.description, maker::AppFolder() + "Reports/DailyTS.fr3");
    ASSERT_EQ(task->definition.triggers.size(), 1u);
    EXPECT_EQ(task->definition.triggers[0]->type, platform::scheduler::TriggerDaily);
    // Only the time is compared, because the date part depends on the day the test runs.
    EXPECT_TRUE(task->definition.triggers[0]->startBoundary.endsWith("T06:30:00")) << task->definition.triggers[0]->startBoundary.toStdString();
    // The account password typed in the wizard must not appear as readable text in the task's
    // data.
    EXPECT_FALSE(QString::fromLatin1(task->definition.data).contains("s3cret"));

    const auto settings = scheduledreports::ReadReportSettings(task->definition.data, DeploymentPassPhrase());
    EXPECT_EQ(settings.options.Destination, 2);
    EXPECT_EQ(settings.options.DestinationName, "/srv/pdf/");
    ASSERT_EQ(settings.datasets.size(), 1u);
    EXPECT_TRUE(settings.datasets[0].sql.contains("BETWEEN ?MonthStart AND ?MonthEnd")) << settings.datasets[0].sql.toStdString();
    // Four parameters are stored although the dialog listed only two for replacement.
    EXPECT_EQ(settings.datasets[0].params.size(), 4u);
}

TEST_F(ReportWindowsTest, TheTaskNamePromptMarksItsKeyAndAdvancedSetsTheTasksProperties)
{
    ScheduleService service;
    ASSERT_TRUE(service.running);
    auto w = open(RangeReportKind::TimeSpent);
    w->edtDateStart->setDate(QDate(2026, 3, 1));
    w->edtDateEnd->setDate(QDate(2026, 3, 31));
    QTest::mouseClick(w->btnStart, Qt::LeftButton);
    ASSERT_TRUE(w->Run().ReportRun());

    testing_support::WhenModal<TNewTaskWizard>(w.get(), [this](TNewTaskWizard* wizard) {
        QTest::mouseClick(wizard->btnNext, Qt::LeftButton);
        QTest::mouseClick(wizard->btnNext, Qt::LeftButton); // -> Task Name
        // The prompt's "&" marks its key: Alt+T reaches the name box, and the "&" is not drawn.
        QLabel* prompt = nullptr;
        // The prompt is found by the start of its text, marker included, and the last match is
        // kept.
        for (QLabel* label : wizard->findChildren<QLabel*>())
            if (label->text().startsWith("&Type a name for this task."))
                prompt = label;
        ASSERT_NE(prompt, nullptr);
        EXPECT_EQ(prompt->buddy(), wizard->edtTaskName);
        ASSERT_TRUE(QTest::qWaitForWindowActive(wizard)); // keys go to the window that has the focus
        // Focus is first put on another control, so that finding it in the name box afterwards can
        // only be the work of Alt+T.
        wizard->rbTrigger[wtDaily]->setFocus();
        QTest::keyClick(wizard, Qt::Key_T, Qt::AltModifier);
        EXPECT_TRUE(wizard->edtTaskName->hasFocus());
        screenshot(wizard, "TaskWizardTaskName");
        // Two steps back return to the Start Page, from which FillWizard counts its clicks.
        QTest::mouseClick(wizard->btnBack, Qt::LeftButton);
        QTest::mouseClick(wizard->btnBack, Qt::LeftButton);
        FillWizard(wizard, "/srv/pdf/", [this](TNewTaskWizard* finish) {
            EXPECT_TRUE(finish->btnAdvanced->isVisible());
            // Registered inside the Finish step, just before the Advanced button opens the dialog
            // and blocks until it is closed.
            testing_support::WhenModal<TfrmTaskProperties>(finish, [this](TfrmTaskProperties* properties) {
                EXPECT_EQ(properties->windowTitle(), "Time Spent on Activities Properties");
                EXPECT_EQ(properties->edtStartTime->time(), QTime(6, 30));
                EXPECT_TRUE(properties->chkStopAfter->isChecked());
                EXPECT_EQ(properties->edtStopHours->value(), 72);
                properties->edtStartTime->setTime(QTime(7, 45));
                properties->edtStopHours->setValue(2);
                properties->edtStopMinutes->setValue(30);
                screenshot(properties, "frmTaskProperties");
                QTest::mouseClick(properties->btnOK, Qt::LeftButton);
            });
            QTest::mouseClick(finish->btnAdvanced, Qt::LeftButton);
            // Either form is accepted because the time may be shown with or without a leading
            // zero.
            EXPECT_TRUE(finish->lblSchedule->text().contains("07:45") || finish->lblSchedule->text().contains("7:45"))
                << finish->lblSchedule->text().toStdString();
        });
    });
    testing_support::WhenModal<TfrmParamDate>(w.get(), [](TfrmParamDate* dialog) { static_cast<QDialog*>(dialog)->accept(); });
    messages.answer(maker::mrOK);
    w->actSchedule->trigger();
    ASSERT_EQ(messages.asked().size(), 1);
    EXPECT_EQ(messages.asked()[0].content, "Report scheduled");

    const auto task = service.store->load("\\", "Time Spent on Activities");
    ASSERT_TRUE(task.has_value());
    ASSERT_EQ(task->definition.triggers.size(), 1u);
    EXPECT_TRUE(task->definition.triggers[0]->startBoundary.endsWith("T07:45:00")) << task->definition.triggers[0]->startBoundary.toStdString();
    // The limit is stored in seconds: 2 hours and 30 minutes are 7200 + 1800 = 9000.
    EXPECT_EQ(task->definition.settings.executionTimeLimit, "PT9000S");
}

// The task already exists once the Task Name page is left, so Cancel has to take it away again. No
// handler is set for the parameter dialog, since a cancelled wizard must end the action before
// that point.
TEST_F(ReportWindowsTest, CancelAfterTheTaskNamePageLeavesNoTask)
{
    ScheduleService service;
    ASSERT_TRUE(service.running);
    auto w = open(RangeReportKind::TimeSpent);
    w->edtDateStart->setDate(QDate(2026, 3, 1));
    w->edtDateEnd->setDate(QDate(2026, 3, 31));
    QTest::mouseClick(w->btnStart, Qt::LeftButton);
    ASSERT_TRUE(w->Run().ReportRun());
    testing_support::WhenModal<TNewTaskWizard>(w.get(), [](TNewTaskWizard* wizard) {
        QTest::mouseClick(wizard->btnNext, Qt::LeftButton);
        QTest::mouseClick(wizard->btnNext, Qt::LeftButton);
        wizard->rbTrigger[wtWeekly]->setChecked(true);
        QTest::mouseClick(wizard->btnNext, Qt::LeftButton);
        EXPECT_NE(wizard->Task(), nullptr);
        EXPECT_FALSE(wizard->btnNext->isEnabled()) << "no week day ticked";
        wizard->cbWeekDay[3]->setChecked(true);
        EXPECT_TRUE(wizard->btnNext->isEnabled());
        QTest::mouseClick(wizard->btnCancel, Qt::LeftButton);
    });
    w->actSchedule->trigger();
    EXPECT_TRUE(messages.asked().isEmpty());
    EXPECT_TRUE(service.store->list("\\", true).empty());
}

TEST_F(ReportWindowsTest, TheOneTimeTriggerPageHasOnlyItsTimeAndDateAndTheTextsNameTheScheduleService)
{
    ScheduleService service;
    ASSERT_TRUE(service.running);
    components::TTaskScheduler scheduler;
    scheduler.SetActive(true);
    // No report window is involved here, so these shared variables are set directly, before the
    // wizard is built.
    scheduledreports::ScheduledReportFile = "timespent.fr3";
    scheduledreports::ScheduledReportTitle = "Time spent";
    TNewTaskWizard wizard(scheduler);
    wizard.show();
    // Collects the labels of the current page afresh at each call and skips hidden ones, so a text
    // counts only if the user could see it.
    const auto shownTexts = [&wizard] {
        QStringList texts;
        for (QLabel* label : wizard.pages->currentWidget()->findChildren<QLabel*>())
            if (label->isVisibleTo(&wizard))
                texts << label->text();
        return texts.join('\n');
    };
    EXPECT_TRUE(shownTexts().contains("You select the program you want the schedule service (zynschedd) to run, and then schedule "
                                      "it for a convenient time."))
        << shownTexts().toStdString();
    QTest::mouseClick(wizard.btnNext, Qt::LeftButton); // -> Custom Data
    QTest::mouseClick(wizard.btnNext, Qt::LeftButton); // -> Task Name

    // One time, daily and one time again: the third round shows that the repetition controls are
    // hidden again after a daily trigger had shown them.
    const struct {
        int type;
        bool repeats; // "Every day" / "Every n days" shown
    } cases[] = {{wtOnce, false}, {wtDaily, true}, {wtOnce, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        wizard.rbTrigger[c.type]->setChecked(true);
        QTest::mouseClick(wizard.btnNext, Qt::LeftButton);
        ASSERT_EQ(wizard.CurrentPage(), TNewTaskWizard::pgTrigger);
        EXPECT_TRUE(wizard.edtTime->isVisible());
        EXPECT_TRUE(wizard.edtDate->isVisible());
        // The casts give the three different widget types one common type, which the braced list
        // needs.
        for (QWidget* repetition : {static_cast<QWidget*>(wizard.rbEveryDay), static_cast<QWidget*>(wizard.rbEveryNDays),
                                    static_cast<QWidget*>(wizard.edtEveryDays)})
            EXPECT_EQ(repetition->isVisible(), c.repeats);
        EXPECT_TRUE(wizard.frameGeometry().width() <= 1366 && wizard.frameGeometry().height() <= 768) << "fits a small screen";
        screenshot(&wizard, c.type == wtOnce ? "TaskWizardOneTime" : "TaskWizardDaily");
        // Comparing addresses finds the last case, where the wizard stays on the trigger page for
        // the steps below. It works only because c is a reference; a copy would never match.
        if (&c != &cases[std::size(cases) - 1])
            QTest::mouseClick(wizard.btnBack, Qt::LeftButton); // back to Task Name; the task is dropped
    }
    wizard.edtTime->setTime(QTime(6, 30));
    QTest::mouseClick(wizard.btnNext, Qt::LeftButton); // -> Account Info
    // The user name is left as the wizard offers it; AccountComplete refuses a blank one, so
    // reaching Finish shows that the box was filled in beforehand.
    QTest::keyClicks(wizard.edtPassword, "pw");
    QTest::keyClicks(wizard.edtConfirm, "pw");
    QTest::mouseClick(wizard.btnNext, Qt::LeftButton); // -> Finish
    ASSERT_EQ(wizard.CurrentPage(), TNewTaskWizard::pgFinish);
    EXPECT_TRUE(shownTexts().contains("The schedule service (zynschedd) will perform this task:")) << shownTexts().toStdString();
    EXPECT_FALSE(shownTexts().contains("Windows")) << shownTexts().toStdString();
    screenshot(&wizard, "TaskWizardFinishOneTime");
    wizard.reject();
}

TEST_F(ReportWindowsTest, AnAccountTheSchedulerCannotStoreIsShown)
{
    ScheduleService service;
    ASSERT_TRUE(service.running);
    components::TTaskScheduler scheduler;
    scheduler.SetActive(true);
    components::TTaskItem* task = CreateWizardTask(scheduler, {"Nightly", wtDaily, "/opt/zyn/zynreprun", "\"x\"", "ZYN719", "/r.fr3"},
                                                   [](const QString&) { return true; });
    ASSERT_NE(task, nullptr);
    // a folder stands where the task's file belongs, so the account cannot be written
    const QString file = service.store->root() + "/" + platform::scheduler::TaskStore::escapedName("Nightly") + ".task";
    // The task's own file has to go first, as a folder cannot be made under a name that a file
    // still holds.
    QFile::remove(file);
    ASSERT_TRUE(QDir().mkpath(file));
    // Counted beforehand so that only a message caused by setting the account is measured.
    const auto before = messages.asked().size();
    ApplyWizardAccount(*task, "anna", "s3cret");
    ASSERT_EQ(messages.asked().size(), before + 1);
    EXPECT_EQ(messages.asked().last().instruction, "The account of the scheduled task was not set");
    EXPECT_TRUE(messages.asked().last().content.contains("cannot be written")) << messages.asked().last().content.toStdString();
}

TEST_F(ReportWindowsTest, TaskListShowsTheProgramsTasksAndDeletesASelection)
{
    ScheduleService service;
    ASSERT_TRUE(service.running);
    {
        components::TTaskScheduler scheduler;
        scheduler.SetUseTaskScheduler1Only(true);
        scheduler.SetActive(true);
        // Three different spellings of the creator carry the ZYN719 mark, one of them in lower
        // case; "Backup tool" has none. Five tasks are made, and four must be listed.
        const struct {
            const char* name;
            const char* creator;
        } tasks[] = {{"Alpha", "Vaza vud Udurivo (ZYN719)"}, {"Beta", "vaza (zyn719)"}, {"Gamma", "ZYN719"},
                     {"Other", "Backup tool"},
                     {"Vaza vud Udurivo Summary Activity of every employee for the practice", "Vaza vud Udurivo (ZYN719)"}};
        for (const auto& t : tasks) {
            components::TTaskItem* task = CreateWizardTask(scheduler, {t.name, wtDaily, "/opt/zyn/zynreprun", "\"x\"", t.creator, "/r.fr3"},
                                                           [](const QString&) { return true; });
            WizardTrigger daily;
            // A daily start gives the tasks a coming run, so the next-run column holds a real
            // time, not "Never", when its width is checked.
            daily.startTime = QTime(6, 30);
            daily.startDate = QDate::currentDate();
            ApplyWizardTrigger(*task, daily, QDate::currentDate());
            QByteArray settings("DataPasssword=c2VjcmV0\r\nDestination=1\r\n");
            QBuffer stream(&settings);
            stream.open(QIODevice::ReadOnly);
            task->SetBinaryData(stream);
            task->Deactivate(true);
        }
    }
    TfrmTaskList list;
    list.show();
    list.Refresh();
    ASSERT_EQ(list.lvTasks->topLevelItemCount(), 4) << "a task of another program is not listed";
    EXPECT_EQ(list.lvTasks->topLevelItem(0)->text(TfrmTaskList::colName), "Alpha");
    EXPECT_EQ(list.lvTasks->topLevelItem(0)->text(TfrmTaskList::colLastRun), "Never");
    EXPECT_TRUE(list.lvTasks->isColumnHidden(TfrmTaskList::colCreator));
    // Nothing is cut: every column is as wide as its longest text, the long name and the run times too.
    EXPECT_NE(list.lvTasks->topLevelItem(3)->text(TfrmTaskList::colNextRun), "Never");
    const QFontMetrics metrics(list.lvTasks->font());
    for (int row = 0; row < list.lvTasks->topLevelItemCount(); ++row) {
        // Stops before the creator column, which is hidden. The name column also needs room for
        // its icon on top of the text.
        for (int column = TfrmTaskList::colName; column < TfrmTaskList::colCreator; ++column) {
            const QString text = list.lvTasks->topLevelItem(row)->text(column);
            const int icon = column == TfrmTaskList::colName ? list.lvTasks->iconSize().width() : 0;
            EXPECT_GT(list.lvTasks->columnWidth(column), metrics.horizontalAdvance(text) + icon) << text.toStdString();
        }
    }
    screenshot(&list, "frmTaskList");
    // Takes the long-named task out again, leaving Alpha, Beta and Gamma for the viewer and the
    // deletion below.
    service.store->remove("\\", "Vaza vud Udurivo Summary Activity of every employee for the practice");
    list.Refresh();
    ASSERT_EQ(list.lvTasks->topLevelItemCount(), 3);

    // The viewer shows the settings under their heading, the password masked.
    list.lvTasks->setCurrentItem(list.lvTasks->topLevelItem(0));
    testing_support::WhenModal<TfrmViewInfo>(&list, [this](TfrmViewInfo* viewer) {
        EXPECT_EQ(viewer->memInfo->toPlainText(),
                  "Execution Parameters\n====================\n \nDataPasssword=********\nDestination=1");
        screenshot(viewer, "frmViewInfo");
        viewer->reject();
    });
    QTest::mouseClick(list.btnView, Qt::LeftButton);

    // Three selected; the middle one went away behind the list's back and cannot be deleted.
    service.store->remove("\\", "Beta");
    // The list has not been refreshed, so Beta is still a row and is selected with the others. Its
    // failed deletion must not stop Gamma after it from being removed, and its row stays.
    list.lvTasks->selectAll();
    messages.answer(maker::mrYes);
    QTest::mouseClick(list.btnDelete, Qt::LeftButton);
    EXPECT_FALSE(service.store->exists("\\", "Alpha"));
    EXPECT_FALSE(service.store->exists("\\", "Gamma"));
    EXPECT_TRUE(service.store->exists("\\", "Other"));
    ASSERT_EQ(list.lvTasks->topLevelItemCount(), 1);
    EXPECT_EQ(list.lvTasks->topLevelItem(0)->text(TfrmTaskList::colName), "Beta");
}

TEST(TaskList, RunTimesAndStates)
{
    // Both 0 and 1 stand for no run at all, so a test for zero alone would not be enough.
    EXPECT_EQ(RunTimeText(0.0), "Never");
    EXPECT_EQ(RunTimeText(1.0), "Never");
    EXPECT_NE(RunTimeText(45000.5), "Never");
    EXPECT_EQ(TaskStatusText(components::tsNoValidTriggers), "No valid triggers");
    EXPECT_EQ(TaskStatusText(components::ts2Queued), "Queued");
}

TEST(TaskWizardRules, NamesPathsAndPages)
{
    // Outer blanks are trimmed and the slash is dropped, not replaced: "2024/25" becomes "202425".
    EXPECT_EQ(TaskNameOfTitle("  Fees 2024/25 "), "Fees 202425");
    EXPECT_EQ(TaskParametersOf(" Fees 202425 "), "\"Fees 202425\"");
    // a quote in the name is written as the schedule service reads it back: the whole name, one argument
    EXPECT_EQ(TaskParametersOf(" Fees \"Q1\" list "), "\"Fees \"\"\"Q1\"\"\" list\"");
    EXPECT_EQ(platform::scheduler::SplitArguments(TaskParametersOf("Fees \"Q1\" Ünpaid")), QStringList({"Fees \"Q1\" Ünpaid"}));
    EXPECT_EQ(WizardReportPath("Fees.fr3", "/srv/reports"), "/srv/reports/Fees.fr3");
    // A report that already has a full path keeps it; the folder is put in front of a bare file
    // name only.
    EXPECT_EQ(WizardReportPath("/other/Fees.fr3", "/srv/reports/"), "/other/Fees.fr3");
    WizardTrigger weekly;
    weekly.type = wtWeekly;
    EXPECT_FALSE(TriggerDetailsComplete(weekly));
    // A weekly trigger without days is incomplete; 8 has a single bit set, and that is enough.
    weekly.weekDays = 8;
    EXPECT_TRUE(TriggerDetailsComplete(weekly));
    WizardTrigger monthly;
    monthly.type = wtMonthlyDow;
    EXPECT_FALSE(TriggerDetailsComplete(monthly));
    EXPECT_FALSE(AccountComplete(" ", "a", "a"));
    // Passwords are compared with regard to case. Two empty ones count as equal and are accepted,
    // while a user name of blanks is not.
    EXPECT_FALSE(AccountComplete("anna", "Secret", "secret"));
    EXPECT_TRUE(AccountComplete("anna", "", ""));
}
