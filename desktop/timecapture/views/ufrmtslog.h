#pragma once
// "Timesheet Log(s)": every entry of every employee in a work-date range, billed or not, in a grid
// with a filter row, grouping, a filter box and footer sums, exported to a workbook on request
// (grouped as the grid shows it). It only reads.
#include "platform/ui/ChildForm.h"

#include <QDate>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

class QDateEdit;
class QPushButton;
class QToolButton;

namespace platform::ui {
class DataGrid;
}

namespace desktop {

class DeferredNotes;

class TfrmTSLog : public platform::ui::ChildForm {
public:
    explicit TfrmTSLog(QWidget* parent = nullptr);
    ~TfrmTSLog() override;

    void LoadTransactions(); // "Load Transactions"
    void ExportGrid();       // "Export Grid..."
    void ResetGrid();        // "Reset Grid"
    void CustomiseColumns(); // "Customise columns"

    // The export's file name; a save dialog unless a caller sets another.
    std::function<QString()> AskExportFile;
    // Opens the written file; by default in the desktop's application for it.
    std::function<void(const QString& fileName)> OpenFile;

    QDateEdit* edtDateStart;
    QDateEdit* edtDateEnd;
    QPushButton* btnLoad;
    QPushButton* btnExport;
    QToolButton* btnReset;
    QToolButton* btnColumns;
    QPushButton* btnClose;
    platform::ui::DataGrid* cxGridTrans;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool m_placed = false;
    QDate m_loadedFrom, m_loadedTo; // the range the grid's rows were read for
    // The notes of the grid's rows, read when they are first shown, filtered, sorted or exported.
    std::unique_ptr<DeferredNotes> m_notes;
};

} // namespace desktop
