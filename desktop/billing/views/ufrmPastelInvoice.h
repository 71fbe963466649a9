#pragma once
#include "desktop/billing/PastelTransfer.h"
#include "desktop/billing/views/TransferWindow.h"

#include "platform/report/Dataset.h"

#include <memory>

class QSpinBox;
class QToolButton;

namespace platform::report {
class OutputUi;
class PdfExport;
class Report;
} // namespace platform::report

namespace desktop {

class TypedEdit;

// "Create Sage Pastel Partner Accounting Documents": lists the documents not transferred yet, each
// ticked, and writes the ticked ones into the Pastel company (PastelTransfer). Modal; the editors'
// values are kept in section "PastelInvoice" of the settings file it is given. Esc closes it, Enter
// moves to the next control.
class TfrmPastelInvoice : public TransferWindow {
    Q_OBJECT
public:
    // The report component that shows the created documents, its PDF export and the output dialogs
    // (none: the program's own); the settings file ("vozurev.ini" of the program folder).
    TfrmPastelInvoice(QWidget* parent, platform::report::Report& report, platform::report::PdfExport& pdf,
                      platform::report::OutputUi* ui, QString settingsFile);
    ~TfrmPastelInvoice() override;

    TypedEdit* edtInvoiceDate;
    QLineEdit* edtGLCode;
    QToolButton* btnFindGL;
    QSpinBox* edtUserNo;
    QLineEdit* edtCustomerRef;
    QLineEdit* edtSalesCode;
    TypedEdit* edtTaxRate;

    void LoadDocuments();
    void btnCreateClick();
    void ShowCreatedInvoices(const QString& first, const QString& last);
    void FindGLCode();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    PastelTransferOptions options() const;

    platform::report::Report& m_report;
    platform::report::PdfExport& m_pdf;
    std::unique_ptr<platform::report::OutputUi> m_ownUi;
    platform::report::OutputUi& m_ui;
    QString m_settingsFile;
    PastelTransferOptions m_stored;
    QList<TransferDocument> m_documents;
    platform::report::MemoryTable m_created;
    bool m_loaded = false;
};

} // namespace desktop
