#pragma once
// What the columns of a table can hold, read from the database's own description of the table: the
// length of each text, the range of each number, the columns that must be filled in and the column
// sets that must be unique. A row is checked against it before it is written, so that what does not
// fit is refused with a message that names the field, not with the server's error; and a row the
// server refuses as a duplicate is answered with the record that already holds the value.
//
//   const TableRules rules = TableRules::Read(db, tr, "ACTIVITY");
//   const QString refusal = rules.Check(written, TableRules::CheckKind::Insert, labels, &column); // empty: it fits
//   const QString duplicate = DescribeDuplicate(db, tr, rules, row, ownKey, labels);
//
// The labels name each column as the user sees it (the caption of its editor); a column without one
// is named by itself.
#include "platform/firebird/FbError.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace platform::firebird {

class Database;
class Transaction;

struct ColumnRule {
    enum class Kind { Text, Number, Other }; // Other: dates, times, blobs, flags of other kinds
    QString name;
    Kind kind = Kind::Other;
    int length = 0;          // Text: the characters it holds
    int scale = 0;           // Number: its decimal places
    double largest = 0;      // Number: the largest value it holds (its declared digits, else its storage;
                             // with decimals, at most the 15 digits a double keeps exactly)
    QString largestText;     // the same, written out exactly
    bool required = false;   // an inserted row must give it: NOT NULL, no default, no trigger fills it
    bool key = false;        // part of the primary key
};

struct UniqueRule {
    QStringList columns;
    bool primary = false;
};

using ColumnLabels = QHash<QString, QString>; // column name (upper case) -> the field's name on screen

class TableRules {
public:
    TableRules() = default;
    // Reads the table's columns, unique indexes and the columns its before-triggers fill. A table the
    // database does not know gives empty rules, which refuse nothing.
    static TableRules Read(Database& database, Transaction& transaction, const QString& table);

    const QString& table() const { return m_table; }
    const ColumnRule* column(const QString& name) const;
    const QList<UniqueRule>& uniques() const { return m_uniques; }
    QStringList primaryKey() const;

    // Why the value does not fit the column, naming the field; empty when it fits (or the column is
    // unknown). A blank text in a required column counts as no value.
    QString Refusal(const QString& column, const QVariant& value, const ColumnLabels& labels) const;
    // Fit: only whether the values given fit their columns (before the rules of a post have filled
    // what they fill); Update: also that no written column is left empty that must hold a value;
    // Insert: also the required columns the row leaves empty.
    enum class CheckKind { Fit, Update, Insert };
    // The first refusal among the written columns (name -> value), in the table's column order.
    // Empty when the row fits; `refused` gets the column.
    QString Check(const QVariantMap& written, CheckKind kind, const ColumnLabels& labels, QString* refused = nullptr) const;

private:
    // Whether a value fits the column's length or range (an empty value always does).
    QString fitRefusal(const ColumnRule& column, const QVariant& value, const ColumnLabels& labels) const;

    QString m_table;
    QList<ColumnRule> m_columns;
    QList<UniqueRule> m_uniques;
};

// The field's name in a message.
QString LabelOf(const QString& column, const ColumnLabels& labels);
// The refusal of a text longer than the characters that fit, naming the field.
QString TextTooLong(const QString& label, qsizetype fits, qsizetype length);

// Whether the error is the server's refusal of a duplicate in a primary key or unique index.
bool IsDuplicateKey(const FbError& error);

// For a row refused as a duplicate: which of the table's unique column sets the row repeats and which
// stored record already holds those values, as a message naming both (when no committed record holds
// them, another user's row not yet saved, it says so); empty when the row repeats no set. row: every column of the row (name -> value);
// ownKey: the row's own primary key values as stored (empty for a new row), which are left out;
// column gets the first repeated field.
QString DescribeDuplicate(Database& database, Transaction& transaction, const TableRules& rules, const QVariantMap& row,
                          const QVariantMap& ownKey, const ColumnLabels& labels, QString* column = nullptr);

// A row refused before it was written, because a value does not fit its column or repeats a key.
class FieldRefusal : public FbError {
public:
    FieldRefusal(const QString& message, QString column) : FbError(message), m_column(std::move(column)) {}
    const QString& column() const { return m_column; }

private:
    QString m_column;
};

} // namespace platform::firebird
