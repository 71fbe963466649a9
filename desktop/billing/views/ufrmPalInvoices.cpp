/*
 * Runs the invoice transfer dialog: the editors start from the values in m_transfer, the list is
 * loaded just after the first show, and a create request copies editors and ticks into m_transfer
 * before running it. m_transfer holds the documents and texts the steps share; the widgets are
 * copied back into it only in takeEditors and done. Completed and failed runs both end in a fresh
 * load of the list.
 */
#include "desktop/billing/views/ufrmPalInvoices.h"

#include "desktop/billing/RunMessages.h"
#include "desktop/core/Finder.h"
#include "desktop/core/ufbData.h"
#include "desktop/core/views/BrowseField.h"
#include "desktop/core/views/TypedEdit.h"
#include "desktop/core/views/ufrmFinder.h"

#include "maker/zynTaskDialog.h"
#include "platform/report/PreviewWidget.h"

#include <QApplication>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace desktop {

namespace {

// The catch blocks of this window report here, as an exception must not pass out of a Qt slot or
// event handler.
void ShowError(const std::exception& e)
{
    maker::ShowTaskMessage(QString(), QStringLiteral("ERROR"), FailureText(e), maker::cbOK, maker::tiError, 0);
}

} // namespace

// m_ownUi is built only when no ui is passed, and m_ui then refers to it. Members are initialised
// in the order of their declaration, so m_ownUi has to stay declared before m_ui.
TfrmPalInvoices::TfrmPalInvoices(QWidget* parent, platform::report::Report& report, platform::report::OutputUi* ui,
                                 const QString& settingsFile)
    : TransferWindow(parent),
      m_transfer(fbData(), settingsFile.isEmpty() ? PalladiumTransfer::DefaultSettingsFile() : settingsFile),
      m_report(report), m_ownUi(ui ? nullptr : std::make_unique<platform::report::WidgetOutputUi>(this)),
      m_ui(ui ? *ui : *m_ownUi)
{
    setObjectName(QStringLiteral("frmPalInvoices"));
    setWindowTitle(QStringLiteral("Palladium Invoice Transfer"));
    resize(900, 560);

    edtInvoiceDate = new TypedEdit(ValueKind::Date, QStringLiteral("Document date."), this);
    edtInvoiceDate->setObjectName(QStringLiteral("edtInvoiceDate"));
    edtInvoiceDate->setValue(m_transfer.documentDate);
    edtGLCode = UpperCaseEdit(QStringLiteral("edtGLCode"), this);
    edtGLCode->setText(m_transfer.glCode);
    edtCustomerRef = new QLineEdit(this);
    edtCustomerRef->setObjectName(QStringLiteral("edtCustomerRef"));
    edtCustomerRef->setText(m_transfer.customerRef);
    edtPartNr = UpperCaseEdit(QStringLiteral("edtPartNr"), this);
    edtPartNr->setText(m_transfer.itemCode);
    edtNarrative = new QLineEdit(this);
    edtNarrative->setObjectName(QStringLiteral("edtNarrative"));
    edtNarrative->setText(m_transfer.narrative);
    for (QLineEdit* edit : {edtGLCode, edtPartNr})
        edit->installEventFilter(this);

    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("Document date."), edtInvoiceDate);
    fields->addRow(QStringLiteral("GL Code"), WithBrowseButton(edtGLCode, &btnGLCode, this));
    fields->addRow(QStringLiteral("Default Customer Ref:"), edtCustomerRef);
    fields->addRow(QStringLiteral("Journal code for document"), WithBrowseButton(edtPartNr, &btnPartNr, this));
    fields->addRow(QStringLiteral("Narrative for document(s)"), edtNarrative);
    edtInvoiceDate->setMaximumWidth(140);

    layOut(fields, QStringLiteral("Create Invoice in Palladium"));

    connect(btnGLCode, &QToolButton::clicked, this, [this] { LookUp(edtGLCode); });
    connect(btnPartNr, &QToolButton::clicked, this, [this] { LookUp(edtPartNr); });
    connect(btnRefresh, &QPushButton::clicked, this, &TfrmPalInvoices::LoadDocuments);
    connect(btnCreate, &QPushButton::clicked, this, &TfrmPalInvoices::btnCreateClick);
}

TfrmPalInvoices::~TfrmPalInvoices() = default;

void TfrmPalInvoices::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only the first show queues the load; a window hidden and shown again keeps its list.
    if (m_painted)
        return;
    m_painted = true;
    // The list is read once the window is on screen.
    QTimer::singleShot(0, this, &TfrmPalInvoices::LoadDocuments);
}

void TfrmPalInvoices::LoadDocuments()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        m_transfer.LoadDocuments();
    } catch (const std::exception& e) {
        // A failed read may have left part of a list behind, so it is emptied and nothing from it
        // can be ticked and posted. The wait cursor goes before the message opens.
        m_transfer.documents.clear();
        QApplication::restoreOverrideCursor();
        showDocuments(m_transfer.documents);
        ShowError(e);
        return;
    }
    QApplication::restoreOverrideCursor();
    showDocuments(m_transfer.documents);
}

// The date is checked first and the rest is copied only when it holds, so a refused date leaves
// m_transfer as it was. A date still null after accept() gets its own message.
bool TfrmPalInvoices::takeEditors()
{
    if (!edtInvoiceDate->accept())
        return false;
    const QVariant date = edtInvoiceDate->typed().value;
    if (date.isNull()) {
        maker::ShowTaskMessage(QString(), QString(), QStringLiteral("Please enter the document date."), maker::cbOK,
                               maker::tiInformation, 0);
        edtInvoiceDate->setFocus();
        return false;
    }
    m_transfer.documentDate = date.toDate();
    m_transfer.glCode = edtGLCode->text();
    m_transfer.customerRef = edtCustomerRef->text();
    m_transfer.itemCode = edtPartNr->text();
    m_transfer.narrative = edtNarrative->text();
    takeTicks(m_transfer.documents);
    return true;
}

void TfrmPalInvoices::btnCreateClick()
{
    if (m_transfer.documents.isEmpty() || !takeEditors())
        return;
    setBusy(true);
    // Starts as Failed so that an exception out of Run, which leaves it unassigned, is handled
    // like a failed run: message, then reload.
    auto outcome = PalladiumTransfer::Outcome::Failed;
    try {
        outcome = m_transfer.Run([this](const QString& text) { showStatus(text); });
    } catch (const std::exception& e) {
        ShowError(e);
    }
    setBusy(false);
    // NotRun leaves the list and its ticks as they are. The other outcomes reload below, and a
    // preview that throws does not stop that reload.
    if (outcome == PalladiumTransfer::Outcome::NotRun)
        return;
    if (outcome == PalladiumTransfer::Outcome::Completed) {
        try {
            m_transfer.ShowCreatedInvoices(m_report, m_ui);
        } catch (const std::exception& e) {
            ShowError(e);
        }
    }
    LoadDocuments();
}

void TfrmPalInvoices::LookUp(QLineEdit* editor)
{
    try {
        TfrmFinder finder(this);
        finder.SetFinderType(editor == edtGLCode ? fkGLCodes : fkItemCodes);
        finder.exec();
    } catch (const std::exception& e) {
        ShowError(e);
        return;
    }
    if (!FinderSelection.trimmed().isEmpty())
        editor->setText(FinderSelection.trimmed());
}

// Returning true takes the key from the editor. Delete in edtGLCode clears the whole code, not one
// character; in edtPartNr it goes on to the editor as usual. The cast relies on the constructor
// installing this filter on line edits.
bool TfrmPalInvoices::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_F5) {
            LookUp(static_cast<QLineEdit*>(watched));
            return true;
        }
        if (key == Qt::Key_Delete && watched == edtGLCode) {
            edtGLCode->clear();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Esc and the close button also arrive here through QDialog::reject, so the texts are saved
// without a run as well. The date is not copied. A failed save shows its message and the window
// still closes.
void TfrmPalInvoices::done(int result)
{
    m_transfer.glCode = edtGLCode->text();
    m_transfer.customerRef = edtCustomerRef->text();
    m_transfer.itemCode = edtPartNr->text();
    m_transfer.narrative = edtNarrative->text();
    try {
        m_transfer.SaveSettings();
    } catch (const std::exception& e) {
        ShowError(e);
    }
    QDialog::done(result);
}

} // namespace desktop
