/*
 * Loads an employee's billed activity for a date range, lets the user tick the entries that earn
 * commission, calculates the figures and prints, exports or flags the result. The form has two
 * states, switched by lockSelection: choosing what to load, and working on loaded rows.
 * LoadActivity moves to the second, and clearAll, reached from Abandon or a successful
 * FlagCalculated, moves back. The loaded rows stay in m_rows while the ticks live in the grid;
 * Rows merges the two for calculating, printing and flagging. Recalculate keeps its outcome in
 * m_figures, which both the labels and the printed report read.
 */
#include "desktop/reports/views/ufrmrepComm.h"

#include "desktop/core/CoreSettings.h"
#include "desktop/core/frreportlib.h"
#include "desktop/core/ufbData.h"
#include "desktop/core/views/TypedEdit.h"
#include "desktop/reports/views/RangeReportWindow.h"
#include "maker/RegionalSettings.h"
#include "maker/zynTaskDialog.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Reader.h"
#include "platform/report/Format.h"
#include "platform/report/PreviewWidget.h"
#include "platform/ui/ChildWindow.h"
#include "platform/ui/GridExport.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <exception>

namespace desktop {

namespace {

// Grid column numbers, in the same order as kCaptions; cCount is the number of columns, so a new
// column needs an entry in both places.
enum Column { cPay, cWorkDate, cCustomer, cActivity, cHrs, cRate, cTotal, cHrsWoff, cRateWoff, cPaid, cAdjHrs, cAdjTotal, cCount };

const QStringList kCaptions{"Pay Commission", "Work Date",       "Customer",         "Activity Type",
                            "Hrs",            "Rate",            "Total Entered",    "Hrs (Write-off)",
                            "Rate (Write-off)", "Invoice Paid",  "Adjusted Hrs",     "Adjusted Total "};

// Each text is both the label on the form and the key of its value label in m_results. showFigures
// looks the labels up by the same texts, so spelling, colons and trailing spaces must match
// exactly; a text missing here would make Result return null there.
const QStringList kResults{"Consulting: ",
                           "Travel",
                           "Allowed travel",
                           "Target in order to qualify for commission ",
                           "Actual hours",
                           "Hours over target",
                           "Default hourly rate",
                           "Default Travel Rate",
                           "Value over target",
                           "Commission to consultant",
                           "Commission for period"};

// Role on the first column that holds the entry's index in m_rows, next to the entry's id under
// Qt::UserRole.
constexpr int kRowIndex = Qt::UserRole + 1;

// The three sections of the format are for positive, negative and zero amounts: a negative one is
// put in parentheses and zero becomes a dash.
QString Amount(double value) { return platform::report::FormatFloat(QStringLiteral("#,##0.00;(#,##0.00);-"), value); }

void Tell(const QString& text, maker::TTaskDialogIcon icon = maker::tiInformation)
{
    maker::ShowTaskMessage(QString(), QString(), text, maker::cbOK, icon, 0);
}

// Only an explicit Yes counts; any other result of the box is taken as No.
bool Ask(const QString& text)
{
    return maker::ShowTaskMessage(QString(), QString(), text, maker::cbYes | maker::cbNo, maker::tiQuestion, 2) ==
           maker::mrYes;
}

} // namespace

// The report, the PDF export and a ui given by the caller are used by reference and must outlive
// the form. Closing deletes the form, so it must be created with new.
TfrmrepComm::TfrmrepComm(TfbData& data, platform::report::Report& report, platform::report::PdfExport& pdf,
                         platform::report::OutputUi* ui, QWidget* parent)
    : platform::ui::ChildForm(parent),
      m_data(data),
      m_report(report),
      m_pdf(pdf),
      m_ownUi(ui ? nullptr : std::make_unique<platform::report::WidgetOutputUi>(this)),
      m_ui(ui ? *ui : *m_ownUi)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("frmRepComm"));
    setWindowTitle(QStringLiteral("Commission Calculation"));
    AskExportFile = [this] {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Export to Excel"), QString(),
                                            QStringLiteral("Excel (*.xlsx);;All Files (*)"));
    };

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    // Each pair holds the EMPID as the database gives it, then the text to show: the trimmed full
    // name, two spaces and the trimmed EMPID. Only enabled users are listed.
    cbEmployee = new LookupCombo(
        [this] {
            QList<QPair<QString, QString>> rows;
            platform::firebird::Transaction tr(m_data.zynDB, platform::firebird::TransactionKind::Read);
            platform::firebird::Reader(m_data.zynDB, tr)
                .Rows(QStringLiteral("SELECT ID, EMPID, FULLNAME FROM ZYNUSERS WHERE ENABLED = 1 ORDER BY EMPID"), {},
                      [&](const platform::firebird::Query& q) {
                          rows.append({q.Fields(1).AsString(), q.Fields(2).AsString().trimmed() + QStringLiteral("  ") +
                                                                   q.Fields(1).AsString().trimmed()});
                      });
            return rows;
        },
        false);
    cbEmployee->setObjectName(QStringLiteral("cbEmployee"));
    cbEmployee->setEditable(true);
    // The combo is editable, but typed text must not become a new entry in the employee list.
    cbEmployee->setInsertPolicy(QComboBox::NoInsert);
    top->addWidget(new QLabel(QStringLiteral("Select Employee: ")));
    top->addWidget(cbEmployee, 1);
    top->addWidget(new QLabel(QStringLiteral("Activity date range: ")));
    edtDateStart = new TypedEdit(ValueKind::Date, QStringLiteral("Activity date range: "));
    edtDateEnd = new TypedEdit(ValueKind::Date, QStringLiteral("Activity date range (to): "));
    const QDate today = QDate::currentDate();
    // The range starts as the current month. The end is found by going to the first of the next
    // month and one day back, so in February 2024 it runs from the 1st to the 29th without a table
    // of month lengths.
    edtDateStart->setValue(QDate(today.year(), today.month(), 1));
    edtDateEnd->setValue(QDate(today.year(), today.month(), 1).addMonths(1).addDays(-1));
    top->addWidget(edtDateStart);
    top->addWidget(new QLabel(QStringLiteral("to")));
    top->addWidget(edtDateEnd);
    layout->addLayout(top);

    auto* buttons = new QHBoxLayout;
    btnLoad = new QPushButton(QStringLiteral("Load Activity"));
    btnFlag = new QPushButton(QStringLiteral("Flag as commission calculated..."));
    btnAbandon = new QPushButton(QStringLiteral("Abandon..."));
    btnPrint = new QPushButton(QStringLiteral("Print"));
    btnExport = new QPushButton(QStringLiteral("Export Grid..."));
    btnClose = new QPushButton(QStringLiteral("&Close"));
    for (QPushButton* b : {btnLoad, btnFlag, btnAbandon, btnPrint, btnExport, btnClose})
        buttons->addWidget(b);
    buttons->addStretch();
    layout->addLayout(buttons);

    grdComm = new QTreeWidget;
    grdComm->setObjectName(QStringLiteral("grdComm"));
    grdComm->setColumnCount(cCount);
    grdComm->setHeaderLabels(kCaptions);
    grdComm->setRootIsDecorated(true);
    grdComm->setAlternatingRowColors(true);
    grdComm->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    layout->addWidget(grdComm, 1);

    auto* bottom = new QGridLayout;
    edtTravelPercent = new TypedEdit(ValueKind::Quantity, QStringLiteral("Travel percentage: "));
    edtCommissionRate = new TypedEdit(ValueKind::Quantity, QStringLiteral("Commission rate (%): "));
    edtSalesCommission = new TypedEdit(ValueKind::Money, QStringLiteral("Sales Commission to consultant"));
    // The two percentages and the destination come from the settings that closeEvent saves; the
    // sales commission is not kept and starts at 0.
    const CommissionSettings settings = ReadCommissionSettings();
    edtTravelPercent->setValue(settings.travelPercent);
    edtCommissionRate->setValue(settings.commissionRate);
    edtSalesCommission->setValue(0.0);
    // The row counter runs on past the three fields to the destination and the Recalculate button,
    // all in columns 0 and 1. The results use columns 2 and 3 with a counter of their own.
    int row = 0;
    for (TypedEdit* edit : {edtTravelPercent, edtCommissionRate, edtSalesCommission}) {
        bottom->addWidget(new QLabel(edit->caption()), row, 0);
        bottom->addWidget(edit, row++, 1);
    }
    cbDestination = new QComboBox;
    cbDestination->setObjectName(QStringLiteral("cbReportDest"));
    // The position in this list is what is saved in the settings and passed to OutputReport, so
    // reordering the entries would change what a saved choice means.
    cbDestination->addItems({QStringLiteral("Window"), QStringLiteral("Printer"), QStringLiteral("PDF")});
    cbDestination->setCurrentIndex(settings.destination);
    bottom->addWidget(new QLabel(QStringLiteral("Report Destination: ")), row, 0);
    bottom->addWidget(cbDestination, row++, 1);
    btnRecalculate = new QPushButton(QStringLiteral("Recalculate"));
    bottom->addWidget(btnRecalculate, row, 1);
    int resultRow = 0;
    for (const QString& caption : kResults) {
        auto* label = new QLabel(caption);
        auto* value = new QLabel;
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setMinimumWidth(90);
        // This caption is replaced by showFigures after a calculation, so its label is kept. The
        // key in m_results stays the original text.
        if (caption == QLatin1String("Value over target"))
            lblOverTarget = label;
        bottom->addWidget(label, resultRow, 2);
        bottom->addWidget(value, resultRow++, 3);
        m_results.insert(caption, value);
    }
    // The empty fifth column takes the spare width, so the fields and results stay together on the
    // left.
    bottom->setColumnStretch(4, 1);
    layout->addLayout(bottom);

    connect(btnLoad, &QPushButton::clicked, this, &TfrmrepComm::LoadActivity);
    connect(btnFlag, &QPushButton::clicked, this, &TfrmrepComm::FlagCalculated);
    connect(btnAbandon, &QPushButton::clicked, this, &TfrmrepComm::Abandon);
    connect(btnPrint, &QPushButton::clicked, this, &TfrmrepComm::PrintSheet);
    connect(btnExport, &QPushButton::clicked, this, &TfrmrepComm::ExportGrid);
    connect(btnRecalculate, &QPushButton::clicked, this, &TfrmrepComm::Recalculate);
    connect(btnClose, &QPushButton::clicked, this, [this] { platform::ui::ChildFrame(this)->close(); });
    // Editing the sales commission only adds it to the commission already calculated, without a
    // full Recalculate: with a commission of 250, typing 100 shows 350 for the period. m_figures
    // is updated as well, so a printout carries the same sum.
    connect(edtSalesCommission, &TypedEdit::valueEdited, this, [this](const QVariant& value) {
        m_figures.commissionForPeriod = value.toDouble() + m_figures.commission;
        Result(QStringLiteral("Commission for period"))->setText(Amount(m_figures.commissionForPeriod));
    });
    lockSelection(false);
    resize(1300, 700);
}

// The report outlives the form but holds a pointer to m_printed, so the registration has to go
// before that table does. The comparison leaves alone a dataset that another owner has since
// registered under the same name.
TfrmrepComm::~TfrmrepComm()
{
    if (m_report.FindHostDataset(kCommissionDataset) == &m_printed)
        m_report.UnregisterDataset(kCommissionDataset);
}

// Gives null for a caption that is not in kResults; the callers use the result unchecked.
QLabel* TfrmrepComm::Result(const QString& caption) const { return m_results.value(caption); }

// The two groups of controls are always opposites: while rows are loaded the employee and dates
// cannot change, so the grid, the figures and the selection on screen belong together. Without
// rows there is nothing to flag, print, recalculate or export.
void TfrmrepComm::lockSelection(bool locked)
{
    for (QWidget* w : std::initializer_list<QWidget*>{cbEmployee, edtDateStart, edtDateEnd, btnLoad})
        w->setEnabled(!locked);
    for (QWidget* w : std::initializer_list<QWidget*>{btnFlag, btnAbandon, btnPrint, btnRecalculate, btnExport})
        w->setEnabled(locked);
}

// Checks the input, reads the rows, fills the grid and calculates at once. Nothing on the form
// changes until the read has returned at least one row, so after an empty result or a failed read
// the user can correct the selection and load again.
void TfrmrepComm::LoadActivity()
{
    if (!AcceptTyped(this))
        return;
    const QDate start = edtDateStart->typed().value.toDate();
    const QDate end = edtDateEnd->typed().value.toDate();
    // The focus goes to the start date if that one is invalid, even when both are, and otherwise
    // to the end date.
    if (!start.isValid() || !end.isValid()) {
        Tell(QStringLiteral("Enter both dates of the activity date range."));
        (start.isValid() ? edtDateEnd : edtDateStart)->setFocus();
        return;
    }
    const QString empId = cbEmployee->Value();
    if (empId.isEmpty()) {
        Tell(QStringLiteral("Select the employee to calculate commission for."));
        cbEmployee->setFocus();
        return;
    }
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        const std::vector<CommissionRow> rows = LoadCommissionRows(m_data.zynDB, empId, start, end);
        if (rows.empty()) {
            // Restored by hand on this early return as well; each override of the cursor needs
            // exactly one restore, or the wait cursor would stay.
            QGuiApplication::restoreOverrideCursor();
            Tell(QStringLiteral("Sorry, no records found within date range entered for employee ") + cbEmployee->currentText());
            return;
        }
        // The inputs are read for the end date of the range, not for its start. readInputs later
        // replaces the percentages and the sales commission with what the fields hold.
        m_inputs = ReadCommissionInputs(empId, end);
        m_loadedEmployee = empId;
        m_loadedStart = start;
        m_loadedEnd = end;
        // m_rows must be the same list, in the same order, as the one given to showRows, because
        // the grid items refer to it by index.
        m_rows = rows;
        showRows(rows);
        lockSelection(true);
        QGuiApplication::restoreOverrideCursor();
    } catch (const std::exception& e) {
        QGuiApplication::restoreOverrideCursor();
        Tell(QString::fromUtf8(e.what()));
        return;
    }
    // Runs after the grid is filled, because it takes the ticks from there, and after the cursor
    // is restored, because it sets its own.
    Recalculate();
}

// Builds one bold group per activity type, in the order the types first occur, with its entries
// below it and a total line at the end. Group sums and totals count every loaded row, ticked or
// not, so they do not change when the user changes a tick.
void TfrmrepComm::showRows(const std::vector<CommissionRow>& rows)
{
    grdComm->setUpdatesEnabled(false);
    grdComm->clear();
    QHash<QString, QTreeWidgetItem*> groups;
    double totalHrs = 0, totalAmount = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        const CommissionRow& r = rows[i];
        // For a new activity type the hash inserts a null pointer, and through the reference the
        // new group is stored in the hash itself. The reference is used only within this pass,
        // since a later insert may move the entries.
        QTreeWidgetItem*& group = groups[r.activityType];
        if (!group) {
            group = new QTreeWidgetItem(grdComm, {QStringLiteral("Activity Type : ") + r.activityType});
            group->setFirstColumnSpanned(false);
            QFont bold = group->font(0);
            bold.setBold(true);
            for (int c = 0; c < cCount; ++c)
                group->setFont(c, bold);
        }
        auto* item = new QTreeWidgetItem(group);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(cPay, r.pay ? Qt::Checked : Qt::Unchecked);
        item->setData(cPay, Qt::UserRole, r.id);
        // Grouping changes the order, so the original index is kept: with types A, B, A the group
        // A holds rows 0 and 2. Rows uses it to find the way back.
        item->setData(cPay, kRowIndex, qulonglong(i));
        item->setText(cWorkDate, maker::DateToText(r.workDate));
        item->setText(cCustomer, r.customer);
        item->setText(cActivity, r.activity);
        const std::pair<Column, double> amounts[] = {{cHrs, r.hrs},         {cRate, r.rate},     {cTotal, r.total},
                                                     {cHrsWoff, r.hrsWoff}, {cRateWoff, r.rateWoff}, {cAdjHrs, r.adjHrs},
                                                     {cAdjTotal, r.adjTotal}};
        for (const auto& [column, value] : amounts) {
            item->setText(column, Amount(value));
            item->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
        }
        // Shown as text: only the first column's tick is the user's to change.
        item->setText(cPaid, r.invoicePaid ? QStringLiteral("Yes") : QStringLiteral("No"));
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        // The running sum is kept as a number in the group item itself. Before the first entry
        // there is no data, which reads as 0, so entries of 2 and 3 hours leave 5.
        group->setData(cAdjHrs, Qt::UserRole, group->data(cAdjHrs, Qt::UserRole).toDouble() + r.adjHrs);
        group->setData(cAdjTotal, Qt::UserRole, group->data(cAdjTotal, Qt::UserRole).toDouble() + r.adjTotal);
        totalHrs += r.adjHrs;
        totalAmount += r.adjTotal;
    }
    // The sums are turned into text only now that they are complete. The hash has no fixed order,
    // which does not matter as the groups are already in the grid.
    for (QTreeWidgetItem* group : groups) {
        for (Column c : {cAdjHrs, cAdjTotal}) {
            group->setText(c, Amount(group->data(c, Qt::UserRole).toDouble()));
            group->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        }
    }
    // The total is a top-level item without children, so loops over the children of each top-level
    // item, as in Rows and ExportGrid, pass over it.
    auto* footer = new QTreeWidgetItem(grdComm, {QStringLiteral("Total")});
    footer->setText(cAdjHrs, Amount(totalHrs));
    footer->setText(cAdjTotal, Amount(totalAmount));
    for (int c = 0; c < cCount; ++c) {
        QFont bold = footer->font(c);
        bold.setBold(true);
        footer->setFont(c, bold);
        // Columns from cHrs onwards are aligned right like the amounts above them, the earlier
        // ones left.
        footer->setTextAlignment(c, c >= cHrs ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
    }
    grdComm->expandAll();
    grdComm->setUpdatesEnabled(true);
}

// Returns a copy of the loaded rows with the user's present ticks; m_rows itself keeps the values
// as loaded. Grid and m_rows have to be replaced or cleared together, because an index that no
// longer fits makes at throw.
std::vector<CommissionRow> TfrmrepComm::Rows() const
{
    std::vector<CommissionRow> rows = m_rows;
    for (int g = 0; g < grdComm->topLevelItemCount(); ++g) {
        const QTreeWidgetItem* group = grdComm->topLevelItem(g);
        for (int i = 0; i < group->childCount(); ++i) {
            const QTreeWidgetItem* item = group->child(i);
            rows.at(item->data(cPay, kRowIndex).toULongLong()).pay = item->checkState(cPay) == Qt::Checked;
        }
    }
    return rows;
}

// Starts from the inputs read at load time and overrides the three values the user can edit,
// leaving m_inputs untouched. When AcceptTyped refuses the fields it returns false without writing
// to inputs, and the caller must stop.
bool TfrmrepComm::readInputs(CommissionInputs& inputs)
{
    if (!AcceptTyped(this))
        return false;
    inputs = m_inputs;
    inputs.travelPercent = edtTravelPercent->typed().value.toDouble();
    inputs.commissionRate = edtCommissionRate->typed().value.toDouble();
    inputs.salesCommission = edtSalesCommission->typed().value.toDouble();
    return true;
}

// Works on the present ticks and fields, so a changed tick or percentage takes effect on the
// figures only when this runs. If the fields are refused, the earlier figures stay.
void TfrmrepComm::Recalculate()
{
    CommissionInputs inputs;
    if (!readInputs(inputs))
        return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    m_figures = CalculateCommission(Rows(), inputs);
    QGuiApplication::restoreOverrideCursor();
    showFigures();
}

void TfrmrepComm::showFigures()
{
    const CommissionFigures& f = m_figures;
    // The captions repeat the keys of kResults letter for letter, including the trailing spaces.
    const std::pair<const char*, double> shown[] = {
        {"Consulting: ", f.consulting},   {"Travel", f.travel},
        {"Allowed travel", f.allowedTravel}, {"Target in order to qualify for commission ", f.target},
        {"Actual hours", f.actual},       {"Hours over target", f.hoursOver},
        {"Default hourly rate", f.hourlyRate}, {"Default Travel Rate", f.travelRate},
        {"Value over target", f.overTarget}, {"Commission to consultant", f.commission},
        {"Commission for period", f.commissionForPeriod}};
    for (const auto& [caption, value] : shown)
        Result(QLatin1String(caption))->setText(Amount(value));
    // The calculation supplies this caption along with the figures, so it is set anew each time;
    // clearAll puts the plain text back.
    lblOverTarget->setText(f.overTargetCaption);
}

// Fills the print table from the ticked state of the grid, loads the template, sets its variables
// and sends it to the chosen destination. The check for an empty table comes before the report is
// cleared, so with nothing to print the report is left as it was.
void TfrmrepComm::PrintSheet()
{
    try {
        FillCommissionPrint(m_printed, Rows());
        if (m_printed.RowCount() == 0) {
            Tell(QStringLiteral("Sorry, there appears to be no commission transactions to print"));
            return;
        }
        QString file = kCommissionTemplate;
        QString title = kCommissionTitle;
        GetReportFile(kCommissionReportId, file, title);
        m_report.Clear();
        m_report.LoadFromFile(file);
        m_report.SetName(title);
        SetReportFullName(&m_report, file);
        // Variables are set after the template is loaded, so that they go to the report about to
        // be printed.
        const auto text = [this](const QString& name, const QString& value) { SetReportVarStr(&m_report, name, value); };
        text(QStringLiteral("EMPID"), m_loadedEmployee);
        // The combo is disabled while rows are loaded, so its text still names the employee in
        // m_loadedEmployee.
        text(QStringLiteral("EMPNAME"), cbEmployee->currentText());
        text(QStringLiteral("DateStart"), maker::DateToText(m_loadedStart));
        text(QStringLiteral("DateEnd"), maker::DateToText(m_loadedEnd));
        CommissionInputs inputs;
        if (!readInputs(inputs))
            return;
        const CommissionFigures& f = m_figures;
        // Two names differ from what they carry: CommHrs receives the commission to the
        // consultant, and CommitHrs the target to be reached. The percentages and the sales
        // commission come from the fields, the others from m_figures.
        const std::pair<const char*, double> numbers[] = {
            {"Consultinghrs", f.consulting}, {"TravelHRs", f.travel},     {"TravelPercent", inputs.travelPercent},
            {"TravelAllowed", f.allowedTravel}, {"CommitHrs", f.target},  {"ActualHours", f.actual},
            {"HoursOver", f.hoursOver},      {"HourlyRate", f.hourlyRate}, {"TravelRate", f.travelRate},
            {"OverTarget", f.overTarget},    {"CommRate", inputs.commissionRate}, {"CommHrs", f.commission},
            {"SalesComm", inputs.salesCommission}, {"CommissionDue", f.commissionForPeriod}};
        for (const auto& [name, value] : numbers)
            SetReportVarFloat(&m_report, QLatin1String(name), value);
        // The report gets a pointer, not a copy, so m_printed has to be a member that lives on
        // after this method; the destructor takes the registration back.
        m_report.RegisterDataset(kCommissionDataset, &m_printed);
        OutputReport(m_report, m_pdf, cbDestination->currentIndex(), file, GetPDFFolder(), m_ui);
    } catch (const std::exception& e) {
        Tell(QString::fromUtf8(e.what()));
    }
}

// Passes on the ids of the rows ticked at this moment, after the user has confirmed. If the update
// throws, the method returns before clearAll, so rows and ticks stay on screen for another
// attempt.
void TfrmrepComm::FlagCalculated()
{
    if (!Ask(QStringLiteral("This will update the billing transaction that lines have been included in commission report. "
                            "You will not be able to run the commission report for the same period\n\nDo you wish to coninue")))
        return;
    std::vector<qint64> ids;
    for (const CommissionRow& r : Rows())
        if (r.pay)
            ids.push_back(r.id);
    try {
        FlagCommissionCalculated(m_data.zynDB, ids);
    } catch (const std::exception& e) {
        Tell(QStringLiteral("Oh dear!, that did not go as planned\n\nMessage: ") + QString::fromUtf8(e.what()), maker::tiError);
        return;
    }
    clearAll();
    Tell(QStringLiteral("Commission flagging has been completed"));
}

// Goes back to the state before a load. Grid and m_rows are emptied together, as Rows relies on
// their indexes matching. The percentages, the sales commission and the selection keep their
// values for the next load.
void TfrmrepComm::clearAll()
{
    grdComm->clear();
    m_rows.clear();
    m_figures = {};
    // Only the texts are cleared; the labels stay in m_results for the next calculation.
    for (QLabel* value : m_results)
        value->clear();
    lblOverTarget->setText(QStringLiteral("Value over target"));
    lockSelection(false);
}

void TfrmrepComm::Abandon()
{
    if (Ask(QStringLiteral("This will abandon the current details. Are you sure you wish to abort")))
        clearAll();
}

// Exports the entries with their present ticks, in the order of the grid but without group
// headings or the total line. The pointers collected here belong to the grid, so they are valid
// only until it is next cleared.
void TfrmrepComm::ExportGrid()
{
    std::vector<const QTreeWidgetItem*> items; // the entries, group after group
    for (int g = 0; g < grdComm->topLevelItemCount(); ++g)
        for (int i = 0; i < grdComm->topLevelItem(g)->childCount(); ++i)
            items.push_back(grdComm->topLevelItem(g)->child(i));
    // The first column has a tick and no text, so it is written as Yes or No. The other columns
    // give the text as shown, so amounts are exported in their formatted form.
    const auto cell = [&](int row, int column) -> QVariant {
        const QTreeWidgetItem* item = items[size_t(row)];
        if (column == cPay)
            return item->checkState(cPay) == Qt::Checked ? QStringLiteral("Yes") : QStringLiteral("No");
        return item->text(column);
    };
    try {
        platform::ui::ExportAndOfferToOpen(
            AskExportFile, [&](const QString& file) { platform::ui::ExportRowsToXlsx(kCaptions, int(items.size()), cell, file); },
            [this](const QString& file) { m_ui.OpenDocument(file); });
    } catch (const std::exception& e) {
        Tell(QString::fromUtf8(e.what()));
    }
}

void TfrmrepComm::showEvent(QShowEvent* event)
{
    platform::ui::ChildForm::showEvent(event);
    platform::ui::PlaceAtTop(this, &m_painted);
}

// Rows in the grid count as unfinished work, so closing asks first; after flagging or abandoning
// the grid is empty and the question is skipped. Declining ignores the event, which keeps the form
// open and saves nothing.
void TfrmrepComm::closeEvent(QCloseEvent* event)
{
    if (grdComm->topLevelItemCount() > 0 &&
        !Ask(QStringLiteral("Current commission calculations are not complete\n\nAre you sure that you wish to close"))) {
        event->ignore();
        return;
    }
    CommissionSettings settings;
    settings.travelPercent = edtTravelPercent->typed().value.toDouble();
    settings.commissionRate = edtCommissionRate->typed().value.toDouble();
    settings.destination = cbDestination->currentIndex();
    try {
        // Settings are saved only if both percentages are valid, so a half-typed number is not
        // kept as 0; the destination is then not saved either. A failed save is reported but does
        // not stop the form from closing.
        if (edtTravelPercent->typed().ok && edtCommissionRate->typed().ok)
            SaveCommissionSettings(settings);
    } catch (const std::exception& e) {
        Tell(QStringLiteral("The commission settings could not be kept: ") + QString::fromUtf8(e.what()));
    }
    platform::ui::ChildForm::closeEvent(event);
}


} // namespace desktop
