/*
 * Turns the shown rows of a grid into a tree that a view can display. Building sorts the rows into
 * nested groups, adding up sums and counts on the way back up; the model functions then only look
 * things up in the nodes, and row lines fetch their data from the shown rows. Signals from those
 * rows mark the tree stale and queue one rebuild, which walks and look-ups by shown row bring
 * forward. Model indexes carry pointers to nodes, so a rebuild has to happen inside a model reset.
 */
#include "platform/ui/GridGroupModel.h"

#include <QFont>
#include <QHash>
#include <QTimer>
#include <algorithm>

namespace platform::ui {

namespace {

// Group order: by the grouped value (empty first), values that do not compare by their text.
bool valueBefore(const QVariant& a, const QString& aText, const QVariant& b, const QString& bText)
{
    // Exactly one is null here, and that one goes first; two nulls go on to the comparison below.
    if (a.isNull() != b.isNull())
        return a.isNull();
    const QPartialOrdering order = QVariant::compare(a, b);
    if (order == QPartialOrdering::Less)
        return true;
    if (order == QPartialOrdering::Greater)
        return false;
    // Reached for equal values and for values that QVariant cannot order.
    return aText.localeAwareCompare(bText) < 0;
}

QString groupText(const QString& caption, const QString& value, int count)
{
    return QStringLiteral("%1 : %2 (%3 %4)")
        .arg(caption.trimmed(), value, QString::number(count), count == 1 ? QStringLiteral("row") : QStringLiteral("rows"));
}

} // namespace

GridGroupModel::GridGroupModel(const GridModel* grid, QAbstractItemModel* shown, QObject* parent)
    : QAbstractItemModel(parent), m_grid(grid), m_shown(shown)
{
    // An invalid index stands for this node, so it has to exist before a view asks for anything.
    m_nodes.emplace_back(); // the root
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(m_shown, signal, this, &GridGroupModel::stale);
    connect(m_shown, &QAbstractItemModel::modelReset, this, &GridGroupModel::stale);
    connect(m_shown, &QAbstractItemModel::layoutChanged, this, &GridGroupModel::stale);
    connect(m_shown, &QAbstractItemModel::dataChanged, this, &GridGroupModel::stale);
    connect(m_shown, &QAbstractItemModel::headerDataChanged, this, &QAbstractItemModel::headerDataChanged);
}

void GridGroupModel::setGroupColumns(const QList<int>& columns)
{
    m_groupColumns = columns;
    beginResetModel();
    build();
    endResetModel();
}

void GridGroupModel::stale()
{
    // A filter change removes and inserts rows in many small runs: rebuild once after them all.
    // Until then the lines read what the shown rows hold now (a row line past their end reads empty).
    if (m_stale || m_groupColumns.isEmpty())
        return;
    // Further signals return early until the rebuild, so a hundred removed runs queue a single
    // timer.
    m_stale = true;
    QTimer::singleShot(0, this, [this] { ensureBuilt(); });
}

// Although const, this may reset the model, and indexes obtained before the call are then void.
// index(), rowCount() and data() do not call it and go on serving the old tree until the rebuild.
void GridGroupModel::ensureBuilt() const
{
    if (!m_stale)
        return;
    // Rebuilding is not a change of what the model stands for: the grouped rows are only late.
    auto* self = const_cast<GridGroupModel*>(this);
    self->beginResetModel();
    self->build();
    self->endResetModel();
}

// The pointers stay good while the tree grows, because a deque does not move its elements when one
// is added at the end. A vector would break parent, children and the model's indexes.
GridGroupModel::Node* GridGroupModel::add(Node* parent, LineKind kind, int level)
{
    Node& n = m_nodes.emplace_back();
    n.kind = kind;
    n.level = level;
    n.parent = parent;
    n.row = static_cast<int>(parent->children.size());
    parent->children.push_back(&n);
    return &n;
}

void GridGroupModel::build()
{
    // A timer still queued by stale() then finds nothing to do in ensureBuilt.
    m_stale = false;
    // Destroys the nodes that existing indexes point to, so callers must be between
    // beginResetModel and endResetModel.
    m_nodes.clear();
    m_nodes.emplace_back();
    // Sized for the shown rows before fillGroup writes into it by row number; with no grouped
    // columns the entries stay null and the tree stays empty.
    m_lineOfShownRow.assign(static_cast<size_t>(m_shown->rowCount()), nullptr);
    if (m_groupColumns.isEmpty())
        return;
    std::vector<int> rows(static_cast<size_t>(m_shown->rowCount()));
    for (size_t r = 0; r < rows.size(); ++r)
        rows[r] = static_cast<int>(r);
    fillGroup(&m_nodes.front(), rows, 0);
}

// Splits `rows` by the grouped column of this level and calls itself for each part. With columns 2
// and 5 grouped, level 0 splits by 2, level 1 by 5, and level 2 adds the row lines.
void GridGroupModel::fillGroup(Node* group, const std::vector<int>& rows, int level)
{
    const int columns = m_grid->columnCount();
    group->count = static_cast<int>(rows.size());
    group->sums.assign(static_cast<size_t>(columns), 0.0);
    if (level == m_groupColumns.size()) {
        for (const int r : rows) {
            Node* line = add(group, LineKind::Row, level);
            line->shownRow = r;
            m_lineOfShownRow[static_cast<size_t>(r)] = line;
            // Columns without a sum stay at 0; a value that does not convert to a number adds 0.
            for (int c = 0; c < columns; ++c)
                if (m_grid->columns()[c].summary == GridSummary::Sum)
                    group->sums[static_cast<size_t>(c)] += m_shown->index(r, c).data(Qt::EditRole).toDouble();
        }
    } else {
        // The rows by the text the grouped column shows, in the grid's order within each group.
        const int column = m_groupColumns[level];
        struct Bucket {
            QString text;
            QVariant value;
            std::vector<int> rows;
        };
        std::vector<Bucket> buckets;
        // Holds positions in `buckets` rather than pointers, which would dangle when the vector
        // grows.
        QHash<QString, size_t> byText;
        for (const int r : rows) {
            const QModelIndex cell = m_shown->index(r, column);
            const QString text = cell.data(Qt::UserRole).toString();
            auto found = byText.constFind(text);
            if (found == byText.cend()) {
                found = byText.insert(text, buckets.size());
                // The first row met with this text supplies the value by which the whole group is
                // ordered.
                buckets.push_back({text, cell.data(Qt::EditRole), {}});
            }
            buckets[*found].rows.push_back(r);
        }
        std::stable_sort(buckets.begin(), buckets.end(),
                         [](const Bucket& a, const Bucket& b) { return valueBefore(a.value, a.text, b.value, b.text); });
        const QString caption = m_grid->columns()[column].caption;
        for (const Bucket& bucket : buckets) {
            Node* sub = add(group, LineKind::Group, level);
            // Has to run before the next lines, as it sets the count used in the group's text and
            // the sums added to this group.
            fillGroup(sub, bucket.rows, level + 1);
            sub->text = groupText(caption, bucket.text, sub->count);
            for (int c = 0; c < columns; ++c)
                group->sums[static_cast<size_t>(c)] += sub->sums[static_cast<size_t>(c)];
        }
    }
    // Added last, so the footer closes its group. It is a child of the group but carries the
    // group's own level, one less than that of its contents; the root gets none.
    if (level > 0)
        add(group, LineKind::Footer, level - 1);
}

GridGroupModel::Node* GridGroupModel::node(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<Node*>(index.internalPointer()) : const_cast<Node*>(&m_nodes.front());
}

// The root has no parent and yields an invalid index, as Qt expects for the top of a tree.
QModelIndex GridGroupModel::indexOf(const Node* n, int column) const
{
    return n && n->parent ? createIndex(n->row, column, const_cast<Node*>(n)) : QModelIndex();
}

// Visits a line before its children, which is the reading order of the open tree. The indexes
// handed out hold until the next rebuild.
void GridGroupModel::forEachLine(const std::function<void(const Line&)>& visit) const
{
    ensureBuilt();
    const std::function<void(const Node*)> walk = [&](const Node* n) {
        for (const Node* child : n->children) {
            visit({child->kind, child->level, child->shownRow, child->text, indexOf(child, 0)});
            walk(child);
        }
    };
    walk(&m_nodes.front());
}

QString GridGroupModel::footerText(const QModelIndex& footer, int column) const
{
    const QVariant value = footerValue(footer, column);
    if (!value.isValid())
        return QString();
    return SummaryText(m_grid->columns()[column], value.toDouble(), node(footer)->parent->count);
}

QVariant GridGroupModel::footerValue(const QModelIndex& footer, int column) const
{
    // An invalid index is turned away too, since the root it stands for is of kind Group.
    if (kind(footer) != LineKind::Footer || column < 0 || column >= m_grid->columnCount())
        return QVariant();
    // The figures are kept on the group; the footer node itself has no sums.
    const Node* group = node(footer)->parent;
    switch (m_grid->columns()[column].summary) {
    case GridSummary::Sum: return group->sums[static_cast<size_t>(column)];
    case GridSummary::Count: return group->count;
    case GridSummary::None: break;
    }
    return QVariant();
}

GridGroupModel::LineKind GridGroupModel::kind(const QModelIndex& index) const { return node(index)->kind; }

int GridGroupModel::shownRow(const QModelIndex& index) const { return index.isValid() ? node(index)->shownRow : -1; }

QModelIndex GridGroupModel::lineOfShownRow(int shownRow) const
{
    ensureBuilt();
    if (shownRow < 0 || shownRow >= static_cast<int>(m_lineOfShownRow.size()))
        return QModelIndex();
    // In a flat list the entry is null, and indexOf makes that an invalid index.
    return indexOf(m_lineOfShownRow[static_cast<size_t>(shownRow)], 0);
}

QList<QModelIndex> GridGroupModel::groupLines() const
{
    QList<QModelIndex> lines;
    forEachLine([&lines](const Line& line) {
        if (line.kind == LineKind::Group)
            lines << line.index;
    });
    return lines;
}

QModelIndex GridGroupModel::index(int row, int column, const QModelIndex& parent) const
{
    const Node* p = node(parent);
    if (row < 0 || column < 0 || column >= columnCount() || row >= static_cast<int>(p->children.size()))
        return QModelIndex();
    return createIndex(row, column, p->children[static_cast<size_t>(row)]);
}

// Parents are given in column 0, the one column whose indexes have children here.
QModelIndex GridGroupModel::parent(const QModelIndex& child) const
{
    return child.isValid() ? indexOf(node(child)->parent, 0) : QModelIndex();
}

int GridGroupModel::rowCount(const QModelIndex& parent) const
{
    if (parent.column() > 0)
        return 0;
    return static_cast<int>(node(parent)->children.size());
}

int GridGroupModel::columnCount(const QModelIndex&) const { return m_grid->columnCount(); }

QVariant GridGroupModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const Node* n = node(index);
    switch (n->kind) {
    case LineKind::Row:
        return m_shown->index(n->shownRow, index.column()).data(role);
    case LineKind::Group:
        // A group line spans the row: its text stands in whichever column comes first.
        if (role == Qt::DisplayRole)
            return n->text;
        break;
    case LineKind::Footer:
        if (role == Qt::DisplayRole)
            return footerText(index, index.column());
        if (role == Qt::TextAlignmentRole)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        break;
    }
    // Row lines have returned above, so bold applies to group and footer lines.
    if (role == Qt::FontRole) {
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    return QVariant();
}

QVariant GridGroupModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return m_grid->headerData(section, orientation, role);
}

Qt::ItemFlags GridGroupModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Only rows are chosen; group and footer lines are read.
    switch (node(index)->kind) {
    case LineKind::Row: return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    case LineKind::Footer: return Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    case LineKind::Group: break;
    }
    return Qt::ItemIsEnabled;
}

// The tree is not touched here: the signals of the sorted rows mark it stale, and the rebuild
// takes up the new order within the groups.
void GridGroupModel::sort(int column, Qt::SortOrder order) { m_shown->sort(column, order); }

} // namespace platform::ui
