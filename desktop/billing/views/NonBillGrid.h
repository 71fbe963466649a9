#pragma once
// What the non-billed list and the client billing dialog share: their grid's columns, the editing
// of its cells (each change written at once), the report output and the export of the grid.
#include "desktop/billing/NonBilledList.h"
#include "desktop/core/TypedValues.h"

#include "platform/report/Dataset.h"
#include "platform/ui/GridModel.h"

#include <QStyledItemDelegate>
#include <functional>

namespace platform::report {
class OutputUi;
class Report;
} // namespace platform::report

namespace platform::ui {
class DataGrid;
}

namespace desktop {

// The columns of both lists; the client list has no notes and edits its quantity, rate and
// quick-payment amount, the non-billed list its bill-separately mark.
QList<platform::ui::GridColumn> NonBillColumns(bool clientList);

// Writes every cell edit of the grid's rows through the list at once; a refused or failed write
// keeps the row as it was and tells the user why. A quantity or rate change updates the row's
// totals.
void EditThroughList(platform::ui::DataGrid& grid, NonBilledList& list);

// The ids of the rows that pass the grid's filter.
QList<qint64> FilteredIds(const platform::ui::DataGrid& grid);

// Fills a report dataset with the rows, or with the fields of every row of the grid (as edited).
void FillReportTable(platform::report::MemoryTable& table, const EntryRows& rows);
void FillReportTable(platform::report::MemoryTable& table, const platform::ui::DataGrid& grid, const QStringList& fields);

// Runs a list report: the template of the report id (file and title as defaults) with the datasets
// registered under their names, prepared and shown in the preview. Raises on failure.
void PreviewListReport(platform::report::Report& report, platform::report::OutputUi& ui, const QString& reportId,
                       const QString& file, const QString& title,
                       const QList<QPair<QString, platform::report::MemoryTable*>>& datasets);

// "Export to Excel...": asks for the file (".xlsx" added to a bare name), writes every row the grid
// shows (after beforeWrite, which may raise) and offers to open it with the desktop's program for
// it. Raises when it cannot be written.
void ExportListToExcel(const platform::ui::DataGrid& grid, platform::report::OutputUi& ui,
                       const std::function<void()>& beforeWrite = {});

// The editor of a typed column: the text is read as the column's kind of value and refused, with a
// message naming the column, when it is none, empty or finer than cents; the cell then keeps its value.
class TypedCellDelegate : public QStyledItemDelegate {
public:
    TypedCellDelegate(ValueKind kind, QObject* parent);
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    ValueKind m_kind;
};

// Gives the grid's editable quantity, rate and quick-payment columns their typed editors.
void UseTypedEditors(platform::ui::DataGrid& grid);

} // namespace desktop
