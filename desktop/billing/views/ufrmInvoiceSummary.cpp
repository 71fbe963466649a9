/*
 * Lists the summary documents that are still open and lets the user tick them, type an accounts
 * invoice number and post them as closed, or print the list. The loaded documents sit in
 * m_documents, one per grid row in the same order, while ticks and typed numbers live only in the
 * grid cells. Posting and printing both go through shownDocuments, which lays the cell contents
 * over a copy of the loaded list. Each load rebuilds the grid from m_summary; it runs at the first
 * show, on Refresh and after a posting attempt.
 */
#include "desktop/billing/views/ufrmInvoiceSummary.h"
#include "desktop/billing/views/GridItems.h"
#include "desktop/billing/views/NonBillGrid.h"

#include "desktop/billing/RunMessages.h"

#include "maker/zynTaskDialog.h"
#include "platform/report/PreviewWidget.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace desktop {

namespace {

void showError(const QString& text) { maker::ShowTaskMessage(QString(), QString(), text, maker::cbOK, maker::tiError, 0); }

} // namespace

// A caller's ui is held by reference and must outlive the dialog; without one the dialog makes its
// own and keeps it in m_ownUi. The header declares m_ownUi before m_ui, and that order matters
// because m_ui may bind to the object m_ownUi holds.
TfrmInvoiceSummary::TfrmInvoiceSummary(TfbData& data, platform::report::Report& report, platform::report::OutputUi* ui,
                                       QWidget* parent)
    : DialogForm(parent), m_summary(data), m_report(report),
      m_ownUi(ui ? nullptr : std::make_unique<platform::report::WidgetOutputUi>(this)), m_ui(ui ? *ui : *m_ownUi)
{
    setObjectName(QStringLiteral("frmInvoiceSummary"));
    setWindowTitle(QStringLiteral("Invoice / Credit Summary Listing"));
    cxGridInvoice = new QTableWidget(0, colCount);
    cxGridInvoice->setObjectName(QStringLiteral("cxGridInvoice"));
    // The ten labels follow the order of the Column enum, so a new column needs its label at the
    // same position.
    cxGridInvoice->setHorizontalHeaderLabels(
        {QStringLiteral("Summary Nr. "), QStringLiteral("Bill Date"), QStringLiteral("Customer Account nr"),
         QStringLiteral("Customer Name"), QStringLiteral("Document Type"), QStringLiteral("Goods Value"),
         QStringLiteral("Tax/VAT"), QStringLiteral("Total"), QStringLiteral("Flag as complete"),
         QStringLiteral("Accounts Invoice Nr.")});
    cxGridInvoice->verticalHeader()->hide();
    // These triggers cover the whole table; which cells really open an editor is decided by the
    // flags of each item set in LoadOpenDocuments.
    cxGridInvoice->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                   QAbstractItemView::AnyKeyPressed);
    fitColumns(cxGridInvoice);
    btnRefresh = new QPushButton(QStringLiteral("Refresh List"));
    btnCreate = new QPushButton(QStringLiteral("Post summary list as closed"));
    btnPrint = new QPushButton(QStringLiteral("Print list"));
    btnClose = new QPushButton(QStringLiteral("Close screen"));
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {btnRefresh, btnCreate, btnPrint}) {
        // Push buttons in a QDialog are auto-default, so without this Enter could press one of
        // them.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    btnClose->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(cxGridInvoice, 1);
    layout->addLayout(buttons);
    connect(btnRefresh, &QPushButton::clicked, this, &TfrmInvoiceSummary::LoadOpenDocuments);
    connect(btnCreate, &QPushButton::clicked, this, &TfrmInvoiceSummary::btnCreateClick);
    connect(btnPrint, &QPushButton::clicked, this, &TfrmInvoiceSummary::btnPrintClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    resize(1000, 500);
}

// Defined here because the header only forward-declares OutputUi, and unique_ptr needs the
// complete type to delete it.
TfrmInvoiceSummary::~TfrmInvoiceSummary() = default;

void TfrmInvoiceSummary::LoadOpenDocuments()
{
    // Emptied before reading, so after a failed load the grid shows no rows and matches the
    // cleared m_documents.
    cxGridInvoice->setRowCount(0);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        m_documents = m_summary.LoadOpenDocuments();
    } catch (const std::exception& e) {
        m_documents.clear();
        // The wait cursor is taken off on the failure path too, before the message box opens; each
        // override needs exactly one restore.
        QApplication::restoreOverrideCursor();
        showError(FailureText(e));
        return;
    }
    QApplication::restoreOverrideCursor();
    cxGridInvoice->setRowCount(int(m_documents.size()));
    for (int row = 0; row < m_documents.size(); ++row) {
        const SummaryDocument& d = m_documents[row];
        cxGridInvoice->setItem(row, colBillNo, readOnlyItem(d.billNo));
        cxGridInvoice->setItem(row, colBillDate, dateItem(d.billDate));
        cxGridInvoice->setItem(row, colAccountnr, readOnlyItem(d.account));
        cxGridInvoice->setItem(row, colCustomerName, readOnlyItem(d.name));
        cxGridInvoice->setItem(row, colDocType, readOnlyItem(SummaryDocTypeText(d.docType)));
        cxGridInvoice->setItem(row, colGoodsValue, numberItem(d.goods));
        cxGridInvoice->setItem(row, colTax, numberItem(d.tax));
        cxGridInvoice->setItem(row, colTotal, numberItem(d.total()));
        cxGridInvoice->setItem(row, colComplete, tickItem(d.complete));
        auto* number = new QTableWidgetItem(d.invoiceNr);
        // The accounts number is the cell meant for typing, so it gets the editable flag
        // explicitly.
        number->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable);
        cxGridInvoice->setItem(row, colInvNo, number);
    }
    fitColumns(cxGridInvoice);
}

// Returns a copy; m_documents keeps the values as loaded. Row n is taken to be document n, so
// sorting the grid would attach ticks and numbers to the wrong documents. Both cells read here
// must hold an item, which LoadOpenDocuments provides for every row.
QList<SummaryDocument> TfrmInvoiceSummary::shownDocuments() const
{
    QList<SummaryDocument> documents = m_documents;
    for (int row = 0; row < documents.size() && row < cxGridInvoice->rowCount(); ++row) {
        documents[row].complete = cxGridInvoice->item(row, colComplete)->checkState() == Qt::Checked;
        documents[row].invoiceNr = cxGridInvoice->item(row, colInvNo)->text();
    }
    return documents;
}

void TfrmInvoiceSummary::btnCreateClick()
{
    // A number still being typed counts.
    if (QWidget* editor = QApplication::focusWidget(); editor && cxGridInvoice->isAncestorOf(editor) && editor != cxGridInvoice)
        editor->clearFocus();
    // A number longer than the document keeps is refused, kept as typed for the correction.
    const QList<SummaryDocument> documents = shownDocuments();
    for (int row = 0; row < documents.size(); ++row) {
        const SummaryDocument& d = documents[row];
        // Only ticked rows are checked, so an overlong number on an unticked row does not stop the
        // posting. A number of exactly kSummaryInvoiceNrLength characters passes. The first
        // offending row ends the run before anything is posted.
        if (d.complete && d.invoiceNr.size() > kSummaryInvoiceNrLength) {
            maker::ShowTaskMessage(QString(), QString(),
                                   QStringLiteral("Accounts Invoice Nr. of %1: at most %2 characters.")
                                       .arg(d.billNo.trimmed())
                                       .arg(kSummaryInvoiceNrLength),
                                   maker::cbOK, maker::tiWarning, 0);
            cxGridInvoice->setFocus();
            cxGridInvoice->setCurrentCell(row, colInvNo);
            return;
        }
    }
    if (!AskYes(QString(), QStringLiteral("This will update the summary as complete with invoice nr\rDo you wish to continue")))
        return;
    try {
        // The whole list is passed, unticked documents included, each with its complete flag. What
        // comes back names the documents that were left as they are, and an empty list means there
        // is nothing to report.
        const QStringList changed = m_summary.PostClosed(documents);
        if (!changed.isEmpty())
            maker::ShowTaskMessage(QString(), QStringLiteral("Some documents were not closed"),
                                   QStringLiteral("These documents were closed or changed on another workstation since the list "
                                                  "was loaded and were left as they are:\r")
                                       + changed.join(QStringLiteral(", ")),
                                   maker::cbOK, maker::tiWarning, 0);
    } catch (const std::exception& e) {
        showError(QStringLiteral("Problems during update ") + FailureText(e));
    }
    // Runs after a failure as well, so the grid shows the stored state again and ticks or numbers
    // that were not posted are gone from it.
    LoadOpenDocuments();
}

void TfrmInvoiceSummary::btnPrintClick()
{
    try {
        // The table is a member and keeps its rows between prints, so it is cleared first. The
        // values appended below must stay in the order of these field names.
        dbDocSummary.Clear();
        dbDocSummary.SetFields({QStringLiteral("BILLNO"), QStringLiteral("ACCOUNTNR"), QStringLiteral("NAME"),
                                QStringLiteral("INVOICENR"), QStringLiteral("GOODSTOTAL"), QStringLiteral("VATAMOUNT"),
                                QStringLiteral("TOTAL"), QStringLiteral("DOCUMENTTYPE"), QStringLiteral("COMPLETE"),
                                QStringLiteral("BILLDATE")});
        // Prints what the grid shows, so ticks and numbers not yet posted appear on the paper. The
        // tick goes in as 1 or 0 and the document type as text.
        for (const SummaryDocument& d : shownDocuments())
            dbDocSummary.AppendRow({d.billNo, d.account, d.name, d.invoiceNr, d.goods, d.tax, d.total(),
                                    QString::number(d.docType), d.complete ? 1 : 0, d.billDate});
        PreviewListReport(m_report, m_ui, QStringLiteral("NoLink Invoices"), QStringLiteral("noaccountlink.fr3"),
                          QStringLiteral("Summary Invoice/Credit Listing"), {{QStringLiteral("dbDocSummary"), &dbDocSummary}});
    } catch (const std::exception& e) {
        showError(FailureText(e));
    }
}

void TfrmInvoiceSummary::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_painted)
        return;
    // Set before the load, so a failed first load is not repeated by the next show event; the user
    // has Refresh for that.
    m_painted = true;
    LoadOpenDocuments();
}

// While the table itself has the focus, Enter is left to the grid instead of moving to the next
// control.
bool TfrmInvoiceSummary::EnterMovesFocus() const { return !cxGridInvoice->hasFocus(); }

} // namespace desktop
