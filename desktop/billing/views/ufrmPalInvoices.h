#pragma once
#include "desktop/billing/PalladiumTransfer.h"
#include "desktop/billing/views/TransferWindow.h"

#include <memory>

class QToolButton;

namespace platform::report {
class OutputUi;
class Report;
} // namespace platform::report

namespace desktop {

class TypedEdit;

// "Palladium Invoice Transfer": lists the documents not yet posted, each ticked "Transfer Document",
// and posts the ticked ones into the Palladium company over PalladiumTransfer; afterwards the
// documents created are shown in a preview. Modal; Esc closes it, Enter moves to the next control,
// F5 (or the "..." button) looks up a GL code or an item code. The texts are kept in the program
// folder's "vozurev.ini" when the window closes.
class TfrmPalInvoices : public TransferWindow {
    Q_OBJECT
public:
    // The report component of the created-documents preview; the output dialogs (none: the program's
    // own preview); the settings file (empty: the one in the program folder).
    TfrmPalInvoices(QWidget* parent, platform::report::Report& report, platform::report::OutputUi* ui = nullptr,
                    const QString& settingsFile = QString());
    ~TfrmPalInvoices() override;

    PalladiumTransfer& Transfer() { return m_transfer; }

    TypedEdit* edtInvoiceDate;
    QLineEdit* edtGLCode;
    QLineEdit* edtCustomerRef;
    QLineEdit* edtPartNr;
    QLineEdit* edtNarrative;
    QToolButton* btnGLCode;
    QToolButton* btnPartNr;

    void LoadDocuments();
    void btnCreateClick();
    // Opens the finder for the editor (GL codes or item codes) and takes a non-empty choice.
    void LookUp(QLineEdit* editor);

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The editors into the transfer; false (with the message shown) when the date is not one.
    bool takeEditors();

    PalladiumTransfer m_transfer;
    platform::report::Report& m_report;
    std::unique_ptr<platform::report::OutputUi> m_ownUi;
    platform::report::OutputUi& m_ui;
    bool m_painted = false;
};

} // namespace desktop
