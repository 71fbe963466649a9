#pragma once
#include "desktop/reports/ActualCommitted.h"

#include "platform/ui/ChildForm.h"

#include <QWidget>
#include <functional>
#include <memory>

class QPushButton;
class QTabWidget;

namespace platform::report {
class OutputUi;
}

namespace desktop {

class TfbData;
class TypedEdit;

// "Employee Actual -v- Committed": one tab per enabled employee with a line chart of the month's
// hours worked, accumulated day by day, against the committed hours.
class TfrmVwActualCommit : public platform::ui::ChildForm {
    Q_OBJECT
public:
    explicit TfrmVwActualCommit(TfbData& data, platform::report::OutputUi* ui = nullptr, QWidget* parent = nullptr);
    ~TfrmVwActualCommit() override;

    // The image's file name; the program asks with a save dialog unless a caller sets another.
    std::function<QString()> AskImageFile;

    TypedEdit* edtMonth;
    QPushButton* btnLoad;
    QPushButton* btnExport;
    QTabWidget* tabCharts;

public slots:
    void LoadGraphs();
    void ExportChart();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void addChart(const EmployeeChart& chart);

    TfbData& m_data;
    std::unique_ptr<platform::report::OutputUi> m_ownUi;
    platform::report::OutputUi& m_ui;
    bool m_placed = false;
};

} // namespace desktop
