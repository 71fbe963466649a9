#pragma once
#include "desktop/billing/NonBilledList.h"

#include "platform/report/Dataset.h"

#include "platform/ui/ChildForm.h"

#include <functional>
#include <memory>

class QPushButton;

namespace platform::report {
class OutputUi;
class Report;
} // namespace platform::report

namespace platform::ui {
class DataGrid;
}

namespace desktop {

class DeferredNotes;
class TfbData;
class TfrmAdminTSentry;

// "Non Billed time sheets": every unbilled entry of every customer, with a filter row and totals.
// The ready-to-bill and bill-separately marks are edited in the grid and written at once; from here
// the user opens an employee's timesheet, a customer's client billing, the bill run, the printed
// list and the export. A child window of the main window; Esc closes it, Enter moves on.
class TfrmNonBill : public platform::ui::ChildForm {
    Q_OBJECT
public:
    TfrmNonBill(TfbData& data, platform::report::Report& report, platform::report::OutputUi* ui = nullptr,
                QWidget* parent = nullptr);
    ~TfrmNonBill() override;

    // The bill run dialog, modal (the program gives it; without it the button does nothing).
    std::function<void()> RunBillItems;
    // The client billing of an account, modal; by default the window's own TfrmClientBill.
    std::function<void(const QString& account)> RunClientBill;

    QPushButton* cxButton1; // "Edit Employee timesheets..."
    QPushButton* cxButton5; // "Client billings..."
    QPushButton* cxButton2; // "Print non-billed entries"
    QPushButton* cxButton3; // "Bill items..."
    QPushButton* btnExport;
    QPushButton* cxButton4; // "Refresh"
    QPushButton* btnReadyToBill;
    QPushButton* btnNotReady;
    QPushButton* btnReset;
    platform::ui::DataGrid* cxGridBilling;

    // Reopens the list.
    void LoadList();
    // The admin timesheet window for the focused row's employee: the open one switched to that
    // employee, or a new one; nullptr without a focused row.
    TfrmAdminTSentry* EditEmployeeTimesheets();
    void ClientBillings();
    void PrintList();
    void BillItems();
    void ExportToExcel();
    // Sets or clears "Ready to bill" on every row the filter lets through.
    void SetFilteredReady(bool ready);
    void ResetGrid();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void postPendingEdit();
    // Whether the grid is sorted on a field the first screen does not read (as a saved layout or the
    // sort before a refresh may have it): then the rows' fields are read at once, not a screen at a time.
    bool sortsOnLaterField() const;

    TfbData& m_data;
    NonBilledList m_list;
    platform::report::Report& m_report;
    std::unique_ptr<platform::report::OutputUi> m_ownUi;
    platform::report::OutputUi& m_ui;
    QStringList m_fields; // of the list's rows
    // The rows' fields that the first screen does not wait for (their names, texts and notes), read
    // as they are shown, filtered, sorted, printed or exported.
    std::unique_ptr<DeferredNotes> m_notes;
    platform::report::MemoryTable m_printed;
    bool m_painted = false;
};

} // namespace desktop
