/*
 * Loads billed transactions for a range of work dates and employees into a grid, from which they
 * are printed, exported or scheduled. LoadData keeps the query, field names and rows as members:
 * printing takes its rows from there, or from the grid when a filter is set, and scheduling reuses
 * the query. Printing goes through m_printed, a dataset the shared report knows by address, so the
 * destructor has to withdraw it. The grid layout is loaded in the constructor and saved on
 * closing.
 */
#include "desktop/reports/views/ufrmTransAdminAct.h"

#include "desktop/core/CoreSettings.h"
#include "desktop/core/frreportlib.h"
#include "desktop/core/ufbData.h"
#include "desktop/core/views/GridLayouts.h"
#include "desktop/reports/ReportScheduling.h"
#include "desktop/reports/views/RangeReportWindow.h"
#include "desktop/reports/views/TaskWizard.h"
#include "desktop/reports/views/ufrmParamDate.h"
#include "maker/ZYNFiles.h"
#include "maker/zynTaskDialog.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Reader.h"
#include "platform/report/PreviewWidget.h"
#include "platform/ui/ChildWindow.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/GridExport.h"

#include <QAction>
#include <QDateEdit>
#include <QFileDialog>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVBoxLayout>
#include <exception>

namespace desktop {

namespace {

void ShowError(const std::exception& e)
{
    maker::ShowTaskMessage(QString(), QString(), QString::fromUtf8(e.what()), maker::cbOK, maker::tiInformation, 0);
}

// Describes the grid's columns in display order. The same list builds the empty grid, shows loaded
// rows and tells filterActive which fields to look at, so a column added here reaches all three.
// Its field name has to match one the query returns.
QList<platform::ui::GridColumn> TransColumns()
{
    using platform::ui::GridSummary;
    QList<platform::ui::GridColumn> columns;
    const struct {
        const char* field;
        const char* caption;
        int width;
        // True gives the column a sum in the grid; only QTY, LINETOTAL and ACTUALVALUE have one.
        bool sum;
    } spec[] = {
        {"WORKDATE", "Work date", 80, false},      {"BILLNO", "Timesheet Nr.", 80, false},
        {"INVOICENR", "Accounts Invoice Nr.", 120, false}, {"BILLDATE", "Activity Date", 90, false},
        {"BILLNO1", "Activity No.", 80, false},    {"EXTREF", "External Ref.", 90, false},
        {"ACCOUNTNR", "Account Nr.", 80, false},   {"NAME", "Client Name", 160, false},
        {"REFERENCE", "Reference", 120, false},    {"EMPID", "Employee ID", 80, false},
        {"EMPNAME", "Employee Name", 140, false},  {"RATETYPEDESCR", "Entry type", 70, false},
        {"RATEID", "Rate Code", 70, false},        {"RATEDESCR", "Rate Details", 140, false},
        {"BRFDESCR", "Brief details", 160, false}, {"BILLTYPEDESCR", "Billable Type", 100, false},
        {"HOURSNOCHARGE", "Hours not chargeable", 120, false}, {"QTY", "Qty", 60, true},
        {"RATEUOM", "U.O.M", 50, false},           {"RATE", "Rate", 70, false},
        {"LINETOTAL", "Line Total", 90, true},     {"ACTUALVALUE", "Actual Billable", 100, true},
        {"PROJECTCODE", "Project Code", 80, false}, {"PROJECTTITLE", "Project Title", 140, false},
        {"STAGECODE", "Stage code", 70, false},    {"STAGETITLE", "Stage Name", 140, false},
    };
    for (const auto& c : spec)
        columns.append({.field = QString::fromLatin1(c.field), .caption = QString::fromLatin1(c.caption), .width = c.width,
                        .summary = c.sum ? GridSummary::Sum : GridSummary::None});
    // ID and RATETYPE are present as hidden columns, so their values travel with the row without
    // being displayed.
    columns.append({.field = QStringLiteral("ID"), .caption = QStringLiteral("ID"), .visible = false});
    columns.append({.field = QStringLiteral("RATETYPE"), .caption = QStringLiteral("RATETYPE"), .visible = false});
    return columns;
}

} // namespace

TfrmTransAdminAct::TfrmTransAdminAct(TfbData& data, platform::report::Report& report, platform::report::OutputUi* ui,
                                     QWidget* parent)
    : platform::ui::ChildForm(parent),
      m_data(data),
      m_report(report),
      m_ownUi(ui ? nullptr : std::make_unique<platform::report::WidgetOutputUi>(this)),
      m_ui(ui ? *ui : *m_ownUi)
{
    // Closing destroys the window, so no pointer to it may be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("frmTransAdminAct"));
    setWindowTitle(QStringLiteral("Billed Admin / Activity Transactions"));
    m_scheduler.SetUseTaskScheduler1Only(true);
    m_scheduler.SetDuplicate(components::tdActivateFirst);
    RunWizard = [this](components::TTaskScheduler& scheduler) { return ExecuteNewTaskWizard(scheduler, this); };
    AskExportFile = [this] {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Export to Excel"), QString(),
                                            QStringLiteral("Excel (*.xlsx);;All Files (*)"));
    };

    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    edtDateStart = new QDateEdit;
    edtDateEnd = new QDateEdit;
    for (QDateEdit* d : {edtDateStart, edtDateEnd}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    }
    // The range starts out as the whole of the current month, from its first to its last day.
    const auto [first, last] = WholeMonth(QDate::currentDate());
    edtDateStart->setDate(first);
    edtDateEnd->setDate(last);
    auto* dates = new QHBoxLayout;
    dates->addWidget(edtDateStart);
    dates->addWidget(edtDateEnd);
    form->addRow(QStringLiteral("Work date range: "), dates);
    // Each call reads the enabled employees anew in a read transaction of its own: EMPID is the
    // key and FULLNAME the text. The order by EMPID matters, since the end of the range is preset
    // from the last key.
    const auto employees = [this] {
        QList<QPair<QString, QString>> rows;
        platform::firebird::Transaction tr(m_data.zynDB, platform::firebird::TransactionKind::Read);
        platform::firebird::Reader(m_data.zynDB, tr)
            .Rows(QStringLiteral("SELECT ID, EMPID, FULLNAME FROM ZYNUSERS WHERE ENABLED = 1 ORDER BY EMPID"), {},
                  [&](const platform::firebird::Query& q) { rows.append({q.Fields(1).AsString(), q.Fields(2).AsString()}); });
        return rows;
    };
    cbEmpStart = new LookupCombo(employees, true);
    cbEmpEnd = new LookupCombo(employees, true);
    // Presets the upper end to the last employee, so the range isn't cut short until the user
    // narrows it.
    cbEmpEnd->SetValue(cbEmpEnd->LastKey());
    auto* range = new QHBoxLayout;
    range->addWidget(cbEmpStart);
    range->addWidget(cbEmpEnd);
    form->addRow(QStringLiteral("Employee range: "), range);
    layout->addLayout(form);

    auto* buttons = new QHBoxLayout;
    btnLoad = new QPushButton(QStringLiteral("Load Data"));
    btnPrint = new QPushButton(QStringLiteral("Print..."));
    btnExport = new QPushButton(QStringLiteral("Export to Excel..."));
    btnReset = new QPushButton(QStringLiteral("Reset"));
    btnReset->setToolTip(QStringLiteral("Reset Grid"));
    for (QPushButton* b : {btnLoad, btnPrint, btnExport, btnReset})
        buttons->addWidget(b);
    buttons->addStretch();
    layout->addLayout(buttons);
    cxGridTrans = new platform::ui::DataGrid;
    // ResetGrid passes this same name to RestoreFactoryGridLayout; the two have to stay equal.
    cxGridTrans->setObjectName(QStringLiteral("cxGridTrans"));
    // The columns are set up without rows here, so they already exist when LoadGridLayouts runs at
    // the end of the constructor.
    cxGridTrans->showRows({}, {}, TransColumns());
    cxGridTrans->setFilterRowVisible(true);
    cxGridTrans->view()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(cxGridTrans, 1);
    connect(btnLoad, &QPushButton::clicked, this, &TfrmTransAdminAct::LoadData);
    connect(btnPrint, &QPushButton::clicked, this, &TfrmTransAdminAct::PrintReport);
    connect(btnExport, &QPushButton::clicked, this, &TfrmTransAdminAct::ExportToExcel);
    connect(btnReset, &QPushButton::clicked, this, &TfrmTransAdminAct::ResetGrid);
    // No button triggers this action; showEvent puts it into the window's system menu.
    actSchedule = new QAction(QStringLiteral("Schedule Report"), this);
    connect(actSchedule, &QAction::triggered, this, &TfrmTransAdminAct::ScheduleReport);
    LoadGridLayouts(this);
    resize(1000, 560);
}

TfrmTransAdminAct::~TfrmTransAdminAct()
{
    // The report belongs to the caller and lives on, while m_printed dies with this window. The
    // dataset is withdrawn only if the name still leads to m_printed, so one registered by
    // somebody else under that name is left alone.
    if (m_report.FindHostDataset(kTransDataset) == &m_printed)
        m_report.UnregisterDataset(kTransDataset);
}

void TfrmTransAdminAct::LoadData()
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // Kept as a member because ScheduleReport passes on this query. Dates or employees changed
        // afterwards count there only after another load.
        m_query = TransAdminActQuery(edtDateStart->date(), edtDateEnd->date(), cbEmpStart->Value(), cbEmpEnd->Value());
        platform::firebird::Transaction tr(m_data.zynDB, platform::firebird::TransactionKind::Read);
        platform::firebird::Query q(m_data.zynDB, tr, m_query.sql);
        for (const StatementParam& p : m_query.params)
            q.SetParam(p.name, p.value);
        q.ExecQuery();
        // The field names give the order of the values in every row of m_rows; shownRows builds
        // its rows in the same order.
        m_fields = q.FieldNames();
        m_rows.clear();
        // Each row is copied out, so the data stays usable once the query and its transaction have
        // ended.
        for (; !q.Eof(); q.Next())
            m_rows.emplace_back(q.Row().begin(), q.Row().end());
        q.Close();
        tr.Commit();
        cxGridTrans->showRows(m_fields, m_rows, TransColumns());
    } catch (const std::exception& e) {
        QGuiApplication::restoreOverrideCursor();
        ShowError(e);
        return;
    }
    QGuiApplication::restoreOverrideCursor();
}

// True as soon as one column has text in its filter. TransColumns is gone through in full, hidden
// columns included.
bool TfrmTransAdminAct::filterActive() const
{
    for (const platform::ui::GridColumn& c : TransColumns())
        if (!cxGridTrans->filterText(c.field).isEmpty())
            return true;
    return false;
}

// Collects the rows that pass the filter, in the order the grid shows them. The view's model has
// to be a QSortFilterProxyModel, which supplies both.
std::vector<QVariantList> TfrmTransAdminAct::shownRows() const
{
    std::vector<QVariantList> rows;
    auto* proxy = qobject_cast<QSortFilterProxyModel*>(cxGridTrans->view()->model());
    for (int r = 0; r < proxy->rowCount(); ++r) {
        // Proxy rows are numbered by what is visible, the model's by what was loaded. If a filter
        // leaves only loaded rows 2 and 5, proxy rows 0 and 1 map back to 2 and 5.
        const int source = proxy->mapToSource(proxy->index(r, 0)).row();
        QVariantList row;
        for (const QString& field : m_fields)
            row << cxGridTrans->model()->value(source, field);
        rows.push_back(row);
    }
    return rows;
}

void TfrmTransAdminAct::PrintReport()
{
    try {
        // Without a filter, m_rows is printed as loaded, whatever order the grid shows. With one,
        // only the visible rows go into the report.
        FillTransMemory(m_printed, m_fields, filterActive() ? shownRows() : m_rows);
        QString file = kTransTemplate;
        QString title = kTransReportId;
        // File and title start with the built-in values and are passed in for GetReportFile to
        // replace.
        GetReportFile(kTransReportId, file, title);
        m_report.Clear();
        m_report.LoadFromFile(file);
        // Set after loading, so that the title chosen above prevails over a name from the
        // template.
        m_report.SetName(title);
        SetReportFullName(&m_report, file);
        // The report is given the address of m_printed, which is why the dataset is a member and
        // not a local variable. It must be filled and registered before Prepare.
        m_report.RegisterDataset(kTransDataset, &m_printed);
        m_report.Prepare();
        m_ui.ShowPreview(m_report);
        // Reached only when nothing above threw; ScheduleReport hands the flag on as the sign that
        // the report has been run.
        m_reportRun = true;
    } catch (const std::exception& e) {
        ShowError(e);
    }
}

void TfrmTransAdminAct::ExportToExcel()
{
    try {
        // The three callables ask for the file name, write the grid to it and open the result.
        // Asking goes through AskExportFile, so a caller that replaces it needs no dialog.
        platform::ui::ExportAndOfferToOpen(
            AskExportFile, [this](const QString& file) { platform::ui::ExportGridToXlsx(*cxGridTrans, file); },
            [this](const QString& file) { m_ui.OpenDocument(file); });
    } catch (const std::exception& e) {
        ShowError(e);
    }
}

void TfrmTransAdminAct::ResetGrid() { RestoreFactoryGridLayout(this, QStringLiteral("cxGridTrans")); }

void TfrmTransAdminAct::ScheduleReport()
{
    try {
        ScheduleCommand command;
        command.reportRun = m_reportRun;
        command.runWizard = [this] { return RunWizard(m_scheduler); };
        command.writeSettings = [this] {
            const DateStep dateStep = [this](const ReportQuery& q) { return TfrmParamDate::Ask(this, q.params, q.sql); };
            // Just one query is handed over, the one from LoadData, whereas the user reports
            // window collects its queries from the template.
            return SetTaskParameters({m_query}, m_report, false, ProgramScheduleSources(dateStep));
        };
        RunScheduleCommand(m_scheduler, m_report, command);
    } catch (const std::exception& e) {
        ShowError(e);
    }
}

// The menu command is to be added once, so later shows stop at m_painted. The flag isn't set here;
// its address goes to PlaceAtTop.
void TfrmTransAdminAct::showEvent(QShowEvent* event)
{
    platform::ui::ChildForm::showEvent(event);
    if (m_painted)
        return;
    platform::ui::AddSystemMenuCommand(this, actSchedule);
    platform::ui::PlaceAtTop(this, &m_painted);
}

void TfrmTransAdminAct::closeEvent(QCloseEvent* event)
{
    // Saved before the base class handles the event, while the grid and its columns are certain to
    // exist.
    SaveGridLayouts(this);
    platform::ui::ChildForm::closeEvent(event);
}


} // namespace desktop
