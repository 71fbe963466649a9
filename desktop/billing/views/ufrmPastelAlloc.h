#pragma once
#include "desktop/billing/PastelAllocations.h"

#include "platform/ui/ChildForm.h"

class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QToolButton;

namespace desktop {

// "Retrieve Pastel Allocations": lists posted documents, asks Pastel how much of each is allocated,
// proposes the small-balance write-off and the paid state, lets the user correct the allocated and
// written-off amounts in the grid and saves them (PastelAllocations). A child window of the main
// window, at most one; Esc closes it (asking first when the grid holds entries), Enter in a range
// editor moves to the next control.
class TfrmPastelAlloc : public platform::ui::ChildForm {
    Q_OBJECT
public:
    explicit TfrmPastelAlloc(QWidget* parent = nullptr);

    QRadioButton* rbInvoiceNr;
    QRadioButton* rbCustomer;
    QLineEdit* edtInvStart;
    QLineEdit* edtInvEnd;
    QLineEdit* edtCustStart;
    QToolButton* btnCustStart;
    QLineEdit* edtCustEnd;
    QToolButton* btnCustEnd;
    QGroupBox* grpSelective;
    QTableWidget* cxGridPaid;
    QPushButton* btnLoadNotPaid;
    QPushButton* btnLoadSelective;
    QPushButton* btnLoadTransactions;
    QPushButton* btnGetAllocations;
    QPushButton* btnSave;
    QPushButton* btnAbort;
    QPushButton* btnClose;

    enum Column { colAccount, colName, colBillDate, colDocumentNr, colGoods, colVat, colTotal, colAllocated, colWriteOff,
                  colPaid, colDocType, colCount };

    PastelAllocations& Allocations() { return m_alloc; }
    const QList<AllocationRow>& Rows() const { return m_rows; }

    void btnLoadNotPaidClick();
    void btnLoadSelectiveClick();
    void btnLoadTransactionsClick();
    void btnGetAllocationsClick();
    void btnSaveClick();
    void btnAbortClick();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool EnterMovesFocus() const override;

private:
    void FillGrid(const QList<AllocationRow>& rows);
    void showRow(int row);
    void amountEdited(int row, int column, double value);
    void findCustomer(QLineEdit* edit);
    void setRangeEnabled();
    void setFrameWidth(int width);

    PastelAllocations m_alloc;
    QList<AllocationRow> m_rows;
    bool m_placed = false;
};

} // namespace desktop
