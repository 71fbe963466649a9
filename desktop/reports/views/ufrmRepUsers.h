#pragma once
#include "components/taskscheduler/TTaskScheduler.h"
#include "desktop/reports/UserReportRows.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <vector>

class QPushButton;
class QTableWidget;

namespace desktop {

class TfbData;

// "User Reports": the report templates the practice registered itself, which of them are private to
// one employee and which the main window's "User Reports" menu lists; runs or schedules the chosen
// one. Every change is written at once.
class TfrmRepUsers : public QDialog {
    Q_OBJECT
public:
    TfrmRepUsers(TfbData& data, platform::report::Report& report, platform::report::PdfExport& pdf,
                 platform::report::OutputUi* ui = nullptr, QWidget* parent = nullptr);
    ~TfrmRepUsers() override;

    // Columns of the grid.
    enum Column { colTitle, colLocation, colOutput, colUserReport, colEmployee, colInMenu, colLastRun, colAdded, colLastUser };

    // How the location button asks for a template; the program's open dialog unless a caller sets another.
    std::function<QString()> AskTemplateFile;
    std::function<components::TTaskItem*(components::TTaskScheduler&)> RunWizard;

    QTableWidget* grdReports;
    QPushButton* btnAdd;
    QPushButton* btnRemove;
    QPushButton* btnRun;
    QPushButton* btnSchedule;

    const std::vector<UserReportRow>& Rows() const { return m_rows; }
    QString EmployeeId() const { return m_employeeId; }

public slots:
    void Reload();
    void AddReport();
    void RemoveReport();
    void RunReport();
    void ScheduleReport();
    void ChooseLocation(int row);

private:
    void showRow(int r);
    // Writes a changed cell; false (the error shown) when it was refused.
    bool change(int row, const QString& column, const QVariant& value);
    int currentRow() const;

    TfbData& m_data;
    platform::report::Report& m_report;
    platform::report::PdfExport& m_pdf;
    std::unique_ptr<platform::report::OutputUi> m_ownUi;
    platform::report::OutputUi& m_ui;
    components::TTaskScheduler m_scheduler;
    std::vector<UserReportRow> m_rows;
    QList<QPair<QString, QString>> m_employees;
    QString m_employeeId;
    QString m_employeeName;
    bool m_filling = false;
};

} // namespace desktop
