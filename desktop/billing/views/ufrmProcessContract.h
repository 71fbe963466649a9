#pragma once
#include "desktop/billing/ContractProcess.h"

#include "platform/ui/ChildForm.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableWidget;

namespace desktop {

// "Update customer contract rates": the contract and the dates, the loaded entries as processing
// leaves them, and Load, Process, Commit and Abort over ContractProcess. Modal; it refuses to close
// while entries are loaded. Esc closes it (when it may), Enter moves to the next control.
class TfrmProcessContract : public platform::ui::DialogForm {
    Q_OBJECT
public:
    explicit TfrmProcessContract(QWidget* parent);

    ContractProcess& Process() { return m_process; }

    QComboBox* lkContractFee;
    QDateEdit* edtDateStart;
    QDateEdit* edtDateEnd;
    QPushButton* btnLoad;
    QPushButton* btnProcess;
    QPushButton* btnCommit;
    QPushButton* btnAbort;
    QTableWidget* cxGridContractBilling;

    enum Column { colTimesheetNr, colEmpId, colReference, colWorkDate, colStart, colEnd, colFixed, colHours, colNoCharge,
                  colQty, colTotalHours, colRate, colTerms, colActualValue, colBrief, colRateDetails, colNotes, colCount };

    void btnLoadClick();
    void btnProcessClick();
    void btnCommitClick();
    void btnAbortClick();
    void SetSelectionEnabled(bool enabled);

protected:
    void done(int result) override;
    bool EnterMovesFocus() const override;

private:
    void fillContracts();
    void showEntries();

    ContractProcess m_process;
    QList<ContractChoice> m_contracts;
};

} // namespace desktop
