/*
 * Lists the documents waiting for transfer to the accounting company, transfers the ticked ones
 * and previews the invoices that came out of it. The constructor fills the editors from the
 * settings file, and the first showing of the window loads m_documents into the grid. Creating
 * copies the ticks back into that list, hands it with the editors' values to a PastelTransfer,
 * shows the created number range and reads the list again. Closing by any dialog route passes
 * through done(), which writes the editors' values back to the settings file.
 */
#include "desktop/billing/views/ufrmPastelInvoice.h"

#include "desktop/billing/RunMessages.h"
#include "desktop/core/Finder.h"
#include "desktop/core/frreportlib.h"
#include "desktop/core/ufbData.h"
#include "desktop/core/views/BrowseField.h"
#include "desktop/core/views/TypedEdit.h"
#include "desktop/core/views/ufrmFinder.h"

#include "maker/zynTaskDialog.h"
#include "platform/report/PreviewWidget.h"
#include "platform/report/Report.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QTableWidget>

namespace desktop {

namespace {

// Both headings are left empty, so the caller's text carries the whole message, including an
// "ERROR: " prefix where one is wanted.
void showMessage(const QString& content)
{
    maker::ShowTaskMessage(QString(), QString(), content, maker::cbOK, maker::tiInformation, 0);
}

} // namespace

// The initialisers depend on the member order in the header: m_ownUi must exist before m_ui can
// refer to it when ui is null, and m_settingsFile must be set before m_stored is read from it.
// report and pdf are held by reference and must outlive the window.
TfrmPastelInvoice::TfrmPastelInvoice(QWidget* parent, platform::report::Report& report, platform::report::PdfExport& pdf,
                                     platform::report::OutputUi* ui, QString settingsFile)
    : TransferWindow(parent), m_report(report), m_pdf(pdf),
      m_ownUi(ui ? nullptr : std::make_unique<platform::report::WidgetOutputUi>(this)), m_ui(ui ? *ui : *m_ownUi),
      m_settingsFile(std::move(settingsFile)), m_stored(ReadPastelInvoiceSettings(m_settingsFile, QDate::currentDate()))
{
    setObjectName(QStringLiteral("frmPastelInvoice"));
    setWindowTitle(QStringLiteral("Create Sage Pastel Partner Accounting Documents"));
    resize(860, 560);

    edtInvoiceDate = new TypedEdit(ValueKind::Date, QStringLiteral("Document date."), this);
    edtInvoiceDate->setObjectName(QStringLiteral("edtInvoiceDate"));
    edtInvoiceDate->setValue(m_stored.documentDate);
    edtGLCode = UpperCaseEdit(QStringLiteral("edtGLCode"), this);
    edtGLCode->setText(m_stored.glCode);
    // Sends the editor's key presses through eventFilter(), which gives Delete its special
    // meaning.
    edtGLCode->installEventFilter(this);
    QWidget* glRow = WithBrowseButton(edtGLCode, &btnFindGL, this);
    // Keeps the button out of the tab order, and a click on it leaves the focus where it was.
    btnFindGL->setFocusPolicy(Qt::NoFocus);
    // The widget context limits F5 to the moments when the GL code editor itself has the focus.
    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), edtGLCode, nullptr, nullptr, Qt::WidgetShortcut);
    connect(f5, &QShortcut::activated, this, &TfrmPastelInvoice::FindGLCode);
    connect(btnFindGL, &QToolButton::clicked, this, &TfrmPastelInvoice::FindGLCode);
    edtUserNo = new QSpinBox(this);
    edtUserNo->setObjectName(QStringLiteral("edtUserNo"));
    edtUserNo->setRange(0, 99);
    edtUserNo->setValue(m_stored.userNo);
    edtCustomerRef = new QLineEdit(m_stored.customerRef, this);
    edtCustomerRef->setObjectName(QStringLiteral("edtCustomerRef"));
    edtSalesCode = UpperCaseEdit(QStringLiteral("edtSalesCode"), this);
    edtSalesCode->setText(m_stored.salesCode);
    edtTaxRate = new TypedEdit(ValueKind::Money, QStringLiteral("Tax Rate"), this);
    edtTaxRate->setObjectName(QStringLiteral("edtTaxRate"));
    edtTaxRate->setValue(m_stored.taxRate);
    auto* taxRow = new QWidget(this);
    auto* taxLayout = new QHBoxLayout(taxRow);
    taxLayout->setContentsMargins(0, 0, 0, 0);
    taxLayout->addWidget(edtTaxRate);
    taxLayout->addWidget(new QLabel(QStringLiteral("%"), taxRow));
    taxLayout->addStretch();

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Document date."), edtInvoiceDate);
    form->addRow(QStringLiteral("GL Code"), glRow);
    form->addRow(QStringLiteral("Pastel User Nr:"), edtUserNo);
    form->addRow(QStringLiteral("Default Customer Ref:"), edtCustomerRef);
    form->addRow(QStringLiteral("Sales code:"), edtSalesCode);
    form->addRow(QStringLiteral("Tax Rate"), taxRow);

    layOut(form, QStringLiteral("Create Documents in Pastel"));

    connect(btnCreate, &QPushButton::clicked, this, &TfrmPastelInvoice::btnCreateClick);
    connect(btnRefresh, &QPushButton::clicked, this, &TfrmPastelInvoice::LoadDocuments);
}

// The report outlives this window and holds the address of m_created, so the registration has to
// go before the table does. The comparison leaves the name alone if another table has since been
// registered under it.
TfrmPastelInvoice::~TfrmPastelInvoice()
{
    if (m_report.FindHostDataset(QStringLiteral("dbInvoiceCreated")) == &m_created)
        m_report.UnregisterDataset(QStringLiteral("dbInvoiceCreated"));
}

// A window can be shown more than once; m_loaded limits the automatic load to the first time. It
// is set before loading, so a failed load is not repeated on the next showing, only through
// btnRefresh.
void TfrmPastelInvoice::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_loaded)
        return;
    m_loaded = true;
    LoadDocuments();
}

// Grid and m_documents are replaced together, and both end up empty when reading fails, so the
// grid never shows rows that the list no longer has.
void TfrmPastelInvoice::LoadDocuments()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    cxGridInvoice->setRowCount(0);
    try {
        m_documents = LoadTransferDocuments();
    } catch (const std::exception& e) {
        m_documents.clear();
        // Override cursors stack, so this path undoes its own one, and does it before the message
        // so that the user does not answer it under a wait cursor.
        QApplication::restoreOverrideCursor();
        showMessage(QStringLiteral("ERROR: ") + FailureText(e));
        return;
    }
    showDocuments(m_documents);
    QApplication::restoreOverrideCursor();
}

// Takes the editors without checking them: an empty date becomes an invalid QDate and an empty tax
// rate becomes 0. Callers deal with that, btnCreateClick() by refusing and done() by putting the
// stored rate back. The rate is passed as typed before the % sign, so 15 stays 15 and not 0.15.
PastelTransferOptions TfrmPastelInvoice::options() const
{
    PastelTransferOptions o;
    o.documentDate = edtInvoiceDate->typed().value.toDate();
    o.glCode = edtGLCode->text();
    o.userNo = edtUserNo->value();
    o.customerRef = edtCustomerRef->text();
    o.salesCode = edtSalesCode->text();
    o.taxRate = edtTaxRate->typed().value.toDouble();
    return o;
}

void TfrmPastelInvoice::btnCreateClick()
{
    if (cxGridInvoice->rowCount() == 0 || !AcceptTyped(this))
        return;
    const std::pair<TypedEdit*, QString> required[] = {{edtInvoiceDate, QStringLiteral("document date")},
                                                       {edtTaxRate, QStringLiteral("tax rate")}};
    // Only a missing value stops the run; a typed tax rate of 0 is not null and passes. The first
    // gap found gets the focus, and nothing has been transferred yet.
    for (const auto& [editor, name] : required)
        if (editor->typed().value.isNull()) {
            showMessage(QStringLiteral("Please enter the %1 to continue").arg(name));
            editor->setFocus();
            return;
        }
    // The user ticks in the grid but Create() works on m_documents, so the ticks must be copied
    // over first.
    takeTicks(m_documents);

    PastelTransfer transfer(fbData(), options());
    setBusy(true);
    bool done = false;
    try {
        done = transfer.Create(m_documents, [this](const QString& step) { showStatus(step); });
    } catch (const std::exception& e) {
        showMessage(QStringLiteral("ERROR: ") + FailureText(e));
    }
    // Stands after the try block so that the window becomes usable again after a failed run too.
    setBusy(false);
    if (done && !transfer.FirstInvoiceNr.isEmpty())
        ShowCreatedInvoices(transfer.FirstInvoiceNr, transfer.LastInvoiceNr);
    // A refused run keeps the user's ticks; after a run the list is read again.
    if (transfer.RunStarted)
        LoadDocuments();
}

// Handles its own errors, so a preview that fails after a successful transfer does not keep
// btnCreateClick() from reading the list again. When ReadCreatedInvoices() returns false, no
// preview opens.
void TfrmPastelInvoice::ShowCreatedInvoices(const QString& first, const QString& last)
{
    try {
        if (!ReadCreatedInvoices(first, last, m_created))
            return;
        LoadCreatedInvoicesReport(m_report);
        // The report gets an address, not a copy, which is why the table is a member and not a
        // local variable.
        m_report.RegisterDataset(QStringLiteral("dbInvoiceCreated"), &m_created);
        OutputReport(m_report, m_pdf, omWindow, m_report.FileName(), QString(), m_ui);
    } catch (const std::exception& e) {
        showMessage(FailureText(e));
    }
}

void TfrmPastelInvoice::FindGLCode()
{
    try {
        // FinderSelection is shared with the finder window. Clearing it first means that leaving
        // the finder without a choice keeps the present code instead of taking over an earlier
        // search's result.
        FinderSelection.clear();
        TfrmFinder finder(this);
        finder.SetFinderType(fkGLCodes);
        finder.exec();
        if (!FinderSelection.trimmed().isEmpty())
            edtGLCode->setText(FinderSelection.trimmed());
    } catch (const std::exception& e) {
        showMessage(QStringLiteral("ERROR: ") + FailureText(e));
    }
}

bool TfrmPastelInvoice::eventFilter(QObject* watched, QEvent* event)
{
    // Delete empties the GL code at once, as its editor always has.
    if (watched == edtGLCode && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        edtGLCode->clear();
        // Swallows the key so that the editor does not act on it as well. With the cursor after
        // the 1 of "1234", all four characters go, not just the 2.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmPastelInvoice::done(int result)
{
    // The editors as they stand; a value that does not read keeps what was stored.
    PastelTransferOptions keep = options();
    // options() turns an empty rate into 0, which would be saved as a real rate. With 15 stored
    // and the box emptied, 15 is written again.
    if (!edtTaxRate->typed().ok || edtTaxRate->typed().value.isNull())
        keep.taxRate = m_stored.taxRate;
    try {
        WritePastelInvoiceSettings(m_settingsFile, keep);
    } catch (const std::exception& e) {
        // the window closes all the same; the user learns that the values were not kept
        maker::ShowTaskMessage(QString(), QStringLiteral("The transfer settings could not be saved"), QString::fromUtf8(e.what()),
                               maker::cbOK, maker::tiInformation, maker::mrOK);
    }
    QDialog::done(result);
}

} // namespace desktop
