/*
 * Loads the timesheet transactions of a date range into a grid and exports them to a workbook. The
 * constructor builds the controls and then applies the stored grid layout, which closeEvent saves
 * again. LoadTransactions replaces the rows without their notes; m_notes fetches those later for
 * the range remembered in m_loadedFrom and m_loadedTo, so editing the dates does not disturb the
 * rows already shown. ExportGrid makes m_notes read whatever is outstanding before it writes.
 * Standard exceptions from loading or exporting end as a message to the user.
 */
#include "desktop/timecapture/views/ufrmtslog.h"

#include "desktop/core/views/DeferredNotes.h"
#include "desktop/core/views/GridLayouts.h"
#include "desktop/core/views/RangeEditors.h"
#include "desktop/core/views/WindowPlacement.h"
#include "desktop/timecapture/TSLog.h"
#include "maker/ZYNFiles.h"
#include "maker/zynTaskDialog.h"
#include "platform/report/Format.h"
#include "platform/ui/ChildWindow.h"
#include "platform/ui/ColumnChooser.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/GridExport.h"

#include <QCloseEvent>
#include <QDateEdit>
#include <QDialog>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyle>
#include <QTimer>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <stdexcept>

namespace desktop {

namespace {

using platform::ui::ColumnKind;
using platform::ui::GridColumn;
using platform::ui::GridSummary;

const QString kGridView = QStringLiteral("cxGridTrans");

void inform(const QString& instruction, const QString& content = {})
{
    maker::ShowTaskMessage(QString(), instruction, content, maker::cbOK, maker::tiInformation, 0);
}

// The three parts of the pattern serve positive, negative and zero values. With comma and point as
// separators, 1234.5 becomes 1,234.50, -1234.5 becomes (1,234.50) and 0 becomes a dash.
QString amount(double value) { return platform::report::FormatFloat(QStringLiteral("#,##0.00;(#,##0.00);-"), value); }

// Turns the table below into grid columns, in the order of its lines. Fields marked as not shown
// are still added, only invisible, so the grid knows them. Each field name must match one that
// LoadTransList delivers for the column to have data.
QList<GridColumn> TransColumns()
{
    // Summed includes the formatting of Number, so a column needs only one kind.
    enum Kind { Text, Number, Summed, Flag };
    const struct {
        const char* field;
        const char* caption;
        int width;
        bool shown;
        Kind kind;
    } spec[] = {
        {"BILLNO", "Bill Nr", 70, true, Text},
        {"ACCOUNTNR", "Account Nr", 80, true, Text},
        {"NAME", "Customer Name", 160, true, Text},
        {"FULLNAME", "Employee Name", 140, true, Text},
        {"WORKDATE", "Work Date", 80, true, Text},
        {"RATETYPETXT", "Rate Type", 70, true, Text},
        {"BILLTYPETXT", "Billing Type", 90, true, Text},
        {"RATEDESCR", "Rate Details", 140, true, Text},
        {"TIMESTART", "Start Time", 65, true, Text},
        {"TIMEEND", "End Time", 65, true, Text},
        {"NOTES", "Work carried out", 200, true, Text},
        {"REFERENCE", "Reference", 90, true, Text},
        {"EXTREF", "External Ref.", 90, true, Text},
        {"EMPID", "Employee ID", 80, false, Text},
        {"BILLED", "Billed", 50, false, Flag},
        {"RATEID", "Rate ID", 70, false, Text},
        {"BILLABLE", "Billable", 60, false, Text},
        {"RATETYPE", "Rate Type", 60, false, Text},
        {"BILLTYPE", "Bill Type", 60, false, Text},
        {"HOURS", "Hours", 70, true, Summed},
        {"HOURSNOCHARGE", "Hours No Charge", 100, true, Summed},
        {"QTY", "Qty", 70, true, Summed},
        {"RATE", "Rate", 80, true, Number},
        {"TERMSPAYMENT", "Terms payment", 90, false, Number},
        {"BRFDESCR", "Brief details", 160, false, Text},
        {"BILLUNDONE", "Bill Reversed", 80, false, Flag},
        {"WORKTXT", "Internal Notes", 200, false, Text},
        {"LINETOTAL", "Line Total", 90, true, Summed},
        {"PROJECTCODE", "Project Code", 80, false, Text},
        {"PROJECTTITLE", "Project Title", 140, true, Text},
        {"STAGECODE", "Stage Code", 70, false, Text},
        {"STAGETITLE", "Stage Title", 140, true, Text},
    };
    QList<GridColumn> columns;
    for (const auto& c : spec) {
        GridColumn column{.field = QString::fromLatin1(c.field), .caption = QString::fromLatin1(c.caption), .width = c.width,
                          .visible = c.shown};
        if (c.kind == Flag)
            column.kind = ColumnKind::Check;
        // RATE and TERMSPAYMENT are Number: they get the amount format but no total, unlike HOURS
        // or LINETOTAL.
        if (c.kind == Number || c.kind == Summed)
            column.format = amount;
        if (c.kind == Summed)
            column.summary = GridSummary::Sum;
        columns.append(column);
    }
    return columns;
}

} // namespace

TfrmTSLog::TfrmTSLog(QWidget* parent) : ChildForm(parent)
{
    setObjectName(QStringLiteral("frmTSLog"));
    setWindowTitle(QStringLiteral("Timesheet Log(s)"));
    // Closing the window destroys it, so a pointer to it must not be used afterwards, and anything
    // to be kept has to be saved in closeEvent.
    setAttribute(Qt::WA_DeleteOnClose);
    // Both callbacks are set here as defaults, and a caller can replace them once the window is
    // constructed. A cancelled save dialog gives an empty name.
    AskExportFile = [this] {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Export to Excel"), QString(),
                                            QStringLiteral("Excel (*.xlsx);;All Files (*)"));
    };
    OpenFile = [](const QString& fileName) {
        // This follows the ShellExecute convention, where results up to 32 are errors and larger
        // ones mean success.
        if (maker::ShellExecuteVerb(fileName, QString(), QString(), QStringLiteral("open")) <= 32)
            inform(QStringLiteral("The file could not be opened"), fileName);
    };

    auto* layout = new QVBoxLayout(this);
    auto* range = new QHBoxLayout;
    edtDateStart = new QDateEdit(this);
    edtDateEnd = new QDateEdit(this);
    edtDateStart->setObjectName(QStringLiteral("edtDateStart"));
    edtDateEnd->setObjectName(QStringLiteral("edtDateEnd"));
    // The date is read once so that both ends fall in the same month even around midnight. On 14
    // February 2024 the range becomes 01/02/2024 to 29/02/2024.
    const QDate today = QDate::currentDate();
    edtDateStart->setDate(QDate(today.year(), today.month(), 1));
    edtDateEnd->setDate(QDate(today.year(), today.month(), today.daysInMonth()));
    for (QDateEdit* d : {edtDateStart, edtDateEnd}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    }
    range->addWidget(new QLabel(QStringLiteral("Enter work date range: "), this));
    range->addWidget(edtDateStart);
    range->addWidget(new QLabel(QStringLiteral("to"), this));
    range->addWidget(edtDateEnd);
    btnLoad = new QPushButton(QStringLiteral("Load Transactions"), this);
    btnExport = new QPushButton(QStringLiteral("Export Grid..."), this);
    btnReset = new QToolButton(this);
    btnReset->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    btnReset->setToolTip(QStringLiteral("Reset Grid"));
    btnColumns = new QToolButton(this);
    btnColumns->setIcon(style()->standardIcon(QStyle::SP_FileDialogListView));
    btnColumns->setToolTip(QStringLiteral("Customise columns"));
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnLoad->setObjectName(QStringLiteral("btnLoad"));
    btnExport->setObjectName(QStringLiteral("btnExport"));
    btnReset->setObjectName(QStringLiteral("btnResetGrid"));
    btnColumns->setObjectName(QStringLiteral("btnColumns"));
    btnClose->setObjectName(QStringLiteral("btnClose"));
    range->addWidget(btnLoad);
    range->addWidget(btnExport);
    range->addWidget(btnReset);
    range->addWidget(btnColumns);
    range->addStretch();
    range->addWidget(btnClose);
    layout->addLayout(range);

    cxGridTrans = new platform::ui::DataGrid(this);
    cxGridTrans->setObjectName(kGridView);
    cxGridTrans->setColumns(TransColumns());
    // The callback reads notes for the ids it is given. It uses the remembered range and not the
    // date editors, which may have changed since the rows were loaded. NOTES and WORKTXT are the
    // only fields registered, so anything other than NOTES means the work text.
    m_notes = std::make_unique<DeferredNotes>(*cxGridTrans, this, QStringList{QStringLiteral("NOTES"), QStringLiteral("WORKTXT")},
                                              QStringLiteral("The notes could not be loaded"),
                                              [this](const QString& field, const std::vector<qint64>& ids) {
                                                  return LoadTransNotes(ids, field == QLatin1String("NOTES") ? TransNote::Notes : TransNote::WorkText,
                                                                        m_loadedFrom, m_loadedTo);
                                              });
    cxGridTrans->setFilterRowVisible(true);
    cxGridTrans->enableGrouping();
    // Switches off every way of starting an edit in a cell, which keeps the log read-only.
    cxGridTrans->view()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(cxGridTrans, 1);

    // editingFinished comes when Return is pressed or the focus leaves, so a half-typed date is
    // not passed on.
    connect(edtDateStart, &QDateEdit::editingFinished, this, [this] { CopyRangeStart(edtDateStart, edtDateEnd); });
    connect(btnLoad, &QPushButton::clicked, this, [this] { LoadTransactions(); });
    connect(btnExport, &QPushButton::clicked, this, [this] { ExportGrid(); });
    connect(btnReset, &QToolButton::clicked, this, [this] { ResetGrid(); });
    connect(btnColumns, &QToolButton::clicked, this, [this] { CustomiseColumns(); });
    // Closes the frame around this widget rather than the widget itself. The frame is looked up at
    // the click, not while the window is still being constructed.
    connect(btnClose, &QPushButton::clicked, this, [this] { platform::ui::ChildFrame(this)->close(); });
    // Has to follow setColumns and the naming of the grid: the stored arrangement applies to
    // columns that already exist.
    LoadGridLayouts(this);
    resize(1100, 600);
}

// Defined here because the header only declares DeferredNotes, and unique_ptr needs the complete
// type to delete it.
TfrmTSLog::~TfrmTSLog() = default;

// Clears the grid, reads the range and shows the result. If reading fails, list is still empty, so
// the grid stays empty and does not go back to the earlier rows.
void TfrmTSLog::LoadTransactions()
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    TransList list;
    QString failure;
    // Stored before reading, so the rows and the notes fetched for them later use the same two
    // dates.
    m_loadedFrom = edtDateStart->date();
    m_loadedTo = edtDateEnd->date();
    m_notes->NewLoad();
    // The rows shown go before the new ones are read: the two lists are not held at once, and the
    // new one is made in the memory the old one leaves.
    cxGridTrans->model()->setRows({}, {});
    try {
        // The notes are read as rows are shown (or all at once for a filter, sort or export on them).
        list = LoadTransList(m_loadedFrom, m_loadedTo, TransListNotes::Deferred);
    } catch (const std::exception& error) {
        // Only the text is kept at this point; the message waits until the grid is settled and the
        // cursor restored.
        failure = QString::fromUtf8(error.what());
    }
    // The rows only: the columns keep the user's arrangement.
    cxGridTrans->model()->setRows(list.fields, std::move(list.rows));
    // The count is of shown rows, so a filter that hides everything leaves no row to focus.
    if (cxGridTrans->shownRowCount() > 0)
        cxGridTrans->focusRow(0);
    // Comes before the message, which would otherwise open under the wait cursor.
    QGuiApplication::restoreOverrideCursor();
    if (!failure.isEmpty())
        inform(QStringLiteral("The transactions could not be loaded"), failure);
}

void TfrmTSLog::ExportGrid()
{
    // Runs only once ExportAndOfferToOpen calls it with a file name.
    const auto write = [this](const QString& file) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        // Restores the cursor on an exception too. Unwinding runs the guard before the handler
        // below, so the error message appears with the normal cursor.
        const auto restore = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
        // Every row goes out whole: notes that could not be read stop the export.
        m_notes->LoadAll(true);
        platform::ui::ExportGridToXlsx(*cxGridTrans, file);
    };
    try {
        platform::ui::ExportAndOfferToOpen(AskExportFile, write, OpenFile);
    } catch (const std::exception& error) {
        inform(QStringLiteral("The grid could not be exported"), QString::fromUtf8(error.what()));
    }
}

void TfrmTSLog::ResetGrid() { RestoreFactoryGridLayout(this, QStringLiteral("cxgridTrans")); }

void TfrmTSLog::CustomiseColumns()
{
    QDialog* chooser = platform::ui::ShowColumnChooser(*cxGridTrans);
    // The opacity is given on a scale of 0 to 255: 200 / 255 is about 0.78, which lets the grid
    // show faintly through the chooser.
    chooser->setWindowOpacity(200.0 / 255.0);
}

void TfrmTSLog::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A window can be shown many times. The flag is passed by address so that the first placement
    // can be recorded and later shows leave the window where the user put it.
    PlaceOnFirstShow(this, &m_placed);
}

// Stores the grid layout and the window's placement while the widgets still exist, then accepts
// without asking, so closing is not refused here.
void TfrmTSLog::closeEvent(QCloseEvent* event)
{
    SaveGridLayouts(this);
    SavePlacement(this);
    event->accept();
}

} // namespace desktop
