/*
 * Shows the registered user reports in a grid whose row r always mirrors m_rows[r]. The
 * constructor reads the employees, then Reload fills m_rows and showRow builds the cells of each
 * row. An edited cell goes through change, which writes to the database first and to m_rows only
 * on success, so a refused edit can be put back from m_rows. While m_filling is set, item changes
 * made by the code are not taken for edits by the user. Running and scheduling act on the selected
 * row and share the one m_report handed in by the caller.
 */
#include "desktop/reports/views/ufrmRepUsers.h"

#include "desktop/core/CoreSettings.h"
#include "desktop/core/ufbData.h"
#include "desktop/reports/ReportScheduling.h"
#include "desktop/reports/views/TaskWizard.h"
#include "desktop/reports/views/ufrmParamDate.h"
#include "maker/ZYNFiles.h"
#include "maker/zynTaskDialog.h"
#include "platform/firebird/Reader.h"
#include "platform/report/PreviewWidget.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>
#include <exception>

namespace desktop {

namespace {

// The text of the exception is decoded as UTF-8, so what is thrown to here has to carry UTF-8 for
// accented letters to show correctly.
void ShowError(const std::exception& e)
{
    maker::ShowTaskMessage(QString(), QString(), QString::fromUtf8(e.what()), maker::cbOK, maker::tiInformation, 0);
}

// Only the editable flag is taken away; the cell can still be selected, so a click on it still
// picks the row.
QTableWidgetItem* ReadOnlyItem(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

// Without ItemIsEditable a double click opens no text editor; the box itself still toggles through
// ItemIsUserCheckable.
QTableWidgetItem* CheckItem(bool on)
{
    auto* item = new QTableWidgetItem;
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    return item;
}

// A moment that was never set gives an empty cell. In the format, MM is the month and mm the
// minutes.
QString Stamp(const QDateTime& moment) { return moment.isValid() ? moment.toString(QStringLiteral("dd/MM/yyyy hh:mm")) : QString(); }

} // namespace

// Uses the caller's output UI or, when none is given, makes one and owns it in m_ownUi. The header
// declares m_ownUi before m_ui, so it exists by the time the reference is bound to it; keep that
// order. Data, report and PDF export are held by reference and must outlive the dialog.
TfrmRepUsers::TfrmRepUsers(TfbData& data, platform::report::Report& report, platform::report::PdfExport& pdf,
                           platform::report::OutputUi* ui, QWidget* parent)
    : QDialog(parent),
      m_data(data),
      m_report(report),
      m_pdf(pdf),
      m_ownUi(ui ? nullptr : std::make_unique<platform::report::WidgetOutputUi>(this)),
      m_ui(ui ? *ui : *m_ownUi)
{
    setObjectName(QStringLiteral("frmRepUsers"));
    setWindowTitle(QStringLiteral("User Reports"));
    m_scheduler.SetUseTaskScheduler1Only(true);
    m_scheduler.SetDuplicate(components::tdActivateFirst);
    // Reload passes m_employeeId to ReadUserReports, so the employee has to be known before the
    // first load below.
    GetLoginEmployee(m_employeeId, m_employeeName);
    AskTemplateFile = [this] {
        return QFileDialog::getOpenFileName(this, QStringLiteral("Select Report to run"), GetSharedReportFolder(),
                                            QStringLiteral("Fast Reports (*.fr3);;All Files (*)"));
    };
    RunWizard = [this](components::TTaskScheduler& scheduler) { return ExecuteNewTaskWizard(scheduler, this); };

    auto* layout = new QVBoxLayout(this);
    grdReports = new QTableWidget(0, 9);
    grdReports->setHorizontalHeaderLabels({QStringLiteral("Report Title"), QStringLiteral("Report location"),
                                           QStringLiteral("Report Output"), QStringLiteral("User Report"),
                                           QStringLiteral("Employee ID"), QStringLiteral("Show in Report Menu"),
                                           QStringLiteral("Last Run "), QStringLiteral("Added"), QStringLiteral("Last User")});
    grdReports->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Has to follow the call for all columns, which would set this one back to ResizeToContents.
    // The location then takes the width the others leave.
    grdReports->horizontalHeader()->setSectionResizeMode(colLocation, QHeaderView::Stretch);
    grdReports->verticalHeader()->hide();
    grdReports->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdReports->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(grdReports);
    auto* buttons = new QHBoxLayout;
    btnAdd = new QPushButton(QStringLiteral("&Add Report..."));
    btnRemove = new QPushButton(QStringLiteral("&Remove Report..."));
    btnRun = new QPushButton(QStringLiteral("&Run Report..."));
    btnSchedule = new QPushButton(QStringLiteral("Schedule Report..."));
    for (QPushButton* b : {btnAdd, btnRemove, btnRun, btnSchedule}) {
        // Push buttons in a QDialog are auto-default, so Enter could otherwise press one of them.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(btnAdd, &QPushButton::clicked, this, &TfrmRepUsers::AddReport);
    connect(btnRemove, &QPushButton::clicked, this, &TfrmRepUsers::RemoveReport);
    connect(btnRun, &QPushButton::clicked, this, &TfrmRepUsers::RunReport);
    connect(btnSchedule, &QPushButton::clicked, this, &TfrmRepUsers::ScheduleReport);
    // Handles the cells that are plain items: the title and the two check boxes. The output and
    // employee combos are cell widgets, which don't raise itemChanged; showRow connects them
    // itself. Changes in other columns fall through with kept still true and write nothing.
    connect(grdReports, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (m_filling)
            return;
        const int r = item->row();
        const bool on = item->checkState() == Qt::Checked;
        bool kept = true;
        if (item->column() == colTitle)
            kept = change(r, QStringLiteral("REPORTTITLE"), item->text());
        else if (item->column() == colUserReport)
            kept = change(r, QStringLiteral("USERREPORT"), on ? 1 : 0);
        else if (item->column() == colInMenu)
            kept = change(r, QStringLiteral("INCMENU"), on ? 1 : 0);
        if (kept)
            return;
        // A refused change: the cell shows what is stored.
        m_filling = true;
        // The title is restored from m_rows, which change leaves alone on failure. A check box has
        // only two states, so the opposite of the refused one is the stored one. m_filling stops
        // this correction from coming back here as a new edit.
        if (item->column() == colTitle)
            item->setText(m_rows[r].title);
        else
            item->setCheckState(on ? Qt::Unchecked : Qt::Checked);
        m_filling = false;
    });
    // The employees come first because showRow fills each row's combo from m_employees. If this
    // query throws, Reload is skipped and the grid stays empty behind the error message.
    try {
        platform::firebird::Transaction tr(m_data.zynDB, platform::firebird::TransactionKind::Read);
        platform::firebird::Reader(m_data.zynDB, tr)
            .Rows(QStringLiteral("SELECT EMPID, FULLNAME FROM ZYNUSERS ORDER BY FULLNAME"), {},
                  [&](const platform::firebird::Query& q) { m_employees.append({q.Fields(0).AsString(), q.Fields(1).AsString()}); });
        Reload();
    } catch (const std::exception& e) {
        ShowError(e);
    }
    resize(1000, 420);
}

TfrmRepUsers::~TfrmRepUsers() { m_scheduler.SetActive(false); }

// Reads the rows again and rebuilds every cell. An exception from the read passes to the caller
// before m_rows or the grid is touched, so the old list stays on show.
void TfrmRepUsers::Reload()
{
    m_rows = ReadUserReports(m_data.zynDB, m_employeeId);
    m_filling = true;
    grdReports->setRowCount(int(m_rows.size()));
    for (int r = 0; r < int(m_rows.size()); ++r)
        showRow(r);
    m_filling = false;
}

void TfrmRepUsers::showRow(int r)
{
    const UserReportRow& row = m_rows[r];
    // The earlier value is put back at the end instead of false: Reload sets the flag around its
    // whole loop, and clearing it after the first row would end that protection too early.
    const bool filling = m_filling;
    m_filling = true;
    grdReports->setItem(r, colTitle, new QTableWidgetItem(row.title));

    auto* location = new QWidget;
    auto* locationLayout = new QHBoxLayout(location);
    locationLayout->setContentsMargins(0, 0, 0, 0);
    auto* locationText = new QLabel(row.location);
    auto* browse = new QPushButton(QStringLiteral("..."));
    browse->setFixedWidth(28);
    locationLayout->addWidget(locationText, 1);
    locationLayout->addWidget(browse);
    connect(browse, &QPushButton::clicked, this, [this, r] { ChooseLocation(r); });
    grdReports->setCellWidget(r, colLocation, location);

    auto* output = new QComboBox;
    output->addItems(QStringLiteral("Window,Printer,PDF").split(QLatin1Char(',')));
    // The index in the list is the number stored in OUTPUTDEST. A stored value outside the list is
    // clamped for display: 5 shows PDF (2), and -1 shows Window (0).
    output->setCurrentIndex(qBound(0, row.outputDest, 2));
    // Connected after the index is set, so building the row writes nothing to the database.
    // m_filling is not consulted by the combos.
    connect(output, &QComboBox::currentIndexChanged, this, [this, r, output](int index) {
        if (!change(r, QStringLiteral("OUTPUTDEST"), index)) {
            // Without the blocker, going back to the stored entry would emit currentIndexChanged
            // and start another write.
            const QSignalBlocker quiet(output);
            output->setCurrentIndex(m_rows[r].outputDest);
        }
    });
    grdReports->setCellWidget(r, colOutput, output);

    grdReports->setItem(r, colUserReport, CheckItem(row.userReport));
    auto* employee = new QComboBox;
    // The blank first entry, with an empty id, stands for no employee.
    employee->addItem(QString(), QString());
    for (const auto& [id, name] : m_employees)
        employee->addItem(name, id);
    // findData gives -1 for an id that isn't among the employees; qMax turns that into 0, the
    // blank entry. The stored id is trimmed because padding would prevent a match.
    employee->setCurrentIndex(qMax(0, employee->findData(row.userId.trimmed())));
    connect(employee, &QComboBox::currentIndexChanged, this, [this, r, employee] {
        if (!change(r, QStringLiteral("USERID"), employee->currentData().toString())) {
            const QSignalBlocker quiet(employee);
            employee->setCurrentIndex(qMax(0, employee->findData(m_rows[r].userId.trimmed())));
        }
    });
    grdReports->setCellWidget(r, colEmployee, employee);
    grdReports->setItem(r, colInMenu, CheckItem(row.inMenu));
    grdReports->setItem(r, colLastRun, ReadOnlyItem(Stamp(row.lastRun)));
    grdReports->setItem(r, colAdded, ReadOnlyItem(Stamp(row.created)));
    grdReports->setItem(r, colLastUser, ReadOnlyItem(row.lastUser));
    m_filling = filling;
}

// Writes one column of one row, then copies the value into m_rows. When the write throws, the
// error is shown, m_rows keeps the old value and the caller gets false, its sign to restore the
// cell. A column missing from the chain below would be written but leave m_rows out of date.
bool TfrmRepUsers::change(int row, const QString& column, const QVariant& value)
{
    try {
        UpdateUserReport(m_data.zynDB, m_rows[row].id, column, value);
    } catch (const std::exception& e) {
        ShowError(e);
        return false;
    }
    UserReportRow& stored = m_rows[row];
    if (column == QLatin1String("REPORTTITLE"))
        stored.title = value.toString();
    else if (column == QLatin1String("USERREPORT"))
        stored.userReport = value.toInt() == 1;
    else if (column == QLatin1String("USERID"))
        stored.userId = value.toString();
    else if (column == QLatin1String("OUTPUTDEST"))
        stored.outputDest = value.toInt();
    else if (column == QLatin1String("INCMENU"))
        stored.inMenu = value.toInt() == 1;
    return true;
}

// Gives -1 when no row is current, which the callers take as nothing to do.
int TfrmRepUsers::currentRow() const
{
    const int r = grdReports->currentRow();
    return r >= 0 && r < int(m_rows.size()) ? r : -1;
}

// Asks for a template and stores its location and title. A cancelled dialog or a path that is no
// existing file changes nothing.
void TfrmRepUsers::ChooseLocation(int row)
{
    grdReports->setCurrentCell(row, colTitle);
    const QString file = AskTemplateFile();
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return;
    try {
        const QString location = maker::PathToUNC(file);
        m_report.Clear();
        // Loading comes before both writes: a file that can't be loaded throws here and the stored
        // row stays as it was. The title is also taken from the loaded report, cut to 50
        // characters, so a name of 60 loses its last 10.
        m_report.LoadFromFile(location);
        UpdateUserReport(m_data.zynDB, m_rows[row].id, QStringLiteral("REPORTLOCATION"), location);
        UpdateUserReport(m_data.zynDB, m_rows[row].id, QStringLiteral("REPORTTITLE"), m_report.Name().left(50));
        m_rows[row].location = location;
        m_rows[row].title = m_report.Name().left(50);
    } catch (const std::exception& e) {
        ShowError(e);
        return;
    }
    // The button that asked is inside the row: its cells are updated, not made again.
    m_filling = true;
    grdReports->item(row, colTitle)->setText(m_rows[row].title);
    grdReports->cellWidget(row, colLocation)->findChild<QLabel*>()->setText(m_rows[row].location);
    m_filling = false;
}

// The new row is added first and its template asked for afterwards, so cancelling the file dialog
// leaves a row without a chosen template in the list.
void TfrmRepUsers::AddReport()
{
    try {
        m_rows.push_back(AddUserReport(m_data.zynDB));
    } catch (const std::exception& e) {
        ShowError(e);
        return;
    }
    // With three rows before, r is 3 and the grid grows to four, keeping grid and m_rows equally
    // long.
    const int r = int(m_rows.size()) - 1;
    grdReports->setRowCount(r + 1);
    showRow(r);
    ChooseLocation(r);
}

void TfrmRepUsers::RemoveReport()
{
    const int r = currentRow();
    if (r < 0)
        return;
    if (maker::ShowTaskMessage(QString(), QString(), QStringLiteral("Delete the selected report. Are you sure"),
                               maker::cbYes | maker::cbNo, maker::tiQuestion, 0) == maker::mrNo)
        return;
    try {
        // The database goes first: if it refuses, neither m_rows nor the grid has lost the row.
        DeleteUserReport(m_data.zynDB, m_rows[r].id);
        m_rows.erase(m_rows.begin() + r);
        grdReports->removeRow(r);
    } catch (const std::exception& e) {
        ShowError(e);
    }
}

void TfrmRepUsers::RunReport()
{
    const int r = currentRow();
    if (r < 0)
        return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // RunUserReportRow gets a reference into m_rows, so Reload, which replaces the vector, may
    // only run once it has returned.
    const bool ran = RunUserReportRow(m_data.zynDB, m_rows[r], m_employeeId, m_report, m_pdf, m_ui);
    QGuiApplication::restoreOverrideCursor();
    if (ran) {
        try {
            Reload();
        } catch (const std::exception& e) {
            ShowError(e);
        }
    }
}

void TfrmRepUsers::ScheduleReport()
{
    const int r = currentRow();
    if (r < 0)
        return;
    try {
        // The template has to be in m_report before the command runs, since writeSettings takes
        // its queries from there through TemplateQueries.
        LoadUserReportTemplate(m_report, m_rows[r].location.trimmed());
        ScheduleCommand command;
        // Scheduling from this list doesn't ask for the report to have been run first.
        command.needsReportRun = false;
        command.runWizard = [this] { return RunWizard(m_scheduler); };
        command.writeSettings = [this] {
            // Where a query needs dates, this step asks for them with the TfrmParamDate dialog.
            const DateStep dateStep = [this](const ReportQuery& q) { return TfrmParamDate::Ask(this, q.params, q.sql); };
            return SetTaskParameters(TemplateQueries(m_report), m_report, true, ProgramScheduleSources(dateStep));
        };
        RunScheduleCommand(m_scheduler, m_report, command);
    } catch (const std::exception& e) {
        ShowError(e);
    }
}

} // namespace desktop
