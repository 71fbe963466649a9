// The timesheet window's "Employee dashboard...": the main window's one dashboard, switched to the
// timesheet's employee.
#include "ReportsFixture.h"

#include "desktop/core/views/ufrmDesktop.h"
#include "desktop/reports/views/ReportWindows.h"
#include "desktop/reports/views/ufrmDashBoard.h"
#include "desktop/timecapture/views/ufrmTSEntry.h"

#include <QLabel>
#include <QPushButton>

using namespace desktop;

TEST_F(RangeReportsTest, TimesheetOpensTheDashboardOfItsEmployeeOnce)
{
    // Declared before the main window, so the folder outlives it.
    QTemporaryDir settings;
    qputenv("XDG_DATA_HOME", settings.path().toUtf8());
    RegisterReportWindows();
    TfrmDesktop desk; // made after the reports registered their windows, as the program does
    desk.show();
    // Goes through a timesheet's whole life for one employee: open, click the dashboard button,
    // close, delete. The dashboard is looked at only afterwards, which also shows that it does not
    // go away with the timesheet.
    const auto openFor = [&](const QString& employee, const QString& name) {
        QPointer<TfrmTSEntry> window = new TfrmTSEntry;
        window->EmployeeID = employee;
        window->EmployeeName = name;
        window->show();
        window->FormShow();
        messages.answer(maker::mrNo); // no new entry
        window->FormPaint();
        auto* button = window->findChild<QPushButton*>("btnDashboard");
        EXPECT_TRUE(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        window->close();
        // The QPointer turns null if closing has already deleted the window, and deleting null
        // does nothing.
        delete window;
    };
    openFor("E2", "Sam Second");
    QList<TfrmDashBoard*> boards = desk.findChildren<TfrmDashBoard*>();
    ASSERT_EQ(boards.size(), 1);
    EXPECT_EQ(boards[0]->Employee(), "E2");
    EXPECT_EQ(boards[0]->lblEmployee->text(), "E2/Sam Second");

    openFor("E1", "Eve Employee");
    // Searched again rather than reusing the earlier list, whose pointer would be stale if the
    // dashboard had been replaced.
    boards = desk.findChildren<TfrmDashBoard*>();
    ASSERT_EQ(boards.size(), 1) << "the open dashboard is brought to the front";
    EXPECT_EQ(boards[0]->Employee(), "E1");
}
