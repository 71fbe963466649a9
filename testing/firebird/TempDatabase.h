#pragma once
#include "platform/firebird/Database.h"

#include <QString>
#include <QTemporaryDir>

namespace testing_support {

// A fresh database file in a temporary folder, removed with the object.
// Empty(): a new database with nothing in it.
// Company(): a company database made from sqlscript/SQLScript.sql; the script runs once per test
// process into a template file, and every database after that is a copy of the template.
class TempDatabase {
public:
    static TempDatabase Empty();
    static TempDatabase Company();

    TempDatabase(TempDatabase&&) = default;
    const QString& path() const { return m_path; }
    QString folder() const { return m_dir->path(); }
    // Attaches a Database to the file as the administrator.
    void connect(platform::firebird::Database& db) const;

    static QString user() { return QStringLiteral("SYSDBA"); }
    static QString password() { return QStringLiteral("masterkey"); }

private:
    TempDatabase();
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
};

} // namespace testing_support
