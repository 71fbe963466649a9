#pragma once
#include "desktop/core/Deployment.h"

#include <QList>
#include <QString>
#include <functional>

namespace platform::firebird {
class Database;
class Transaction;
} // namespace platform::firebird

namespace desktop {

// One row of the "Create initial users" grid.
struct InitialUser {
    QString userId;
    QString password;
    QString userName;
    QString email;
};

// Creates a company database on the server from the base script, with its settings row and first
// users, and adds it to the company list. The database-creation window drives it; the first start
// on a workstation uses it for the default company.
class TCreateDatabase {
public:
    std::function<void(const QString&)> log; // one line of the result memo
    QString scriptFile;                      // default: AppFolder + "sqlscript/SQLScript.sql"
    QString companyListFile;                 // default: SettingsFolder + "CompanyList.dat"
    QString initialPassword = InitialUserPassword(); // a server user whose password cell is empty gets this

    // name gets ".fdb" when it has no extension. True when the database was created; on a failure
    // the half-made database is dropped and the error is in the log and in errorText.
    bool Create(QString& name, const QString& reportFolder, const QString& pdfFolder, QList<InitialUser>& users);
    QString errorText;
    bool nameRefused = false; // the last Create refused the name (blank or taken) before touching the server

    void CreateSystemSettings(platform::firebird::Database& db, platform::firebird::Transaction& tr,
                                     const QString& reportFolder, const QString& pdfFolder);
    void CreateInitialUsers(platform::firebird::Database& db, platform::firebird::Transaction& tr, QList<InitialUser>& users);

private:
    void write(const QString& line) const;
    void dropHalfMade(const QString& name);
};

} // namespace desktop
