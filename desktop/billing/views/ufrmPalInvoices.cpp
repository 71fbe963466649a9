#include "desktop/billing/views/ufrmPalInvoices.h"
#include "desktop/billing/views/GridItems.h"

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
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace desktop {

namespace {

void ShowError(const std::exception& e)
{
    maker::ShowTaskMessage(QString(), QStringLiteral("ERROR"), FailureText(e), maker::cbOK, maker::tiError, 0);
}

// An editor whose typed letters become capitals, the cursor staying where it was.
QLineEdit* UpperCaseEdit(const QString& name, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
        const QString upper = text.toUpper();
        if (upper == text)
            return;
        const int cursor = edit->cursorPosition();
        edit->setText(upper);
        edit->setCursorPosition(cursor);
    });
    return edit;
}

QLineEdit* PlainEdit(const QString& name, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

} // namespace

TfrmPalInvoices::TfrmPalInvoices(QWidget* parent, platform::report::Report& report, platform::report::OutputUi* ui,
                                 const QString& settingsFile)
    : QDialog(parent),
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
    edtCustomerRef = PlainEdit(QStringLiteral("edtCustomerRef"), this);
    edtCustomerRef->setText(m_transfer.customerRef);
    edtPartNr = UpperCaseEdit(QStringLiteral("edtPartNr"), this);
    edtPartNr->setText(m_transfer.itemCode);
    edtNarrative = PlainEdit(QStringLiteral("edtNarrative"), this);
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

    cxGridInvoice = new QTableWidget(0, colCount, this);
    cxGridInvoice->setObjectName(QStringLiteral("cxGridInvoice"));
    cxGridInvoice->setHorizontalHeaderLabels({QStringLiteral("Transfer Document"), QStringLiteral("Summary Nr. "),
                                              QStringLiteral("Bill Date"), QStringLiteral("Customer Account nr"),
                                              QStringLiteral("Customer Name"), QStringLiteral("Document Type")});
    cxGridInvoice->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGridInvoice->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGridInvoice->verticalHeader()->hide();
    cxGridInvoice->horizontalHeader()->setStretchLastSection(true);
    fitColumns(cxGridInvoice);

    lblstatus = new QLabel(this);
    lblstatus->setObjectName(QStringLiteral("lblstatus"));
    btnRefresh = new QPushButton(QStringLiteral("Refresh List"), this);
    btnCreate = new QPushButton(QStringLiteral("Create Invoice in Palladium"), this);
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    for (QPushButton* b : {btnRefresh, btnCreate, btnClose})
        b->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lblstatus, 1);
    buttons->addWidget(btnRefresh);
    buttons->addWidget(btnCreate);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(cxGridInvoice, 1);
    layout->addLayout(buttons);

    connect(btnGLCode, &QToolButton::clicked, this, [this] { LookUp(edtGLCode); });
    connect(btnPartNr, &QToolButton::clicked, this, [this] { LookUp(edtPartNr); });
    connect(btnRefresh, &QPushButton::clicked, this, &TfrmPalInvoices::LoadDocuments);
    connect(btnCreate, &QPushButton::clicked, this, &TfrmPalInvoices::btnCreateClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmPalInvoices::~TfrmPalInvoices() = default;

void TfrmPalInvoices::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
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
        m_transfer.documents.clear();
        QApplication::restoreOverrideCursor();
        showDocuments();
        ShowError(e);
        return;
    }
    QApplication::restoreOverrideCursor();
    showDocuments();
}

void TfrmPalInvoices::showDocuments()
{
    const auto& documents = m_transfer.documents;
    cxGridInvoice->setRowCount(0);
    cxGridInvoice->setRowCount(int(documents.size()));
    for (int row = 0; row < documents.size(); ++row) {
        const PalladiumTransferDocument& d = documents[row];
        cxGridInvoice->setItem(row, colTransfer, tickItem(d.transfer));
        cxGridInvoice->setItem(row, colBillNo, readOnlyItem(d.billNo));
        cxGridInvoice->setItem(row, colBillDate, dateItem(d.billDate));
        cxGridInvoice->setItem(row, colAccount, readOnlyItem(d.account));
        cxGridInvoice->setItem(row, colName, readOnlyItem(d.name));
        cxGridInvoice->setItem(row, colDocType, readOnlyItem(DocumentTypeText(d.docType)));
    }
    fitColumns(cxGridInvoice);
}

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
    for (int row = 0; row < cxGridInvoice->rowCount() && row < m_transfer.documents.size(); ++row)
        m_transfer.documents[row].transfer = cxGridInvoice->item(row, colTransfer)->checkState() == Qt::Checked;
    return true;
}

void TfrmPalInvoices::setBusy(bool busy)
{
    cxGridInvoice->setEnabled(!busy);
    btnRefresh->setEnabled(!busy);
    btnCreate->setEnabled(!busy);
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void TfrmPalInvoices::btnCreateClick()
{
    if (m_transfer.documents.isEmpty() || !takeEditors())
        return;
    setBusy(true);
    auto outcome = PalladiumTransfer::Outcome::Failed;
    try {
        outcome = m_transfer.Run([this](const QString& text) {
            lblstatus->setText(text);
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    } catch (const std::exception& e) {
        ShowError(e);
    }
    setBusy(false);
    lblstatus->clear();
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

void TfrmPalInvoices::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !cxGridInvoice->hasFocus()) {
        focusNextChild();
        return;
    }
    QDialog::keyPressEvent(event);
}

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
