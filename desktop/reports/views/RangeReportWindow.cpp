/*
 * Builds the input form for one kind of range report and passes what the user enters to a
 * RangeReportRun, which produces or schedules the report. The constructor creates only the
 * controls its kind needs and leaves the other pointers null; setDefaults, SetEmployee and
 * ReadInputs test those pointers to know which fields exist. "Generate Report" reads the inputs
 * and runs at once, while "Schedule Report" hands the wizard and a settings writer to
 * RunScheduleCommand. LookupCombo supplies the employee and project lists and reads them again
 * whenever they drop down. Errors from the handlers end in a message box, so they do not escape
 * into Qt's event loop.
 */
#include "desktop/reports/views/RangeReportWindow.h"
#include "desktop/reports/views/UpperCaseValidator.h"

#include "desktop/core/CoreRoutines.h"
#include "desktop/core/Finder.h"
#include "desktop/core/ufbData.h"
#include "desktop/core/views/RangeEditors.h"
#include "desktop/core/views/ufrmFinder.h"
#include "desktop/reports/ReportScheduling.h"
#include "desktop/reports/views/TaskWizard.h"
#include "desktop/reports/views/ufrmParamDate.h"
#include "maker/zynTaskDialog.h"
#include "platform/firebird/Reader.h"
#include "platform/report/PreviewWidget.h"
#include "platform/ui/ChildWindow.h"

#include <QAction>
#include <QDateEdit>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>

namespace desktop {

namespace {

// The exception text is taken as UTF-8, so throwers must supply it in that encoding.
void ShowError(const std::exception& e)
{
    maker::ShowTaskMessage(QString(), QString(), QString::fromUtf8(e.what()), maker::cbOK, maker::tiInformation, 0);
}

// Reads key and text pairs in a read transaction of its own. The key is kept exactly as stored,
// because SetValue later looks it up by exact match, and only the shown text is trimmed. With "%1
// (%2)" the row E1, Eve Employee shows as "Eve Employee (E1)"; a pattern without %2 gets the text
// alone. Errors go on to the caller.
QList<QPair<QString, QString>> ReadLookup(TfbData& data, const QString& sql, const QString& shown)
{
    QList<QPair<QString, QString>> rows;
    platform::firebird::Transaction tr(data.zynDB, platform::firebird::TransactionKind::Read);
    platform::firebird::Reader(data.zynDB, tr).Rows(sql, {}, [&](const platform::firebird::Query& q) {
        const QString text = q.Fields(1).AsString().trimmed();
        rows.append({q.Fields(0).AsString(), shown.contains(QLatin1String("%2")) ? shown.arg(text, q.Fields(0).AsString().trimmed())
                                                                                  : shown.arg(text)});
    });
    return rows;
}

QDateEdit* DateBox(const QString& name)
{
    auto* box = new QDateEdit;
    box->setObjectName(name);
    box->setCalendarPopup(true);
    box->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    return box;
}

// The row and its widgets have no owner yet; they get one when the caller adds the row to a layout
// that belongs to a window.
QHBoxLayout* Row(std::initializer_list<QWidget*> widgets)
{
    auto* row = new QHBoxLayout;
    for (QWidget* w : widgets)
        row->addWidget(w);
    return row;
}

// Codes of a check list that are ticked.
QStringList Ticked(const QListWidget* list)
{
    QStringList codes;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            codes << list->item(i)->data(Qt::UserRole).toString();
    return codes;
}

void TickAll(QListWidget* list, bool on)
{
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

} // namespace

// Fills the list straight away, so that LastKey and SetValue work before it has ever dropped down.
// An error while reading therefore leaves the constructor.
LookupCombo::LookupCombo(std::function<QList<QPair<QString, QString>>()> rows, bool withEmpty, QWidget* parent)
    : QComboBox(parent), m_rows(std::move(rows)), m_withEmpty(withEmpty)
{
    Reload();
}

void LookupCombo::Reload()
{
    // Has to be read before clear(), which drops the current entry along with the list.
    const QString kept = Value();
    clear();
    if (m_withEmpty)
        addItem(QString(), QString());
    for (const auto& [key, shown] : m_rows())
        addItem(shown, key);
    SetValue(kept);
}

void LookupCombo::SetValue(const QString& key)
{
    // findData gives -1 for a key that is not in the list, and qMax turns that into 0: the empty
    // entry if there is one, otherwise the first row. In a list without entries nothing is
    // selected and Value() is empty.
    setCurrentIndex(qMax(0, findData(key)));
}

QString LookupCombo::LastKey() const { return count() ? itemData(count() - 1).toString() : QString(); }

// Reads the rows again before opening, so users or projects added since the form was built can be
// chosen. The exception is caught here because Qt does not support one passing through its event
// handling.
void LookupCombo::showPopup()
{
    try {
        Reload();
    } catch (const std::exception& e) {
        ShowError(e);
    }
    QComboBox::showPopup();
}

// m_ownUi is created only when the caller passes no output UI, and it must be declared before
// m_run, which keeps a reference to it. The inputs are built before setDefaults fills them.
RangeReportWindow::RangeReportWindow(RangeReportKind kind, TfbData& data, platform::report::Report& report,
                                     platform::report::PdfExport& pdf, platform::report::OutputUi* ui, QWidget* parent)
    : QWidget(parent),
      m_data(data),
      m_ownUi(ui ? nullptr : std::make_unique<platform::report::WidgetOutputUi>(this)),
      m_run(kind, data.zynDB, report, pdf, ui ? *ui : *m_ownUi)
{
    // Closing the window deletes it, so a caller must not use its pointer after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(Definition().formName);
    setWindowTitle(Definition().caption);
    m_scheduler.SetUseTaskScheduler1Only(true);
    m_scheduler.SetDuplicate(components::tdActivateFirst);
    RunWizard = [this](components::TTaskScheduler& scheduler) { return ExecuteNewTaskWizard(scheduler, this); };

    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    buildInputs(form);
    cbDestination = new QComboBox;
    cbDestination->setObjectName(QStringLiteral("cbReportDest"));
    // The position in this list is the destination number given to Generate: 0 window, 1 printer,
    // 2 PDF. Reordering the texts would change where reports go.
    cbDestination->addItems({QStringLiteral("Window"), QStringLiteral("Printer"), QStringLiteral("PDF")});
    form->addRow(QStringLiteral("Destination"), cbDestination);
    layout->addLayout(form);
    btnStart = new QPushButton(QStringLiteral("Generate Report"));
    btnClose = new QPushButton(QStringLiteral("&Close"));
    auto* buttons = Row({btnStart, btnClose});
    buttons->insertStretch(0);
    layout->addLayout(buttons);
    connect(btnStart, &QPushButton::clicked, this, &RangeReportWindow::btnStartClick);
    connect(btnClose, &QPushButton::clicked, this, [this] { platform::ui::ChildFrame(this)->close(); });

    actSchedule = new QAction(QStringLiteral("Schedule Report"), this);
    connect(actSchedule, &QAction::triggered, this, &RangeReportWindow::ScheduleReport);
    setDefaults();
}

RangeReportWindow::~RangeReportWindow() = default;

// Creates both date boxes together, which is why other methods test only edtDateStart before using
// either.
void RangeReportWindow::addDateRange(QFormLayout* form, const QString& caption)
{
    edtDateStart = DateBox(QStringLiteral("edtDateStart"));
    edtDateEnd = DateBox(QStringLiteral("edtDateEnd"));
    form->addRow(caption, Row({edtDateStart, edtDateEnd}));
    connect(edtDateStart, &QDateEdit::editingFinished, this, [this] { CopyRangeStart(edtDateStart, edtDateEnd); });
}

void RangeReportWindow::addEmployeeRange(QFormLayout* form, const QString& caption)
{
    // Each of the two lists keeps its own copy of this function and calls it whenever it drops
    // down, so m_data must live as long as the window. Only enabled users are offered.
    const auto employees = [this] {
        return ReadLookup(m_data, QStringLiteral("SELECT EMPID, FULLNAME FROM ZYNUSERS WHERE ENABLED = 1 ORDER BY EMPID"),
                          QStringLiteral("%1 (%2)"));
    };
    // The empty first entry puts the first employee at index 1, and setDefaults counts on that.
    cbEmpStart = new LookupCombo(employees, true);
    cbEmpEnd = new LookupCombo(employees, true);
    cbEmpStart->setObjectName(QStringLiteral("cbEmpStart"));
    cbEmpEnd->setObjectName(QStringLiteral("cbEmpEnd"));
    form->addRow(caption, Row({cbEmpStart, cbEmpEnd}));
    // "activated" fires only on a choice by the user, so Reload and SetValue can change the start
    // without touching the end of the range.
    connect(cbEmpStart, &QComboBox::activated, this, [this] { CopyRangeStart(cbEmpStart, cbEmpEnd); });
}

// Unlike the drop-down lists, these check lists are read once, when the form is built. Every code
// starts ticked, and the code itself is kept in the item's user data, from where Ticked collects
// it; the description is only shown.
void RangeReportWindow::addCodeLists(QFormLayout* form)
{
    const auto list = [this, form](const QString& caption, const QString& sql) {
        auto* codes = new QListWidget;
        for (const auto& [code, text] : ReadLookup(m_data, sql, QStringLiteral("%1"))) {
            auto* item = new QListWidgetItem(text, codes);
            item->setData(Qt::UserRole, code);
            item->setCheckState(Qt::Checked);
        }
        auto* checkAll = new QPushButton(QStringLiteral("Check All "));
        auto* clearAll = new QPushButton(QStringLiteral("Clear All"));
        // The list is the connection's context object, so the connection ends with the list whose
        // pointer the handler holds.
        connect(checkAll, &QPushButton::clicked, codes, [codes] { TickAll(codes, true); });
        connect(clearAll, &QPushButton::clicked, codes, [codes] { TickAll(codes, false); });
        auto* box = new QVBoxLayout;
        box->addWidget(codes);
        box->addLayout(Row({checkAll, clearAll}));
        form->addRow(caption, box);
        return codes;
    };
    lstAdmin = list(QStringLiteral("Admin rate codes"), QStringLiteral("SELECT ADMINCODE, DESCRIPTION FROM ADMINCODE ORDER BY DESCRIPTION"));
    lstActivity = list(QStringLiteral("Activity Codes"),
                       QStringLiteral("SELECT ACTIVITYCODE, ACTDESCRIPTION FROM ACTIVITY ORDER BY ACTDESCRIPTION"));
    lstAdmin->setObjectName(QStringLiteral("lstAdmin"));
    lstActivity->setObjectName(QStringLiteral("lstActivity"));
}

void RangeReportWindow::addCustomerRange(QFormLayout* form)
{
    const int accountLength = CustomerAccountLength(m_data.zynDB);
    const auto box = [this, accountLength](const QString& name, QPushButton** button) {
        auto* edit = new QLineEdit;
        edit->setObjectName(name);
        // Without a positive length no limit is set; a maximum of 0 would keep the user from
        // typing anything.
        if (accountLength > 0)
            edit->setMaxLength(accountLength);
        edit->setValidator(new UpperCaseValidator(edit)); // account numbers are upper case
        *button = new QPushButton(QStringLiteral("..."));
        (*button)->setFixedWidth(28);
        // The edit pointer is captured by value because it is a local variable of the function
        // that makes the box.
        connect(*button, &QPushButton::clicked, this, [this, edit] { chooseCustomer(edit); });
        return edit;
    };
    edtAccountStart = box(QStringLiteral("edtAccountStart"), &btnAccountStart);
    edtAccountEnd = box(QStringLiteral("edtAccountEnd"), &btnAccountEnd);
    form->addRow(QStringLiteral("Customer range: "), Row({edtAccountStart, btnAccountStart, edtAccountEnd, btnAccountEnd}));
    connect(edtAccountStart, &QLineEdit::editingFinished, this, [this] { CopyRangeStart(edtAccountStart, edtAccountEnd); });
    cbOrder = new QComboBox;
    // The chosen position is passed on as orderIndex, so the order of these two texts is part of
    // the report's input.
    cbOrder->addItems({QStringLiteral("Employee, Customer"), QStringLiteral("Customer, Employee")});
    form->addRow(QStringLiteral("Report order: "), cbOrder);
}

// Gives each kind its own controls. There is no default branch, so a new kind gets no inputs until
// it has a case here, and any new control must also be handled in setDefaults and ReadInputs.
void RangeReportWindow::buildInputs(QFormLayout* form)
{
    switch (Definition().kind) {
    case RangeReportKind::DaySummary:
        addDateRange(form, QStringLiteral("Activity date range:"));
        addEmployeeRange(form, QStringLiteral("Employee range:"));
        return;
    case RangeReportKind::Summary:
        edtDateStart = DateBox(QStringLiteral("edtDateStart"));
        edtDateEnd = DateBox(QStringLiteral("edtDateEnd"));
        form->addRow(QStringLiteral("Period starting date: "), edtDateStart);
        form->addRow(QStringLiteral("Period Ending Date:"), edtDateEnd);
        // Either box sets both: whichever date was edited last decides the period, so this kind
        // does not use addDateRange with its copying from start to end.
        connect(edtDateStart, &QDateEdit::editingFinished, this, [this] { wholeMonth(edtDateStart); });
        connect(edtDateEnd, &QDateEdit::editingFinished, this, [this] { wholeMonth(edtDateEnd); });
        return;
    case RangeReportKind::TimeSpent:
        addDateRange(form, QStringLiteral("Enter date range for report: "));
        return;
    case RangeReportKind::AdminDuty:
        addDateRange(form, QStringLiteral("Enter date range for report: "));
        addEmployeeRange(form, QStringLiteral("Employee range: "));
        addCodeLists(form);
        return;
    case RangeReportKind::ProjectHrs:
        cbProject = new LookupCombo(
            [this] {
                // In SQL, joining text with a null gives null, so without COALESCE a project that
                // has no title would show as a blank line. The key is the numeric ID, which
                // ReadInputs turns back into a number.
                return ReadLookup(m_data, QStringLiteral("SELECT ID, PROJECTCODE || ' - ' || COALESCE(PROJECTTITLE, '') "
                                                         "FROM PROJECTS ORDER BY PROJECTCODE"),
                                  QStringLiteral("%1"));
            },
            false);
        cbProject->setObjectName(QStringLiteral("cbProject"));
        form->addRow(QStringLiteral("Select Project code to report: "), cbProject);
        return;
    case RangeReportKind::NotPaid:
        addEmployeeRange(form, QStringLiteral("Employee range:"));
        addCustomerRange(form);
        return;
    case RangeReportKind::FeesOverdue:
        edtDueDate = DateBox(QStringLiteral("edtDueDate"));
        edtValue = new QLineEdit;
        edtValue->setObjectName(QStringLiteral("edtValue"));
        edtValue->setAlignment(Qt::AlignRight);
        form->addRow(QStringLiteral("Unpaid invoices dated before and upto: "), edtDueDate);
        form->addRow(QStringLiteral("Unpaid documents greater than: "), edtValue);
        return;
    }
}

void RangeReportWindow::setDefaults()
{
    const QString last = cbEmpEnd ? cbEmpEnd->LastKey() : QString();
    // Index 0 is the empty entry, so the first employee is at 1, and the count must be above 1 for
    // one to exist. With the entries empty, E1, E2 and E3, first becomes E1 and last E3; with no
    // employees both are empty.
    const QString first = cbEmpStart && cbEmpStart->count() > 1 ? cbEmpStart->itemData(1).toString() : QString();
    const RangeInputs in = DefaultRangeInputs(Definition().kind, QDate::currentDate(), first, last);
    if (edtDateStart) {
        edtDateStart->setDate(in.dateStart);
        edtDateEnd->setDate(in.dateEnd);
    }
    if (cbEmpStart) {
        cbEmpStart->SetValue(in.empStart);
        cbEmpEnd->SetValue(in.empEnd);
    }
    // Only the end of the customer range gets a default text; the start box stays empty.
    if (edtAccountEnd) {
        edtAccountEnd->setText(in.accountEnd);
        cbOrder->setCurrentIndex(in.orderIndex);
    }
    if (edtDueDate) {
        edtDueDate->setDate(in.dueDate);
        // Written with the user's locale because ReadInputs parses it with the same one, so an
        // untouched default is always a valid amount.
        edtValue->setText(QLocale().toString(0.0, 'f', 2));
    }
}

// Setting a date from code does not emit editingFinished, so these two calls do not start the
// handler again.
void RangeReportWindow::wholeMonth(QDateEdit* from)
{
    const auto [first, last] = WholeMonth(from->date());
    edtDateStart->setDate(first);
    edtDateEnd->setDate(last);
}

void RangeReportWindow::chooseCustomer(QLineEdit* box)
{
    try {
        TfrmFinder finder(this);
        finder.SetFinderType(fkCustomers);
        finder.exec();
        // The finder leaves its result in a shared variable, read once the dialog has closed. If
        // it is empty the box keeps its text.
        if (!FinderSelection.isEmpty())
            box->setText(FinderSelection);
    } catch (const std::exception& e) {
        ShowError(e);
    }
}

// Fixes both ends of the range to one employee and locks the lists; an empty id changes neither.
// The id should be that of an enabled user, since the lists hold no others and SetValue would fall
// back to the empty entry.
void RangeReportWindow::SetEmployee(const QString& employeeId)
{
    m_fixedEmployee = employeeId;
    if (employeeId.isEmpty() || !cbEmpStart)
        return;
    cbEmpStart->SetValue(employeeId);
    cbEmpEnd->SetValue(employeeId);
    cbEmpStart->setEnabled(false);
    cbEmpEnd->setEnabled(false);
}

// Fills only the fields this kind has controls for; the others keep what the caller put in. After
// a false return some fields may already be set, so the caller should drop the whole set.
bool RangeReportWindow::ReadInputs(RangeInputs& in)
{
    if (edtDateStart) {
        in.dateStart = edtDateStart->date();
        in.dateEnd = edtDateEnd->date();
    }
    if (cbEmpStart) {
        in.empStart = cbEmpStart->Value();
        in.empEnd = cbEmpEnd->Value();
    }
    if (edtAccountStart) {
        in.accountStart = edtAccountStart->text();
        in.accountEnd = edtAccountEnd->text();
        in.orderIndex = cbOrder->currentIndex();
    }
    if (cbProject)
        in.projectId = cbProject->Value().toLongLong();
    if (lstAdmin) {
        in.adminCodes = Ticked(lstAdmin);
        in.activityCodes = Ticked(lstActivity);
    }
    if (edtDueDate) {
        in.dueDate = edtDueDate->date();
        bool ok = false;
        QString amount = edtValue->text().trimmed();
        // An amount in brackets is negative, as in bookkeeping: where the locale uses a decimal
        // point, "(12.50)" is cut to "12.50" and becomes -12.5. Both brackets are needed; with
        // only one the text fails to parse.
        const bool negative = amount.startsWith(QLatin1Char('(')) && amount.endsWith(QLatin1Char(')'));
        if (negative)
            amount = amount.mid(1, amount.size() - 2);
        in.overValue = QLocale().toDouble(amount, &ok) * (negative ? -1 : 1);
        // Empty text also counts as unreadable and ends here, so a user who wants no lower limit
        // has to leave or enter a zero.
        if (!ok) {
            maker::ShowTaskMessage(QString(), QString(),
                                   QStringLiteral("Unpaid documents greater than: \"%1\" is not an amount.").arg(edtValue->text()),
                                   maker::cbOK, maker::tiWarning, 0);
            edtValue->setFocus();
            return false;
        }
    }
    return true;
}

void RangeReportWindow::btnStartClick()
{
    RangeInputs in;
    // Read before the wait cursor is set, so a message about a bad amount appears with the normal
    // cursor.
    if (!ReadInputs(in))
        return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        m_run.Generate(in, cbDestination->currentIndex());
    } catch (const std::exception& e) {
        // Restored before the message opens, or the user would answer it under a wait cursor. Each
        // path removes the override exactly once, because Qt stacks them.
        QGuiApplication::restoreOverrideCursor();
        ShowError(e);
        return;
    }
    QGuiApplication::restoreOverrideCursor();
}

void RangeReportWindow::ScheduleReport()
{
    try {
        ScheduleCommand command;
        command.reportRun = m_run.ReportRun();
        // Looks up RunWizard when it is called, so a wizard set by a caller after construction is
        // the one that runs.
        command.runWizard = [this] { return RunWizard(m_scheduler); };
        // The queries are collected when the settings are written, not when the command is put
        // together. The false marks this as no user report, which lets the date step also go by a
        // parameter's name and not only by its type.
        command.writeSettings = [this] {
            const DateStep dateStep = [this](const ReportQuery& q) { return TfrmParamDate::Ask(this, q.params, q.sql); };
            return SetTaskParameters(m_run.Queries(), m_run.Report(), false, ProgramScheduleSources(dateStep));
        };
        RunScheduleCommand(m_scheduler, m_run.Report(), command);
    } catch (const std::exception& e) {
        ShowError(e);
    }
}

// Qt calls this on every show. Once m_painted is set, later shows stop early, so the menu command
// is not added twice and RunOnShow does not repeat the report. PlaceAtTop gets the flag's address
// and is the only place here that can set it. RunOnShow must be set before the window is shown.
void RangeReportWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_painted)
        return;
    platform::ui::AddSystemMenuCommand(this, actSchedule);
    platform::ui::PlaceAtTop(this, &m_painted);
    if (RunOnShow)
        btnStartClick();
}

// Receives the keys that the focused control leaves unhandled. Escape closes the window and Enter
// moves on to the next field, as Tab would, except on the two buttons, where it goes to the base
// class so that focus does not jump away.
void RangeReportWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        platform::ui::ChildFrame(this)->close();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !btnStart->hasFocus() && !btnClose->hasFocus()) {
        focusNextChild();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace desktop
