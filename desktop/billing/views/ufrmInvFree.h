#pragma once
#include "desktop/billing/InvoiceWriteDown.h"

#include "platform/ui/ChildForm.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class QToolButton;

namespace desktop {

class Presence;

// "Invoice Write Down/Up Adjustment": a wizard over InvoiceWriteDown. Welcome (account and date) ->
// timesheets (tick what to bill; saved at once) -> amounts (new total or adjustment, method, output) ->
// rate groups -> Finish creates the free-text document and the wizard starts again. Modal; Esc closes
// it, Enter moves to the next control.
class TfrmInvFree : public platform::ui::DialogForm {
    Q_OBJECT
public:
    TfrmInvFree(QWidget* parent, platform::report::Report& report, platform::report::PdfExport& pdf, Presence* presence,
                platform::report::OutputUi* ui = nullptr, MailContext mail = {});

    InvoiceWriteDown& WriteDown() { return m_wd; }

    // The pages of wizInvoice.
    enum Page { wizWelcome, wizTimesheets, wizInvoiceInfo, wizFinal };
    int currentPage() const;

    QStackedWidget* wizInvoice;
    QLineEdit* edtCustomerCode;
    QToolButton* btnFindCustomer;
    QLabel* lblName;
    QDateEdit* edtDate;
    QTableWidget* cxGridBilling;
    QPushButton* btnOn;
    QPushButton* btnOff;
    QPushButton* btnReset;
    QLineEdit* edtBillAmount;
    QLineEdit* edtAdjAmount;
    QLineEdit* edtGoodsTotal;
    QDateEdit* edtBillDate;
    QPlainTextEdit* edtFreeText;
    QComboBox* edtWriteDown;
    QComboBox* cbReportDest;
    QCheckBox* cbSaveEML;
    QCheckBox* cbSummary;
    QComboBox* edtEmlAttachment;
    QTableWidget* gridRates;
    QPushButton* btnResetAdj;
    QLabel* lblStatus;
    QPushButton* btnBack;
    QPushButton* btnNext;
    QPushButton* btnFinish;
    QPushButton* btnCancel;

    enum BillingColumn { bcReady, bcWorkDate, bcEmpId, bcEmpName, bcRateType, bcRateId, bcRateDescr, bcBillType, bcBrief, bcQty,
                         bcRate, bcActualValue, bcTimesheetNr, bcBillingCount };
    enum RateColumn { RateEmpID, RateHours, RatenewHours, RateOldRate, RateNewRate, RateOldTotal, RateNewTotal, RatePercent,
                      RateHrPercent, RateCount };

    void wizWelcomeNextButtonClick();
    void btnOnClick(bool ready);
    void wizInvoiceInfoNextButtonClick();
    void wizFinalFinishButtonClick();
    void goBack();
    void FindCustomer();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    bool EnterMovesFocus() const override;

private:
    void showPage(int page);
    void wizTimesheetsEnterPage();
    void wizInvoiceInfoEnterPage(bool backFromFinal);
    void wizFinalEnterPage();
    void showEntries();
    // Saves "Ready to bill" of the rows at once.
    void setReady(const QList<int>& rows, bool ready);
    void showAmounts();
    void showRates();
    void showRate(int row);
    // A typed amount; refused (false, with a message naming the field) when it is not a number.
    bool takeAmount(QLineEdit* editor, const QString& field, double& value);
    void resetBillingGrid();
    void resetRatesGrid();

    InvoiceWriteDown m_wd;
    platform::report::Report& m_report;
    platform::report::PdfExport& m_pdf;
    std::unique_ptr<platform::report::OutputUi> m_ownUi;
    platform::report::OutputUi& m_ui;
    Presence* m_presence;
    MailContext m_mail;
    bool m_painted = false;
};

} // namespace desktop
