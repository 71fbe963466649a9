/*
 * Builds the document list with its status line and buttons, fills it and reads the ticks back.
 * The row number is the link between grid and documents: showDocuments puts document n in row n,
 * and takeTicks expects the same list in the same order. layOut has to run before the other
 * methods, because it makes the widgets they use.
 */
#include "desktop/billing/views/TransferWindow.h"
#include "desktop/billing/views/GridItems.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace desktop {

void TransferWindow::layOut(QFormLayout* editors, const QString& createCaption)
{
    // colCount closes the Column enum and so gives the number of columns; the header labels below
    // follow the enum's order.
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
    btnCreate = new QPushButton(createCaption, this);
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lblstatus, 1);
    for (QPushButton* b : {btnRefresh, btnCreate, btnClose}) {
        // A dialog's push buttons are auto-default unless told otherwise, and Enter in an editor
        // would then press one instead of moving on.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(editors);
    layout->addWidget(cxGridInvoice, 1);
    layout->addLayout(buttons);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

void TransferWindow::showDocuments(const QList<TransferDocument>& documents)
{
    // Going through zero rows deletes the previous items, ticks included.
    cxGridInvoice->setRowCount(0);
    cxGridInvoice->setRowCount(int(documents.size()));
    for (int row = 0; row < documents.size(); ++row) {
        const TransferDocument& d = documents[row];
        cxGridInvoice->setItem(row, colTransfer, tickItem(d.transfer));
        cxGridInvoice->setItem(row, colBillNo, readOnlyItem(d.billNo));
        cxGridInvoice->setItem(row, colBillDate, dateItem(d.billDate));
        cxGridInvoice->setItem(row, colAccount, readOnlyItem(d.account));
        cxGridInvoice->setItem(row, colName, readOnlyItem(d.name));
        cxGridInvoice->setItem(row, colDocType, readOnlyItem(DocumentTypeText(d.docType)));
    }
    fitColumns(cxGridInvoice);
}

void TransferWindow::takeTicks(QList<TransferDocument>& documents) const
{
    // The shorter of the two sets the end: with 3 rows and 5 documents the last two keep the mark
    // they had.
    for (int row = 0; row < cxGridInvoice->rowCount() && row < documents.size(); ++row)
        documents[row].transfer = cxGridInvoice->item(row, colTransfer)->checkState() == Qt::Checked;
}

void TransferWindow::setBusy(bool busy)
{
    cxGridInvoice->setEnabled(!busy);
    btnRefresh->setEnabled(!busy);
    btnCreate->setEnabled(!busy);
    if (busy) {
        // Override cursors are stacked, so each setBusy(true) needs exactly one setBusy(false).
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        QApplication::restoreOverrideCursor();
        lblstatus->clear();
    }
}

void TransferWindow::showStatus(const QString& text)
{
    lblstatus->setText(text);
    // The run holds the GUI thread, so the label is repainted from here; leaving out user input
    // keeps a click from starting something in the middle of the run.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

bool TransferWindow::EnterMovesFocus() const { return !cxGridInvoice->hasFocus(); }

QLineEdit* UpperCaseEdit(const QString& name, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    // textEdited comes from the user's typing and not from setText, so the change below does not
    // call this again.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
        const QString upper = text.toUpper();
        if (upper == text)
            return;
        // setText moves the cursor to the end. Typing b between A and C gives "AbC" with the
        // cursor at 2, and it is put back to 2 in "ABC".
        const int cursor = edit->cursorPosition();
        edit->setText(upper);
        edit->setCursorPosition(cursor);
    });
    return edit;
}

} // namespace desktop
