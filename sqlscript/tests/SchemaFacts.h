#pragma once
// Helpers for tests that look at a company database's layout.
#include <QMap>
#include <QStringList>
#include <QVariant>

namespace platform::firebird {
class Database;
class Transaction;
} // namespace platform::firebird

namespace sqlscript {

// Table name -> its column names, sorted; user tables only.
using Layout = QMap<QString, QStringList>;
Layout ReadLayout(platform::firebird::Database& db);

// Every user table, generator, index, trigger, domain, procedure, function and package of the
// database, each as one line of text that says what it is ("TRIGGER BILLING_BU BILLING before
// update 0", "INDEX ..."), sorted.
QStringList ReadObjects(platform::firebird::Database& db);

// Inserts a row that gives each NOT NULL column without a default a plain value of its type
// (1, 'K', a date), leaving out the columns in `leaveOut`, and returns the value of `returning`
// (by default the table's first column) as the database stored it.
QVariant InsertMinimalRow(platform::firebird::Database& db, platform::firebird::Transaction& tr,
                          const QString& table, const QStringList& leaveOut, const QString& returning = {});

} // namespace sqlscript
