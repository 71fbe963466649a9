#pragma once
#include "desktop/billing/BillRun.h"

#include "platform/ui/ChildForm.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableWidget;

namespace desktop {

class Presence;

// "Create Billings ": lists the accounts with unbilled entries, lets the user tick them and give each
// a discount, a narrative and an e-mail attachment group, and runs the bill run (BillRun) over the
// ticked ones with a progress bar that can cancel. Modal; Esc closes it.
class TfrmBillItems : public platform::ui::DialogForm {
    Q_OBJECT
public:
    // The report component and its PDF export the documents go through; the presence sender asks the
    // other workstations about open time-entry windows (none: no query); the output dialogs (none:
    // the program's own dialogs and preview); the mail context of sending the queue after a run.
    TfrmBillItems(QWidget* parent, platform::report::Report& report, platform::report::PdfExport& pdf, Presence* presence,
                  platform::report::OutputUi* ui = nullptr, MailContext mail = {});

    BillRun& Run() { return m_run; }

    QCheckBox* cbReadyToBill;
    QDateEdit* edtBillDate;
    QComboBox* cbReportDest;
    QCheckBox* cbSaveEML;
    QComboBox* edtEmlAttachment;
    QPushButton* btnLoad;
    QPushButton* btnCreate;
    QPushButton* btnRecheck;
    QPushButton* cxButton1;
    QTableWidget* cxGridBilling;

    // Grid columns.
    enum Column { colBill, colAccountnr, colCustomerName, colBillValue, colBillDiscount, colBillInfo, cxEmailAttachment };

    void btnLoadClick();
    void btnRecheckClick();
    void btnCreateClick();
    void colBillHeaderClick();
    void cxButton1Click();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    bool EnterMovesFocus() const override;

private:
    void FormPaint();
    void FormCloseQuery();
    void showAccounts();
    // Copies the grid's ticks, discounts, narratives and groups into the run's account list.
    void takeGrid();
    QComboBox* attachmentBox(std::optional<qint64> group) const;

    BillRun m_run;
    platform::report::Report& m_report;
    platform::report::PdfExport& m_pdf;
    std::unique_ptr<platform::report::OutputUi> m_ownUi;
    platform::report::OutputUi& m_ui;
    Presence* m_presence;
    MailContext m_mail;
    QList<AttachmentGroup> m_groups;
    bool m_painted = false;
};

} // namespace desktop
