#pragma once
#include "desktop/billing/BillReversal.h"

#include "platform/ui/ChildForm.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QToolButton;

namespace desktop {

// "Reverse selected Bill": lists the lines of one bill not credited yet, lets the user tick the lines
// to credit (a free-text bill only whole) and credits them on a new credit note (BillReversal). A
// child window of the main window; Esc closes it, Enter moves to the next control.
class TfrmUndoBill : public platform::ui::ChildForm {
    Q_OBJECT
public:
    // The report component and its PDF export the credit note goes through; the output dialogs
    // (none: the program's own dialogs and preview); the mail context of sending the queue.
    TfrmUndoBill(QWidget* parent, platform::report::Report& report, platform::report::PdfExport& pdf,
                 platform::report::OutputUi* ui = nullptr, MailContext mail = {});

    BillReversal& Reversal() { return m_reversal; }

    QLineEdit* edtBillNo;
    QToolButton* btnFindBill;
    QDateEdit* edtBillDate;
    QComboBox* cbReportDest;
    QCheckBox* cbSaveEML;
    QPushButton* btnLoadTrans;
    QPushButton* btnUndo;
    QPushButton* cxButton1;
    QTableWidget* cxGridTransaction;

    // Grid columns.
    enum Column {
        colUndoBill, colID, colBillID, colBillDate, colBillNo, colInvoiceNr, colPosted, colReversed, colTimesheetNr,
        colDiscount, colDiscountInfo, colAccount, colCustomerName, colFeeDetails, colEmpID, colRateTitle, colWorkDate,
        colBillType, colRateType, colBrief, colQty, colRate, colCount
    };

    void btnLoadTransClick();
    void btnUndoClick();
    void cxButton1Click();
    void FindBill();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool EnterMovesFocus() const override;

private:
    void showLines();
    void FormCloseQuery();

    BillReversal m_reversal;
    platform::report::Report& m_report;
    platform::report::PdfExport& m_pdf;
    std::unique_ptr<platform::report::OutputUi> m_ownUi;
    platform::report::OutputUi& m_ui;
    MailContext m_mail;
    bool m_listOpen = false;
};

} // namespace desktop
