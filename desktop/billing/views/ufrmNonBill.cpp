/*
 * Shows the time sheet entries not yet billed in a filterable grid and starts the work done from
 * it: editing an employee's time sheets, client billing, printing, export and marking entries
 * ready to bill. LoadList fills the grid with a first set of fields, and m_notes supplies the
 * later ones on demand or all at once before output. Each action first calls postPendingEdit so
 * that a value still being typed is not missed. Actions that may bill entries end by loading the
 * list again, whereas the ready mark is written straight into the rows shown.
 */
#include "desktop/billing/views/ufrmNonBill.h"
#include "desktop/billing/views/NonBillGrid.h"
#include "desktop/billing/views/ufrmClientBill.h"

#include "desktop/core/views/DeferredNotes.h"
#include "desktop/core/views/GridLayouts.h"
#include "desktop/timecapture/views/ufrmTSEntry.h"

#include "maker/ZYNForms.h"
#include "maker/zynTaskDialog.h"
#include "platform/report/PreviewWidget.h"
#include "platform/ui/ChildWindow.h"
#include "platform/ui/DataGrid.h"

#include <QApplication>
#include <QGridLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVBoxLayout>

namespace desktop {

namespace {

void showError(const std::exception& e)
{
    maker::ShowTaskMessage(QString(), QString(), QString::fromUtf8(e.what()), maker::cbOK, maker::tiError, 0);
}

// The main window's work area the window sits in; nullptr when it stands alone.
QMdiArea* workAreaOf(QWidget* window)
{
    // A window without a frame of this kind makes the cast give nullptr, which callers read as
    // standing alone.
    auto* sub = qobject_cast<QMdiSubWindow*>(platform::ui::ChildFrame(window));
    return sub ? sub->mdiArea() : nullptr;
}

} // namespace

// Builds the grid and buttons but reads no entries; that waits for the first show. A ui passed in
// is held by reference and must outlive the window, otherwise the window owns a WidgetOutputUi.
TfrmNonBill::TfrmNonBill(TfbData& data, platform::report::Report& report, platform::report::OutputUi* ui, QWidget* parent)
    : ChildForm(parent), m_data(data), m_list(data), m_report(report),
      m_ownUi(ui ? nullptr : std::make_unique<platform::report::WidgetOutputUi>(this)), m_ui(ui ? *ui : *m_ownUi)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("frmNonBill"));
    setWindowTitle(QStringLiteral("Non Billed time sheets"));
    // The default way to run client billing, held in a replaceable callable. The dialog shares
    // this window's output ui, and exec returns only when it is closed, so ClientBillings can
    // reload the list straight afterwards.
    RunClientBill = [this](const QString& account) {
        TfrmClientBill dialog(m_data, m_report, &m_ui, this);
        dialog.LoadAccount(account);
        dialog.exec();
    };

    cxButton1 = new QPushButton(QStringLiteral("Edit Employee timesheets..."));
    cxButton5 = new QPushButton(QStringLiteral("Client billings..."));
    cxButton2 = new QPushButton(QStringLiteral("Print non-billed entries"));
    cxButton3 = new QPushButton(QStringLiteral("Bill items..."));
    btnExport = new QPushButton(QStringLiteral("Export to Excel..."));
    cxButton4 = new QPushButton(QStringLiteral("Refresh"));
    btnReadyToBill = new QPushButton(QStringLiteral("Set all as Ready to Bill"));
    btnNotReady = new QPushButton(QStringLiteral("Set as not Ready to Bill"));
    btnReset = new QPushButton(QStringLiteral("Reset"));
    btnReset->setToolTip(QStringLiteral("Reset Grid"));

    cxGridBilling = new platform::ui::DataGrid;
    cxGridBilling->setObjectName(QStringLiteral("cxGridBilling"));
    // Shown without rows so that the columns already exist when the saved layout is applied at the
    // end of the constructor.
    cxGridBilling->showRows({}, {}, NonBillColumns(false));
    cxGridBilling->setFilterRowVisible(true);
    EditThroughList(*cxGridBilling, m_list);
    // The callback is how m_notes fetches one later field for a set of entry ids; it uses m_list,
    // which therefore has to live as long as m_notes may call it.
    m_notes = std::make_unique<DeferredNotes>(
        *cxGridBilling, this, NonBilledList::LaterFields(), QStringLiteral("The entries' details could not be loaded"),
        [this](const QString& field, const std::vector<qint64>& ids) { return m_list.LoadLater(field, ids); });

    auto* buttons = new QGridLayout;
    const QList<QPushButton*> top{cxButton1, cxButton5, cxButton2, cxButton3, btnExport};
    const QList<QPushButton*> bottom{cxButton4, btnReadyToBill, btnNotReady, btnReset};
    for (int i = 0; i < top.size(); ++i)
        buttons->addWidget(top[i], 0, i);
    for (int i = 0; i < bottom.size(); ++i)
        buttons->addWidget(bottom[i], 1, i);
    // The upper row fills columns 0 to 4 and the lower one 0 to 3; column 5 is empty and takes the
    // spare width, keeping the buttons to the left.
    buttons->setColumnStretch(top.size(), 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(cxGridBilling, 1);

    connect(cxButton1, &QPushButton::clicked, this, [this] { EditEmployeeTimesheets(); });
    connect(cxButton5, &QPushButton::clicked, this, &TfrmNonBill::ClientBillings);
    connect(cxButton2, &QPushButton::clicked, this, &TfrmNonBill::PrintList);
    connect(cxButton3, &QPushButton::clicked, this, &TfrmNonBill::BillItems);
    connect(btnExport, &QPushButton::clicked, this, &TfrmNonBill::ExportToExcel);
    connect(cxButton4, &QPushButton::clicked, this, &TfrmNonBill::LoadList);
    connect(btnReadyToBill, &QPushButton::clicked, this, [this] { SetFilteredReady(true); });
    connect(btnNotReady, &QPushButton::clicked, this, [this] { SetFilteredReady(false); });
    connect(btnReset, &QPushButton::clicked, this, &TfrmNonBill::ResetGrid);
    // Comes after the grid has its name, its columns and its place in this window, since the
    // layouts are looked up through the window.
    LoadGridLayouts(this);
    resize(1100, 600);
}

TfrmNonBill::~TfrmNonBill() = default;

// Reads the list again and replaces the rows. If the read fails, m_fields and the rows in the grid
// stay as the previous load left them and the error is shown once the wait cursor is off.
void TfrmNonBill::LoadList()
{
    postPendingEdit();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        m_notes->NewLoad();
        EntryRows rows = m_list.LoadNonBilledFirst();
        if (sortsOnLaterField()) { // every row's are wanted at once: read in one pass
            std::vector<qint64> ids;
            ids.reserve(rows.rows.size());
            const int id = rows.indexOf(QStringLiteral("ID"));
            for (const QVariantList& row : rows.rows)
                ids.push_back(row[id].toLongLong());
            m_list.LoadLater(QStringLiteral("NAME"), ids);
        }
        // Kept for PrintList, which needs the full field list and not just the columns on display.
        m_fields = rows.fields;
        cxGridBilling->showRows(rows.fields, std::move(rows.rows), NonBillColumns(false));
    } catch (const std::exception& e) {
        QApplication::restoreOverrideCursor();
        showError(e);
        return;
    }
    QApplication::restoreOverrideCursor();
}

// True when the grid is sorted on a field that is not part of the first read, NOTES excepted. An
// unsorted view reports column -1, and a view without the proxy model is treated the same way; the
// upper bound guards the lookup in the column list.
bool TfrmNonBill::sortsOnLaterField() const
{
    const auto* shown = qobject_cast<const QSortFilterProxyModel*>(cxGridBilling->view()->model());
    const int sorted = shown ? shown->sortColumn() : -1;
    const QList<platform::ui::GridColumn>& columns = cxGridBilling->model()->columns();
    return sorted >= 0 && sorted < columns.size() && columns[sorted].field != QLatin1String("NOTES") &&
           NonBilledList::LaterFields().contains(columns[sorted].field);
}

// Call this before reading the grid or replacing its rows. Focus on the view itself means no cell
// editor has it, so nothing is done then.
void TfrmNonBill::postPendingEdit()
{
    // An open cell editor writes its value when it loses the focus.
    QWidget* focused = QApplication::focusWidget();
    if (focused && focused != cxGridBilling->view() && cxGridBilling->view()->isAncestorOf(focused))
        focused->clearFocus();
}

// Opens the time sheet window for the employee of the focused row, or reuses the one already open
// in the work area. Returns nullptr without a focused row or after an error; the returned window
// deletes itself on closing, so the pointer must not be kept beyond that.
TfrmAdminTSentry* TfrmNonBill::EditEmployeeTimesheets()
{
    postPendingEdit();
    if (!cxGridBilling->hasFocusedRow())
        return nullptr;
    try {
        QMdiArea* area = workAreaOf(this);
        TfrmAdminTSentry* form = nullptr;
        const bool open = area && maker::ActivateMDIChild(area, QStringLiteral("frmAdminTSEntry"));
        if (open) {
            QMdiSubWindow* sub = area->activeSubWindow();
            sub->showNormal();
            // The cast is unchecked and relies on the name frmAdminTSEntry being given to no other
            // kind of window.
            form = static_cast<TfrmAdminTSentry*>(sub->widget());
        } else {
            form = new TfrmAdminTSentry;
            form->setObjectName(QStringLiteral("frmAdminTSEntry"));
        }
        // The employee has to be set before FormShow and FormPaint, which are called directly so
        // that a reused window switches to the new employee too.
        form->EmployeeID = cxGridBilling->focusedValue(QStringLiteral("EMPID")).toString();
        form->EmployeeName = cxGridBilling->focusedValue(QStringLiteral("EMPNAME")).toString();
        form->FormShow();
        form->FormPaint();
        if (!open) {
            if (area) {
                QMdiSubWindow* sub = area->addSubWindow(form);
                // Inside a work area the frame is what gets deleted on closing and it takes the
                // form with it; a form standing alone carries the attribute itself.
                sub->setAttribute(Qt::WA_DeleteOnClose);
            } else {
                form->setAttribute(Qt::WA_DeleteOnClose);
            }
            form->show();
        }
        return form;
    } catch (const std::exception& e) {
        showError(e);
        return nullptr;
    }
}

void TfrmNonBill::ClientBillings()
{
    postPendingEdit();
    if (!cxGridBilling->hasFocusedRow() || !RunClientBill)
        return;
    try {
        RunClientBill(cxGridBilling->focusedValue(QStringLiteral("ACCOUNTNR")).toString());
    } catch (const std::exception& e) {
        showError(e);
    }
    // Reached after an error too, because some entries may have been billed before it occurred.
    LoadList();
}

void TfrmNonBill::PrintList()
{
    postPendingEdit();
    try {
        m_notes->LoadAll(false); // the report gets every field of every row
        // Copies the grid into m_printed using the fields of the last load. The later fields must
        // be loaded by then, or their values would be lacking in the report.
        FillReportTable(m_printed, *cxGridBilling, m_fields);
        PreviewListReport(m_report, m_ui, QStringLiteral("Billing Report"), QStringLiteral("billlist.fr3"),
                          QStringLiteral("Billing Report"), {{QStringLiteral("dbNonBill"), &m_printed}});
    } catch (const std::exception& e) {
        showError(e);
    }
}

void TfrmNonBill::BillItems()
{
    postPendingEdit();
    // No default is set in the constructor, so the button does nothing until an owner assigns
    // RunBillItems.
    if (!RunBillItems)
        return;
    try {
        RunBillItems();
    } catch (const std::exception& e) {
        showError(e);
    }
    LoadList();
}

void TfrmNonBill::ExportToExcel()
{
    postPendingEdit();
    try {
        // Loading the later fields is handed over as a callback, leaving it to ExportListToExcel
        // when to start it.
        ExportListToExcel(*cxGridBilling, m_ui, [this] { m_notes->LoadAll(true); });
    } catch (const std::exception& e) {
        showError(e);
    }
}

// Sets or clears the mark for the entries that pass the grid's current filter, not for the whole
// list. The ids are collected after the pending edit is posted, since that edit can change what
// the grid holds.
void TfrmNonBill::SetFilteredReady(bool ready)
{
    postPendingEdit();
    const QList<qint64> ids = FilteredIds(*cxGridBilling);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QList<qint64> set;
    try {
        set = m_list.SetFlag(ids, QStringLiteral("READYTOBILL"), ready);
    } catch (const std::exception& e) {
        QApplication::restoreOverrideCursor();
        showError(e);
        return;
    }
    // The rows of the entries changed show the mark; the list is not read again.
    const QSet<qint64> changed(set.cbegin(), set.cend());
    // Walks the grid's own model and matches by ID, so the order of the sorted view does not
    // matter and rows hidden by the filter do no harm.
    platform::ui::GridModel* model = cxGridBilling->model();
    for (int row = 0; row < model->rowCount(); ++row)
        if (changed.contains(model->value(row, QStringLiteral("ID")).toLongLong()))
            model->setValue(row, QStringLiteral("READYTOBILL"), ready ? 1 : 0);
    QApplication::restoreOverrideCursor();
    // SetFlag returns the ids it really changed. With 40 ids sent and 37 returned, the message
    // speaks of 3 entries.
    if (set.size() < ids.size())
        maker::ShowTaskMessage(QString(), QString(),
                               QStringLiteral("%1 of the entries were billed or deleted since the list was read and were not "
                                              "changed. Refresh the list.")
                                   .arg(ids.size() - set.size()),
                               maker::cbOK, maker::tiWarning, 0);
}

// The name must equal the object name given to the grid in the constructor.
void TfrmNonBill::ResetGrid() { RestoreFactoryGridLayout(this, QStringLiteral("cxGridBilling")); }

void TfrmNonBill::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_painted)
        return;
    // This function does not set m_painted itself; the once-only guard depends on PlaceAtTop doing
    // so through the pointer.
    platform::ui::PlaceAtTop(this, &m_painted);
    LoadList();
}

// The pending edit is posted while the grid still exists, as the window is deleted on closing. The
// layout saved here is the one the constructor loads next time.
void TfrmNonBill::closeEvent(QCloseEvent* event)
{
    postPendingEdit();
    SaveGridLayouts(this);
    QWidget::closeEvent(event);
}

} // namespace desktop
