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
    // The stored value a column shows in a row (a deferred one read first), without a copy; null
    // when the rows lack its field.
    const QVariant* rawValue(int row, int column) const;
    // Any field of a row, shown or not; invalid for an unknown field or row.
    QVariant value(int row, const QString& field) const;
    // What a cell holds for a copy outside the grid (a workbook): a number as it is, anything else
    // as the cell shows it (nothing for a check box).
    QVariant exportValue(int row, int column) const;
    // Changes a field of a row (shown or not); false for an unknown field or row.
    bool setValue(int row, const QString& field, const QVariant& value);

    // What an edit of an editable column keeps: the handler gets the row, the field and the value
    // given (for a check column 1 or 0; otherwise the editor's value) and returns the value to keep,
    // or nothing to refuse the edit (it tells the user why). Without a handler no column is edited.
    using EditHandler = std::function<std::optional<QVariant>(int row, const QString& field, const QVariant& value)>;
    void setEditHandler(EditHandler handler) { m_editHandler = std::move(handler); }
    bool hasEditableColumns() const;

    // Fields a first screen need not wait for (long texts of every row): the rows come without their
    // values, which `load` reads when they are first wanted: a block of rows at a time as rows are
    // shown or read, every row at once before work over all of them (a filter or sort on such a
    // field, an export of its column). `load` gives the values of `field` for the rows asked for,
    // in their order; it does not throw (a failure it cannot read past gives empty values, and it
    // tells the user).
    using DeferredLoad = std::function<std::vector<QVariant>(const QString& field, const std::vector<int>& rows)>;
    void setDeferredFields(const QStringList& fields, DeferredLoad load);
    bool isDeferred(int column) const;
    // Reads the values of every row not read yet of the deferred field `column` shows.
    void loadDeferredColumn(int column) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

private:
    void mapColumns();
    // The deferred field `d` of `row` and of the rows after it not read yet (a block), or of `rows`.
    void readDeferred(size_t d, int row) const;
    void readDeferred(size_t d, const std::vector<int>& rows) const;
    // The deferred field at field index `f` when `row` has not read it yet; -1 otherwise.
    int unreadDeferred(int row, int f) const;
    QVariant raw(int row, int column) const;
    QString text(int row, int column) const; // what the row shows in the column
    QStringList m_fieldNames;
    mutable std::vector<QVariantList> m_rows; // deferred values are filled in as they are read
    struct Deferred {
        QString field;
        int index = -1;                 // in the rows' fields
        mutable std::vector<bool> read; // per row
    };
    QStringList m_deferredFields;
    DeferredLoad m_deferredLoad;
    std::vector<Deferred> m_deferred; // those the rows have
    std::vector<int> m_deferredOf;    // per field index: its place in m_deferred, or -1
    QList<GridColumn> m_columns;
    std::vector<int> m_columnFields; // field index per column, -1 when the rows lack it
    EditHandler m_editHandler;
};

// Sorting and the filter row over a GridModel: a row passes when, for every column with a filter text, its shown
// text contains that text (case ignored; a check column compares "1" or "0"). A filter change is
// one layout change (persistent indexes of rows that still pass follow them; the others go invalid).
class GridFilterModel : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void setColumnFilter(int column, const QString& text);
    QString columnFilter(int column) const { return m_filters.value(column); }
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    // Two values of one plain type (number, date, text) compare directly; others as the base class
    // compares them. A sorted list is sorted again at each filter keystroke, so this counts.
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    // Before a filter or sort over every row by a deferred field, its values are read at once.
    void readAllOf(int column) const;
    QMap<int, QString> m_filters;
};

} // namespace platform::ui
