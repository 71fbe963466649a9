#pragma once
// The shared grid of every list window: a table view with an optional filter row above it, a
// footer with sums below it, sorting by a click on a column header, and columns the user may move
// and resize. desktop/core/GridLayouts keeps each grid's arrangement in its layout files; the grid's
// object name is the view name of those files.
//
// Use:
//   auto* grid = new platform::ui::DataGrid(this);
//   grid->setObjectName("cxGridCustomers");
//   grid->showDataset(tblCustomers, {                  // an open dataset; showRows() takes plain rows
//       {.field = "ACCOUNTNR", .caption = "Account No.", .width = 90},
//       {.field = "BLOCKED", .caption = "Blocked", .width = 50, .kind = ColumnKind::Check},
//       {.field = "BALANCE", .caption = "Balance", .width = 80, .summary = GridSummary::Sum},
//   });
//   grid->setFilterRowVisible(true);
//   connect(grid, &DataGrid::rowChosen, this, ...); // double-click or Enter on a row
//   grid->focusedValue("ACCOUNTNR");                 // any field of the focused row, shown or not
// The focused row moves the dataset's current record with it; after the dataset changed (post,
// delete, refresh) call reload().
//
// A grid may also offer grouping and a filter box (grid->enableGrouping()): a panel above
// it lists the grouped columns (a column's context menu "Group by this column"; each entry removes
// its grouping) and the rows then show as a tree of groups, each with a footer of the column
// summaries; a line below the grid reads the active filter, with a button that clears it.
#include "platform/ui/GridLayout.h"
#include "platform/ui/GridModel.h"

#include <QWidget>

class QTableView;
class QTreeView;
class QHeaderView;
class QLineEdit;
class QLabel;

namespace platform::firebird {
class Dataset;
}

namespace platform::ui {

class ColumnStrip;
class GridGroupModel;

class DataGrid : public QWidget {
    Q_OBJECT
public:
    explicit DataGrid(QWidget* parent = nullptr);

    // The designed columns; the rows stay (their fields are matched by name).
    void setColumns(const QList<GridColumn>& columns);
    void showDataset(platform::firebird::Dataset& dataset, const QList<GridColumn>& columns);
    // Shows another dataset's rows in the columns the grid has (their arrangement stays).
    void setDataset(platform::firebird::Dataset& dataset);
    void showRows(const QStringList& fieldNames, std::vector<QVariantList> rows, const QList<GridColumn>& columns);
    // Reads the bound dataset's rows again, keeping sort, filter and the focused row where it can.
    void reload();

    void setFilterRowVisible(bool visible);
    bool filterRowVisible() const;
    void setFilterText(const QString& field, const QString& text);
    QString filterText(const QString& field) const;
    void setColumnCaption(const QString& field, const QString& caption);
    void setColumnSummary(const QString& field, GridSummary summary);
    QString footerText(const QString& field) const; // empty without a summary

    int shownRowCount() const; // rows that pass the filter
    bool hasFocusedRow() const;
    QVariant focusedValue(const QString& field) const; // invalid without a focused row
    void focusRow(int shownRow);

    // The arrangement as the layout files keep it; a designed layout goes without filter and summary.
    GridLayout currentLayout(bool withFilterAndSummary) const;
    // Applies what the layout holds for the columns it names; filters and summaries only when it has them.
    void applyLayout(const GridLayout& layout);

    // Grouping and the filter box; off until a window turns them on.
    void enableGrouping();
    bool groupingEnabled() const { return m_groupModel != nullptr; }
    void groupBy(const QString& field); // the column becomes the innermost grouping
    void ungroup(const QString& field);
    void clearGrouping();
    QStringList groupedFields() const; // outermost first
    bool isGrouped() const { return !m_grouped.isEmpty(); }
    QTreeView* groupView() const { return m_groupView; }
    GridGroupModel* groupModel() const { return m_groupModel; }
    // The active filter as the filter box reads it ("Caption = text" joined by " and "); empty without one.
    QString filterBoxText() const;
    void clearFilters();

    // The flat view. Its header keeps the column arrangement also while the rows show grouped.
    QTableView* view() const { return m_view; }
    GridModel* model() const { return m_model; }
    QLineEdit* filterEditor(const QString& field) const;

signals:
    void rowChosen();
    void focusedRowChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildStrips();
    void filterColumn(int column, const QString& text);
    // The table or, while grouped, the tree; the filter row and the footer follow its columns.
    void showGroupedOrFlat();
    void relayoutStrips();
    void regroup(const QList<int>& columns);
    void groupsRebuilt();
    void rebuildGroupPanel();
    void updateFilterBox();
    void offerGrouping(int column, const QPoint& globalPos);
    void syncHeaders(const QHeaderView* from, QHeaderView* to);
    bool isOwnView(const QObject* object) const;
    // Widens each shown column to its header and its rows, unless the user's layout sized them.
    void fitColumns();
    int contentWidth(int column) const;
    // Row changes mark the footer stale; it is summed once per batch of changes (or when read).
    void footerStale();
    void updateFooter() const;
    void followFocus();
    int focusedSourceRow() const;

    QTableView* m_view;
    GridModel* m_model;
    GridFilterModel* m_proxy;
    ColumnStrip* m_filterRow;
    ColumnStrip* m_footer;
    platform::firebird::Dataset* m_dataset = nullptr;
    QWidget* m_groupPanel = nullptr;
    QTreeView* m_groupView = nullptr;
    GridGroupModel* m_groupModel = nullptr;
    QWidget* m_filterBox = nullptr;
    QLabel* m_filterBoxText = nullptr;
    QList<int> m_grouped;       // grouped columns, outermost first
    int m_groupFocus = -1;      // the focused row (of the model) while grouped
    int m_indentedColumn = -1;  // the tree's first shown column, wider by the groups' indentation
    bool m_syncingHeaders = false;
    bool m_regrouping = false;
    mutable bool m_footerStale = false;
    bool m_layoutApplied = false;
};

} // namespace platform::ui
