/*
 * Loads billing documents into a grid, fetches what has been allocated to them, lets the user
 * correct the allocated and written-off amounts, and saves or drops the result. m_rows is the
 * working copy: loads replace it, the fetch and the cell edits change it, and showRow redraws the
 * grid from it. While it holds rows the entries count as open, which the range load, the fetch,
 * saving, aborting and closing all test. Saving or aborting empties it. Widening the window brings
 * up a side panel for choosing a range.
 */
#include "desktop/billing/views/ufrmPastelAlloc.h"
#include "desktop/billing/views/GridItems.h"

#include "desktop/billing/RunMessages.h"
#include "desktop/core/Finder.h"
#include "desktop/core/TypedValues.h"
#include "desktop/core/ufbData.h"
#include "desktop/core/views/BrowseField.h"
#include "desktop/core/views/ufrmFinder.h"

#include "maker/zynTaskDialog.h"
#include "platform/ui/ChildWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace desktop {

namespace {

// Form widths without and with the selection panel. The difference, 984 - 792 = 192, is what the
// panel takes: its fixed width of 180 plus 12.
constexpr int kNarrowWidth = 792;
constexpr int kWideWidth = 984;

void showMessage(const QString& content, maker::TTaskDialogIcon icon = maker::tiInformation, const QString& title = {})
{
    maker::ShowTaskMessage(title, QString(), content, maker::cbOK, icon, 0);
}

bool askYes(const QString& content, int defaultButton)
{
    return maker::ShowTaskMessage(QString(), QString(), content, maker::cbYes | maker::cbNo, maker::tiQuestion,
                                  defaultButton)
           != maker::mrNo;
}

// Upper-cases as the user types. textEdited fires only for the user's edits, so the setText inside
// does not call the slot again. setText moves the cursor to the end, hence it is saved and put
// back: typing b between A and C gives ABC with the cursor after the B.
QLineEdit* rangeEdit(QWidget* parent, const QString& name, int maxLength, const QString& text = {})
{
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(name);
    edit->setMaxLength(maxLength);
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& typed) {
        const int cursor = edit->cursorPosition();
        edit->setText(typed.toUpper());
        edit->setCursorPosition(cursor);
    });
    return edit;
}

// The allocated and written-off cells: a typed amount, refused with a message naming the column when
// it does not read (the cell keeps its value).
class AmountDelegate : public QStyledItemDelegate {
public:
    using Edited = std::function<void(int row, int column, double value)>;
    AmountDelegate(QObject* parent, Edited edited) : QStyledItemDelegate(parent), m_edited(std::move(edited)) {}

    // Hands the value to the callback and does not write to the model, because the window stores
    // it in its row and redraws the cell from there. The cast relies on the line edit that the
    // default delegate makes for text cells.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        const QString caption = model->headerData(index.column(), Qt::Horizontal).toString();
        const TypedValue typed = ReadTyped(ValueKind::Money, static_cast<QLineEdit*>(editor)->text(), caption);
        if (!typed.ok) {
            maker::ShowTaskMessage(QString(), typed.message, QString(), maker::cbOK, maker::tiError, 0);
            return;
        }
        // An entry that reads without error but gives no value counts as 0.
        m_edited(index.row(), index.column(), typed.value.isNull() ? 0.0 : typed.value.toDouble());
    }

private:
    Edited m_edited;
};

} // namespace

TfrmPastelAlloc::TfrmPastelAlloc(QWidget* parent) : ChildForm(parent), m_alloc(fbData())
{
    setObjectName(QStringLiteral("frmPastelAlloc"));
    setWindowTitle(QStringLiteral("Retrieve Pastel Allocations"));
    resize(kNarrowWidth, 520);

    cxGridPaid = new QTableWidget(0, colCount, this);
    cxGridPaid->setObjectName(QStringLiteral("cxGridPaid"));
    cxGridPaid->setHorizontalHeaderLabels({QStringLiteral("Account No"), QStringLiteral("Name"), QStringLiteral("Bill date"),
                                           QStringLiteral("Document Nr"), QStringLiteral("Fee Value "), QStringLiteral("VAT"),
                                           QStringLiteral("Document Total"), QStringLiteral("Allocated"),
                                           QStringLiteral("Small W/Off"), QStringLiteral("Paid"),
                                           QStringLiteral("Document type")});
    cxGridPaid->setColumnHidden(colDocType, true);
    cxGridPaid->verticalHeader()->hide();
    cxGridPaid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                | QAbstractItemView::AnyKeyPressed);
    // One delegate serves both amount columns and passes the column on to tell them apart. The
    // table does not take ownership of it, so the window is its parent.
    auto* amounts = new AmountDelegate(this, [this](int row, int column, double value) { amountEdited(row, column, value); });
    cxGridPaid->setItemDelegateForColumn(colAllocated, amounts);
    cxGridPaid->setItemDelegateForColumn(colWriteOff, amounts);
    fitColumns(cxGridPaid);

    rbInvoiceNr = new QRadioButton(QStringLiteral("Invoice Nr."), this);
    rbCustomer = new QRadioButton(QStringLiteral("Customer A/c"), this);
    rbCustomer->setChecked(true);
    edtInvStart = rangeEdit(this, QStringLiteral("edtInvStart"), 8);
    edtInvEnd = rangeEdit(this, QStringLiteral("edtInvEnd"), 8, QStringLiteral("ZZZZZZZZ"));
    edtCustStart = rangeEdit(this, QStringLiteral("edtCustStart"), 6);
    edtCustEnd = rangeEdit(this, QStringLiteral("edtCustEnd"), 6, QStringLiteral("ZZZZZZ"));
    QWidget* custStartRow = WithBrowseButton(edtCustStart, &btnCustStart, this);
    QWidget* custEndRow = WithBrowseButton(edtCustEnd, &btnCustEnd, this);
    for (auto [edit, button] : {std::pair{edtCustStart, btnCustStart}, std::pair{edtCustEnd, btnCustEnd}}) {
        // The button stays out of the tab order and a click on it leaves the focus where it was.
        // WidgetShortcut makes F5 act only for the edit that has the focus; a wider context would
        // make the two F5 shortcuts ambiguous.
        button->setFocusPolicy(Qt::NoFocus);
        auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), edit, nullptr, nullptr, Qt::WidgetShortcut);
        connect(f5, &QShortcut::activated, this, [this, edit = edit] { findCustomer(edit); });
        connect(button, &QToolButton::clicked, this, [this, edit = edit] { findCustomer(edit); });
    }
    btnLoadTransactions = new QPushButton(QStringLiteral("Load transactions"), this);

    grpSelective = new QGroupBox(QStringLiteral("Selection"), this);
    auto* range = new QGridLayout(grpSelective);
    range->addWidget(rbInvoiceNr, 0, 0, 1, 2);
    range->addWidget(new QLabel(QStringLiteral("From:"), grpSelective), 1, 0);
    range->addWidget(edtInvStart, 1, 1);
    range->addWidget(new QLabel(QStringLiteral("To:"), grpSelective), 2, 0);
    range->addWidget(edtInvEnd, 2, 1);
    range->addWidget(rbCustomer, 3, 0, 1, 2);
    range->addWidget(new QLabel(QStringLiteral("From:"), grpSelective), 4, 0);
    range->addWidget(custStartRow, 4, 1);
    range->addWidget(new QLabel(QStringLiteral("To:"), grpSelective), 5, 0);
    range->addWidget(custEndRow, 5, 1);
    range->addWidget(btnLoadTransactions, 6, 0, 1, 2);
    range->setRowStretch(7, 1);
    grpSelective->setFixedWidth(kWideWidth - kNarrowWidth - 12);
    grpSelective->hide();

    btnLoadNotPaid = new QPushButton(QStringLiteral("Load not paid"), this);
    btnLoadSelective = new QPushButton(QStringLiteral("Load selective"), this);
    btnGetAllocations = new QPushButton(QStringLiteral("Get allocations from Pastel..."), this);
    btnSave = new QPushButton(QStringLiteral("Save Entries..."), this);
    btnAbort = new QPushButton(QStringLiteral("Abort Entries..."), this);
    btnClose = new QPushButton(QStringLiteral("&Close"), this);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {btnLoadNotPaid, btnLoadSelective, btnGetAllocations})
        buttons->addWidget(b);
    buttons->addStretch();
    for (QPushButton* b : {btnSave, btnAbort, btnClose})
        buttons->addWidget(b);

    auto* body = new QHBoxLayout;
    body->addWidget(cxGridPaid, 1);
    body->addWidget(grpSelective);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);

    // The radio buttons exclude each other, so each switch toggles rbInvoiceNr and one connection
    // covers both directions. The initial choice was made before this connection, which is why
    // setRangeEnabled is called once at the end.
    connect(rbInvoiceNr, &QRadioButton::toggled, this, &TfrmPastelAlloc::setRangeEnabled);
    connect(btnLoadNotPaid, &QPushButton::clicked, this, &TfrmPastelAlloc::btnLoadNotPaidClick);
    connect(btnLoadSelective, &QPushButton::clicked, this, &TfrmPastelAlloc::btnLoadSelectiveClick);
    connect(btnLoadTransactions, &QPushButton::clicked, this, &TfrmPastelAlloc::btnLoadTransactionsClick);
    connect(btnGetAllocations, &QPushButton::clicked, this, &TfrmPastelAlloc::btnGetAllocationsClick);
    connect(btnSave, &QPushButton::clicked, this, &TfrmPastelAlloc::btnSaveClick);
    connect(btnAbort, &QPushButton::clicked, this, &TfrmPastelAlloc::btnAbortClick);
    connect(btnClose, &QPushButton::clicked, this, [this] { platform::ui::ChildFrame(this)->close(); });
    setRangeEnabled();
}

void TfrmPastelAlloc::setRangeEnabled()
{
    const bool byInvoice = rbInvoiceNr->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{edtInvStart, edtInvEnd})
        w->setEnabled(byInvoice);
    for (QWidget* w : std::initializer_list<QWidget*>{edtCustStart, edtCustEnd, btnCustStart, btnCustEnd})
        w->setEnabled(!byInvoice);
}

// Resizes the surrounding frame so that this form gets the wanted width and the frame keeps its
// borders. A frame of 808 around a form of 792 becomes 808 + 984 - 792 = 1000 for the wide layout.
void TfrmPastelAlloc::setFrameWidth(int width)
{
    grpSelective->setVisible(width == kWideWidth);
    QWidget* frame = platform::ui::ChildFrame(this);
    frame->resize(frame->width() + width - this->width(), frame->height());
}

// Takes over the rows as the new working copy; an empty list ends the open entries. The row count
// goes through 0 so that the old items are deleted first.
void TfrmPastelAlloc::FillGrid(const QList<AllocationRow>& rows)
{
    m_rows = rows;
    cxGridPaid->setRowCount(0);
    cxGridPaid->setRowCount(int(m_rows.size()));
    for (int row = 0; row < m_rows.size(); ++row)
        showRow(row);
    fitColumns(cxGridPaid);
}

// Rebuilds the whole row, as a change of one amount can also alter the paid tick. The table's own
// signals are blocked meanwhile, but its model still reports the changes, so the view repaints.
// setItem deletes the item it replaces, so no pointer to a cell may be kept over this call.
void TfrmPastelAlloc::showRow(int row)
{
    const AllocationRow& r = m_rows[row];
    const QSignalBlocker quiet(cxGridPaid);
    const auto right = Qt::AlignRight | Qt::AlignVCenter;
    cxGridPaid->setItem(row, colAccount, readOnlyItem(r.account));
    cxGridPaid->setItem(row, colName, readOnlyItem(r.name));
    cxGridPaid->setItem(row, colBillDate, dateItem(r.billDate));
    cxGridPaid->setItem(row, colDocumentNr, readOnlyItem(r.invoiceNr));
    cxGridPaid->setItem(row, colGoods, numberItem(r.goods));
    cxGridPaid->setItem(row, colVat, numberItem(r.vat));
    cxGridPaid->setItem(row, colTotal, numberItem(r.total()));
    // The two amounts are plain items, which are editable by default; that lets the delegate open
    // an editor on them.
    auto* allocated = new QTableWidgetItem(money(r.allocated));
    allocated->setTextAlignment(right);
    cxGridPaid->setItem(row, colAllocated, allocated);
    auto* writeOff = new QTableWidgetItem(ShowTyped(ValueKind::Money, r.writeOff));
    writeOff->setTextAlignment(right);
    cxGridPaid->setItem(row, colWriteOff, writeOff);
    cxGridPaid->setItem(row, colPaid, tickItem(r.paid, false));
    cxGridPaid->setItem(row, colDocType, readOnlyItem(QString::number(r.docType)));
}

// Called by the delegate, which is set on colAllocated and colWriteOff only, so a column other
// than the first means the write-off. The paid flag is worked out again from both amounts and the
// total before the redraw. The change stays in m_rows until btnSaveClick.
void TfrmPastelAlloc::amountEdited(int row, int column, double value)
{
    AllocationRow& r = m_rows[row];
    (column == colAllocated ? r.allocated : r.writeOff) = value;
    r.paid = AllocationPaid(r.allocated, r.writeOff, r.total());
    showRow(row);
}

// If the load throws, FillGrid is not reached and the rows in view stay. The cursor is restored on
// both paths, before the message in the failing one.
void TfrmPastelAlloc::btnLoadNotPaidClick()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        FillGrid(m_alloc.LoadNotPaid());
        QApplication::restoreOverrideCursor();
    } catch (const std::exception& e) {
        QApplication::restoreOverrideCursor();
        showMessage(FailureText(e), maker::tiError, QStringLiteral("ERROR"));
    }
}

void TfrmPastelAlloc::btnLoadSelectiveClick() { setFrameWidth(kWideWidth); }

// Refuses to load over open entries. A failed read leaves the panel open with the range still
// typed in; only success narrows the window again.
void TfrmPastelAlloc::btnLoadTransactionsClick()
{
    if (!m_rows.isEmpty()) {
        showMessage(QStringLiteral("The current transactions have not been completed\rPlease save or abort the entries"));
        return;
    }
    try {
        FillGrid(rbCustomer->isChecked()
                     ? m_alloc.LoadRange(AllocationRange::Account, edtCustStart->text(), edtCustEnd->text())
                     : m_alloc.LoadRange(AllocationRange::InvoiceNr, edtInvStart->text(), edtInvEnd->text()));
    } catch (const std::exception& e) {
        showMessage(FailureText(e), maker::tiError, QStringLiteral("ERROR"));
        return;
    }
    setFrameWidth(kNarrowWidth);
}

void TfrmPastelAlloc::btnGetAllocationsClick()
{
    if (m_rows.isEmpty()
        || !askYes(QStringLiteral("This function will retrieve the allocations for all unpaid \rDocuments\r\rWould you like to "
                                  "continue"),
                   maker::mrYes))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    cxGridPaid->setEnabled(false);
    try {
        // The callback redraws the row just handled and lets the window repaint. User input is
        // held back meanwhile, so no click or key can start a load or a save while m_rows is in
        // use.
        m_alloc.GetAllocations(m_rows, [this](int row) {
            showRow(row);
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    } catch (const std::exception& e) {
        showMessage(FailureText(e), maker::tiError, QStringLiteral("ERROR"));
    }
    // Redrawn after a failure too, since rows may have been changed before the exception.
    for (int row = 0; row < m_rows.size(); ++row)
        showRow(row);
    cxGridPaid->setEnabled(true);
    QApplication::restoreOverrideCursor();
}

void TfrmPastelAlloc::btnSaveClick()
{
    if (m_rows.isEmpty()
        || !askYes(QStringLiteral("This will save the allocation values made\rDo you wish to continue"), maker::mrYes))
        return;
    // The entries are dropped only after Save has returned. If it throws, they stay in m_rows and
    // in the grid, and the user can save again or abort.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        m_alloc.Save(m_rows);
        QApplication::restoreOverrideCursor();
    } catch (const std::exception& e) {
        QApplication::restoreOverrideCursor();
        showMessage(FailureText(e), maker::tiError, QStringLiteral("ERROR"));
        return;
    }
    showMessage(QStringLiteral("Operation completed, allocations saved"));
    FillGrid({});
}

// No is the default button here, as the entries go without being saved; saving and fetching
// default to Yes.
void TfrmPastelAlloc::btnAbortClick()
{
    if (!m_rows.isEmpty() && askYes(QStringLiteral("Abort changes made \r\rAre you sure"), maker::mrNo))
        FillGrid({});
}

void TfrmPastelAlloc::findCustomer(QLineEdit* edit)
{
    try {
        // FinderSelection outlives the dialog. Cleared first, it stays blank when nothing is
        // chosen, and the edit then keeps its text instead of taking an earlier choice.
        FinderSelection.clear();
        TfrmFinder finder(this);
        finder.SetFinderType(fkCustomers);
        finder.exec();
        if (!FinderSelection.trimmed().isEmpty())
            edit->setText(FinderSelection.trimmed());
    } catch (const std::exception& e) {
        showMessage(QStringLiteral("ERROR: ") + FailureText(e), maker::tiError);
    }
}

void TfrmPastelAlloc::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    platform::ui::PlaceAtTop(this, &m_placed);
}

void TfrmPastelAlloc::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Centred across the work area whenever the width changes.
    QWidget* frame = platform::ui::ChildFrame(this);
    // Only x changes, so the vertical position stays: a frame of 1000 in an area of 1600 goes to x
    // = 300. A frame without a parent is not moved.
    if (QWidget* area = frame->parentWidget())
        frame->move((area->width() - frame->width()) / 2, frame->y());
}

// Open entries need a confirmation, with No as the default; ignoring the event keeps the window
// and its rows. Without entries it closes at once.
void TfrmPastelAlloc::closeEvent(QCloseEvent* event)
{
    if (!m_rows.isEmpty()
        && !askYes(QStringLiteral("You have open allocation transactions in view\rclosing this screen without saving, will "
                                  "mean \rany changes will not be updated. \r\rAre you sure you want to close without saving"),
                   maker::mrNo)) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

// False while the grid has the focus, so that Enter is left to the grid there.
bool TfrmPastelAlloc::EnterMovesFocus() const { return !cxGridPaid->hasFocus(); }

} // namespace desktop
