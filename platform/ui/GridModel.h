#pragma once
#include "platform/ui/GridLayout.h"

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace platform::ui {

// How a column shows its values. Auto: numbers right-aligned (fractions with `decimals` places),
// dates in the short local format, texts as they are. Check: 1 shows a ticked box.
enum class ColumnKind { Auto, Check };

// One designed column of a grid view.
struct GridColumn {
    QString field;    // the row field it shows (dataset column name)
    QString caption;  // header text
    int width = 100;
    GridSummary summary = GridSummary::None; // footer cell
    bool visible = true;
    ColumnKind kind = ColumnKind::Auto;
    int decimals = 2; // for fractional numbers and sums
    // A text shown in place of the stored value (a rate type 1 as "Activity"): given the value and
    // the row's fields by name, so that a column may also be computed from other fields of its row
    // (its `field` then names none). Empty: the value shows as it is. Codes take ValueTexts.
    using RowField = std::function<QVariant(const QString& field)>;
    std::function<QString(const QVariant& value, const RowField& row)> text = {};
    // How a number of the column and its footer sum read; without one, `decimals` places.
    std::function<QString(double)> format = nullptr;
    bool editable = false; // the owner's edit handler decides what is kept (GridModel::setEditHandler)
};

// The text of each stored code (compared as text, trimmed); a code without one shows as itself.
std::function<QString(const QVariant&, const GridColumn::RowField&)> ValueTexts(const QList<std::pair<QVariant, QString>>& texts);

// What a footer cell of `column` reads for a group of `count` rows whose values sum to `sum`;
// empty without a summary.
QString SummaryText(const GridColumn& column, double sum, int count);

// The rows of a grid: every field of each row (also those no column shows) and the columns.
// EditRole gives the raw value (used for sorting, sums and keys), DisplayRole the shown text.
class GridModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setColumns(const QList<GridColumn>& columns);
    void setRows(const QStringList& fieldNames, std::vector<QVariantList> rows);

    const QList<GridColumn>& columns() const { return m_columns; }
    GridColumn& column(int index) { return m_columns[index]; }
    int columnOf(const QString& field) const; // -1 when no column shows the field
    // Any field of a row, shown or not; invalid for an unknown field or row.
    QVariant value(int row, const QString& field) const;
    // Changes a field of a row (shown or not); false for an unknown field or row.
    bool setValue(int row, const QString& field, const QVariant& value);

    // What an edit of an editable column keeps: the handler gets the row, the field and the value
    // given (for a check column 1 or 0; otherwise the editor's value) and returns the value to keep,
    // or nothing to refuse the edit (it tells the user why). Without a handler no column is edited.
    using EditHandler = std::function<std::optional<QVariant>(int row, const QString& field, const QVariant& value)>;
    void setEditHandler(EditHandler handler) { m_editHandler = std::move(handler); }
    bool hasEditableColumns() const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

private:
    void mapColumns();
    QVariant raw(int row, int column) const;
    QString text(int row, int column) const; // what the row shows in the column
    QStringList m_fieldNames;
    std::vector<QVariantList> m_rows;
    QList<GridColumn> m_columns;
    std::vector<int> m_columnFields; // field index per column, -1 when the rows lack it
    EditHandler m_editHandler;
};

// Sorting and the filter row: a row passes when, for every column with a filter text, its shown
// text contains that text (case ignored; a check column compares "1" or "0").
class GridFilterModel : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void setColumnFilter(int column, const QString& text);
    QString columnFilter(int column) const { return m_filters.value(column); }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    QMap<int, QString> m_filters;
};

} // namespace platform::ui
