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
    if (column.format && isNumber(v))
        return column.format(v.toDouble());
    if (isFraction(v))
        return QString::number(v.toDouble(), 'f', column.decimals);
    return v.toString();
}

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
    m_fieldNames = fieldNames;
    mapColumns();
    if (!rows.empty()) {
        beginInsertRows(QModelIndex(), 0, static_cast<int>(rows.size()) - 1);
        m_rows = std::move(rows);
        endInsertRows();
    }
}

void GridModel::mapColumns()
{
    m_columnFields.clear();
    for (const GridColumn& c : m_columns)
        m_columnFields.push_back(indexOfField(m_fieldNames, c.field));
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
    if (row < 0 || row >= rowCount() || index < 0)
        return QVariant();
    return m_rows[static_cast<size_t>(row)].value(index);
}

bool GridModel::setValue(int row, const QString& field, const QVariant& value)
{
    const int index = indexOfField(m_fieldNames, field);
    if (row < 0 || row >= rowCount() || index < 0)
        return false;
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
    if (!index.isValid() || !m_editHandler || !m_columns[index.column()].editable
        || m_columnFields[static_cast<size_t>(index.column())] < 0)
        return flags;
    return flags | (m_columns[index.column()].kind == ColumnKind::Check ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable);
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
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
    const std::optional<QVariant> kept = m_editHandler(index.row(), column.field, given);
    if (!kept)
        return false;
    return setValue(index.row(), column.field, *kept);
}

QVariant GridModel::raw(int row, int column) const
{
    const int f = m_columnFields[static_cast<size_t>(column)];
    return f < 0 ? QVariant() : m_rows[static_cast<size_t>(row)].value(f);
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
    if (text.isEmpty())
        m_filters.remove(column);
    else
        m_filters.insert(column, text);
    invalidateRowsFilter();
}

bool GridFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    for (auto it = m_filters.cbegin(); it != m_filters.cend(); ++it) {
        const QModelIndex index = sourceModel()->index(sourceRow, it.key(), sourceParent);
        if (!index.data(Qt::UserRole).toString().contains(it.value(), Qt::CaseInsensitive))
            return false;
    }
    return true;
}

} // namespace platform::ui
