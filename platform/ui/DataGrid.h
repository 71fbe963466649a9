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
#include "platform/ui/GridLayout.h"
#include "platform/ui/GridModel.h"

#include <QWidget>

class QTableView;
class QLineEdit;
class QLabel;

namespace platform::firebird {
class Dataset;
}

namespace platform::ui {

class ColumnStrip;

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
    mutable bool m_footerStale = false;
    bool m_layoutApplied = false;
};

} // namespace platform::ui
