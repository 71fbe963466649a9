#pragma once
#include "desktop/billing/EntryClearing.h"

#include "platform/ui/ChildForm.h"

class QDateEdit;
class QPushButton;

namespace platform::ui {
class DataGrid;
}

namespace desktop {

// "Clear 'Do Not Bill' for Activity and Expenses": loads the unbilled activity and expense entries of
// a date range into the program's grid (filter row, footer sums, saved layout), each ticked "Flag as
// Billed", and marks the ticked ones billed over EntryClearing. Modal; Esc closes it, Enter moves to
// the next control.
class TfrmClearDNB : public platform::ui::DialogForm {
    Q_OBJECT
public:
    explicit TfrmClearDNB(QWidget* parent);
    ~TfrmClearDNB() override;

    QDateEdit* edtDateStart;
    QDateEdit* edtDateEnd;
    QPushButton* btnStart;
    QPushButton* btnUpdate;
    QPushButton* btnFlagAll;
    QPushButton* btnFlagOff;
    QPushButton* btnAbandon;
    QPushButton* btnClose;
    QPushButton* btnReset;
    platform::ui::DataGrid* cxGridDNB;

    void btnStartClick();
    void btnUpdateClick();
    void btnAbandonClick();
    // Ticks (or unticks) every row that passes the grid's filter.
    void FlagShown(bool flag);
    // True: dates and "Load transactions" enabled, the grid's actions not; false the reverse.
    void SetSelectionEnabled(bool flag);

protected:
    void done(int result) override;
    bool EnterMovesFocus() const override;

private:
    void showEntries(const QList<ClearEntry>& entries);
    void emptyGrid();
    QList<qint64> flaggedIds() const;

    EntryClearing m_clearing;
};

} // namespace desktop
