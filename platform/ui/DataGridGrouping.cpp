// The grid's grouping (a panel of grouped columns, the rows as a tree of groups with footer sums)
// and its filter box: offered by the grids whose windows turn them on.
#include "platform/ui/DataGrid.h"
#include "platform/ui/GridGroupModel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace platform::ui {

// Lays out the panel above the table, the tree directly after the table and the filter box last,
// then wires them together. The group model and the tree have to exist before the connections,
// which reach into both.
void DataGrid::enableGrouping()
{
    if (groupingEnabled())
        return;
    // The cast is unchecked: the grid must already have a vertical box layout, and m_view must be
    // in it, because the tree is placed by the index of m_view.
    auto* box = static_cast<QVBoxLayout*>(layout());

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("groupPanel"));
    panel->setFrameShape(QFrame::StyledPanel);
    auto* entries = new QHBoxLayout(panel);
    entries->setContentsMargins(4, 2, 4, 2);
    m_groupPanel = panel;
    box->insertWidget(0, m_groupPanel);

    m_groupModel = new GridGroupModel(m_model, m_proxy, this);
    m_groupView = new QTreeView(this);
    m_groupView->setObjectName(QStringLiteral("groupView"));
    m_groupView->setModel(m_groupModel);
    m_groupView->setUniformRowHeights(true);
    m_groupView->setAlternatingRowColors(true);
    m_groupView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_groupView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_groupView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_groupView->setAllColumnsShowFocus(true);
    // A double click chooses a row (connected below), so it must not fold or unfold a group as
    // well.
    m_groupView->setExpandsOnDoubleClick(false);
    QHeaderView* treeHeader = m_groupView->header();
    treeHeader->setStretchLastSection(m_view->horizontalHeader()->stretchLastSection());
    treeHeader->setDefaultAlignment(m_view->horizontalHeader()->defaultAlignment());
    treeHeader->setSectionsMovable(true);
    // By default a tree view keeps the user from dragging its first column, even when its sections
    // are movable.
    treeHeader->setFirstSectionMovable(true);
    m_groupView->hide();
    box->insertWidget(box->indexOf(m_view) + 1, m_groupView, 1);

    auto* filterBox = new QFrame(this);
    filterBox->setObjectName(QStringLiteral("filterBox"));
    filterBox->setFrameShape(QFrame::StyledPanel);
    auto* filterLine = new QHBoxLayout(filterBox);
    filterLine->setContentsMargins(4, 2, 4, 2);
    auto* clear = new QToolButton(filterBox);
    clear->setObjectName(QStringLiteral("btnClearFilter"));
    clear->setText(QStringLiteral("Clear filter"));
    clear->setToolTip(QStringLiteral("Clears every filter of the grid"));
    m_filterBoxText = new QLabel(filterBox);
    m_filterBoxText->setObjectName(QStringLiteral("lblFilter"));
    // A long filter is cut at the grid's edge rather than widening the window.
    m_filterBoxText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    filterLine->addWidget(clear);
    filterLine->addWidget(m_filterBoxText, 1);
    m_filterBox = filterBox;
    m_filterBox->hide();
    box->addWidget(m_filterBox);
    connect(clear, &QToolButton::clicked, this, &DataGrid::clearFilters);

    // The tree and the table keep one arrangement of columns: whatever the user changes in one
    // the other follows, so that the layout files, the column chooser and the export read the table.
    QHeaderView* tableHeader = m_view->horizontalHeader();
    for (auto signal : {&QHeaderView::sectionResized, &QHeaderView::sectionMoved}) {
        connect(treeHeader, signal, this, [this, treeHeader, tableHeader] {
            syncHeaders(treeHeader, tableHeader);
            relayoutStrips();
        });
        // A hidden section reports its new size before it counts as hidden: follow once it does.
        connect(tableHeader, signal, this, [this, treeHeader, tableHeader] {
            // While the list is flat the tree is not kept in step with the table.
            if (isGrouped())
                QTimer::singleShot(0, this, [this, treeHeader, tableHeader] { syncHeaders(tableHeader, treeHeader); });
        });
    }
    connect(treeHeader, &QHeaderView::geometriesChanged, this, &DataGrid::relayoutStrips);
    connect(m_groupView->horizontalScrollBar(), &QScrollBar::valueChanged, this, &DataGrid::relayoutStrips);

    // "Group by this column" from a column's header, or from a cell by the keyboard's menu key.
    for (QHeaderView* header : {tableHeader, treeHeader}) {
        header->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(header, &QWidget::customContextMenuRequested, this,
                [this, header](const QPoint& at) { offerGrouping(header->logicalIndexAt(at), header->mapToGlobal(at)); });
    }
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(m_view), static_cast<QAbstractItemView*>(m_groupView)}) {
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& at) {
            // The current cell goes first, since the menu key says nothing useful about the mouse;
            // the cell under the pointer counts when there is no current one. Over empty space the
            // column is -1, which offerGrouping turns away.
            const QModelIndex current = view->currentIndex();
            offerGrouping(current.isValid() ? current.column() : view->indexAt(at).column(), view->viewport()->mapToGlobal(at));
        });
    }

    // From here until groupsRebuilt, changes of the current row come from the reset and not from
    // the user. The handler below ignores them, so m_groupFocus still names the row to return to.
    connect(m_groupModel, &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_regrouping = true; });
    // Slots run in the order they were connected. Because setModel came earlier, the tree has
    // already reset itself when groupsRebuilt sets spans, expansion and current line; the other
    // way round the reset would wipe them out.
    connect(m_groupModel, &QAbstractItemModel::modelReset, this, &DataGrid::groupsRebuilt);
    // Row numbers of the model name other rows once its rows were replaced.
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, [this] { m_groupFocus = -1; });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { m_groupFocus = -1; });
    connect(m_groupView->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
        if (m_regrouping)
            return;
        // m_groupFocus holds a row number of m_model, not of the proxy, so it survives sorting and
        // filtering. Group and footer lines give -1, which means that no row has the focus.
        const int shown = m_groupModel->shownRow(current);
        m_groupFocus = shown >= 0 ? m_proxy->mapToSource(m_proxy->index(shown, 0)).row() : -1;
        followFocus();
        emit focusedRowChanged();
    });
    connect(m_groupView, &QTreeView::doubleClicked, this, [this] {
        if (hasFocusedRow())
            emit rowChosen();
    });
    m_groupView->installEventFilter(this);
    rebuildGroupPanel();
    updateFilterBox();
}

// The new column becomes the innermost level: with columns 2 and 5 grouped, adding 7 gives 2, 5,
// 7. A field without a column, or one already grouped, changes nothing.
void DataGrid::groupBy(const QString& field)
{
    const int column = m_model->columnOf(field);
    if (groupingEnabled() && column >= 0 && !m_grouped.contains(column))
        regroup(m_grouped + QList<int>{column});
}

// The remaining levels keep their order: taking 5 out of 2, 5, 7 leaves 2, 7. A field that is not
// grouped removes nothing, and the tree is not rebuilt.
void DataGrid::ungroup(const QString& field)
{
    QList<int> columns = m_grouped;
    if (columns.removeAll(m_model->columnOf(field)) > 0)
        regroup(columns);
}

void DataGrid::clearGrouping()
{
    if (isGrouped())
        regroup({});
}

QStringList DataGrid::groupedFields() const
{
    QStringList fields;
    for (const int c : m_grouped)
        fields << m_model->columns()[c].field;
    return fields;
}

// Every change of the grouping in this file comes through here. The order matters: remember the
// focus, rebuild the tree, swap the views if needed, then redraw the panel from m_grouped.
void DataGrid::regroup(const QList<int>& columns)
{
    // Read before anything changes, while the old grouping still tells which row has the focus.
    const int focus = focusedSourceRow();
    const bool wasGrouped = isGrouped();
    m_grouped = columns;
    // Must be set before setGroupColumns, which resets the model and so runs groupsRebuilt before
    // it returns; that is where the focus is put back on its line.
    m_groupFocus = focus;
    m_groupModel->setGroupColumns(m_grouped);
    if (wasGrouped != isGrouped())
        showGroupedOrFlat();
    else if (isGrouped()) // another depth of groups, another indentation
        syncHeaders(m_view->horizontalHeader(), m_groupView->header());
    // The local copy is needed here: with no grouped columns the tree is empty, so groupsRebuilt
    // found no line for the row and has already set m_groupFocus to -1.
    if (!isGrouped() && focus >= 0)
        m_view->setCurrentIndex(m_proxy->mapFromSource(m_model->index(focus, 0)));
    rebuildGroupPanel();
}

void DataGrid::groupsRebuilt()
{
    // Cleared first, so that the setCurrentIndex below passes through the currentRowChanged
    // handler, which follows the focus and emits focusedRowChanged.
    m_regrouping = false;
    // A group line reads across the whole row; groups open.
    for (const QModelIndex& group : m_groupModel->groupLines())
        m_groupView->setFirstColumnSpanned(group.row(), group.parent(), true);
    // The reset forgot which groups were open, so groups the user had closed open again after each
    // rebuild.
    m_groupView->expandAll();
    // The focus goes from source row to shown row to tree line. If the filter now hides the row,
    // or the tree is empty, one of the steps gives an invalid index and the focus is dropped.
    const QModelIndex shown = m_groupFocus >= 0 ? m_proxy->mapFromSource(m_model->index(m_groupFocus, 0)) : QModelIndex();
    const QModelIndex line = shown.isValid() ? m_groupModel->lineOfShownRow(shown.row()) : QModelIndex();
    if (line.isValid())
        m_groupView->setCurrentIndex(line);
    else
        m_groupFocus = -1;
}

// Empties the panel and fills it again from m_grouped, outermost level first, or with a hint when
// nothing is grouped.
void DataGrid::rebuildGroupPanel()
{
    auto* entries = static_cast<QHBoxLayout*>(m_groupPanel->layout());
    while (QLayoutItem* item = entries->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // An entry may be the button whose click got here.
            widget->hide();
            // Taking an item out of the layout leaves its widget a child of the panel, so the
            // widget has to be deleted separately from the item.
            widget->deleteLater();
        }
        delete item;
    }
    if (m_grouped.isEmpty()) {
        auto* hint = new QLabel(QStringLiteral("Right-click a column header to group by that column"), m_groupPanel);
        hint->setObjectName(QStringLiteral("lblGroupHint"));
        hint->setEnabled(false);
        entries->addWidget(hint);
    }
    for (const int c : m_grouped) {
        const GridColumn& column = m_model->columns()[c];
        auto* entry = new QToolButton(m_groupPanel);
        entry->setObjectName(QStringLiteral("group_") + column.field);
        entry->setText(column.caption.trimmed() + QStringLiteral("  \u2715"));
        entry->setToolTip(QStringLiteral("Remove this grouping"));
        // The field name is captured by value, because the click comes long after the loop's
        // references are gone.
        connect(entry, &QToolButton::clicked, this, [this, field = column.field] { ungroup(field); });
        entries->addWidget(entry);
    }
    entries->addStretch();
}

// The column is a logical number. A click beyond the last column arrives as -1 and opens no menu.
void DataGrid::offerGrouping(int column, const QPoint& globalPos)
{
    if (column < 0 || column >= m_model->columnCount())
        return;
    const QString field = m_model->columns()[column].field;
    const bool grouped = m_grouped.contains(column);
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("groupingMenu"));
    QAction* action = menu.addAction(grouped ? QStringLiteral("Remove from grouping") : QStringLiteral("Group by this column"));
    // exec waits for the user and returns null when the menu is dismissed, so that case leaves
    // here too.
    if (menu.exec(globalPos) != action)
        return;
    if (grouped)
        ungroup(field);
    else
        groupBy(field);
}

// Copies hidden state, order and widths from one header to the other, matching sections by logical
// number; headers with different counts are therefore left alone. It changes only what differs.
void DataGrid::syncHeaders(const QHeaderView* from, QHeaderView* to)
{
    if (m_syncingHeaders || from->count() != to->count())
        return;
    // Each change below makes the target header emit its own signals. Without this flag the tree's
    // handler would copy a half-finished arrangement back into the table.
    m_syncingHeaders = true;
    for (int c = 0; c < from->count(); ++c)
        if (to->isSectionHidden(c) != from->isSectionHidden(c))
            to->setSectionHidden(c, from->isSectionHidden(c));
    // Works from left to right, so the places before `visual` are already right and a move shifts
    // only later ones. To turn 0, 1, 2 into 2, 0, 1, moving section 2 to the front is enough.
    for (int visual = 0; visual < from->count(); ++visual) {
        const int c = from->logicalIndex(visual);
        if (to->visualIndex(c) != visual)
            to->moveSection(to->visualIndex(c), visual);
    }
    // The tree draws the groups' indentation inside its first shown column: that column is wider
    // there by the indentation, so that its values have the room they have in the table.
    const bool toTree = to == m_groupView->header();
    // Going back to the table, the column recorded by the last copy to the tree is used, since its
    // width is the one that includes the indentation, even if the user has just dragged another
    // column to the front.
    if (toTree) {
        m_indentedColumn = -1;
        for (int visual = 0; visual < to->count() && m_indentedColumn < 0; ++visual)
            if (!to->isSectionHidden(to->logicalIndex(visual)))
                m_indentedColumn = to->logicalIndex(visual);
    }
    // Rows sit below one level per grouped column, plus one step for the root's decoration. With
    // two grouped columns and an indentation of 20 this is 60: a table width of 100 becomes 160 in
    // the tree and 100 again on the way back.
    const int indent = m_groupView->indentation() * static_cast<int>(m_grouped.size() + 1);
    for (int c = 0; c < from->count(); ++c) {
        // A hidden section reports size 0; copying that would bring the column back at its minimum
        // width.
        if (from->isSectionHidden(c))
            continue;
        const int extra = c != m_indentedColumn ? 0 : toTree ? indent : -indent;
        // The lower limit matters on the way to the table: a tree column of 50 less 60 would be
        // negative.
        const int size = std::max(from->sectionSize(c) + extra, to->minimumSectionSize());
        if (to->sectionSize(c) != size)
            to->resizeSection(c, size);
    }
    m_syncingHeaders = false;
}

// Goes through all sections in the table's visual order, hidden ones included, so a filter on a
// hidden column is still named. Two filters read like "Name = ab and City = x".
QString DataGrid::filterBoxText() const
{
    QStringList parts;
    const QHeaderView* header = m_view->horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int c = header->logicalIndex(visual);
        if (const QString text = m_proxy->columnFilter(c); !text.isEmpty())
            parts << m_model->columns()[c].caption.trimmed() + QStringLiteral(" = ") + text;
    }
    return parts.join(QStringLiteral(" and "));
}

// Does nothing until enableGrouping has made the box. The tooltip carries the whole text, because
// the label may be cut.
void DataGrid::updateFilterBox()
{
    if (!m_filterBox)
        return;
    const QString text = filterBoxText();
    m_filterBoxText->setText(text);
    m_filterBoxText->setToolTip(text);
    m_filterBox->setVisible(!text.isEmpty());
}

// An empty text counts as no filter, so columns without one can be passed through as well.
void DataGrid::clearFilters()
{
    for (const GridColumn& column : m_model->columns())
        setFilterText(column.field, QString());
}

} // namespace platform::ui
