/*
 * Applies contract rates to captured time in a fixed cycle: choose a contract and dates, load the
 * entries, process them, then commit or abort. The entries live in m_process, and the grid is a
 * read-only picture that showEntries() redraws after a step has changed them.
 * SetSelectionEnabled() switches between the two states of the window, choosing (true) and entries
 * loaded (false). Loading enters the second state, and only a Commit() or Abort() that returns
 * true leads back. done() asks m_process before it lets the window close.
 */
#include "desktop/billing/views/ufrmProcessContract.h"
#include "desktop/billing/views/GridItems.h"

#include "desktop/billing/RunMessages.h"
#include "desktop/core/ufbData.h"

#include "maker/zynTaskDialog.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace desktop {

namespace {

void showError(const std::exception& e)
{
    maker::ShowTaskMessage(QString(), QStringLiteral("ERROR"), FailureText(e), maker::cbOK, maker::tiError, 0);
}

// The contract list, read again each time it drops down.
class ContractBox : public QComboBox {
public:
    ContractBox(QWidget* parent, std::function<void()> reload) : QComboBox(parent), m_reload(std::move(reload)) {}
    // The reload must come first, because the popup shows the items the box holds when it opens.
    // Changing the choice with the arrow keys opens no popup and therefore reads nothing.
    void showPopup() override
    {
        m_reload();
        QComboBox::showPopup();
    }

private:
    std::function<void()> m_reload;
};

// A missing time gives an empty cell, which keeps it apart from midnight, shown as "00:00".
QString timeText(const Nullable<QTime>& time) { return time.isNull() ? QString() : time.value().toString(QStringLiteral("hh:mm")); }

} // namespace

TfrmProcessContract::TfrmProcessContract(QWidget* parent) : DialogForm(parent), m_process(fbData())
{
    setObjectName(QStringLiteral("frmProcessContract"));
    setWindowTitle(QStringLiteral("Update customer contract rates"));
    resize(1100, 600);

    auto* explanation = new QLabel(QStringLiteral("This function will update the rates of the time captured for the selected customer "
                                                  "based on their contract fees"),
                                   this);
    explanation->setWordWrap(true);
    // The callback captures this window; that holds because the box is its child and goes with it.
    lkContractFee = new ContractBox(this, [this] { fillContracts(); });
    lkContractFee->setObjectName(QStringLiteral("lkContractFee"));
    lkContractFee->setMinimumContentsLength(40);
    // The dates start from the range m_process already holds, and btnLoadClick() writes the edited
    // range back.
    edtDateStart = new QDateEdit(m_process.from, this);
    edtDateEnd = new QDateEdit(m_process.to, this);
    for (QDateEdit* d : {edtDateStart, edtDateEnd})
        d->setCalendarPopup(true);
    btnLoad = new QPushButton(QStringLiteral("Load transactions"), this);
    btnProcess = new QPushButton(QStringLiteral("Process transactions..."), this);
    btnCommit = new QPushButton(QStringLiteral("Commit changes..."), this);
    btnAbort = new QPushButton(QStringLiteral("&Abort Process"), this);
    // Push buttons in a dialog are auto-default, so Enter could press one of them. Here Enter is
    // meant to move to the next control.
    for (QPushButton* b : {btnLoad, btnProcess, btnCommit, btnAbort})
        b->setAutoDefault(false);

    cxGridContractBilling = new QTableWidget(0, colCount, this);
    cxGridContractBilling->setObjectName(QStringLiteral("cxGridContractBilling"));
    // Captions are assigned by position and must stay in the order of the Column enum: a column
    // added there needs its caption at the same place here.
    cxGridContractBilling->setHorizontalHeaderLabels(
        {QStringLiteral("Timesheet Nr"), QStringLiteral("Employee ID"), QStringLiteral("Reference"), QStringLiteral("Work Date"),
         QStringLiteral("Start time"), QStringLiteral("End Time"), QStringLiteral("Fixed Time"), QStringLiteral("Hours"),
         QStringLiteral("Hours not chargeable"), QStringLiteral("Hours Actual"), QStringLiteral("Total Hours"), QStringLiteral("Rate"),
         QStringLiteral("Terms payment"), QStringLiteral("Actual Value"), QStringLiteral("Brief details"),
         QStringLiteral("Rate details"), QStringLiteral("Notes")});
    cxGridContractBilling->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGridContractBilling->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Rows are filled cell by cell under a fixed row number; with sorting on, a row could move
    // while it is being filled and the rest of its cells would land in another one.
    cxGridContractBilling->setSortingEnabled(false);
    cxGridContractBilling->verticalHeader()->hide();
    fitColumns(cxGridContractBilling);

    auto* selection = new QGridLayout;
    selection->addWidget(new QLabel(QStringLiteral("Process for customer contract: "), this), 0, 0);
    selection->addWidget(lkContractFee, 0, 1, 1, 3);
    selection->addWidget(new QLabel(QStringLiteral("Process for transactions between: "), this), 1, 0);
    selection->addWidget(edtDateStart, 1, 1);
    selection->addWidget(new QLabel(QStringLiteral("to"), this), 1, 2);
    selection->addWidget(edtDateEnd, 1, 3);
    selection->setColumnStretch(4, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnLoad);
    buttons->addWidget(btnProcess);
    buttons->addStretch();
    buttons->addWidget(btnCommit);
    buttons->addWidget(btnAbort);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(explanation);
    layout->addLayout(selection);
    layout->addWidget(cxGridContractBilling, 1);
    layout->addLayout(buttons);

    connect(btnLoad, &QPushButton::clicked, this, &TfrmProcessContract::btnLoadClick);
    connect(btnProcess, &QPushButton::clicked, this, &TfrmProcessContract::btnProcessClick);
    connect(btnCommit, &QPushButton::clicked, this, &TfrmProcessContract::btnCommitClick);
    connect(btnAbort, &QPushButton::clicked, this, &TfrmProcessContract::btnAbortClick);
    fillContracts();
    SetSelectionEnabled(true);
}

// Rebuilds the box and m_contracts together so that item n of one is element n of the other, which
// btnLoadClick() relies on. The chosen contract is found again by its id, not its position, since
// the list may have changed.
void TfrmProcessContract::fillContracts()
{
    const QVariant current = lkContractFee->currentData();
    try {
        m_contracts = m_process.Contracts();
    } catch (const std::exception& e) {
        // Box and list both become empty after a failed read, so no outdated contract can be
        // loaded.
        m_contracts.clear();
        showError(e);
    }
    lkContractFee->clear();
    for (const ContractChoice& c : m_contracts)
        lkContractFee->addItem(c.name.trimmed() + QStringLiteral("  -  ") + c.text.trimmed(), c.id);
    // findData() gives -1 when the contract is gone, and max() turns that into 0, the first item.
    // In an empty box index 0 selects nothing, so the current index stays -1.
    lkContractFee->setCurrentIndex(std::max(0, lkContractFee->findData(current)));
}

// The two groups are exact opposites: while entries are loaded, the contract and dates on screen
// stay those the entries were loaded with.
void TfrmProcessContract::SetSelectionEnabled(bool enabled)
{
    for (QWidget* w : std::initializer_list<QWidget*>{lkContractFee, edtDateStart, edtDateEnd, btnLoad})
        w->setEnabled(enabled);
    for (QWidget* w : std::initializer_list<QWidget*>{btnAbort, btnProcess, btnCommit})
        w->setEnabled(!enabled);
}

void TfrmProcessContract::btnLoadClick()
{
    const int index = lkContractFee->currentIndex();
    // An empty contract list leaves the index at -1, and the click does nothing.
    if (index < 0 || index >= m_contracts.size())
        return;
    m_process.contract = m_contracts[index];
    m_process.from = edtDateStart->date();
    m_process.to = edtDateEnd->date();
    try {
        m_process.Load();
    } catch (const std::exception& e) {
        showError(e);
        // The window stays in the choosing state, so the user can change the selection and load
        // again.
        return;
    }
    showEntries();
    // Also reached when the load finds no entries; Commit or Abort then leads back to the
    // selection.
    SetSelectionEnabled(false);
}

// Changes the loaded entries in place and keeps the selection locked, as the outcome still has to
// be committed or aborted.
void TfrmProcessContract::btnProcessClick()
{
    m_process.Process();
    showEntries();
}

void TfrmProcessContract::btnCommitClick()
{
    // False means the entries are not finished with: grid and buttons stay as they are, and the
    // user can still commit or abort.
    if (!m_process.Commit())
        return;
    showEntries();
    SetSelectionEnabled(true);
}

void TfrmProcessContract::btnAbortClick()
{
    if (!m_process.Abort())
        return;
    showEntries();
    SetSelectionEnabled(true);
}

// Draws the grid anew from m_process. Entries and running hours are parallel lists, so row n takes
// element n of both.
void TfrmProcessContract::showEntries()
{
    const QList<ContractEntry>& entries = m_process.entries;
    const QList<double> running = m_process.RunningHours();
    // Going through zero rows deletes the old cells before the new count is set.
    cxGridContractBilling->setRowCount(0);
    cxGridContractBilling->setRowCount(int(entries.size()));
    for (int row = 0; row < entries.size(); ++row) {
        const BillingEntry& r = entries[row].row;
        const auto text = [&](int column, const QString& value) { cxGridContractBilling->setItem(row, column, readOnlyItem(value)); };
        text(colTimesheetNr, r.BILLNO);
        text(colEmpId, r.EMPID);
        text(colReference, r.REFERENCE);
        cxGridContractBilling->setItem(row, colWorkDate, dateItem(r.WORKDATE));
        text(colStart, timeText(r.TIMESTART));
        text(colEnd, timeText(r.TIMEEND));
        cxGridContractBilling->setItem(row, colFixed, tickItem(r.CONTRACTTIME.value(), false));
        cxGridContractBilling->setItem(row, colHours, numberItem(r.HOURS));
        cxGridContractBilling->setItem(row, colNoCharge, numberItem(r.HOURSNOCHARGE));
        cxGridContractBilling->setItem(row, colQty, numberItem(r.QTY));
        cxGridContractBilling->setItem(row, colTotalHours, numberItem(running[row]));
        cxGridContractBilling->setItem(row, colRate, numberItem(r.RATE));
        cxGridContractBilling->setItem(row, colTerms, numberItem(r.TERMSPAYMENT));
        // Fixed time shows no value of its own. An entry with QTY 2.5 and RATE 400 shows 1000, but
        // 0 when CONTRACTTIME is set.
        cxGridContractBilling->setItem(row, colActualValue, numberItem(r.CONTRACTTIME.value() ? 0.0 : r.QTY * r.RATE));
        text(colBrief, r.BRFDESCR);
        text(colRateDetails, entries[row].rateDetails);
        // Line breaks and runs of blanks become single spaces, so a note of several lines fits one
        // grid row.
        text(colNotes, entries[row].notes.simplified());
    }
    fitColumns(cxGridContractBilling);
}

// Esc and the window's close button end up here as well. Returning without calling QDialog::done()
// is what keeps the window open.
void TfrmProcessContract::done(int result)
{
    if (!m_process.CanClose())
        return;
    QDialog::done(result);
}

// While the grid has the focus, Enter is left to the grid.
bool TfrmProcessContract::EnterMovesFocus() const { return !cxGridContractBilling->hasFocus(); }

} // namespace desktop
