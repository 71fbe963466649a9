#include "desktop/billing/views/ufrmClearDNB.h"
#include "desktop/billing/views/ClearDates.h"
#include "desktop/billing/views/GridItems.h"

#include "desktop/billing/BillReversal.h"
#include "desktop/billing/RunMessages.h"
#include "desktop/core/ufbData.h"

#include "maker/zynTaskDialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace desktop {

namespace {

void showMessage(const QString& content, maker::TTaskDialogIcon icon)
{
    maker::ShowTaskMessage(QString(), QString(), content, maker::cbOK, icon, 0);
}

QString timeText(const Nullable<QTime>& time) { return time.isNull() ? QString() : time.value().toString(QStringLiteral("hh:mm")); }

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

    cxGridDNB = new QTableWidget(0, colCount, this);
    cxGridDNB->setObjectName(QStringLiteral("cxGridDNB"));
    cxGridDNB->setHorizontalHeaderLabels(
        {QStringLiteral("Flag as Billed"), QStringLiteral("Bill ID"), QStringLiteral("Bill Nr."), QStringLiteral("Reference"),
         QStringLiteral("Account Nr"), QStringLiteral("Account Name"), QStringLiteral("External Ref."), QStringLiteral("Employee ID"),
         QStringLiteral("Employee Name"), QStringLiteral("Work Date"), QStringLiteral("Billing Type"), QStringLiteral("Rate Type"),
         QStringLiteral("Time Start"), QStringLiteral("Time End"), QStringLiteral("Hours"), QStringLiteral("Hours No Charge"),
         QStringLiteral("Qty"), QStringLiteral("Rate"), QStringLiteral("Total Charge"), QStringLiteral("Brief Details")});
    cxGridDNB->setColumnHidden(colBillId, true);
    cxGridDNB->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGridDNB->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGridDNB->verticalHeader()->hide();
    fitColumns(cxGridDNB);

    auto* dates = new QHBoxLayout;
    dates->addWidget(new QLabel(QStringLiteral("Transactions between: "), this));
    dates->addWidget(edtDateStart);
    dates->addWidget(new QLabel(QStringLiteral("to"), this));
    dates->addWidget(edtDateEnd);
    dates->addWidget(btnStart);
    dates->addStretch();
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
    SetSelectionEnabled(true);
}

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
        entries = m_clearing.LoadActivityAndExpenses(edtDateStart->date(), edtDateEnd->date());
    } catch (const std::exception& e) {
        showMessage(QStringLiteral("ERROR: ") + FailureText(e), maker::tiError);
        return;
    }
    if (entries.isEmpty()) {
        showMessage(QStringLiteral("No time sheet entries found for the date range entered"), maker::tiInformation);
        return;
    }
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
        count = m_clearing.ClearEntries(flaggedIds());
    } catch (const std::exception& e) {
        showMessage(QStringLiteral("ERROR: ") + FailureText(e), maker::tiError);
        return;
    }
    showMessage(QStringLiteral("Total Records updated ") + QString::number(count), maker::tiInformation);
    emptyGrid();
}

void TfrmClearDNB::btnAbandonClick() { emptyGrid(); }

void TfrmClearDNB::FlagShown(bool flag)
{
    for (int row = 0; row < cxGridDNB->rowCount(); ++row)
        if (!cxGridDNB->isRowHidden(row))
            cxGridDNB->item(row, colBilled)->setCheckState(flag ? Qt::Checked : Qt::Unchecked);
}

void TfrmClearDNB::emptyGrid()
{
    cxGridDNB->setRowCount(0);
    SetSelectionEnabled(true);
}

QList<qint64> TfrmClearDNB::flaggedIds() const
{
    QList<qint64> ids;
    for (int row = 0; row < cxGridDNB->rowCount(); ++row)
        if (cxGridDNB->item(row, colBilled)->checkState() == Qt::Checked)
            ids.append(cxGridDNB->item(row, colBillId)->data(Qt::UserRole).toLongLong());
    return ids;
}

void TfrmClearDNB::showEntries(const QList<ClearEntry>& entries)
{
    cxGridDNB->setRowCount(0);
    cxGridDNB->setRowCount(int(entries.size()));
    for (int row = 0; row < entries.size(); ++row) {
        const ClearEntry& e = entries[row];
        const auto text = [&](int column, const QString& value) { cxGridDNB->setItem(row, column, readOnlyItem(value)); };
        cxGridDNB->setItem(row, colBilled, tickItem(e.flag));
        text(colBillId, QString::number(e.id));
        cxGridDNB->item(row, colBillId)->setData(Qt::UserRole, e.id);
        text(colBillNr, e.billNo);
        text(colReference, e.reference);
        text(colAccountNr, e.account);
        text(colAccountName, e.accountName);
        text(colExternalRef, e.externalRef);
        text(colEmpId, e.empId);
        text(colEmpName, e.empName);
        cxGridDNB->setItem(row, colWorkDate, dateItem(e.workDate));
        text(colBillingType, ClearBillTypeText(e.billType));
        text(colRateType, RateTypeText(e.rateType));
        text(colTimeStart, timeText(e.timeStart));
        text(colTimeEnd, timeText(e.timeEnd));
        cxGridDNB->setItem(row, colHours, numberItem(e.hours));
        cxGridDNB->setItem(row, colHoursNoCharge, numberItem(e.hoursNoCharge));
        cxGridDNB->setItem(row, colQty, numberItem(e.qty));
        cxGridDNB->setItem(row, colRate, numberItem(e.rate));
        cxGridDNB->setItem(row, colTotalCharge, numberItem(e.totalCharge()));
        text(colBrief, e.brief);
    }
    fitColumns(cxGridDNB);
}

bool TfrmClearDNB::EnterMovesFocus() const { return !cxGridDNB->hasFocus(); }

} // namespace desktop
