#pragma once
#include "desktop/billing/EntryClearing.h"

#include "platform/ui/ChildForm.h"

class QDateEdit;
class QPushButton;
class QTableWidget;

namespace desktop {

// "Clear 'Do Not Bill' for Activity and Expenses": loads the unbilled activity and expense entries of
// a date range, each ticked "Flag as Billed", and marks the ticked ones billed over EntryClearing.
// Modal; Esc closes it, Enter moves to the next control.
class TfrmClearDNB : public platform::ui::DialogForm {
    Q_OBJECT
public:
    explicit TfrmClearDNB(QWidget* parent);

    QDateEdit* edtDateStart;
    QDateEdit* edtDateEnd;
    QPushButton* btnStart;
    QPushButton* btnUpdate;
    QPushButton* btnFlagAll;
    QPushButton* btnFlagOff;
    QPushButton* btnAbandon;
    QPushButton* btnClose;
    QTableWidget* cxGridDNB;

    enum Column { colBilled, colBillId, colBillNr, colReference, colAccountNr, colAccountName, colExternalRef, colEmpId,
                  colEmpName, colWorkDate, colBillingType, colRateType, colTimeStart, colTimeEnd, colHours, colHoursNoCharge,
                  colQty, colRate, colTotalCharge, colBrief, colCount };

    void btnStartClick();
    void btnUpdateClick();
    void btnAbandonClick();
    // Ticks (or unticks) every row the grid shows.
    void FlagShown(bool flag);
    // True: dates and "Load transactions" enabled, the grid's actions not; false the reverse.
    void SetSelectionEnabled(bool flag);

protected:
    bool EnterMovesFocus() const override;

private:
    void showEntries(const QList<ClearEntry>& entries);
    void emptyGrid();
    QList<qint64> flaggedIds() const;

    EntryClearing m_clearing;
};

} // namespace desktop
