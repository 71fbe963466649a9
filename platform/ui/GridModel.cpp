/*
 * Holds the rows and columns of a grid, gives views their values, texts and flags, and sorts and
 * filters them through a proxy. Columns find their data by field name: mapColumns turns names into
 * indexes and has to run again whenever the columns, the field names or the deferred fields
 * change. Const readers load deferred values in place through unreadDeferred and readDeferred,
 * guided by one read flag per row, so the flags must match the rows in number. The proxy loads
 * such a field whole before filtering or sorting by it. An edit passes flags, then the owner's
 * handler, then setValue.
 */
#include "platform/ui/GridModel.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <algorithm>

namespace platform::ui {

namespace {

bool isFraction(const QVariant& v)
{
    const int type = v.typeId();
    return type == QMetaType::Double || type == QMetaType::Float;
}

// Bool is not in the list, so a stored bool is neither right-aligned nor exported as a number.
bool isNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Double: case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

QString shownText(const QVariant& v, const GridColumn& column)
{
    // Tested before the check column: a null there gives empty text, not "0", so a filter text of
    // "0" does not find it although its box shows unticked.
    if (v.isNull() || !v.isValid())
        return QString();
    if (column.kind == ColumnKind::Check)
        return v.toInt() == 1 ? QStringLiteral("1") : QStringLiteral("0");
    switch (v.typeId()) {
    case QMetaType::QDate: return QLocale().toString(v.toDate(), QLocale::ShortFormat);
    case QMetaType::QDateTime: return QLocale().toString(v.toDateTime(), QLocale::ShortFormat);
    case QMetaType::QTime: return v.toTime().toString(QStringLiteral("HH:mm"));
    default: break;
    }
    // A format function applies to whole numbers too. Without one only fractions get fixed places:
    // with 2 decimals, 2.5 reads "2.50" while the integer 3 reads "3".
    if (column.format && isNumber(v))
        return column.format(v.toDouble());
    if (isFraction(v))
        return QString::number(v.toDouble(), 'f', column.decimals);
    return v.toString();
}

// Ignores case and returns the first match, so of two fields with the same name the later one is
// not reachable by name.
int indexOfField(const QStringList& names, const QString& field)
{
    for (int i = 0; i < names.size(); ++i)
        if (names[i].compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

} // namespace

std::function<QString(const QVariant&, const GridColumn::RowField&)> ValueTexts(const QList<std::pair<QVariant, QString>>& texts)
{
    QHash<QString, QString> byValue;
    // Both sides are trimmed text, so a code given as the number 1 also matches a stored "1 ".
    // When a code is listed twice, the later text wins.
    for (const auto& [value, text] : texts)
        byValue.insert(value.toString().trimmed(), text);
    return [byValue](const QVariant& value, const GridColumn::RowField&) {
        const QString key = value.toString().trimmed();
        return value.isNull() ? QString() : byValue.value(key, key);
    };
}

QString SummaryText(const GridColumn& column, double sum, int count)
{
    switch (column.summary) {
    case GridSummary::Count: return QString::number(count);
    case GridSummary::Sum: return column.format ? column.format(sum) : QString::number(sum, 'f', column.decimals);
    case GridSummary::None: break;
    }
    return QString();
}

void GridModel::setColumns(const QList<GridColumn>& columns)
{
    beginResetModel();
    m_columns = columns;
    mapColumns();
    endResetModel();
}

void GridModel::setRows(const QStringList& fieldNames, std::vector<QVariantList> rows)
{
    // Rows go out and come in rather than resetting the model, so that the header keeps the
    // user's column order and widths.
    if (!m_rows.empty()) {
        beginRemoveRows(QModelIndex(), 0, rowCount() - 1);
        m_rows.clear();
        endRemoveRows();
    }
    // Names and indexes change while the model holds no rows, so a view cannot read a row through
    // indexes that belong to another field list.
    m_fieldNames = fieldNames;
    mapColumns();
    // mapColumns sized the flags to the rows held at that moment, which is none. They need their
    // new length before the insert is announced, as views may then read cells at once.
    for (Deferred& d : m_deferred)
        d.read.assign(rows.size(), false);
    if (!rows.empty()) {
        beginInsertRows(QModelIndex(), 0, static_cast<int>(rows.size()) - 1);
        m_rows = std::move(rows);
        endInsertRows();
    }
}

void GridModel::setDeferredFields(const QStringList& fields, DeferredLoad load)
{
    m_deferredFields = fields;
    m_deferredLoad = std::move(load);
    // Rebuilds the flags with every value unread, so the given fields are loaded when next wanted,
    // also for rows already held.
    mapColumns();
}

bool GridModel::isDeferred(int column) const
{
    const int f = column >= 0 && column < m_columns.size() ? m_columnFields[static_cast<size_t>(column)] : -1;
    return f >= 0 && m_deferredOf[static_cast<size_t>(f)] >= 0;
}

// The result is a place in m_deferred, not a field index. The row must be in range, because it
// indexes the read flags directly.
int GridModel::unreadDeferred(int row, int f) const
{
    const int d = f >= 0 ? m_deferredOf[static_cast<size_t>(f)] : -1;
    return d >= 0 && !m_deferred[static_cast<size_t>(d)].read[static_cast<size_t>(row)] ? d : -1;
}

void GridModel::readDeferred(size_t d, int row) const
{
    // A screenful and more, so that scrolling reads seldom.
    constexpr size_t kBlock = 256;
    const std::vector<bool>& read = m_deferred[d].read;
    std::vector<int> rows;
    // Goes forward from the wanted row and skips rows already read. With 1100 rows and none read,
    // a request for row 1000 loads the 100 rows from 1000 to 1099; a request for row 0 loads 0 to
    // 255.
    for (size_t r = static_cast<size_t>(row); r < read.size() && rows.size() < kBlock; ++r)
        if (!read[r])
            rows.push_back(static_cast<int>(r));
    readDeferred(d, rows);
}

void GridModel::loadDeferredColumn(int column) const
{
    if (!isDeferred(column))
        return;
    const auto d = static_cast<size_t>(m_deferredOf[static_cast<size_t>(m_columnFields[static_cast<size_t>(column)])]);
    std::vector<int> rows;
    for (size_t r = 0; r < m_deferred[d].read.size(); ++r)
        if (!m_deferred[d].read[r])
            rows.push_back(static_cast<int>(r));
    readDeferred(d, rows);
}

void GridModel::readDeferred(size_t d, const std::vector<int>& rows) const
{
    if (rows.empty())
        return;
    const Deferred& deferred = m_deferred[d];
    // Marked first: a value of these rows that the load asks for meanwhile is not read again.
    for (const int r : rows)
        deferred.read[static_cast<size_t>(r)] = true;
    const std::vector<QVariant> values = m_deferredLoad(deferred.field, rows);
    for (size_t i = 0; i < rows.size(); ++i) {
        QVariantList& row = m_rows[static_cast<size_t>(rows[i])];
        // Rows may arrive shorter than the field list, so they are padded up to the deferred field
        // before it is written.
        while (row.size() <= deferred.index)
            row.append(QVariant());
        // If the load returns fewer values than asked for, the remaining rows get an invalid value
        // and still count as read, so they are not asked for again.
        row[deferred.index] = i < values.size() ? values[i] : QVariant();
    }
}

void GridModel::mapColumns()
{
    m_columnFields.clear();
    for (const GridColumn& c : m_columns)
        m_columnFields.push_back(indexOfField(m_fieldNames, c.field));
    m_deferred.clear();
    // With -1 everywhere each field counts as an ordinary one; this is how it stays when no load
    // function is set.
    m_deferredOf.assign(static_cast<size_t>(m_fieldNames.size()), -1);
    if (!m_deferredLoad)
        return;
    for (const QString& field : m_deferredFields) {
        const int f = indexOfField(m_fieldNames, field);
        if (f < 0)
            continue;
        m_deferredOf[static_cast<size_t>(f)] = static_cast<int>(m_deferred.size());
        m_deferred.push_back({field, f, std::vector<bool>(m_rows.size(), false)});
    }
}

int GridModel::columnOf(const QString& field) const
{
    for (int c = 0; c < m_columns.size(); ++c)
        if (m_columns[c].field.compare(field, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

QVariant GridModel::value(int row, const QString& field) const
{
    const int index = indexOfField(m_fieldNames, field);
    // The range check has to come before unreadDeferred, which does not check the row itself.
    if (row < 0 || row >= rowCount() || index < 0)
        return QVariant();
    if (const int d = unreadDeferred(row, index); d >= 0)
        readDeferred(static_cast<size_t>(d), row);
    return m_rows[static_cast<size_t>(row)].value(index);
}

QVariant GridModel::exportValue(int row, int column) const
{
    const QVariant v = raw(row, column);
    // Numbers are tested first, so a code shown as a word is exported as its number, and a check
    // column storing the integer 1 exports 1.
    if (isNumber(v))
        return v;
    return m_columns[column].kind == ColumnKind::Check ? QVariant() : QVariant(text(row, column));
}

bool GridModel::setValue(int row, const QString& field, const QVariant& value)
{
    const int index = indexOfField(m_fieldNames, field);
    if (row < 0 || row >= rowCount() || index < 0)
        return false;
    // Without this mark a later read would load the field and overwrite the new value.
    if (const int d = unreadDeferred(row, index); d >= 0)
        m_deferred[static_cast<size_t>(d)].read[static_cast<size_t>(row)] = true; // the change is its value now
    QVariantList& values = m_rows[static_cast<size_t>(row)];
    while (values.size() <= index)
        values.append(QVariant());
    values[index] = value;
    // The whole row: a column may show a text computed from this field.
    if (columnCount() > 0)
        emit dataChanged(this->index(row, 0), this->index(row, columnCount() - 1));
    return true;
}

bool GridModel::hasEditableColumns() const
{
    return std::any_of(m_columns.cbegin(), m_columns.cend(), [](const GridColumn& c) { return c.editable; });
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // A column whose field the rows lack cannot be edited, since setValue would have nowhere to
    // store the result.
    if (!index.isValid() || !m_editHandler || !m_columns[index.column()].editable
        || m_columnFields[static_cast<size_t>(index.column())] < 0)
        return flags;
    return flags | (m_columns[index.column()].kind == ColumnKind::Check ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable);
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Uses the same conditions as flags, so a direct call cannot change a cell that views show as
    // read-only.
    if (!(flags(index) & (Qt::ItemIsUserCheckable | Qt::ItemIsEditable)))
        return false;
    const GridColumn& column = m_columns[index.column()];
    QVariant given;
    if (column.kind == ColumnKind::Check && role == Qt::CheckStateRole)
        given = value.toInt() == Qt::Checked ? 1 : 0;
    else if (column.kind != ColumnKind::Check && role == Qt::EditRole)
        given = value;
    else
        return false;
    // Asked before anything is stored: a refusal leaves the row as it was, and the value kept may
    // differ from the one given.
    const std::optional<QVariant> kept = m_editHandler(index.row(), column.field, given);
    if (!kept)
        return false;
    return setValue(index.row(), column.field, *kept);
}

QVariant GridModel::raw(int row, int column) const
{
    const QVariant* v = rawValue(row, column);
    return v ? *v : QVariant();
}

// The pointer leads into the row's own list. Use it at once: replacing the rows, or padding this
// row for another field, can leave it dangling.
const QVariant* GridModel::rawValue(int row, int column) const
{
    const int f = m_columnFields[static_cast<size_t>(column)];
    if (f < 0)
        return nullptr;
    if (const int d = unreadDeferred(row, f); d >= 0)
        readDeferred(static_cast<size_t>(d), row);
    const QVariantList& values = m_rows[static_cast<size_t>(row)];
    return f < values.size() ? &values[f] : nullptr;
}

QString GridModel::text(int row, int column) const
{
    const GridColumn& c = m_columns[column];
    const QVariant v = raw(row, column);
    if (!c.text)
        return shownText(v, c);
    return c.text(v, [this, row](const QString& field) { return value(row, field); });
}

int GridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int GridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_columns.size(); }

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const GridColumn& column = m_columns[index.column()];
    const QVariant v = raw(index.row(), index.column());
    switch (role) {
    case Qt::EditRole:
        return v;
    case Qt::DisplayRole:
        return column.kind == ColumnKind::Check ? QVariant() : QVariant(text(index.row(), index.column()));
    case Qt::CheckStateRole:
        if (column.kind == ColumnKind::Check)
            return v.toInt() == 1 ? Qt::Checked : Qt::Unchecked;
        return QVariant();
    case Qt::TextAlignmentRole:
        // A number shown through a text function keeps the default alignment, as does one in a
        // check column.
        if (isNumber(v) && column.kind == ColumnKind::Auto && !column.text)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant();
    case Qt::UserRole: // the text the filter row compares
        return text(index.row(), index.column());
    default:
        return QVariant();
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_columns.size())
        return m_columns[section].caption;
    return QAbstractTableModel::headerData(section, orientation, role);
}

void GridFilterModel::setColumnFilter(int column, const QString& text)
{
    if (text.isEmpty()) {
        m_filters.remove(column);
    } else {
        // Loaded in one call before the filter runs. Otherwise a scan from the first row would
        // load block by block: 10000 unread rows would take 40 calls of up to 256 rows.
        readAllOf(column);
        m_filters.insert(column, text);
    }
    // One layout change for the whole list: removing the rows that fail in many small runs costs
    // a long list seconds per keystroke, as the view rescans its rows after each run.
    invalidate();
}

void GridFilterModel::sort(int column, Qt::SortOrder order)
{
    // Column -1, which restores the source order, is harmless here because isDeferred refuses it.
    readAllOf(column);
    QSortFilterProxyModel::sort(column, order);
}

void GridFilterModel::readAllOf(int column) const
{
    if (const auto* grid = dynamic_cast<const GridModel*>(sourceModel()))
        grid->loadDeferredColumn(column);
}

bool GridFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    // The filters combine with "and", so the first that fails decides; without filters every row
    // passes.
    for (auto it = m_filters.cbegin(); it != m_filters.cend(); ++it) {
        const QModelIndex index = sourceModel()->index(sourceRow, it.key(), sourceParent);
        if (!index.data(Qt::UserRole).toString().contains(it.value(), Qt::CaseInsensitive))
            return false;
    }
    return true;
}

bool GridFilterModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    const auto* grid = dynamic_cast<const GridModel*>(sourceModel());
    // The proxy's default sort role is DisplayRole, so the direct comparison below applies only
    // once the owner has set EditRole.
    if (!grid || sortRole() != Qt::EditRole)
        return QSortFilterProxyModel::lessThan(left, right);
    const QVariant* l = grid->rawValue(left.row(), left.column());
    const QVariant* r = grid->rawValue(right.row(), right.column());
    // Nulls and mixed types go to the base class. Past this point both values have the same type,
    // which the casts below rely on, as constData does no conversion.
    if (!l || !r || l->isNull() || r->isNull() || l->typeId() != r->typeId())
        return QSortFilterProxyModel::lessThan(left, right);
    switch (l->typeId()) {
    case QMetaType::Int: return *static_cast<const int*>(l->constData()) < *static_cast<const int*>(r->constData());
    case QMetaType::LongLong: return *static_cast<const qlonglong*>(l->constData()) < *static_cast<const qlonglong*>(r->constData());
    case QMetaType::Double: return *static_cast<const double*>(l->constData()) < *static_cast<const double*>(r->constData());
    case QMetaType::QDate: return *static_cast<const QDate*>(l->constData()) < *static_cast<const QDate*>(r->constData());
    case QMetaType::QString:
        if (!isSortLocaleAware())
            return static_cast<const QString*>(l->constData())->compare(*static_cast<const QString*>(r->constData()), sortCaseSensitivity()) < 0;
        break;
    default: break;
    }
    return QSortFilterProxyModel::lessThan(left, right);
}

} // namespace platform::ui
