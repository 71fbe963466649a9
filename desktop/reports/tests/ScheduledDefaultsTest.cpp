// A report window scheduled with its default inputs: the report runner, reading what the window
// stored, prints the same rows as the window's own preview (empty first bounds included).
#include "desktop/reports/TaskWizard.h"
#include "desktop/reports/views/RangeReportWindow.h"
#include "desktop/reports/views/ufrmParamDate.h"
#include "desktop/reports/views/ufrmTransAdminAct.h"

#include "ReportsFixture.h"

#include "components/taskscheduler/TTaskItem.h"
#include "components/taskscheduler/TTaskScheduler.h"
#include "desktop/core/Deployment.h"
#include "maker/zynTaskDialog.h"
#include "platform/report/PreparedReport.h"
#include "report_runner/ReportRun.h"
#include "report_runner/RunnerLog.h"
#include "scheduledreports/TaskOptions.h"

#include <QAction>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using namespace desktop;

namespace {

// Each test compares two lists of texts: the pages the window previewed, and the pages read back
// from REPORTHISTORY after the runner ran the stored task. RunnerTexts has to follow Schedule with
// the same name and id, since the task is found by its name and its history row by the id.
class ScheduledDefaultsTest : public RangeReportsTest {
protected:
    void SetUp() override
    {
        RangeReportsTest::SetUp();
        ASSERT_TRUE(service.running);
        maker::SetApplicationTitle("Vaza vud Udurivo (ZYN719)");
        // The table gets a transaction of its own, committed here, because the run and the later
        // query can only use a table that is already committed.
        platform::firebird::Transaction ddl(data->zynDB, platform::firebird::TransactionKind::Write);
        platform::firebird::Query(data->zynDB, ddl,
                                  "CREATE TABLE REPORTHISTORY (ID VARCHAR(32) NOT NULL PRIMARY KEY, REPORTID BIGINT, "
                                  "RUNBY VARCHAR(20), RUNDATE TIMESTAMP, REPORTPREVIEW BLOB SUB_TYPE TEXT)")
            .ExecQuery();
        ddl.Commit();
        // The options are a global that outlives a test, so they are emptied before the fields are
        // filled in; values from an earlier test would otherwise stay.
        scheduledreports::TaskOptions = {};
        scheduledreports::TaskOptions.Destination = 2;
        scheduledreports::TaskOptions.DestinationName = service.home() + "/out/";
        QDir().mkpath(service.home() + "/out");
    }

    // What a preview shows, without the time it was printed.
    static QStringList Texts(const platform::report::PreparedReport& pages)
    {
        // The texts of all pages go into one list in page order, so a comparison notices a
        // missing, extra or moved text but not where a page ends.
        QStringList texts;
        for (int page = 0; page < pages.PageCount(); ++page)
            for (const QString& text : pages.PageTexts(page))
                if (!text.startsWith("Printed "))
                    texts << text;
        return texts;
    }

    // "Schedule Report" of the window, the wizard answered with a task of that name; the task keeps
    // its run's pages in the history under the id.
    void Schedule(QWidget* window, QAction* schedule,
                  std::function<components::TTaskItem*(components::TTaskScheduler&)>& wizard, const QString& name, int id)
    {
        // The name is captured by value because the function stays in the window's RunWizard after
        // this method has returned.
        wizard = [name](components::TTaskScheduler& scheduler) {
            components::TTaskItem* task = CreateWizardTask(
                scheduler, {name, wtDaily, ReportRunnerPath(), TaskParametersOf(name), maker::ApplicationTitle(), "x.fr3"},
                [](const QString&) { return true; });
            task->Deactivate(true);
            return task;
        };
        // Every date dialog (one per dataset with dates) is answered: the dates stay as entered.
        QTimer answer;
        // The cast gives null when no dialog is open or another one is, and that tick then does
        // nothing. The timer repeats, so it answers however many date dialogs come one after the
        // other.
        QObject::connect(&answer, &QTimer::timeout, window, [] {
            if (auto* dialog = qobject_cast<TfrmParamDate*>(QApplication::activeModalWidget()))
                static_cast<QDialog*>(dialog)->accept();
        });
        // The timer runs, and the message's answer is queued, before the trigger: a modal dialog
        // holds up trigger() until something closes it.
        answer.start(20);
        messages.answer(maker::mrOK);
        schedule->trigger();
        answer.stop();
        ASSERT_EQ(messages.asked().last().content, "Report scheduled") << name.toStdString();
        auto task = service.store->load("\\", name);
        ASSERT_TRUE(task.has_value());
        task->definition.description = report.FileName(); // the template the window printed
        // The data is text with one key=value pair a line. For id 3 it gains "SavePreview=Yes" and
        // "ReportID=3", which are lines of their own only if the stored data ends with a line
        // break.
        task->definition.data += QStringLiteral("SavePreview=Yes\r\nReportID=%1\r\n").arg(id).toLatin1();
        service.store->save("\\", task->definition);
    }

    // Runs the task through the report runner and gives the pages it kept.
    QStringList RunnerTexts(const QString& name, int id)
    {
        runner::RunnerPorts ports;
        ports.passPhrase = DeploymentPassPhrase();
        runner::RunLog log(service.home() + "/logs");
        // The runner is called as a function in the test's own process, so its run is over when
        // the history is read below.
        EXPECT_EQ(runner::RunReportRunner({name}, *service.store, ports, log), 0) << name.toStdString();
        // Begun after the run, so that the row the run committed is visible to it.
        platform::firebird::Transaction tr(data->zynDB, platform::firebird::TransactionKind::Read);
        platform::firebird::Query q(data->zynDB, tr, "SELECT REPORTPREVIEW FROM REPORTHISTORY WHERE REPORTID = :ID");
        // Only the first row is read, so an id belongs to one scheduled report within a test.
        q.SetParam("ID", id);
        q.ExecQuery();
        platform::report::PreparedReport pages;
        // Without a row nothing is loaded, and the caller's comparison with the window's texts has
        // to show it.
        if (!q.Eof())
            pages.LoadFromText(q.Fields(0).AsString());
        return Texts(pages);
    }

    ScheduleService service;
};

} // namespace

// Each kind goes the whole way in turn: open, run, note the texts, schedule, run the task,
// compare. Apart from the dates the inputs stay as the window set them, since those defaults are
// what is tested.
TEST_F(ScheduledDefaultsTest, EveryRangeWindowsDefaultsGiveTheRunnerTheWindowsRows)
{
    const struct {
        RangeReportKind kind;
        // The name rows() looks up to prove that the window's report had something to print.
        const char* dataset;
    } cases[] = {
        {RangeReportKind::Summary, "dbActivity"},   {RangeReportKind::TimeSpent, "dbTimeSpent"},
        {RangeReportKind::AdminDuty, "dbAdminDuty"}, {RangeReportKind::ProjectHrs, "repProject"},
        {RangeReportKind::NotPaid, "dbNotPaid"},     {RangeReportKind::FeesOverdue, "dbFees"},
    };
    int id = 0;
    for (const auto& c : cases) {
        ++id;
        RangeReportWindow w(c.kind, *data, report, pdf, &ui);
        // The window lives on the stack, so Qt must not delete it when it closes.
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        w.show();
        // The inputs as the window opens, the dates moved to the month of the entries.
        if (w.edtDateStart) {
            // Kinds without a date range leave edtDateStart null; the one check covers both ends
            // of the range.
            w.edtDateStart->setDate(QDate(2026, 3, 1));
            w.edtDateEnd->setDate(QDate(2026, 3, 31));
        }
        if (w.edtDueDate)
            w.edtDueDate->setDate(QDate(2026, 3, 31));
        QTest::mouseClick(w.btnStart, Qt::LeftButton);
        ASSERT_TRUE(w.Run().ReportRun()) << c.dataset;
        // Two empty reports would compare equal, so the window has to have found rows first.
        ASSERT_GT(rows(c.dataset), 0) << c.dataset;
        // Taken before scheduling and the run, while the report still holds this window's pages;
        // the same report object serves the next kind.
        const QStringList shown = Texts(report.PreparedPages());

        // The class name doubles as the task's name, which differs from kind to kind.
        const QString name = w.Definition().className;
        Schedule(&w, w.actSchedule, w.RunWizard, name, id);
        const QStringList run = RunnerTexts(name, id);
        // A mismatch lets the loop go on to the remaining kinds, whereas a failed ASSERT above
        // ends the test.
        EXPECT_EQ(run, shown) << c.dataset;
    }
}

TEST_F(ScheduledDefaultsTest, TheBilledTransactionsDefaultsGiveTheRunnerTheWindowsRows)
{
    TfrmTransAdminAct w(*data, report, &ui);
    w.show();
    ASSERT_EQ(w.cbEmpStart->Value(), ""); // the first employee is left open
    w.edtDateStart->setDate(QDate(2026, 2, 1));
    w.edtDateEnd->setDate(QDate(2026, 2, 28));
    QTest::mouseClick(w.btnLoad, Qt::LeftButton);
    QTest::mouseClick(w.btnPrint, Qt::LeftButton);
    ASSERT_TRUE(w.ReportRun());
    const QStringList shown = Texts(report.PreparedPages());
    // Guards the comparison below against passing on two reports without rows.
    ASSERT_TRUE(shown.contains("First Customer")) << shown.join(" | ").toStdString();

    Schedule(&w, w.actSchedule, w.RunWizard, "Billed transactions", 7);
    EXPECT_EQ(RunnerTexts("Billed transactions", 7), shown);
}
