#include "desktop/timecapture/views/ufrmTSEntry.h"

#include "desktop/core/CoreRoutines.h"
#include "desktop/core/Rating.h"
#include "maker/zynTaskDialog.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace desktop {

namespace {
QString money(double v) { return v < 0 ? QStringLiteral("(%L1)").arg(-v, 0, 'f', 2) : QStringLiteral("%L1").arg(v, 0, 'f', 2); }
} // namespace

TfrmTSEntry::TfrmTSEntry(QWidget* parent) : TfrmTSEntry(parent, QStringLiteral("frmTSEntry"), QStringLiteral("Timesheet Entry"), true) {}

TfrmTSEntry::TfrmTSEntry(QWidget* parent, const QString& name, const QString& caption, bool storesPanel)
    : QWidget(parent), m_storesPanel(storesPanel)
{
    setObjectName(name);
    setWindowTitle(caption);
    setAttribute(Qt::WA_DeleteOnClose);
    build();
}

void TfrmTSEntry::build()
{
    auto* root = new QHBoxLayout(this);
    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("pnlCalendar"));
    auto* left = new QVBoxLayout(m_panel);
    m_lblId = new QLabel(QStringLiteral("ID: "), m_panel);
    m_lblName = new QLabel(QStringLiteral("Employee:"), m_panel);
    m_dayList = new QTableWidget(0, 5, m_panel);
    m_dayList->setObjectName(QStringLiteral("cxGridBill"));
    m_dayList->setHorizontalHeaderLabels({QStringLiteral("Work Date"), QStringLiteral("Start"), QStringLiteral("End "),
                                          QStringLiteral("Bill To"), QStringLiteral("Rate Details")});
    m_dayList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_dayList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_dayList->verticalHeader()->hide();
    left->addWidget(m_lblId);
    left->addWidget(m_lblName);
    left->addWidget(m_dayList);
    m_panel->setMinimumWidth(m_storesPanel ? 209 : 257);
    root->addWidget(m_panel);
    connect(m_dayList, &QTableWidget::cellClicked, this, [this](int row, int) { chooseRow(row); });

    auto* form = new QFormLayout;
    auto line = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    m_billNo = line("edtBillNo");
    auto* assign = new QPushButton(QStringLiteral("Assign next Bill Nr..."), this);
    auto* billRow = new QHBoxLayout;
    billRow->addWidget(m_billNo);
    billRow->addWidget(assign);
    form->addRow(QStringLiteral("Bill Nr: "), billRow);
    m_extRef = line("edtExtRef");
    form->addRow(QStringLiteral("External Ref: "), m_extRef);
    m_account = line("edtAccount");
    m_customerName = new QLabel(this);
    m_blocked = new QLabel(QStringLiteral("This customer is blocked"), this);
    m_blocked->hide();
    auto* accountRow = new QHBoxLayout;
    accountRow->addWidget(m_account);
    accountRow->addWidget(m_customerName);
    form->addRow(QStringLiteral("Bill to: "), accountRow);
    form->addRow(QString(), m_blocked);
    m_workDate = new QDateEdit(this);
    m_workDate->setCalendarPopup(true);
    form->addRow(QStringLiteral("Work Date: "), m_workDate);
    m_start = new QTimeEdit(this);
    m_start->setObjectName(QStringLiteral("edtTimeStart"));
    m_start->setDisplayFormat(QStringLiteral("HH:mm"));
    m_end = new QTimeEdit(this);
    m_end->setObjectName(QStringLiteral("edtTimeEnd"));
    m_end->setDisplayFormat(QStringLiteral("HH:mm"));
    form->addRow(QStringLiteral("Time start: "), m_start);
    form->addRow(QStringLiteral("Time end: "), m_end);
    m_billType = new QComboBox(this);
    m_billType->addItems({QStringLiteral("Billable"), QStringLiteral("Not Chargeable"), QStringLiteral("Do not Bill")});
    form->addRow(QStringLiteral("Billing type: "), m_billType);
    m_jobNo = line("edtJobNo");
    form->addRow(QStringLiteral("Job No:"), m_jobNo);
    m_brief = line("edtBrief");
    form->addRow(QStringLiteral("Brief details:"), m_brief);
    m_rateType = new QComboBox(this);
    m_rateType->setObjectName(QStringLiteral("cbRateType"));
    m_rateType->addItems({QStringLiteral("Activity"), QStringLiteral("Expense"), QStringLiteral("Admin non billable duties")});
    form->addRow(QStringLiteral("Rate type: "), m_rateType);
    m_rateCode = new QComboBox(this);
    m_rateCode->setObjectName(QStringLiteral("cbRateCode"));
    form->addRow(QStringLiteral("Rate code: "), m_rateCode);
    m_rate = line("edtRate");
    m_rate->setReadOnly(true);
    form->addRow(QStringLiteral("Rate:"), m_rate);
    m_total = line("edtTotal");
    m_total->setEnabled(false);
    form->addRow(QStringLiteral("Total:"), m_total);
    m_hours = line("edtHours");
    m_hoursNoCharge = line("edtHoursNoCharge");
    m_qty = line("edtQty");
    m_qty->setReadOnly(true);
    form->addRow(QStringLiteral("Hours: "), m_hours);
    form->addRow(QStringLiteral("Hours no Charge:"), m_hoursNoCharge);
    form->addRow(QStringLiteral("Quantity:"), m_qty);
    m_notes = new QPlainTextEdit(this);
    m_notes->setObjectName(QStringLiteral("memNotes"));
    m_workText = new QPlainTextEdit(this);
    form->addRow(QStringLiteral("Work carried out"), m_notes);
    form->addRow(QStringLiteral("Internal Notes:"), m_workText);
    m_adminWarning = new QLabel(QStringLiteral("!"), this);
    m_adminWarning->setObjectName(QStringLiteral("imgAdmin"));
    m_adminWarning->setToolTip(QStringLiteral("Your admin time for the day is over the expected percentage. Are you sure!!!"));
    m_adminWarning->hide();
    form->addRow(QString(), m_adminWarning);

    auto* middle = new QVBoxLayout;
    middle->addLayout(form);
    auto* buttons = new QHBoxLayout;
    auto button = [&](const QString& caption, const char* name, auto handler) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        buttons->addWidget(b);
        connect(b, &QPushButton::clicked, this, handler);
    };
    button(QStringLiteral("&Add new entry"), "btnAdd", [this] { AddNewEntry(); });
    button(QStringLiteral("&Save Entry"), "btnSave", [this] { SaveEntry(); });
    button(QStringLiteral("&Cancel Entry"), "btnCancel", [this] { CancelEntry(); });
    button(QStringLiteral("Delete Entry..."), "btnDelete", [this] { DeleteEntry(); });
    button(QStringLiteral("Refresh"), "btnRefresh", [this] { RefreshEntries(); });
    button(QStringLiteral("Close &Window"), "btnClose", [this] { close(); });
    middle->addLayout(buttons);
    root->addLayout(middle, 1);

    connect(assign, &QPushButton::clicked, this, [this] {
        collect();
        m_rules.AssignNextBillNo(m_entry);
        showEntry(m_entry);
    });
    connect(m_billNo, &QLineEdit::editingFinished, this, [this] { m_rules.SeeBillNo(m_billNo->text()); });
    connect(m_account, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_blocked->setVisible(TSEntry::ShowsBlocked(text));
        if (m_blocked->isVisible())
            PlayAlertSound();
    });
    connect(m_account, &QLineEdit::editingFinished, this, [this] { accountLeft(); });
    connect(m_rateType, &QComboBox::currentIndexChanged, this, [this] {
        m_qty->setReadOnly(m_rateType->currentIndex() + 1 != kRateExpense);
        fillRateCodes();
    });
    for (QLineEdit* e : {m_billNo, m_extRef, m_account})
        connect(e, &QLineEdit::textEdited, e, [e](const QString& t) { e->setText(t.toUpper()); });
}

void TfrmTSEntry::SetEmployeeSwitch(bool on) { m_lblName->setToolTip(on ? QStringLiteral("<dbl-click> to change Employee ID") : QString()); }

void TfrmTSEntry::FormShow()
{
    m_rules.EmployeeID = EmployeeID;
    m_rules.EmployeeName = EmployeeName;
    if (m_rules.LoadEmployee()) {
        EmployeeID = m_rules.EmployeeID;
        EmployeeName = m_rules.EmployeeName;
        m_lblId->setText(QStringLiteral("ID: ") + EmployeeID);
        m_lblName->setText(QStringLiteral("Employee: ") + EmployeeName);
    }
}

void TfrmTSEntry::FormPaint()
{
    if (EmployeeID.isEmpty())
        return;
    loadDayList(0);
    if (m_storesPanel)
        m_panel->setFixedWidth(TSEntry::LoadPanelWidth());
    if (TSEntry::OfferNewEntry())
        AddNewEntry();
}

void TfrmTSEntry::loadDayList(qint64 select)
{
    const auto rows = m_rules.DayList();
    m_dayList->setRowCount(static_cast<int>(rows.size()));
    int current = rows.isEmpty() ? -1 : 0;
    for (int r = 0; r < rows.size(); ++r) {
        const DayListRow& d = rows[r];
        const QStringList cells{d.workDate.toString(QStringLiteral("dd/MM/yyyy")), d.start.toString(QStringLiteral("HH:mm")),
                                d.end.toString(QStringLiteral("HH:mm")), d.name, d.rateDescr};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            item->setData(Qt::UserRole, d.id);
            item->setToolTip(money(d.billTotal));
            m_dayList->setItem(r, c, item);
        }
        if (d.id == select)
            current = r;
    }
    if (current >= 0) {
        m_dayList->selectRow(current);
        if (!m_editing)
            chooseRow(current);
    }
}

void TfrmTSEntry::chooseRow(int row)
{
    if (m_editing)
        SaveEntry();
    const qint64 id = m_dayList->item(row, 0) ? m_dayList->item(row, 0)->data(Qt::UserRole).toLongLong() : 0;
    try {
        const EntryRecord e = ReadEntry(id);
        if (e.columns.isEmpty())
            return;
        m_entry = e;
        m_rules.SeeBillNo(e.text(QStringLiteral("BILLNO")));
        showEntry(m_entry);
    } catch (const std::exception& error) {
        maker::ShowTaskMessage(QString(), QString::fromUtf8(error.what()), QString(), maker::cbOK, maker::tiInformation, 0);
    }
}

void TfrmTSEntry::fillRateCodes()
{
    const QString keep = m_rateCode->currentData().toString();
    m_rateCode->clear();
    for (const LookupItem& item : m_rules.RateCodes(m_rateType->currentIndex() + 1))
        m_rateCode->addItem(item.description.isEmpty() ? item.code : item.code + QStringLiteral(" - ") + item.description, item.code);
    m_rateCode->setCurrentIndex(m_rateCode->findData(keep));
}

void TfrmTSEntry::showEntry(const EntryRecord& e)
{
    m_billNo->setText(e.text(QStringLiteral("BILLNO")));
    m_extRef->setText(e.text(QStringLiteral("EXTREF")));
    m_account->setText(e.text(QStringLiteral("ACCOUNTNR")));
    m_customerName->setText(GetCustomerName(e.text(QStringLiteral("ACCOUNTNR"))));
    m_workDate->setDate(e.date(QStringLiteral("WORKDATE")));
    m_start->setTime(e.columns.value(QStringLiteral("TIMESTART")).toTime());
    m_end->setTime(e.columns.value(QStringLiteral("TIMEEND")).toTime());
    m_billType->setCurrentIndex(std::max(0, e.integer(QStringLiteral("BILLTYPE")) - 1));
    m_jobNo->setText(e.text(QStringLiteral("REFERENCE")));
    m_brief->setText(e.columns.value(QStringLiteral("BRFDESCR")).toString());
    m_rateType->setCurrentIndex(std::max(0, e.integer(QStringLiteral("RATETYPE")) - 1));
    fillRateCodes();
    m_rateCode->setCurrentIndex(m_rateCode->findData(e.text(QStringLiteral("RATEID"))));
    m_rate->setText(money(e.number(QStringLiteral("RATE"))));
    m_total->setText(money(e.number(QStringLiteral("QTY")) * e.number(QStringLiteral("RATE"))));
    m_hours->setText(money(e.number(QStringLiteral("HOURS"))));
    m_hoursNoCharge->setText(money(e.number(QStringLiteral("HOURSNOCHARGE"))));
    m_qty->setText(money(e.number(QStringLiteral("QTY"))));
    m_notes->setPlainText(e.notes);
    m_workText->setPlainText(e.workText);
}

void TfrmTSEntry::collect()
{
    EntryRecord& e = m_entry;
    e.set(QStringLiteral("BILLNO"), m_billNo->text().trimmed());
    e.set(QStringLiteral("EXTREF"), m_extRef->text().trimmed());
    e.set(QStringLiteral("ACCOUNTNR"), m_account->text().trimmed());
    e.set(QStringLiteral("WORKDATE"), m_workDate->date());
    e.set(QStringLiteral("TIMESTART"), m_start->time());
    e.set(QStringLiteral("TIMEEND"), m_end->time());
    e.set(QStringLiteral("BILLTYPE"), m_billType->currentIndex() + 1);
    e.set(QStringLiteral("REFERENCE"), m_jobNo->text());
    e.set(QStringLiteral("BRFDESCR"), m_brief->text());
    const int rateType = m_rateType->currentIndex() + 1;
    const QString code = m_rateCode->currentData().toString();
    if (rateType != e.integer(QStringLiteral("RATETYPE")) || code != e.text(QStringLiteral("RATEID")))
        e.set(QStringLiteral("RATE"), 0.0); // a new code is rated again on save
    e.set(QStringLiteral("RATETYPE"), rateType);
    e.set(QStringLiteral("RATEID"), code);
    e.set(QStringLiteral("HOURSNOCHARGE"), QLocale().toDouble(m_hoursNoCharge->text()));
    if (rateType == kRateExpense)
        e.set(QStringLiteral("QTY"), QLocale().toDouble(m_qty->text()));
    e.notes = m_notes->toPlainText();
    e.workText = m_workText->toPlainText();
}

void TfrmTSEntry::accountLeft()
{
    if (!m_rules.CheckAccount(m_account->text())) {
        m_account->setFocus();
        return;
    }
    m_customerName->setText(GetCustomerName(m_account->text().trimmed()));
}

void TfrmTSEntry::SaveEntry()
{
    if (m_entry.columns.isEmpty())
        return;
    collect();
    try {
        m_rules.posting().Save(m_entry);
        m_editing = false;
    } catch (const std::exception&) {
        // refused after its message, or failed: the entry stays in edit
    }
    showEntry(m_entry);
    m_adminWarning->setVisible(m_rules.posting().adminTimeExceeded());
    loadDayList(m_entry.id());
}

void TfrmTSEntry::AddNewEntry()
{
    if (m_rules.noEmployee() && EmployeeID.isEmpty())
        return;
    if (m_editing)
        SaveEntry();
    if (m_rules.noEmployee() || EmployeeID.isEmpty()) {
        maker::ShowTaskMessage(QString(), QStringLiteral("Your user ID does not have an employee ID associated\rClosing Entry screen"),
                               QString(), maker::cbOK, maker::tiInformation, 0);
        close();
        return;
    }
    m_entry = m_rules.NewEntry();
    m_editing = true;
    showEntry(m_entry);
    m_account->setFocus();
}

void TfrmTSEntry::CancelEntry()
{
    if (m_entry.stored.isEmpty())
        m_entry = {};
    else
        m_entry = ReadEntry(m_entry.id());
    m_editing = false;
    showEntry(m_entry);
}

void TfrmTSEntry::DeleteEntry()
{
    if (m_entry.columns.isEmpty())
        return;
    if (m_rules.DeleteEntry(m_entry.id())) {
        m_entry = {};
        m_editing = false;
        showEntry(m_entry);
    }
    loadDayList(0);
}

void TfrmTSEntry::RefreshEntries() { loadDayList(m_entry.id()); }

void TfrmTSEntry::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !qobject_cast<QPlainTextEdit*>(focusWidget())) {
        focusNextChild();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TfrmTSEntry::closeEvent(QCloseEvent* event)
{
    if (m_editing)
        SaveEntry();
    if (m_storesPanel)
        TSEntry::SavePanelWidth(m_panel->width());
    event->accept();
}

TfrmAdminTSentry::TfrmAdminTSentry(QWidget* parent)
    : TfrmTSEntry(parent, QStringLiteral("frmAdminTSentry"), QStringLiteral("Employee Timesheet entry"), true)
{
}

TfrmTSEntry1::TfrmTSEntry1(QWidget* parent)
    : TfrmTSEntry(parent, QStringLiteral("frmTSEntry1"), QStringLiteral("TS Entry - Simple Mode"), false)
{
}

} // namespace desktop
