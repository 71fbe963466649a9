// The timesheet window's "Daily Timesheet..." and "Todays Activity...": the daily summary report of
// the window's employee, for the current month or for today only.
#include "ReportsFixture.h"

#include "desktop/core/views/ufrmDesktop.h"
#include "desktop/reports/views/RangeReportWindow.h"
#include "desktop/reports/views/ReportWindows.h"
#include "desktop/timecapture/views/ufrmTSEntry.h"
#include "platform/report/PreviewWidget.h"

#include <QPushButton>

using namespace desktop;

namespace {

// The employee has three entries, each for another customer and another date, so the customer
// names on the pages tell which period was reported.
class TimesheetDailySummary : public RangeReportsTest {
protected:
    void SetUp() override
    {
        RangeReportsTest::SetUp();
        // Qt looks up its data folder through this variable on Linux, so what is stored there
        // lands in the temporary folder.
        qputenv("XDG_DATA_HOME", settings.path().toUtf8());
        QDir().mkpath(QDir::currentPath() + "/screenshots");
        insert("ZYNUSERS", {{"EMPID", "E7"}, {"FULLNAME", "Seven Days"}, {"ENABLED", 1}});
        const QDate today = QDate::currentDate();
        // Another day of the current month, whatever today is: on 15 March it is 1 March, and on 1
        // March it is 31 March (1 April less a day).
        const QDate sameMonth = today.day() > 1 ? today.addDays(1 - today.day()) : today.addMonths(1).addDays(-1);
        addEntry("C1", {{"EMPID", "E7"}, {"WORKDATE", today}, {"HOURS", 1.0}});
        addEntry("C2", {{"EMPID", "E7"}, {"WORKDATE", sameMonth}, {"HOURS", 2.0}});
        // Always falls in the previous month: QDate shortens the day where needed, so 31 March
        // gives the last day of February.
        addEntry("C3", {{"EMPID", "E7"}, {"WORKDATE", today.addMonths(-1)}, {"HOURS", 3.0}});
        RegisterReportWindows();
    }

    QString printed() const
    {
        // Reads the main window's report, which holds the pages of the latest run, so it is called
        // after each click and before the next.
        QStringList texts;
        for (int p = 0; p < desk.zynReport.PreparedPages().PageCount(); ++p)
            texts << desk.zynReport.PreparedPages().PageTexts(p);
        return texts.join('\n');
    }

    // Declared before the main window, so the folder is removed only after that window is gone.
    QTemporaryDir settings;
    TfrmDesktop desk;
};

} // namespace

TEST_F(TimesheetDailySummary, TodaysActivityReportsTodayOnlyAndDailyTimesheetTheMonth)
{
    QPointer<TfrmTSEntry> window = new TfrmTSEntry;
    window->EmployeeID = "E7";
    window->EmployeeName = "Seven Days";
    window->show();
    window->FormShow();
    // Queued before FormPaint, which is where the window asks its question.
    messages.answer(maker::mrNo); // no new entry
    window->FormPaint();

    // Today's entry also belongs to the month, so the second button prints the first customer
    // again and adds the second. Last month's entry appears under neither.
    const struct {
        const char* button;
        QStringList printedNames, leftOut;
    } cases[] = {
        {"btnTodaysActivity", {"First Customer"}, {"Second Customer", "Third Customer"}},
        {"btnDailyTimesheet", {"First Customer", "Second Customer"}, {"Third Customer"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        auto* button = window->findChild<QPushButton*>(c.button);
        ASSERT_TRUE(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(shown().size(), 1) << shown().join('|').toStdString();
        EXPECT_EQ(desk.zynReport.Name(), "Daily Timesheet Entries");
        const QString text = printed();
        EXPECT_TRUE(text.contains("Seven Days")) << text.toStdString();
        for (const QString& name : c.printedNames)
            EXPECT_TRUE(text.contains(name)) << name.toStdString();
        for (const QString& name : c.leftOut)
            EXPECT_FALSE(text.contains(name)) << name.toStdString();
    }
    EXPECT_EQ(window->findChildren<RangeReportWindow*>().size(), 0) << "the report window is freed";
    int previews = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* preview = qobject_cast<platform::report::PreviewWidget*>(w);
        // Counts every preview but saves a picture of the first one only. Two are expected in the
        // end, one for each button.
        if (preview && ++previews == 1) {
            EXPECT_TRUE(preview->grab().save(QDir::currentPath() + "/screenshots/tsentry-daily-summary.png"));
        }
    }
    EXPECT_EQ(previews, 2);
    window->close();
    QApplication::processEvents();
}
