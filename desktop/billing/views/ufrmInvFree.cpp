/*
 * Walks the user through a four-page wizard that bills one account's timesheets at an adjusted
 * total. The pages pick account and date, tick entries, set the amounts and options, and fine-tune
 * totals per rate group. The figures live in m_wd: editors write typed values into it and are then
 * refreshed from it, so the screen follows the model. Table rows match m_wd.entries and
 * m_wd.groups by index, so the tables must stay unsorted. Programmatic table changes block
 * signals, because the itemChanged handlers write to m_wd.
 */
#include "desktop/billing/views/ufrmInvFree.h"
#include "desktop/billing/views/GridItems.h"

#include "desktop/billing/BillReversal.h"
#include "desktop/billing/BillRun.h"
#include "desktop/billing/RunMessages.h"
#include "desktop/core/CoreRoutines.h"
#include "desktop/core/CoreSettings.h"
#include "desktop/core/Presence.h"
#include "desktop/core/ufbData.h"
#include "desktop/core/views/BrowseField.h"
#include "desktop/core/views/ufrmFinder.h"

#include "maker/zynTaskDialog.h"
#include "platform/ini/IniFile.h"
#include "platform/report/PreviewWidget.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace desktop {

namespace {

// Settings section holding the dialog's Left and Top, read in the constructor and written in done.
const QString kSection = QStringLiteral("AdjInvoice");

// The attachment groups, read again each time the list drops down.
class AttachmentGroupBox : public QComboBox {
public:
    using QComboBox::QComboBox;
    // Rebuilds the list before showing it and finds the earlier choice again by its data, not its
    // position. With group 12 chosen, the list may come back in another order and 12 is still
    // selected; if 12 is gone, findData gives -1 and max turns that into 0, the blank entry. If
    // reading fails, the message appears and the blank entry remains available.
    void showPopup() override
    {
        const QVariant current = currentData();
        clear();
        addItem(QString());
        try {
            for (const AttachmentGroup& g : ReadAttachmentGroups())
                addItem(g.details, g.subId);
        } catch (const std::exception& e) {
            maker::ShowTaskMessage(QString(), QStringLiteral("ERROR"), FailureText(e), maker::cbOK, maker::tiError, 0);
        }
        setCurrentIndex(std::max(0, findData(current)));
        QComboBox::showPopup();
    }
};

void showError(const std::exception& e)
{
    maker::ShowTaskMessage(QString(), QStringLiteral("ERROR"), FailureText(e), maker::cbOK, maker::tiError, 0);
}

// A type outside 1 to 4 shows as an empty cell.
QString billTypeText(int billType)
{
    switch (billType) {
    case 1:
        return QStringLiteral("Billable");
    case 2:
        return QStringLiteral("Not Chargeable");
    case 3:
        return QStringLiteral("Do Not Bill");
    case 4:
        return QStringLiteral("Correction");
    default:
        return {};
    }
}

// Tries the user's locale first, then the plain form with a decimal point. In an English locale
// "1,234.50" passes the first attempt as 1234.5; in a French one "12.5" fails there and the second
// attempt gives 12.5. Empty or other text gives nullopt, so callers can tell a bad entry from a
// zero.
std::optional<double> parseNumber(const QString& text)
{
    bool ok = false;
    double value = QLocale().toDouble(text.trimmed(), &ok);
    if (!ok)
        value = text.trimmed().toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

QTableWidget* makeGrid(QWidget* parent, const QString& name, const QStringList& captions)
{
    auto* grid = new QTableWidget(0, int(captions.size()), parent);
    grid->setObjectName(name);
    grid->setHorizontalHeaderLabels(captions);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->verticalHeader()->hide();
    return grid;
}

// Restores the column order from left to right: when a column is handled, those before it are
// already in place. From the order 2, 0, 1, column 0 moves from position 1 to 0, giving 0, 2, 1;
// then column 1 moves from position 2 to 1, giving 0, 1, 2. Columns not in the hidden list are
// shown again.
void resetGrid(QTableWidget* grid, const QList<int>& hidden)
{
    QHeaderView* header = grid->horizontalHeader();
    for (int column = 0; column < grid->columnCount(); ++column) {
        header->moveSection(header->visualIndex(column), column);
        grid->setColumnHidden(column, hidden.contains(column));
    }
    fitColumns(grid);
}

} // namespace

// Builds the four pages and wires their editors to m_wd. The page constants serve as stack indexes
// in showPage and currentPage, so the pages must be added in the order of those constants. The
// presence pointer may be null, and a null ui makes the dialog create its own widget output.
TfrmInvFree::TfrmInvFree(QWidget* parent, platform::report::Report& report, platform::report::PdfExport& pdf,
                         Presence* presence, platform::report::OutputUi* ui, MailContext mail)
    : DialogForm(parent), m_wd(fbData()), m_report(report), m_pdf(pdf),
      m_ownUi(ui ? nullptr : std::make_unique<platform::report::WidgetOutputUi>(this)), m_ui(ui ? *ui : *m_ownUi),
      m_presence(presence), m_mail(std::move(mail))
{
    setObjectName(QStringLiteral("frmInvFree"));
    setWindowTitle(QStringLiteral("Invoice Write Down/Up Adjustment"));
    resize(980, 600);
    wizInvoice = new QStackedWidget(this);

    // Welcome: the account and the date.
    auto* welcome = new QWidget(wizInvoice);
    edtCustomerCode = new QLineEdit(welcome);
    edtCustomerCode->setObjectName(QStringLiteral("edtCustomerCode"));
    // A length of zero or less sets no limit, so the field still accepts input when no length is
    // known.
    if (const int accountLength = CustomerAccountLength(fbData().zynDB); accountLength > 0)
        edtCustomerCode->setMaxLength(accountLength); // any account whole
    QWidget* codeRow = WithBrowseButton(edtCustomerCode, &btnFindCustomer, welcome);
    // The widget context makes F5 open the finder only while the account field has the focus.
    auto* f5 = new QShortcut(QKeySequence(Qt::Key_F5), edtCustomerCode, nullptr, nullptr, Qt::WidgetShortcut);
    connect(f5, &QShortcut::activated, this, &TfrmInvFree::FindCustomer);
    connect(btnFindCustomer, &QToolButton::clicked, this, &TfrmInvFree::FindCustomer);
    lblName = new QLabel(welcome);
    connect(edtCustomerCode, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Typing "abC" calls setText with "ABC", which raises this signal again; that inner call
        // finds the text already upper case and looks up the name. The outer call then returns, so
        // the lookup runs once. setText moves the cursor to the end, hence the saved position.
        if (text != text.toUpper()) { // account codes are upper case; what is typed shows as it is kept
            const int cursor = edtCustomerCode->cursorPosition();
            edtCustomerCode->setText(text.toUpper());
            edtCustomerCode->setCursorPosition(cursor);
            return;
        }
        try {
            lblName->setText(GetCustomerName(text.trimmed()));
        } catch (const std::exception& e) {
            lblName->clear();
            showError(e);
        }
    });
    const QDate today = QDate::currentDate();
    // Defaults to the last day of the current month, so a dialog opened on 10 February 2024 offers
    // 29 February.
    edtDate = new QDateEdit(QDate(today.year(), today.month(), today.daysInMonth()), welcome);
    edtDate->setCalendarPopup(true);
    auto* welcomeForm = new QFormLayout(welcome);
    welcomeForm->addRow(QStringLiteral("Timesheets for customer account: "), codeRow);
    welcomeForm->addRow(QString(), lblName);
    welcomeForm->addRow(QStringLiteral("Timesheets up to and including: "), edtDate);
    wizInvoice->addWidget(welcome);

    // Timesheets: what to bill.
    auto* timesheets = new QWidget(wizInvoice);
    // The captions must keep the order of the bc column constants, through which showEntries and
    // setReady address the cells.
    cxGridBilling = makeGrid(timesheets, QStringLiteral("cxGridBilling"),
                             {QStringLiteral("Ready to bill"), QStringLiteral("Work Date"), QStringLiteral("Employee ID"),
                              QStringLiteral("Employee Name"), QStringLiteral("Rate type"), QStringLiteral("Rate code"),
                              QStringLiteral("Rate details"), QStringLiteral("Bill details"), QStringLiteral("Brief Details"),
                              QStringLiteral("Charge Qty"), QStringLiteral("Rate"), QStringLiteral("Billables"),
                              QStringLiteral("Bill No.")});
    cxGridBilling->setSelectionMode(QAbstractItemView::ExtendedSelection);
    btnOn = new QPushButton(QStringLiteral("Selected to Bill"), timesheets);
    btnOff = new QPushButton(QStringLiteral("Selected to not Bill"), timesheets);
    btnReset = new QPushButton(QStringLiteral("Reset Grid"), timesheets);
    auto* timesheetButtons = new QHBoxLayout;
    timesheetButtons->addWidget(btnReset);
    timesheetButtons->addStretch();
    timesheetButtons->addWidget(btnOn);
    timesheetButtons->addWidget(btnOff);
    auto* timesheetLayout = new QVBoxLayout(timesheets);
    timesheetLayout->addWidget(cxGridBilling, 1);
    timesheetLayout->addLayout(timesheetButtons);
    wizInvoice->addWidget(timesheets);
    connect(btnOn, &QPushButton::clicked, this, [this] { btnOnClick(true); });
    connect(btnOff, &QPushButton::clicked, this, [this] { btnOnClick(false); });
    connect(btnReset, &QPushButton::clicked, this, &TfrmInvFree::resetBillingGrid);
    // A tick is saved at once.
    connect(cxGridBilling, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // itemChanged also fires for changes made by code. showEntries and setReady block the
        // table's signals for that reason; otherwise each refresh would come back here as a tick
        // to save.
        if (item->column() == bcReady)
            setReady({item->row()}, item->checkState() == Qt::Checked);
    });

    // Amounts.
    auto* amounts = new QWidget(wizInvoice);
    edtBillAmount = new QLineEdit(amounts);
    edtBillAmount->setReadOnly(true);
    edtAdjAmount = new QLineEdit(amounts);
    edtAdjAmount->setObjectName(QStringLiteral("edtAdjAmount"));
    edtGoodsTotal = new QLineEdit(amounts);
    edtGoodsTotal->setObjectName(QStringLiteral("edtGoodsTotal"));
    for (QLineEdit* e : {edtBillAmount, edtAdjAmount, edtGoodsTotal})
        e->setAlignment(Qt::AlignRight);
    edtBillDate = new QDateEdit(today, amounts);
    edtBillDate->setCalendarPopup(true);
    edtFreeText = new QPlainTextEdit(amounts);
    edtFreeText->setTabChangesFocus(true);
    edtWriteDown = new QComboBox(amounts);
    edtWriteDown->addItems(WriteDownMethodItems());
    cbReportDest = new QComboBox(amounts);
    cbReportDest->addItems(BillDestinationItems());
    cbSaveEML = new QCheckBox(QStringLiteral("Save emails as local EML file"), amounts);
    cbSaveEML->setChecked(true);
    cbSummary = new QCheckBox(QStringLiteral("Include summary activity sheets"), amounts);
    cbSummary->setChecked(true);
    edtEmlAttachment = new AttachmentGroupBox(amounts);
    // Starts with just the blank entry; the groups are read when the list first drops down, so a
    // read failure can't hinder opening the dialog.
    edtEmlAttachment->addItem(QString());
    auto* amountsForm = new QFormLayout(amounts);
    amountsForm->addRow(QStringLiteral("Total amount selected to bill"), edtBillAmount);
    amountsForm->addRow(QStringLiteral("Total amount to deduct/add to/from invoice"), edtAdjAmount);
    amountsForm->addRow(QStringLiteral("New Total value for invoice"), edtGoodsTotal);
    amountsForm->addRow(QStringLiteral("Date of Invoice"), edtBillDate);
    amountsForm->addRow(QStringLiteral("Text to appear on invoice "), edtFreeText);
    amountsForm->addRow(QStringLiteral("Write down method: "), edtWriteDown);
    amountsForm->addRow(QStringLiteral("Output bills to: "), cbReportDest);
    amountsForm->addRow(QString(), cbSaveEML);
    amountsForm->addRow(QString(), cbSummary);
    amountsForm->addRow(QStringLiteral("Email Attachments"), edtEmlAttachment);
    wizInvoice->addWidget(amounts);
    connect(edtAdjAmount, &QLineEdit::editingFinished, this, [this] {
        double value = 0;
        // editingFinished also fires when the user merely tabs through. isModified is true after
        // typing and reset by setText, so the formatted text of an untouched field isn't fed back
        // into m_wd as a new amount.
        if (edtAdjAmount->isModified() && takeAmount(edtAdjAmount, QStringLiteral("Total amount to deduct/add to/from invoice"), value)) {
            m_wd.SetAdjustment(value);
            showAmounts();
        }
    });
    connect(edtGoodsTotal, &QLineEdit::editingFinished, this, [this] {
        double value = 0;
        if (edtGoodsTotal->isModified() && takeAmount(edtGoodsTotal, QStringLiteral("New Total value for invoice"), value)) {
            m_wd.SetNewTotal(value);
            // Refreshes the three amounts together, so the adjustment field shows what m_wd makes
            // of the new total.
            showAmounts();
        }
    });

    // Rate groups.
    auto* finalPage = new QWidget(wizInvoice);
    gridRates = makeGrid(finalPage, QStringLiteral("gridRates"),
                         {QStringLiteral("Employee ID"), QStringLiteral("Hours"), QStringLiteral("New Hours"), QStringLiteral("Rate"),
                          QStringLiteral("New Rate"), QStringLiteral("Org. Total Billable"), QStringLiteral("New Total Billable"),
                          QStringLiteral("Rate %"), QStringLiteral("Hour %")});
    btnResetAdj = new QPushButton(QStringLiteral("Reset Grid"), finalPage);
    lblStatus = new QLabel(finalPage);
    auto* finalButtons = new QHBoxLayout;
    finalButtons->addWidget(btnResetAdj);
    finalButtons->addWidget(lblStatus, 1);
    auto* finalLayout = new QVBoxLayout(finalPage);
    finalLayout->addWidget(gridRates, 1);
    finalLayout->addLayout(finalButtons);
    wizInvoice->addWidget(finalPage);
    connect(btnResetAdj, &QPushButton::clicked, this, &TfrmInvFree::resetRatesGrid);
    connect(gridRates, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // Of this grid's cells, just the new total is taken as input; the row number is the group
        // index. Whether the text parses or not, showRate then redraws the row from m_wd, so a bad
        // entry is replaced by the stored total and a good one brings its group's other figures up
        // to date.
        if (item->column() != RateNewTotal)
            return;
        const std::optional<double> total = parseNumber(item->text());
        if (!total) {
            maker::ShowTaskMessage(QString(), QString(),
                                   QStringLiteral("New Total Billable: \"%1\" is not an amount.").arg(item->text()), maker::cbOK,
                                   maker::tiWarning, 0);
        } else {
            m_wd.SetGroupNewTotal(item->row(), *total);
        }
        showRate(item->row());
    });

    btnBack = new QPushButton(QStringLiteral("< Back"), this);
    btnNext = new QPushButton(QStringLiteral("Next >"), this);
    btnFinish = new QPushButton(QStringLiteral("Finish"), this);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    // Keeps Enter from pressing a wizard button, since a QDialog makes its buttons auto-default.
    for (QPushButton* b : {btnBack, btnNext, btnFinish, btnCancel})
        b->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {btnBack, btnNext, btnFinish, btnCancel})
        buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(wizInvoice, 1);
    layout->addLayout(buttons);
    connect(btnBack, &QPushButton::clicked, this, &TfrmInvFree::goBack);
    connect(btnNext, &QPushButton::clicked, this, [this] {
        // Each page has its own way forward because each must check or store different things. The
        // last page has no case, as Next is hidden there.
        switch (currentPage()) {
        case wizWelcome:
            wizWelcomeNextButtonClick();
            break;
        case wizTimesheets:
            wizInvoiceInfoEnterPage(false);
            break;
        case wizInvoiceInfo:
            wizInvoiceInfoNextButtonClick();
            break;
        default:
            break;
        }
    });
    connect(btnFinish, &QPushButton::clicked, this, &TfrmInvFree::wizFinalFinishButtonClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Applied before the first page appears, so the tables start in the same state that their
    // reset buttons restore.
    resetBillingGrid();
    resetRatesGrid();
    showPage(wizWelcome);
    try {
        const platform::ini::IniFile ini(GetDesktopSettingsFile());
        // Without a stored Left the dialog keeps its default position. A failure to read the
        // settings is reported, and the dialog still opens.
        if (ini.ValueExists(kSection, QStringLiteral("Left")))
            move(ini.ReadInteger(kSection, QStringLiteral("Left"), x()), ini.ReadInteger(kSection, QStringLiteral("Top"), y()));
    } catch (const std::exception& e) {
        showError(e);
    }
}

int TfrmInvFree::currentPage() const { return wizInvoice->currentIndex(); }

// Switches the page and adjusts the buttons, nothing more. Callers must load or refresh the page's
// data themselves, and do so first, so that a failed load doesn't leave the user on an empty page.
void TfrmInvFree::showPage(int page)
{
    wizInvoice->setCurrentIndex(page);
    btnBack->setEnabled(page != wizWelcome);
    btnNext->setVisible(page != wizFinal);
    btnFinish->setVisible(page == wizFinal);
    btnOn->setVisible(page == wizTimesheets);
    btnOff->setVisible(page == wizTimesheets);
}

void TfrmInvFree::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Later show events stop here, so the presence query goes out once per dialog.
    if (m_painted)
        return;
    m_painted = true;
    if (m_presence && m_presence->Active())
        m_presence->SendQuery();
    edtCustomerCode->setFocus();
}

void TfrmInvFree::FindCustomer()
{
    try {
        // FinderSelection outlives the finder, so it is cleared first; otherwise an old pick could
        // be taken for a new one after the finder is cancelled.
        FinderSelection.clear();
        TfrmFinder finder(this);
        finder.SetFinderType(fkCustomers);
        finder.exec();
        // Goes through textChanged like typed input, which converts the code to upper case and
        // fills in the name. Without a pick the field keeps its text.
        if (!FinderSelection.trimmed().isEmpty())
            edtCustomerCode->setText(FinderSelection.trimmed());
    } catch (const std::exception& e) {
        showError(e);
    }
}

// An empty account just returns the focus to its field. Otherwise account and date must be stored
// before the entries load, since LoadEntries takes no arguments.
void TfrmInvFree::wizWelcomeNextButtonClick()
{
    if (edtCustomerCode->text().trimmed().isEmpty()) {
        edtCustomerCode->setFocus();
        return;
    }
    if (m_presence)
        m_presence->WarnEntryFormOpen();
    m_wd.account = edtCustomerCode->text().trimmed();
    m_wd.upTo = edtDate->date();
    wizTimesheetsEnterPage();
}

// A false result and an exception both lead back to the first page, but the message here is for
// the exception alone. The table is filled after a successful load, before its page is shown.
void TfrmInvFree::wizTimesheetsEnterPage()
{
    try {
        if (!m_wd.LoadEntries()) {
            showPage(wizWelcome);
            return;
        }
    } catch (const std::exception& e) {
        showError(e);
        showPage(wizWelcome);
        return;
    }
    showEntries();
    showPage(wizTimesheets);
    cxGridBilling->setFocus();
}

void TfrmInvFree::showEntries()
{
    // Placing the items raises itemChanged, and without the blocker filling the table would save
    // the ticks it has just read.
    const QSignalBlocker block(cxGridBilling);
    const QList<WriteDownEntry>& entries = m_wd.entries;
    cxGridBilling->setRowCount(0);
    cxGridBilling->setRowCount(int(entries.size()));
    for (int row = 0; row < entries.size(); ++row) {
        const WriteDownEntry& e = entries[row];
        const auto text = [&](int column, const QString& value) { cxGridBilling->setItem(row, column, readOnlyItem(value)); };
        cxGridBilling->setItem(row, bcReady, tickItem(e.readyToBill));
        cxGridBilling->setItem(row, bcWorkDate, dateItem(e.workDate));
        text(bcEmpId, e.empId);
        text(bcEmpName, e.empName);
        text(bcRateType, RateTypeText(e.rateType));
        text(bcRateId, e.rateId);
        text(bcRateDescr, e.rateDescr);
        text(bcBillType, billTypeText(e.billType));
        text(bcBrief, e.brief);
        cxGridBilling->setItem(row, bcQty, numberItem(e.qty));
        cxGridBilling->setItem(row, bcRate, numberItem(e.rate));
        cxGridBilling->setItem(row, bcActualValue, numberItem(e.actualValue));
        text(bcTimesheetNr, e.timesheetNr);
    }
    fitColumns(cxGridBilling);
}

// Collects the selected rows' numbers, which are also entry indexes, and saves them in one call.
// With nothing selected the list is empty.
void TfrmInvFree::btnOnClick(bool ready)
{
    QList<int> rows;
    for (const QModelIndex& index : cxGridBilling->selectionModel()->selectedRows())
        rows << index.row();
    setReady(rows, ready);
}

// Serves both a single tick and the two selection buttons. After the attempt to save, successful
// or not, the ticks of the whole table are set from m_wd.entries, so the screen can't keep a tick
// that m_wd doesn't hold.
void TfrmInvFree::setReady(const QList<int>& rows, bool ready)
{
    try {
        m_wd.SetReadyToBill(rows, ready);
    } catch (const std::exception& e) {
        showError(e);
    }
    // The ticks as saved (a tick that could not be saved goes back), changed in place.
    const QSignalBlocker block(cxGridBilling);
    for (int row = 0; row < m_wd.entries.size() && row < cxGridBilling->rowCount(); ++row)
        cxGridBilling->item(row, bcReady)->setCheckState(m_wd.entries[row].readyToBill ? Qt::Checked : Qt::Unchecked);
}

// Reached by Next from the entries and by Back from the rate groups; the flag tells EnterAmounts
// which. If it throws, the current page stays. The date comes from m_wd, where the amounts page
// stores it on leaving, so a chosen date returns with Back.
void TfrmInvFree::wizInvoiceInfoEnterPage(bool backFromFinal)
{
    try {
        m_wd.EnterAmounts(backFromFinal);
    } catch (const std::exception& e) {
        showError(e);
        return;
    }
    edtBillDate->setDate(m_wd.invoiceDate);
    showAmounts();
    showPage(wizInvoiceInfo);
    edtGoodsTotal->setFocus();
    edtGoodsTotal->selectAll();
}

// setText also clears each editor's modified flag, so an amount already taken isn't taken again
// when the field loses focus or Next is pressed.
void TfrmInvFree::showAmounts()
{
    edtBillAmount->setText(money(m_wd.selectedAmount()));
    edtAdjAmount->setText(money(m_wd.adjustment()));
    edtGoodsTotal->setText(money(m_wd.newTotal()));
}

// On success the modified flag is cleared and value is set. On failure value stays untouched, the
// flag stays set and the focus returns to the field with its text selected, so Next will check the
// same text again instead of going on with the old amount.
bool TfrmInvFree::takeAmount(QLineEdit* editor, const QString& field, double& value)
{
    const std::optional<double> typed = parseNumber(editor->text());
    if (!typed) {
        maker::ShowTaskMessage(QString(), QString(), QStringLiteral("%1: \"%2\" is not an amount.").arg(field, editor->text()),
                               maker::cbOK, maker::tiWarning, 0);
        editor->setFocus();
        editor->selectAll();
        return false;
    }
    editor->setModified(false);
    value = *typed;
    return true;
}

void TfrmInvFree::wizInvoiceInfoNextButtonClick()
{
    // An amount typed and not yet left counts as entered.
    double value = 0;
    // Pressing Next needn't move the focus out of an editor, so editingFinished may not have run.
    // The adjustment goes first and the new total second; should both be modified, the total is
    // the last one applied.
    if (edtAdjAmount->isModified()) {
        if (!takeAmount(edtAdjAmount, QStringLiteral("Total amount to deduct/add to/from invoice"), value))
            return;
        m_wd.SetAdjustment(value);
    }
    if (edtGoodsTotal->isModified()) {
        if (!takeAmount(edtGoodsTotal, QStringLiteral("New Total value for invoice"), value))
            return;
        m_wd.SetNewTotal(value);
    }
    showAmounts();
    // Checked after the typed amounts are in m_wd. A refusal keeps the page, and none of the
    // options below are stored yet.
    if (!m_wd.AcceptAmounts())
        return;
    m_wd.invoiceDate = edtBillDate->date();
    m_wd.freeText = edtFreeText->toPlainText();
    // Method and destination are stored as list positions, so the order of their item lists is
    // part of their meaning.
    m_wd.method = edtWriteDown->currentIndex();
    m_wd.destination = cbReportDest->currentIndex();
    m_wd.saveEmlLocal = cbSaveEML->isChecked();
    m_wd.summary = cbSummary->isChecked();
    const QVariant group = edtEmlAttachment->currentData();
    // The blank entry carries no data and becomes nullopt, so "no group" stays distinct from a
    // group whose id is 0.
    m_wd.attachmentGroup = group.isValid() ? std::optional<qint64>(group.toLongLong()) : std::nullopt;
    wizFinalEnterPage();
}

void TfrmInvFree::wizFinalEnterPage()
{
    // The groups must be built before showRates, which sizes the table by them. This runs each
    // time Next leads here, after the amounts have been accepted.
    m_wd.BuildRateGroups();
    showRates();
    showPage(wizFinal);
}

void TfrmInvFree::showRates()
{
    gridRates->setRowCount(0);
    gridRates->setRowCount(int(m_wd.groups.size()));
    for (int row = 0; row < m_wd.groups.size(); ++row)
        showRate(row);
    fitColumns(gridRates);
}

// Redraws one group from m_wd, both for the first fill and after an edit. Signals are blocked
// because setting the new total would raise itemChanged, whose handler calls this method again.
void TfrmInvFree::showRate(int row)
{
    const QSignalBlocker block(gridRates);
    const RateGroup& g = m_wd.groups[row];
    gridRates->setItem(row, RateEmpID, readOnlyItem(g.empId));
    gridRates->setItem(row, RateHours, numberItem(g.hours));
    gridRates->setItem(row, RatenewHours, numberItem(g.newHours));
    gridRates->setItem(row, RateOldRate, numberItem(g.oldRate));
    gridRates->setItem(row, RateNewRate, numberItem(g.newRate));
    gridRates->setItem(row, RateOldTotal, numberItem(g.oldTotal));
    // setItem deletes the item it replaces. The new total's item may be the one whose itemChanged
    // is being handled, so an existing one gets new text instead; the other cells can be replaced.
    if (QTableWidgetItem* total = gridRates->item(row, RateNewTotal)) {
        total->setText(money(g.newTotal)); // the cell the user may be editing stays
    } else {
        total = new QTableWidgetItem(money(g.newTotal));
        total->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        gridRates->setItem(row, RateNewTotal, total);
    }
    // Percentages show three decimals in the user's number format, so 92.45678 appears as 92.457
    // in an English locale.
    gridRates->setItem(row, RatePercent, readOnlyItem(QLocale().toString(g.ratePercent, 'f', 3)));
    gridRates->setItem(row, RateHrPercent, readOnlyItem(QLocale().toString(g.hourPercent, 'f', 3)));
}

// Runs the billing with what the earlier pages stored in m_wd. The cursor and status text are
// reset after success and failure alike, since exceptions are caught here. Started decides what
// follows: if true the wizard returns to the first page, otherwise the rate groups stay on screen.
void TfrmInvFree::wizFinalFinishButtonClick()
{
    lblStatus->setText(QStringLiteral("Creating the document..."));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        m_wd.Finish({m_report, m_pdf, m_ui, {}}, m_mail);
    } catch (const std::exception& e) { // a failure after the run (sending the queued mails)
        showError(e);
    }
    QApplication::restoreOverrideCursor();
    lblStatus->clear();
    if (m_wd.Started())
        showPage(wizWelcome);
}

// Each step back refreshes only what its page needs. The amounts page is entered again with the
// flag for coming from the last page; the entries are redrawn from m_wd without loading; the first
// page keeps its fields, and Next from there loads the entries again.
void TfrmInvFree::goBack()
{
    switch (currentPage()) {
    case wizFinal:
        wizInvoiceInfoEnterPage(true);
        break;
    case wizInvoiceInfo:
        showEntries();
        showPage(wizTimesheets);
        break;
    case wizTimesheets:
        showPage(wizWelcome);
        break;
    default:
        break;
    }
}

void TfrmInvFree::resetBillingGrid() { resetGrid(cxGridBilling, {}); }

// The two percentage columns are hidden by default though showRate fills them, and a reset hides
// them again.
void TfrmInvFree::resetRatesGrid() { resetGrid(gridRates, {RatePercent, RateHrPercent}); }

// Stores the position before the dialog closes, whether finished or cancelled. A failure to write
// the settings is reported but doesn't keep the dialog open.
void TfrmInvFree::done(int result)
{
    try {
        platform::ini::IniFile ini(GetDesktopSettingsFile());
        ini.WriteInteger(kSection, QStringLiteral("Left"), x());
        ini.WriteInteger(kSection, QStringLiteral("Top"), y());
        ini.UpdateFile();
    } catch (const std::exception& e) {
        showError(e);
    }
    QDialog::done(result);
}

// In the grids Enter works their cells as usual.
bool TfrmInvFree::EnterMovesFocus() const { return !cxGridBilling->hasFocus() && !gridRates->hasFocus(); }

} // namespace desktop
