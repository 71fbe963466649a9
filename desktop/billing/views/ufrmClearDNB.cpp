/*
 * Loads activity and expense entries of a date range into a grid, lets the user tick them and has
 * EntryClearing mark the ticked ones as billed. The window alternates between two states set by
 * SetSelectionEnabled: choosing the dates, and ticking the loaded entries. Loading leads to the
 * second state; a successful clearing or Abandon empties the grid and leads back. The ticks are
 * kept in the grid's model alone, and flaggedIds collects the ids from there when the clearing
 * starts.
 */
#include "desktop/billing/views/ufrmClearDNB.h"
#include "desktop/billing/views/ClearDates.h"

#include "desktop/billing/BillReversal.h"
#include "desktop/billing/RunMessages.h"
#include "desktop/core/ufbData.h"
#include "desktop/core/views/GridLayouts.h"

#include "maker/zynTaskDialog.h"
#include "platform/ui/DataGrid.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVBoxLayout>

namespace desktop {

namespace {

void showMessage(const QString& content, maker::TTaskDialogIcon icon)
{
    maker::ShowTaskMessage(QString(), QString(), content, maker::cbOK, icon, 0);
}

// A missing time becomes an empty cell; 08:30 is shown as "08:30", without seconds.
QString timeText(const Nullable<QTime>& time) { return time.isNull() ? QString() : time.value().toString(QStringLiteral("hh:mm")); }

const QString kFlag = QStringLiteral("FLAG");
const QString kId = QStringLiteral("ID");

// The grid's fields, in the order of the rows below, and its designed columns.
const QStringList& gridFields()
{
    // The order is shared by position with the captions in gridColumns and the values in
    // showEntries, 20 of each. A field added here needs its partner at the same place in both.
    static const QStringList fields{kFlag,        kId,          QStringLiteral("BILLNO"),    QStringLiteral("REFERENCE"),
                                    QStringLiteral("ACCOUNTNR"), QStringLiteral("NAME"),  QStringLiteral("EXTREF"),
                                    QStringLiteral("EMPID"),     QStringLiteral("EMPNAME"), QStringLiteral("WORKDATE"),
                                    QStringLiteral("BILLTYPE"),  QStringLiteral("RATETYPE"), QStringLiteral("TIMESTART"),
                                    QStringLiteral("TIMEEND"),   QStringLiteral("HOURS"), QStringLiteral("HOURSNOCHARGE"),
                                    QStringLiteral("QTY"),       QStringLiteral("RATE"),  QStringLiteral("TOTALCHARGE"),
                                    QStringLiteral("BRFDESCR")};
    return fields;
}

QList<platform::ui::GridColumn> gridColumns()
{
    using platform::ui::GridSummary;
    // Matched to the fields by index: number 9, counted from 0, is WORKDATE here and "Work Date"
    // there. A list that is too short would be read past its end.
    const QStringList captions{"Flag as Billed", "Bill ID", "Bill Nr.", "Reference", "Account Nr", "Account Name", "External Ref.",
                               "Employee ID", "Employee Name", "Work Date", "Billing Type", "Rate Type", "Time Start", "Time End",
                               "Hours", "Hours No Charge", "Qty", "Rate", "Total Charge", "Brief Details"};
    // The rate is left out, since a sum of rates has no meaning.
    const QStringList summed{QStringLiteral("HOURS"), QStringLiteral("HOURSNOCHARGE"), QStringLiteral("QTY"), QStringLiteral("TOTALCHARGE")};
    QList<platform::ui::GridColumn> columns;
    for (int i = 0; i < gridFields().size(); ++i) {
        const QString& field = gridFields()[i];
        // The id column is hidden but has to stay, because flaggedIds reads the ids from it. The
        // flag is the only column the user can edit and is drawn as a check box.
        columns.append({.field = field, .caption = captions[i], .width = field == u"BRFDESCR" ? 200 : field == u"NAME" ? 150 : 80,
                        .summary = summed.contains(field) ? GridSummary::Sum : GridSummary::None, .visible = field != kId,
                        .kind = field == kFlag ? platform::ui::ColumnKind::Check : platform::ui::ColumnKind::Auto,
                        .editable = field == kFlag});
    }
    return columns;
}

} // namespace

TfrmClearDNB::TfrmClearDNB(QWidget* parent) : DialogForm(parent), m_clearing(fbData())
{
    setObjectName(QStringLiteral("frmClearDNB"));
    setWindowTitle(QStringLiteral("Clear 'Do Not Bill' for Activity and Expenses"));
    resize(1100, 600);

    auto* explanation = new QLabel(QStringLiteral("This function flags the selected activity and expense entries as billed without "
                                                  "billing them, typically those flagged \"Do not bill\". Entries billed with the "
                                                  "normal billing do not appear on the client's invoice but are cleared as well."),
                                   this);
    explanation->setWordWrap(true);
    edtDateStart = monthDateEdit(this, false);
    edtDateEnd = monthDateEdit(this, true);
    btnStart = new QPushButton(QStringLiteral("Load transactions"), this);
    btnUpdate = new QPushButton(QStringLiteral("Clear Selected..."), this);
    btnFlagAll = new QPushButton(QStringLiteral("Flag all Filtered"), this);
    btnFlagOff = new QPushButton(QStringLiteral("Remove flag all filtered"), this);
    btnAbandon = new QPushButton(QStringLiteral("Abandon"), this);
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    for (QPushButton* b : {btnStart, btnUpdate, btnFlagAll, btnFlagOff, btnAbandon, btnClose})
        b->setAutoDefault(false);

    btnReset = new QPushButton(QStringLiteral("Reset Grid"), this);
    btnReset->setToolTip(QStringLiteral("Reset Grid"));
    btnReset->setAutoDefault(false);
    cxGridDNB = new platform::ui::DataGrid(this);
    // The same name is given to RestoreFactoryGridLayout by the reset button, so the two must be
    // changed together.
    cxGridDNB->setObjectName(QStringLiteral("cxGridDNB"));
    // Shown without rows at first, so that the columns exist before the stored layout is loaded at
    // the end of the constructor.
    cxGridDNB->showRows(gridFields(), {}, gridColumns());
    cxGridDNB->setFilterRowVisible(true);
    // The tick is the grid's own until the entries are cleared.
    cxGridDNB->model()->setEditHandler([](int, const QString&, const QVariant& value) { return std::optional<QVariant>(value); });

    auto* dates = new QHBoxLayout;
    dates->addWidget(new QLabel(QStringLiteral("Transactions between: "), this));
    dates->addWidget(edtDateStart);
    dates->addWidget(new QLabel(QStringLiteral("to"), this));
    dates->addWidget(edtDateEnd);
    dates->addWidget(btnStart);
    dates->addStretch();
    dates->addWidget(btnReset);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnFlagAll);
    buttons->addWidget(btnFlagOff);
    buttons->addStretch();
    buttons->addWidget(btnUpdate);
    buttons->addWidget(btnAbandon);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(explanation);
    layout->addLayout(dates);
    layout->addWidget(cxGridDNB, 1);
    layout->addLayout(buttons);

    connect(btnStart, &QPushButton::clicked, this, &TfrmClearDNB::btnStartClick);
    connect(btnUpdate, &QPushButton::clicked, this, &TfrmClearDNB::btnUpdateClick);
    connect(btnFlagAll, &QPushButton::clicked, this, [this] { FlagShown(true); });
    connect(btnFlagOff, &QPushButton::clicked, this, [this] { FlagShown(false); });
    connect(btnAbandon, &QPushButton::clicked, this, &TfrmClearDNB::btnAbandonClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnReset, &QPushButton::clicked, this, [this] { RestoreFactoryGridLayout(this, QStringLiteral("cxGridDNB")); });
    // Comes after the grid has its name and columns; done() saves the layout again when the window
    // closes.
    LoadGridLayouts(this);
    SetSelectionEnabled(true);
}

TfrmClearDNB::~TfrmClearDNB() = default;

void TfrmClearDNB::done(int result)
{
    SaveGridLayouts(this);
    QDialog::done(result);
}

// True is the state for choosing dates, false the one for ticking entries. The dates are locked
// while entries are loaded, so the range on screen stays the one the rows came from. Close and
// Reset Grid are in neither list and remain usable in both states.
void TfrmClearDNB::SetSelectionEnabled(bool flag)
{
    for (QWidget* w : std::initializer_list<QWidget*>{edtDateStart, edtDateEnd, btnStart})
        w->setEnabled(flag);
    for (QWidget* w : std::initializer_list<QWidget*>{btnUpdate, btnFlagAll, btnFlagOff, btnAbandon})
        w->setEnabled(!flag);
}

void TfrmClearDNB::btnStartClick()
{
    QList<ClearEntry> entries;
    try {
        // A failure or an empty result returns before the state changes, so the dates stay open
        // for another try.
        entries = m_clearing.LoadActivityAndExpenses(edtDateStart->date(), edtDateEnd->date());
    } catch (const std::exception& e) {
        showMessage(QStringLiteral("ERROR: ") + FailureText(e), maker::tiError);
        return;
    }
    if (entries.isEmpty()) {
        showMessage(QStringLiteral("No time sheet entries found for the date range entered"), maker::tiInformation);
        return;
    }
    // Reached only with at least one entry, so the ticking state never starts on an empty list.
    SetSelectionEnabled(false);
    showEntries(entries);
}

void TfrmClearDNB::btnUpdateClick()
{
    if (!AskYes(QString(), QStringLiteral("This will flag the selected transactions as billed/cleared.Do you wish to continue"),
                maker::mrNo))
        return;
    int count = 0;
    try {
        // The ids are collected only after the confirmation. If the clearing fails, the grid and
        // its ticks stay as they are and the user can start it again.
        count = m_clearing.ClearEntries(flaggedIds());
    } catch (const std::exception& e) {
        showMessage(QStringLiteral("ERROR: ") + FailureText(e), maker::tiError);
        return;
    }
    // The number is the one ClearEntries returns, not a count of the ticks.
    showMessage(QStringLiteral("Total Records updated ") + QString::number(count), maker::tiInformation);
    // The rows are removed after success, so the same entries cannot be sent a second time from
    // this list.
    emptyGrid();
}

// Drops the loaded rows together with their ticks; nothing is written.
void TfrmClearDNB::btnAbandonClick() { emptyGrid(); }

void TfrmClearDNB::FlagShown(bool flag)
{
    // The shown rows are taken first: a grid sorted or filtered on the tick moves a row once it changes.
    const QAbstractItemModel* shown = cxGridDNB->view()->model();
    const auto* proxy = qobject_cast<const QSortFilterProxyModel*>(shown);
    QList<int> rows;
    // Row numbers of the view are turned into those of the model, which setValue expects. With a
    // filter showing model rows 2 and 5, view rows 0 and 1 give 2 and 5. Without a proxy the
    // numbers are the same.
    for (int r = 0; r < shown->rowCount(); ++r)
        rows << (proxy ? proxy->mapToSource(proxy->index(r, 0)).row() : r);
    // Rows hidden by the filter keep their tick, so entries can be gathered with several filters
    // one after the other.
    for (const int row : rows)
        cxGridDNB->model()->setValue(row, kFlag, flag ? 1 : 0);
}

void TfrmClearDNB::emptyGrid()
{
    cxGridDNB->showRows(gridFields(), {}, gridColumns());
    SetSelectionEnabled(true);
}

QList<qint64> TfrmClearDNB::flaggedIds() const
{
    QList<qint64> ids;
    // Goes through the grid's model and not the filtered view, so ticked rows that a filter hides
    // at the moment are cleared as well.
    const platform::ui::GridModel* model = cxGridDNB->model();
    // toInt() reads the 1 set by the code and a boolean true alike; an empty or unticked cell
    // gives 0 and is passed over.
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->value(row, kFlag).toInt() == 1)
            ids.append(model->value(row, kId).toLongLong());
    return ids;
}

void TfrmClearDNB::showEntries(const QList<ClearEntry>& entries)
{
    std::vector<QVariantList> rows;
    rows.reserve(entries.size());
    // The values must stand in the order of gridFields. The flag is stored as 1 or 0, the form
    // FlagShown writes, and the total is worked out by the entry.
    for (const ClearEntry& e : entries)
        rows.push_back({e.flag ? 1 : 0, e.id, e.billNo, e.reference, e.account, e.accountName, e.externalRef, e.empId, e.empName,
                        e.workDate, ClearBillTypeText(e.billType), RateTypeText(e.rateType), timeText(e.timeStart), timeText(e.timeEnd),
                        e.hours, e.hoursNoCharge, e.qty, e.rate, e.totalCharge(), e.brief});
    cxGridDNB->showRows(gridFields(), std::move(rows), gridColumns());
}

// With the focus in the grid's view Enter is left to the grid; elsewhere it moves to the next
// control.
bool TfrmClearDNB::EnterMovesFocus() const { return !cxGridDNB->view()->hasFocus(); }

} // namespace desktop
