/*
 * Reverses lines of a posted bill that the user picks in a grid. Loading a bill number fills
 * m_reversal.lines and showLines() draws them; undoing reads the ticks back by row, adds the date
 * and output choices and runs m_reversal.Undo(). An empty line list afterwards tells that the bill
 * is finished with. m_listOpen guards this order: it is set by a successful load and cleared by a
 * failed one or by a finished reversal. The output choices come from the bill settings at
 * construction and are saved when the window closes.
 */
#include "desktop/billing/views/ufrmUndoBill.h"
#include "desktop/billing/views/GridItems.h"

#include "desktop/billing/RunMessages.h"
#include "desktop/core/SettingsFile.h"
#include "desktop/core/ufbData.h"
#include "desktop/core/views/BrowseField.h"
#include "desktop/core/views/ufrmFinder.h"

#include "maker/zynTaskDialog.h"
#include "platform/report/PreviewWidget.h"
#include "platform/ui/ChildWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace desktop {

namespace {

// Assigned to the grid by position, so the order must match the column numbers used in
// showLines(), and there must be one caption for each of the colCount columns.
const QStringList kCaptions{
    QStringLiteral("Undo bill"),      QStringLiteral("ID"),           QStringLiteral("BILLID"),
    QStringLiteral("Date of Bill"),   QStringLiteral("Bill Nr."),     QStringLiteral("Invoice Nr."),
    QStringLiteral("Posted"),         QStringLiteral("Reversed Before"), QStringLiteral("Timesheet Nr."),
    QStringLiteral("Discount %"),     QStringLiteral("Discount Info "), QStringLiteral("Customer Account"),
    QStringLiteral("Customer Name"),  QStringLiteral("Fee details"),  QStringLiteral("Employee ID"),
    QStringLiteral("Rate Title"),     QStringLiteral("Work Date"),    QStringLiteral("Billing Type"),
    QStringLiteral("Rate Type"),      QStringLiteral("Brief Details"), QStringLiteral("Qty"),
    QStringLiteral("Rate")};

void showError(const std::exception& e)
{
    maker::ShowTaskMessage(QString(), QStringLiteral("ERROR"), FailureText(e), maker::cbOK, maker::tiError, 0);
}

} // namespace

// When the caller passes no ui, the window creates its own output dialogs and m_ui refers to
// those, so later code can use m_ui without a null test. report and pdf are the caller's objects
// and must outlive the window.
TfrmUndoBill::TfrmUndoBill(QWidget* parent, platform::report::Report& report, platform::report::PdfExport& pdf,
                           platform::report::OutputUi* ui, MailContext mail)
    : ChildForm(parent), m_reversal(fbData()), m_report(report), m_pdf(pdf),
      m_ownUi(ui ? nullptr : std::make_unique<platform::report::WidgetOutputUi>(this)), m_ui(ui ? *ui : *m_ownUi),
      m_mail(std::move(mail))
{
    setObjectName(QStringLiteral("frmUndobill"));
    setWindowTitle(QStringLiteral("Reverse selected Bill"));
    resize(1000, 560);

    const BillSettings settings = LoadBillSettings(SettingsFileName());
    edtBillNo = new QLineEdit(this);
    edtBillNo->setObjectName(QStringLiteral("edtBillNo"));
    // The limit holds for text set by the program too: a longer number put in by FindBill() would
    // be cut to eight characters.
    edtBillNo->setMaxLength(8);
    // Bill numbers are upper case; what is typed shows as it is stored.
    connect(edtBillNo, &QLineEdit::textEdited, this, [this](const QString& text) {
        // setText() moves the cursor to the end, which would disturb typing in the middle of a
        // number. Typing b after the A of "A12" gives "Ab12" with the cursor at 2; the text
        // becomes "AB12" and the cursor returns to 2. setText() does not emit textEdited, so this
        // handler does not call itself.
        const int cursor = edtBillNo->cursorPosition();
        edtBillNo->setText(text.toUpper());
        edtBillNo->setCursorPosition(cursor);
    });
    QWidget* billNoRow = WithBrowseButton(edtBillNo, &btnFindBill, this);
    // F5 opens the finder only while the bill number editor has the focus.
    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), edtBillNo, nullptr, nullptr, Qt::WidgetShortcut);
    connect(f5, &QShortcut::activated, this, &TfrmUndoBill::FindBill);
    connect(btnFindBill, &QToolButton::clicked, this, &TfrmUndoBill::FindBill);
    edtBillDate = new QDateEdit(QDate::currentDate(), this);
    edtBillDate->setCalendarPopup(true);
    cbReportDest = new QComboBox(this);
    cbReportDest->addItems(BillDestinationItems());
    // A stored index may not fit the list: with four items, 7 becomes 3 and -1 becomes 0. The list
    // needs at least one item, otherwise the upper bound would fall below the lower one.
    cbReportDest->setCurrentIndex(std::clamp(settings.billOutput, 0, int(cbReportDest->count() - 1)));
    cbSaveEML = new QCheckBox(QStringLiteral("Save emails as local EML file"), this);
    cbSaveEML->setChecked(settings.saveEmlLocal);
    btnLoadTrans = new QPushButton(QStringLiteral("Load Transactions"), this);
    btnUndo = new QPushButton(QStringLiteral("Undo selected billings..."), this);
    cxButton1 = new QPushButton(QStringLiteral("Reset Grid"), this);
    cxButton1->setToolTip(QStringLiteral("Reset Grid"));

    cxGridTransaction = new QTableWidget(0, colCount, this);
    cxGridTransaction->setObjectName(QStringLiteral("cxGridTransaction"));
    cxGridTransaction->setHorizontalHeaderLabels(kCaptions);
    cxGridTransaction->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGridTransaction->verticalHeader()->hide();
    // The reset also provides the starting layout, so the initial and the restored grid cannot
    // differ. The grid must already have its columns here.
    cxButton1Click();

    auto* options = new QGridLayout;
    options->addWidget(new QLabel(QStringLiteral("Please select bill number to undo: "), this), 0, 0);
    options->addWidget(billNoRow, 0, 1);
    options->addWidget(btnLoadTrans, 0, 2);
    options->addWidget(new QLabel(QStringLiteral("Date of undo:"), this), 1, 0);
    options->addWidget(edtBillDate, 1, 1);
    options->addWidget(new QLabel(QStringLiteral("Output reversal to:"), this), 2, 0);
    options->addWidget(cbReportDest, 2, 1);
    options->addWidget(cbSaveEML, 3, 1);
    options->setColumnStretch(3, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cxButton1);
    buttons->addStretch();
    buttons->addWidget(btnUndo);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(options);
    layout->addWidget(cxGridTransaction, 1);
    layout->addLayout(buttons);

    connect(btnLoadTrans, &QPushButton::clicked, this, &TfrmUndoBill::btnLoadTransClick);
    connect(btnUndo, &QPushButton::clicked, this, &TfrmUndoBill::btnUndoClick);
    connect(cxButton1, &QPushButton::clicked, this, &TfrmUndoBill::cxButton1Click);
}

// Only fills in the number; the lines are read when the user loads them. FinderSelection is shared
// with the finder, and clearing it beforehand keeps a cancelled search from bringing back an older
// choice.
void TfrmUndoBill::FindBill()
{
    try {
        FinderSelection.clear();
        TfrmFinder finder(this);
        finder.SetFinderType(fkBillNumbers);
        finder.exec();
        if (!FinderSelection.trimmed().isEmpty())
            edtBillNo->setText(FinderSelection.trimmed());
    } catch (const std::exception& e) {
        showError(e);
    }
}

void TfrmUndoBill::btnLoadTransClick()
{
    // A blank number leaves the list on screen untouched.
    if (edtBillNo->text().trimmed().isEmpty())
        return;
    try {
        m_reversal.Load(edtBillNo->text());
        m_listOpen = true;
    } catch (const std::exception& e) {
        // Drops the lines of the bill loaded before. Otherwise they would stand under the new
        // number and could be reversed by mistake.
        m_reversal.lines.clear();
        m_listOpen = false;
        showError(e);
    }
    // Runs after success and failure alike, so the grid matches m_reversal.lines in both cases.
    showLines();
}

// Grid row n shows lines[n], and btnUndoClick() reads the ticks back by that number. Sorting the
// grid by itself would break this link and reverse the wrong lines.
void TfrmUndoBill::showLines()
{
    const QList<ReversalLine>& lines = m_reversal.lines;
    cxGridTransaction->setRowCount(0);
    cxGridTransaction->setRowCount(int(lines.size()));
    // The lock applies to the document as a whole, so it is asked once and decides for all rows
    // whether the undo tick can be changed.
    const bool locked = m_reversal.WholeDocumentLocked();
    for (int row = 0; row < lines.size(); ++row) {
        const ReversalLine& l = lines[row];
        const auto text = [&](int column, const QString& value) { cxGridTransaction->setItem(row, column, readOnlyItem(value)); };
        cxGridTransaction->setItem(row, colUndoBill, tickItem(l.undo, !locked));
        // This and the next column are filled but hidden by cxButton1Click().
        text(colID, QString::number(l.id));
        text(colBillID, QString::number(l.billId));
        cxGridTransaction->setItem(row, colBillDate, dateItem(l.billDate));
        text(colBillNo, l.billNo);
        text(colInvoiceNr, l.invoiceNr);
        cxGridTransaction->setItem(row, colPosted, tickItem(l.posted, false));
        cxGridTransaction->setItem(row, colReversed, tickItem(l.reversedBefore, false));
        text(colTimesheetNr, l.timesheetNr);
        cxGridTransaction->setItem(row, colDiscount, numberItem(l.discount));
        text(colDiscountInfo, l.discountInfo);
        text(colAccount, l.account);
        text(colCustomerName, l.customerName);
        // Puts fee details of several lines on one line, so that they fit a grid row.
        text(colFeeDetails, l.feeDetails.simplified());
        text(colEmpID, l.empId);
        text(colRateTitle, l.rateTitle);
        cxGridTransaction->setItem(row, colWorkDate, dateItem(l.workDate));
        text(colBillType, ReversalBillTypeText(l.billType));
        text(colRateType, RateTypeText(l.rateType));
        text(colBrief, l.brief);
        cxGridTransaction->setItem(row, colQty, numberItem(l.qty));
        cxGridTransaction->setItem(row, colRate, numberItem(l.rate));
    }
    fitColumns(cxGridTransaction);
}

// Hands the ticks and options to m_reversal, runs the reversal and then judges by the remaining
// lines whether the list is finished.
void TfrmUndoBill::btnUndoClick()
{
    if (!m_listOpen)
        return;
    // The ticks exist only in the grid until here. The second bound keeps item() from being asked
    // for a row the grid does not have, where it would return null.
    for (int row = 0; row < m_reversal.lines.size() && row < cxGridTransaction->rowCount(); ++row)
        m_reversal.lines[row].undo = cxGridTransaction->item(row, colUndoBill)->checkState() == Qt::Checked;
    m_reversal.undoDate = edtBillDate->date();
    m_reversal.destination = cbReportDest->currentIndex();
    m_reversal.saveEmlLocal = cbSaveEML->isChecked();

    // Should events be handled while Undo() runs, a second click or another load could otherwise
    // change the lines it is working on.
    for (QWidget* control : std::initializer_list<QWidget*>{btnLoadTrans, btnUndo, edtBillNo})
        control->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        m_reversal.Undo({m_report, m_pdf, m_ui, {}}, m_mail);
    } catch (const std::exception& e) { // a failure after the reversal (sending the queued mails)
        // The exception ends here so that the cursor is restored and the controls are enabled
        // again on this path too.
        showError(e);
    }
    QApplication::restoreOverrideCursor();
    for (QWidget* control : std::initializer_list<QWidget*>{btnLoadTrans, btnUndo, edtBillNo})
        control->setEnabled(true);
    // A reversal that ran (confirmed or not) closes the list; one stopped before it began keeps it.
    if (m_reversal.lines.isEmpty()) {
        m_listOpen = false;
        edtBillNo->clear();
    }
    // Empties the grid after a finished reversal; a list that was kept is drawn again with the
    // ticks just copied into it.
    showLines();
}

// Puts the columns back in numerical order, hides the two id columns and fits the widths.
void TfrmUndoBill::cxButton1Click()
{
    QHeaderView* header = cxGridTransaction->horizontalHeader();
    for (int column = 0; column < colCount; ++column) {
        // Works from left to right, so columns already placed are not moved again. The position is
        // looked up each time because a move shifts others: from the order 2, 0, 1, moving column
        // 0 gives 0, 2, 1, and moving column 1 then gives 0, 1, 2.
        header->moveSection(header->visualIndex(column), column);
        cxGridTransaction->setColumnHidden(column, column == colID || column == colBillID);
    }
    fitColumns(cxGridTransaction);
}

void TfrmUndoBill::FormCloseQuery()
{
    // Reads the settings afresh instead of keeping those from construction, so that values saved
    // elsewhere in the meantime survive; only the two fields shown in this window are replaced.
    BillSettings settings = LoadBillSettings(SettingsFileName());
    settings.saveEmlLocal = cbSaveEML->isChecked();
    settings.billOutput = cbReportDest->currentIndex();
    SaveBillSettings(SettingsFileName(), settings);
}

void TfrmUndoBill::closeEvent(QCloseEvent* event)
{
    // A failure to save is reported but does not hold the window open.
    try {
        FormCloseQuery();
    } catch (const std::exception& e) {
        showError(e);
    }
    QWidget::closeEvent(event);
}

// In the grid Enter works the tick boxes as usual.
bool TfrmUndoBill::EnterMovesFocus() const { return !cxGridTransaction->hasFocus(); }

} // namespace desktop
