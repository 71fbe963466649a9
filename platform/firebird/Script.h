#pragma once
#include <QString>
#include <QStringList>
#include <functional>

namespace platform::firebird {

class Database;

// Splits an SQL script into statements: honours SET TERM, skips comments and keeps literals whole.
// Session commands (SET SQL DIALECT, SET NAMES, SET AUTODDL, CONNECT, CREATE DATABASE) are dropped;
// COMMIT and ROLLBACK stay as statements.
QStringList SplitScript(const QString& script);

// Runs a script on an attached database. Each statement runs and commits in turn, as isql does
// with AUTODDL on, so later statements see the objects earlier ones made. The first failing
// statement stops the run with FbError: its text says which statement and gives the server's message.
// progress(done, total) is called after each statement.
void RunScript(Database& database, const QString& script,
               const std::function<void(int done, int total)>& progress = {});

// Runs one statement without parameters (DDL, or a PSQL block whose :NAMES are its own variables)
// in a transaction of its own.
void ExecuteImmediate(Database& database, const QString& sql);

} // namespace platform::firebird
