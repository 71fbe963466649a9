#pragma once
#include "components/taskscheduler/TTaskScheduler.h"
#include "desktop/reports/TransAdminAct.h"
#include "platform/report/Output.h"
#include "platform/report/Report.h"

#include "platform/ui/ChildForm.h"

#include <QWidget>
#include <functional>
#include <memory>

class QAction;
class QDateEdit;
class QPushButton;

namespace platform::ui {
class DataGrid;
}

namespace desktop {

class LookupCombo;
class TfbData;

// "Billed Admin / Activity Transactions": the billed activity and admin entries of a work-date and
// employee range in a grid with a filter row and totals; prints what the grid shows, exports the
// grid to a workbook and can be scheduled like the range reports.
class TfrmTransAdminAct : public platform::ui::ChildForm {
    Q_OBJECT
public:
    TfrmTransAdminAct(TfbData& data, platform::report::Report& report, platform::report::OutputUi* ui = nullptr,
                      QWidget* parent = nullptr);
    ~TfrmTransAdminAct() override;

    bool ReportRun() const { return m_reportRun; }
    std::function<components::TTaskItem*(components::TTaskScheduler&)> RunWizard;
    // The export's file name; the program asks with a save dialog unless a caller sets another.
    std::function<QString()> AskExportFile;

    QDateEdit* edtDateStart;
    QDateEdit* edtDateEnd;
    LookupCombo* cbEmpStart;
    LookupCombo* cbEmpEnd;
    QPushButton* btnLoad;
    QPushButton* btnPrint;
    QPushButton* btnExport;
    QPushButton* btnReset;
    platform::ui::DataGrid* cxGridTrans;
    QAction* actSchedule;

public slots:
    void LoadData();
    void PrintReport();
    void ExportToExcel();
    void ResetGrid();
    void ScheduleReport();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool filterActive() const;
    std::vector<QVariantList> shownRows() const;

    TfbData& m_data;
    platform::report::Report& m_report;
    std::unique_ptr<platform::report::OutputUi> m_ownUi;
    platform::report::OutputUi& m_ui;
    ReportQuery m_query;
    QStringList m_fields;
    std::vector<QVariantList> m_rows;
    platform::report::MemoryTable m_printed;
    components::TTaskScheduler m_scheduler;
    bool m_reportRun = false;
    bool m_painted = false;
};

} // namespace desktop
