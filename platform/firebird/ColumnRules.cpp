/*
 * Reads a table's column limits and unique keys from Firebird's system tables and turns values
 * that would break them into sentences for the user. TableRules::Read gathers the rules once; the
 * checks then work from memory, and an empty string means there is nothing to refuse.
 * DescribeDuplicate goes back to the database to find which record already holds a repeated key.
 * Column names are held in upper case, so the value and label maps handed in must use upper-case
 * keys as well.
 */
#include "platform/firebird/ColumnRules.h"

#include "platform/firebird/Database.h"
#include "platform/firebird/FbApi.h"
#include "platform/firebird/Reader.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace platform::firebird {

namespace {

// Type codes of RDB$FIELDS.RDB$FIELD_TYPE.
enum : int {
    kSmallint = 7,
    kInteger = 8,
    kBigint = 16,
    kChar = 14,
    kVarchar = 37,
    kCstring = 40,
};

// The largest whole number each integer storage holds, written out.
QString storageLargest(int type)
{
    // Called for the three integer types only, so the default case is BIGINT.
    switch (type) {
    case kSmallint:
        return QStringLiteral("32767");
    case kInteger:
        return QStringLiteral("2147483647");
    default:
        return QStringLiteral("9223372036854775807");
    }
}

// Amounts and rates (numbers with decimal places) travel through the program's editors and rules as
// doubles, which keep 15 significant digits exactly; a 16th may come back as another number
// (9999999999999999.99 as 1e16). Whole numbers travel as 64-bit integers and keep every digit.
constexpr int kExactDigits = 15;

// The largest value of a number column: all nines in its declared digits, else what its storage
// holds, with `scale` of them after the decimal point; a number with decimals has never more digits
// than are kept exactly, so that what fits is stored and shown as it was typed.
QString largestNumber(int type, int precision, int scale)
{
    // With precision 9 and scale 2 the digits are 999999999 and the result is 9999999.99. A
    // SMALLINT without a declared precision and with scale 2 gives 327.67.
    QString digits = precision > 0 ? QString(precision, QLatin1Char('9')) : storageLargest(type);
    if (scale <= 0)
        return digits;
    // Eighteen declared digits with scale 2 are cut to fifteen nines, which gives
    // 9999999999999.99.
    if (digits.size() > kExactDigits)
        digits = QString(kExactDigits, QLatin1Char('9'));
    // Zeroes in front leave one digit before the point: "99" with scale 4 becomes "00099" and then
    // 0.0099.
    if (digits.size() <= scale)
        digits = QString(scale - digits.size() + 1, QLatin1Char('0')) + digits;
    return digits.left(digits.size() - scale) + QLatin1Char('.') + digits.right(scale);
}

// The columns a before-trigger of the table assigns (NEW.X = ...): the database fills them itself.
QStringList triggerFilled(const Reader& reads, const QString& table)
{
    // The quotes stay outside the captured name, so both new.id = and NEW."ID" = give ID.
    static const QRegularExpression assigned(QStringLiteral(R"re(NEW\s*\.\s*"?(\w+)"?\s*=)re"),
                                             QRegularExpression::CaseInsensitiveOption);
    QStringList columns;
    // Odd trigger types are the ones that fire before the change: 1 is before insert, 2 after
    // insert. Inactive triggers fill nothing and are left out.
    reads.Rows(QStringLiteral("SELECT RDB$TRIGGER_SOURCE FROM RDB$TRIGGERS WHERE RDB$RELATION_NAME = :T "
                              "AND COALESCE(RDB$TRIGGER_INACTIVE, 0) = 0 AND MOD(RDB$TRIGGER_TYPE, 2) = 1"),
               {{QStringLiteral("T"), table}}, [&](const Query& q) {
                   auto it = assigned.globalMatch(q.Fields(0).AsString());
                   while (it.hasNext())
                       columns << it.next().captured(1).toUpper();
               });
    return columns;
}

QString quoted(const QVariant& value)
{
    return QLatin1Char('"') + value.toString() + QLatin1Char('"');
}

// Text made of spaces only counts as not filled in.
bool blank(const QVariant& value) { return value.isNull() || !value.isValid() || value.toString().trimmed().isEmpty(); }

} // namespace

QString LabelOf(const QString& column, const ColumnLabels& labels)
{
    const QString label = labels.value(column.toUpper());
    return label.isEmpty() ? column.toUpper() : label;
}

TableRules TableRules::Read(Database& database, Transaction& transaction, const QString& table)
{
    TableRules rules;
    rules.m_table = table.toUpper();
    const Reader reads(database, transaction);
    reads.Together([&] {
        // Read before the columns, because each column's required flag depends on this list.
        const QStringList filled = triggerFilled(reads, rules.m_table);
        reads.Rows(QStringLiteral(
                       "SELECT TRIM(RF.RDB$FIELD_NAME), F.RDB$FIELD_TYPE, F.RDB$FIELD_LENGTH, F.RDB$CHARACTER_LENGTH, "
                       "F.RDB$FIELD_PRECISION, F.RDB$FIELD_SCALE, COALESCE(RF.RDB$NULL_FLAG, F.RDB$NULL_FLAG, 0), "
                       "IIF(RF.RDB$DEFAULT_SOURCE IS NULL AND F.RDB$DEFAULT_SOURCE IS NULL, 0, 1), "
                       "IIF(F.RDB$COMPUTED_BLR IS NULL, 0, 1) "
                       "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                       "WHERE RF.RDB$RELATION_NAME = :T ORDER BY RF.RDB$FIELD_POSITION"),
                   {{QStringLiteral("T"), rules.m_table}}, [&](const Query& q) {
                       // This leaves the callback for one row only. The column gets no rule, so
                       // later checks pass over it.
                       if (q.Fields(8).AsInteger() == 1)
                           return; // computed: never written
                       ColumnRule c;
                       c.name = q.Fields(0).AsString().toUpper();
                       const int type = q.Fields(1).AsInteger();
                       if (type == kChar || type == kVarchar || type == kCstring) {
                           c.kind = ColumnRule::Kind::Text;
                           // The field length is in bytes and the character length in characters:
                           // a UTF8 VARCHAR(20) has 80 and 20. Bytes serve only where no character
                           // length is recorded.
                           c.length = q.Fields(3).IsNull() ? q.Fields(2).AsInteger() : q.Fields(3).AsInteger();
                       } else if (type == kSmallint || type == kInteger || type == kBigint) {
                           c.kind = ColumnRule::Kind::Number;
                           // Firebird stores the scale as a negative power of ten: -2 for
                           // NUMERIC(9,2), kept here as 2.
                           c.scale = -q.Fields(5).AsInteger();
                           c.largestText = largestNumber(type, q.Fields(4).AsInteger(), c.scale);
                           c.largest = c.largestText.toDouble();
                       }
                       // Required means that an insert leaving the column out would fail: it is
                       // NOT NULL, has no default, and no before-trigger assigns it. A NOT NULL
                       // column with DEFAULT 0 is therefore not required.
                       c.required = q.Fields(6).AsInteger() == 1 && q.Fields(7).AsInteger() == 0 && !filled.contains(c.name);
                       rules.m_columns.append(c);
                   });
        // The order matters to the callback: the primary key comes first, then the other indexes
        // by name, with the columns of one index next to each other in key order.
        reads.Rows(QStringLiteral(
                       "SELECT TRIM(I.RDB$INDEX_NAME), TRIM(S.RDB$FIELD_NAME), "
                       "IIF(C.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY', 1, 0) AS PK "
                       "FROM RDB$INDICES I JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = I.RDB$INDEX_NAME "
                       "LEFT JOIN RDB$RELATION_CONSTRAINTS C ON C.RDB$INDEX_NAME = I.RDB$INDEX_NAME "
                       "WHERE I.RDB$RELATION_NAME = :T AND I.RDB$UNIQUE_FLAG = 1 AND COALESCE(I.RDB$INDEX_INACTIVE, 0) = 0 "
                       "ORDER BY 3 DESC, 1, S.RDB$FIELD_POSITION"),
                   {{QStringLiteral("T"), rules.m_table}}, [&, index = QString()](const Query& q) mutable {
                       const QString name = q.Fields(0).AsString();
                       // Each row is one column of an index, and a new name opens a new set. Rows
                       // (A, X), (A, Y), (B, Z) make the two sets X, Y and Z. The test for an
                       // empty list makes sure that last() below has a set to work on.
                       if (name != index || rules.m_uniques.isEmpty()) {
                           index = name;
                           rules.m_uniques.append({{}, q.Fields(2).AsInteger() == 1});
                       }
                       rules.m_uniques.last().columns << q.Fields(1).AsString().toUpper();
                   });
    });
    // Needs both the columns and the unique sets, so it comes after the two queries.
    for (const QString& key : rules.primaryKey())
        for (ColumnRule& c : rules.m_columns)
            if (c.name == key)
                c.key = true;
    return rules;
}

const ColumnRule* TableRules::column(const QString& name) const
{
    // The pointer returned leads into m_columns and is good only as long as these rules live
    // unchanged. It is null for an unknown or computed column.
    const QString upper = name.toUpper();
    for (const ColumnRule& c : m_columns)
        if (c.name == upper)
            return &c;
    return nullptr;
}

QStringList TableRules::primaryKey() const
{
    for (const UniqueRule& u : m_uniques)
        if (u.primary)
            return u.columns;
    return {};
}

QString TableRules::Refusal(const QString& column, const QVariant& value, const ColumnLabels& labels) const
{
    const ColumnRule* c = this->column(column);
    if (!c)
        return {};
    // A key must have a value even when a default or a trigger would supply it. Only text columns
    // treat blanks as missing; an empty text for a number column passes here and is refused by
    // fitRefusal as not being a number.
    if ((c->required || c->key) && (c->kind == ColumnRule::Kind::Text ? blank(value) : value.isNull() || !value.isValid()))
        return QStringLiteral("\"%1\" must be filled in.").arg(LabelOf(c->name, labels));
    return fitRefusal(*c, value, labels);
}

QString TextTooLong(const QString& label, qsizetype fits, qsizetype length)
{
    return QStringLiteral("The text for \"%1\" is too long: at most %2 characters fit, and it has %3.").arg(label).arg(fits).arg(length);
}

QString TableRules::fitRefusal(const ColumnRule& column, const QVariant& value, const ColumnLabels& labels) const
{
    const ColumnRule* c = &column;
    const QString label = LabelOf(c->name, labels);
    // Missing values are Refusal's business; here they fit.
    if (value.isNull() || !value.isValid())
        return {};
    switch (c->kind) {
    case ColumnRule::Kind::Text: {
        const qsizetype length = value.toString().size();
        return length > c->length ? TextTooLong(label, c->length, length) : QString();
    }
    case ColumnRule::Kind::Number: {
        bool ok = false;
        const double number = value.toDouble(&ok);
        // Text such as "nan" can convert successfully, and NaN would slip through both comparisons
        // below, since each is false for it.
        if (!ok || !std::isfinite(number))
            return QStringLiteral("\"%1\" needs a number.").arg(label);
        if (number > c->largest)
            return QStringLiteral("The value for \"%1\" is too large: at most %2 fits.").arg(label, c->largestText);
        // The lower limit mirrors the upper one: a SMALLINT column takes -32767 and refuses
        // -32768.
        if (number < -c->largest)
            return QStringLiteral("The value for \"%1\" is too small: at least -%2 fits.").arg(label, c->largestText);
        return {};
    }
    default:
        return {};
    }
}

QString TableRules::Check(const QVariantMap& written, CheckKind kind, const ColumnLabels& labels, QString* refused) const
{
    for (const ColumnRule& c : m_columns) {
        const auto at = written.constFind(c.name);
        const bool writes = at != written.cend();
        // A column that is not written matters only for an insert that needs it. It then goes to
        // Refusal as a null value and is reported as not filled in. An update may leave required
        // columns out, as they keep what they have.
        if (!writes && !(kind == CheckKind::Insert && c.required))
            continue;
        // Reading at.value() is sound for Fit because a column that is not written has already
        // been skipped above for that kind.
        const QString refusal = kind == CheckKind::Fit ? fitRefusal(c, at.value(), labels) // only what is there is measured
                                                       : Refusal(c.name, writes ? at.value() : QVariant(), labels);
        if (!refusal.isEmpty()) {
            if (refused)
                *refused = c.name;
            return refusal;
        }
    }
    return {};
}

bool IsDuplicateKey(const FbError& error)
{
    // The engine reports a broken PRIMARY KEY or UNIQUE constraint with the first code and a plain
    // unique index with the second.
    return error.errorCode() == isc_unique_key_violation || error.errorCode() == isc_no_dup;
}

QString DescribeDuplicate(Database& database, Transaction& transaction, const TableRules& rules, const QVariantMap& row,
                          const QVariantMap& ownKey, const ColumnLabels& labels, QString* column)
{
    // Table and column names can't be bound as parameters and go into the SQL text as they are, so
    // they must be plain identifiers. The values are bound.
    if (!IsPlainIdentifier(rules.table()))
        return {};
    const Reader reads(database, transaction);
    const QStringList primary = rules.primaryKey();
    const auto shown = [&labels](const QString& column) { return labels.contains(column.toUpper()); };
    QString unsaved; // the first repeated set, when no committed record holds it
    for (const UniqueRule& unique : rules.uniques()) {
        QStringList where;
        QVariantMap params;
        bool complete = true;
        for (const QString& column : unique.columns) {
            const QVariant value = row.value(column);
            // A null never equals anything in SQL, so a set with a missing value can't be looked
            // up and is skipped.
            complete = complete && !value.isNull() && value.isValid() && IsPlainIdentifier(column);
            where << QStringLiteral("%1 = :V_%1").arg(column);
            params.insert(QStringLiteral("V_") + column, value);
        }
        if (!complete)
            continue;
        // When an existing record is changed, it must not be found as its own duplicate. For key
        // ID this adds NOT (ID = :K_ID). The K_ prefix keeps the old key apart from a new value
        // bound as V_ID.
        if (!ownKey.isEmpty() && !primary.isEmpty()) {
            QStringList same;
            for (const QString& key : primary) {
                same << QStringLiteral("%1 = :K_%1").arg(key);
                params.insert(QStringLiteral("K_") + key, ownKey.value(key));
            }
            where << QStringLiteral("NOT (%1)").arg(same.join(QStringLiteral(" AND ")));
        }
        // What repeats, as the user sees it: the fields shown on screen (all of them when none is).
        const bool anyShown = std::any_of(unique.columns.cbegin(), unique.columns.cend(), shown);
        QStringList repeated;
        for (const QString& c : unique.columns)
            if (!anyShown || shown(c)) {
                if (repeated.isEmpty() && column)
                    *column = c;
                repeated << QStringLiteral("%1 %2").arg(LabelOf(c, labels), quoted(row.value(c)));
            }
        const QString what = repeated.join(QStringLiteral(", "));
        const ReadTable found =
            reads.All(QStringLiteral("SELECT * FROM %1 WHERE %2 ROWS 1").arg(rules.table(), where.join(QStringLiteral(" AND "))), params);
        // This transaction sees no such record, so the duplicate may belong to another one that
        // has not committed. The first such message is kept while the remaining sets are tried,
        // because a visible record gives a better answer.
        if (found.empty()) {
            if (unsaved.isEmpty())
                unsaved = QStringLiteral("%1 is already used by a record another user is saving.").arg(what);
            continue;
        }
        // The record: its key where the user sees it, and the first other field shown that says what it is.
        QStringList record;
        // A key column that is part of the repeated set is already named in the first half of the
        // sentence.
        for (const QString& key : primary)
            if (!unique.columns.contains(key) && shown(key))
                record << QStringLiteral("%1 %2").arg(LabelOf(key, labels), found.field(0, key).AsString().trimmed());
        for (const QString& column : found.names()) {
            const ColumnRule* c = rules.column(column);
            const Field value = found.field(0, column);
            // Skips what would not help to recognise the record: key columns, repeated fields,
            // fields not on screen and empty ones.
            if (!c || c->key || unique.columns.contains(c->name) || !shown(c->name) || value.AsString().trimmed().isEmpty())
                continue;
            // Numbers get the column's own decimals and no exponent: 1250.5 with scale 2 reads
            // 1250.50.
            const QString text = c->kind == ColumnRule::Kind::Text     ? quoted(value.AsString().trimmed())
                                 : c->kind == ColumnRule::Kind::Number ? QString::number(value.AsDouble(), 'f', c->scale)
                                                                       : value.AsString().trimmed();
            record << QStringLiteral("%1 %2").arg(LabelOf(c->name, labels), text);
            break;
        }
        if (record.isEmpty())
            return QStringLiteral("%1 is already used by another record.").arg(what);
        // With labels for the fields this reads, for example: Code "A1" is already used by the
        // record with Number 7, Name "Smith".
        return QStringLiteral("%1 is already used by the record with %2.").arg(what, record.join(QStringLiteral(", ")));
    }
    // Empty when no complete set could be looked up, so the caller needs a message of its own for
    // that case.
    return unsaved;
}

} // namespace platform::firebird
