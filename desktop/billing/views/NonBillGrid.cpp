/*
 * Supplies what the windows listing unbilled entries have in common: the grid's columns, editing,
 * report data, preview and Excel export. The hidden ID column links a grid row to its entry, and
 * both EditThroughList() and FilteredIds() depend on it. A typed value is first checked by
 * TypedCellDelegate; the edit handler then writes it to the NonBilledList and recalculates the
 * row's totals. The columns must be in the grid before UseTypedEditors() is called, since it looks
 * them up by field name.
 */
#include "desktop/billing/views/NonBillGrid.h"

#include "desktop/core/CoreSettings.h"
#include "desktop/core/TypedValues.h"
#include "desktop/core/frreportlib.h"

#include "maker/zynTaskDialog.h"
#include "platform/report/Output.h"
#include "platform/report/Report.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/GridExport.h"

#include <cmath>
#include <QLineEdit>
#include <QSortFilterProxyModel>
#include <QTableView>

namespace desktop {

using platform::ui::ColumnKind;
using platform::ui::GridColumn;
using platform::ui::GridSummary;

namespace {

void showError(const QString& text)
{
    maker::ShowTaskMessage(QString(), QString(), text, maker::cbOK, maker::tiError, 0);
}

} // namespace

// The two lists share one table of columns and differ in a few places. With clientList, quantity,
// rate and quick payment can be edited, "Bill separately." cannot, and the full notes are left
// out; otherwise it is the other way round. "Ready to bill" can be edited in both.
QList<GridColumn> NonBillColumns(bool clientList)
{
    struct Spec {
        const char* field;
        const char* caption;
        int width;
        ColumnKind kind;
        bool sum;
        bool editable;
    };
    const ColumnKind check = ColumnKind::Check;
    const ColumnKind text = ColumnKind::Auto;
    const QList<Spec> specs{
        {"READYTOBILL", "Ready to bill", 70, check, false, true},
        {"BILLSEP", "Bill separately.", 80, check, false, !clientList},
        {"BILLNO", "Bill No.", 70, text, false, false},
        {"EXTREF", "External Ref.", 80, text, false, false},
        {"REFERENCE", "Reference", 120, text, false, false},
        {"ACCOUNTNR", "Account No", 80, text, false, false},
        {"NAME", "Client Name", 150, text, false, false},
        {"EMPID", "Employee ID", 70, text, false, false},
        {"EMPNAME", "Employee Name", 120, text, false, false},
        {"WEEKNO", "Week nr.", 50, text, false, false},
        {"WORKDATE", "Work Date", 80, text, false, false},
        {"TIMESTART", "Time start", 60, text, false, false},
        {"TIMEEND", "Time End", 60, text, false, false},
        {"MINCHARGE", "Minimum charge", 70, check, false, false},
        {"BRFDESCR", "Brief Details", 160, text, false, false},
        {"NOTES", "Full Notes", 200, text, false, false},
        {"HOURS", "Hours", 60, text, true, false},
        {"HOURSNOCHARGE", "No charge hours", 70, text, true, false},
        {"QTY", "Charge Qty", 60, text, true, clientList},
        {"RATE", "Rate", 70, text, false, clientList},
        {"LINETOTAL", "Total", 80, text, true, false},
        {"ACTUALVALUE", "Billables", 80, text, true, false},
        {"TERMSPAYMENT", "Quick payment", 80, text, true, clientList},
        {"OTRATE", "Out of hours", 60, check, false, false},
        {"BILLTYPEDESCR", "Bill details", 90, text, false, false},
        {"RATETYPEDESCR", "Rate type", 70, text, false, false},
        {"RATEDESCR", "Rate details", 140, text, false, false},
        {"PROJECTTITLE", "Project", 120, text, false, false},
        {"STAGETITLE", "Stage", 120, text, false, false},
    };
    QList<GridColumn> columns;
    for (const Spec& s : specs) {
        if (clientList && QLatin1String(s.field) == QLatin1String("NOTES"))
            continue;
        columns.append({.field = QString::fromLatin1(s.field), .caption = QString::fromLatin1(s.caption), .width = s.width,
                        .summary = s.sum ? GridSummary::Sum : GridSummary::None, .kind = s.kind, .editable = s.editable});
    }
    // Never shown, but it must stay: edits and filtered selections read the entry's id from it.
    columns.append({.field = QStringLiteral("ID"), .caption = QStringLiteral("ID"), .visible = false});
    return columns;
}

// Installs the handler that sends each cell edit to the list before the grid accepts it. The
// handler keeps a reference to list, so list must outlive the grid's use of it.
void EditThroughList(platform::ui::DataGrid& grid, NonBilledList& list)
{
    platform::ui::GridModel* model = grid.model();
    model->setEditHandler([model, &list](int row, const QString& field, const QVariant& value) -> std::optional<QVariant> {
        // The entry is written first. If that throws, the message is shown and no value is
        // returned, so the totals below are not touched.
        try {
            list.SetEntryValue(model->value(row, QStringLiteral("ID")).toLongLong(), field, value);
        } catch (const std::exception& e) {
            showError(QString::fromUtf8(e.what()));
            return std::nullopt;
        }
        // The edited field comes from value, as the model may still hold the old one; the other
        // factor is read from the row. With RATE 400, changing QTY to 2.5 makes LINETOTAL 1000;
        // ACTUALVALUE becomes 1000 too if BILLTYPE is 1, otherwise 0.
        if (field == QLatin1String("QTY") || field == QLatin1String("RATE")) {
            const double qty = field == QLatin1String("QTY") ? value.toDouble() : model->value(row, QStringLiteral("QTY")).toDouble();
            const double rate = field == QLatin1String("RATE") ? value.toDouble() : model->value(row, QStringLiteral("RATE")).toDouble();
            model->setValue(row, QStringLiteral("LINETOTAL"), qty * rate);
            model->setValue(row, QStringLiteral("ACTUALVALUE"),
                            model->value(row, QStringLiteral("BILLTYPE")).toInt() == 1 ? qty * rate : 0.0);
        }
        return value;
    });
}

// Returns the ids of the rows the view shows, in the order it shows them, so sorting and filtering
// both count. An empty view gives an empty list.
QList<qint64> FilteredIds(const platform::ui::DataGrid& grid)
{
    QList<qint64> ids;
    const QAbstractItemModel* shown = grid.view()->model();
    const auto* proxy = qobject_cast<const QSortFilterProxyModel*>(shown);
    for (int r = 0; r < shown->rowCount(); ++r) {
        // A row number in the view is not one in the model once a proxy sorts or filters: the
        // first row shown may be row 4 of the model. Without a proxy the two are the same.
        const int source = proxy ? proxy->mapToSource(proxy->index(r, 0)).row() : r;
        ids << grid.model()->value(source, QStringLiteral("ID")).toLongLong();
    }
    return ids;
}

// Replaces both fields and rows. Values are matched by position, so each row must follow the order
// of rows.fields.
void FillReportTable(platform::report::MemoryTable& table, const EntryRows& rows)
{
    table.Clear();
    table.SetFields(rows.fields);
    for (const QVariantList& row : rows.rows)
        table.AppendRow(row);
}

// Reads the grid's model and not its view, so rows hidden by a filter are included, unlike in
// FilteredIds(). Values follow the order of fields, which may name fields that have no visible
// column.
void FillReportTable(platform::report::MemoryTable& table, const platform::ui::DataGrid& grid, const QStringList& fields)
{
    table.Clear();
    table.SetFields(fields);
    const platform::ui::GridModel* model = grid.model();
    for (int row = 0; row < model->rowCount(); ++row) {
        QVariantList values;
        values.reserve(fields.size());
        for (const QString& field : fields)
            values << model->value(row, field);
        table.AppendRow(values);
    }
}

void PreviewListReport(platform::report::Report& report, platform::report::OutputUi& ui, const QString& reportId,
                       const QString& file, const QString& title,
                       const QList<QPair<QString, platform::report::MemoryTable*>>& datasets)
{
    // Copies, because file and title are only the starting values handed to GetReportFile().
    QString reportFile = file;
    QString reportTitle = title;
    GetReportFile(reportId, reportFile, reportTitle);
    report.Clear();
    report.LoadFromFile(reportFile);
    report.SetName(reportTitle);
    SetReportFullName(&report, reportFile);
    // The tables are registered after loading and before Prepare(), which needs their data to
    // build the pages.
    for (const auto& [name, table] : datasets)
        report.RegisterDataset(name, table);
    report.Prepare();
    ui.ShowPreview(report);
    // The report is the caller's and may be used again, so it must not keep pointers to tables
    // that can be gone by then.
    for (const auto& [name, table] : datasets)
        report.UnregisterDataset(name);
}

// Hands three steps to the export helper: ask for a file name, write the file, open it.
// beforeWrite belongs to the writing step, so it runs right before the grid is read; it may be
// empty, and calling an empty std::function would throw.
void ExportListToExcel(const platform::ui::DataGrid& grid, platform::report::OutputUi& ui, const std::function<void()>& beforeWrite)
{
    platform::ui::ExportAndOfferToOpen(
        [&ui] {
            return ui.AskSaveFileName(QString(), QStringLiteral("Excel (*.xlsx);;All Files (*)"), QStringLiteral("Export to Excel"));
        },
        [&grid, &beforeWrite](const QString& file) {
            if (beforeWrite)
                beforeWrite();
            platform::ui::ExportGridToXlsx(grid, file);
        },
        [&ui](const QString& file) { ui.OpenDocument(file); });
}

TypedCellDelegate::TypedCellDelegate(ValueKind kind, QObject* parent) : QStyledItemDelegate(parent), m_kind(kind) {}

QWidget* TypedCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    // Always a plain line edit, whatever the cell's type; the casts in the two methods below rely
    // on this.
    return new QLineEdit(parent);
}

void TypedCellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    static_cast<QLineEdit*>(editor)->setText(ShowTyped(m_kind, index.data(Qt::EditRole)));
}

// Stores the text only if it passes every check. Each refusal shows a message and returns without
// touching the model, so the cell keeps its old value.
void TypedCellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    const QString caption = model->headerData(index.column(), Qt::Horizontal, Qt::DisplayRole).toString();
    const TypedValue typed = ReadTyped(m_kind, static_cast<QLineEdit*>(editor)->text(), caption);
    if (!typed.ok) {
        showError(typed.message);
        return;
    }
    if (typed.value.isNull()) {
        showError(QStringLiteral("%1 must be given").arg(FieldName(caption)));
        return;
    }
    // The entry keeps cents: more decimals would be rounded away unseen.
    const double value = typed.value.toDouble();
    // Compared with a tolerance because most decimals are inexact in binary. 0.29 * 100 lands a
    // hair below 29 and passes; 12.345 * 100 is half a unit from a whole number and is refused.
    if (std::abs(value * 100 - std::round(value * 100)) > 1e-6) {
        showError(QStringLiteral("%1 takes at most 2 decimals").arg(FieldName(caption)));
        return;
    }
    model->setData(index, value, Qt::EditRole);
}

// Gives the number columns an editor that checks its input, but only where the column exists and
// can be edited. In a grid built with clientList false none of the three can be edited, so nothing
// is installed.
void UseTypedEditors(platform::ui::DataGrid& grid)
{
    const QList<QPair<QString, ValueKind>> typed{{QStringLiteral("QTY"), ValueKind::Quantity},
                                                  {QStringLiteral("RATE"), ValueKind::Money},
                                                  {QStringLiteral("TERMSPAYMENT"), ValueKind::Money}};
    for (const auto& [field, kind] : typed) {
        const int column = grid.model()->columnOf(field);
        // The view does not take ownership of a delegate, so the grid is made its parent and
        // deletes it.
        if (column >= 0 && grid.model()->columns()[column].editable)
            grid.view()->setItemDelegateForColumn(column, new TypedCellDelegate(kind, &grid));
    }
}

} // namespace desktop
