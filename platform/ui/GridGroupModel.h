#pragma once
// The rows a grid shows (after its filter and sort), grouped by one or more columns as a tree:
// each group is a header line "<caption> : <value> (<n> rows)", then its subgroups or its rows,
// then a footer line with the group's summaries in the columns' own format. Groups follow the
// grouped value's order; the rows in a group keep the grid's sort.
//
// The tree is rebuilt from the shown rows whenever they change (filter, sort, new rows), once per
// batch of changes; the accessors below rebuild at once when it is stale.
#include "platform/ui/GridModel.h"

#include <QAbstractItemModel>
#include <QList>
#include <deque>
#include <functional>
#include <vector>

namespace platform::ui {

class GridGroupModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum class LineKind { Group, Row, Footer };
    // One line of the grouped list as it reads from top to bottom.
    struct Line {
        LineKind kind;
        int level;     // 0 for the outermost group and its lines
        int shownRow;  // the row of `shown` for a row line, else -1
        QString text;  // a group line's text
        QModelIndex index; // the line in this model (column 0)
    };

    // `grid` holds the columns, `shown` the filtered and sorted rows of it.
    GridGroupModel(const GridModel* grid, QAbstractItemModel* shown, QObject* parent = nullptr);

    // The grouped columns (logical), outermost first; an empty list is the flat list.
    void setGroupColumns(const QList<int>& columns);
    const QList<int>& groupColumns() const { return m_groupColumns; }

    // Every line, groups expanded.
    void forEachLine(const std::function<void(const Line&)>& visit) const;
    // A footer line's text in `column`; empty outside a footer or without a summary.
    QString footerText(const QModelIndex& footer, int column) const;
    // The raw summary of a footer line in `column` (the sum or the count); invalid without one.
    QVariant footerValue(const QModelIndex& footer, int column) const;
    LineKind kind(const QModelIndex& index) const;
    int shownRow(const QModelIndex& index) const;    // -1 for group and footer lines
    QModelIndex lineOfShownRow(int shownRow) const;   // invalid when not shown
    QList<QModelIndex> groupLines() const;           // every group line, outermost first in order

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Sorts the rows (within their groups) by sorting the shown rows.
    void sort(int column, Qt::SortOrder order) override;

private:
    struct Node {
        LineKind kind = LineKind::Group;
        int level = -1;
        int row = 0;       // place among its parent's children
        int shownRow = -1; // row lines
        Node* parent = nullptr;
        QString text;
        std::vector<Node*> children;
        std::vector<double> sums; // group lines: per column
        int count = 0;            // group lines: rows in the group
    };

    void stale();
    void ensureBuilt() const;
    void build();
    Node* add(Node* parent, LineKind kind, int level);
    void fillGroup(Node* group, const std::vector<int>& rows, int level);
    Node* node(const QModelIndex& index) const;
    QModelIndex indexOf(const Node* node, int column) const;

    const GridModel* m_grid;
    QAbstractItemModel* m_shown;
    QList<int> m_groupColumns;
    std::deque<Node> m_nodes; // m_nodes[0] is the root
    std::vector<Node*> m_lineOfShownRow;
    bool m_stale = false;
};

} // namespace platform::ui
