/*
 * Builds a new company database from nothing: it creates the file, runs the schema script, writes
 * the first settings row and the users, and enters the result in the company list. Create drives
 * these steps in a fixed order, since the rows need the script's tables and the list should name
 * only a finished database. The steps report trouble by throwing, and Create's single handler
 * turns that into errorText, log lines and the removal of what was made. The exception is a
 * Firebird login that cannot be added, which is only logged.
 */
#include "desktop/core/CreateDatabase.h"
#include "desktop/core/CompanyList.h"
#include "desktop/core/FBDefaultLibrary.h"

#include "maker/SpecialFolders.h"
#include "maker/ZYNFiles.h"
#include "platform/firebird/Database.h"
#include "platform/firebird/FbError.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Script.h"
#include "platform/firebird/Transaction.h"

#include <QFile>
#include <QFileInfo>

namespace desktop {

using platform::firebird::Database;
using platform::firebird::FbError;
using platform::firebird::Query;
using platform::firebird::Transaction;
using platform::firebird::TransactionKind;

namespace {
// Reads the whole script into memory as UTF-8. A file that cannot be opened raises FbError, which
// inside Create leads to dropping the database just made.
QString readScript(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw FbError(QStringLiteral("Cannot read the creation script %1: %2").arg(fileName, file.errorString()));
    return QString::fromUtf8(file.readAll());
}
// The embedded engine checks no password: the file itself decides who may open the database.
void restrictToOwner(const QString& name)
{
    if (!QFile::setPermissions(name, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw FbError(QStringLiteral("Cannot make the database file %1 private to its owner").arg(name));
}
} // namespace

// The log callback is optional; without one the progress lines are simply discarded.
void TCreateDatabase::write(const QString& line) const
{
    if (log)
        log(line);
}

// The name is both input and output: it comes back with the extension that was added. The users
// list can change too, as CreateInitialUsers fills in blank passwords.
bool TCreateDatabase::Create(QString& name, const QString& reportFolder, const QString& pdfFolder, QList<InitialUser>& users)
{
    errorText.clear();
    // Set before the checks so that both early returns leave it true, and cleared once the name is
    // accepted. The caller can thus tell a name to be corrected from a failure during creation.
    nameRefused = true;
    if (name.trimmed().isEmpty()) {
        errorText = QStringLiteral("Please enter a valid database name");
        return false;
    }
    if (QFileInfo::exists(name)) {
        errorText = QStringLiteral("Database: ") + name + QStringLiteral("\r\r") + QStringLiteral("Already exists");
        return false;
    }
    nameRefused = false;
    // "acme" becomes "acme.fdb", while a name that already has an extension, such as "acme.gdb",
    // is kept.
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".fdb");
    Database db;
    bool created = false; // only a database this run made may be dropped on a failure
    try {
        write(QStringLiteral("Creating database: ") + name + QStringLiteral(" on ") + FBServerAddress);
        platform::firebird::Database::CreateOptions options;
        options.pageSize = 4096;
        options.defaultCharacterSet = QStringLiteral("WIN1252"); // the workstations' code page
        options.forcedWrites = false; // the schema loads without a disk sync per statement; switched on below
        db.Create(BuildConnectionPath(name), FBAdminUser, FBAdminPassword, options);
        // Set straight after the creation, before the permissions are changed, so that a failure
        // there also removes the new file.
        created = true;
        if (UsesLocalEngine())
            restrictToOwner(name);
        write(QStringLiteral("Database ") + name + QStringLiteral(" on ") + FBServerAddress + QStringLiteral(" created"));
        db.Disconnect();
        db.Connect(BuildConnectionPath(name), FBAdminUser, FBAdminPassword);
        write(QStringLiteral("Executing creation script. Please be patient"));
        platform::firebird::RunScript(db, readScript(scriptFile.isEmpty() ? maker::AppFolder() + QStringLiteral("sqlscript/SQLScript.sql")
                                                                          : scriptFile));
        // Both steps below share this transaction object, but each runs its own InTransaction
        // block. If adding the users fails, the settings row goes only because the whole database
        // is dropped.
        Transaction tr(db, TransactionKind::Write);
        CreateSystemSettings(db, tr, reportFolder, pdfFolder);
        CreateInitialUsers(db, tr, users);
        write(QStringLiteral("Database has been created ") + name + QStringLiteral(" on ") + db.SiteName());
        // Forced writes are switched through a path and login, not through this connection, so it
        // is closed first.
        db.Disconnect();
        Database::SetForcedWrites(BuildConnectionPath(name), FBAdminUser, FBAdminPassword, true);
        // Comes last so that a database that failed earlier is never listed. An exception here
        // still reaches the handler below, which drops the finished database.
        AppendCompany(companyListFile.isEmpty() ? CompanyListFileName() : companyListFile, name);
        return true;
    } catch (const std::exception& e) {
        errorText = QString::fromUtf8(e.what());
        write(QString());
        write(QStringLiteral("ERROR: ") + name + QStringLiteral(" - ") + errorText);
        write(QStringLiteral("Failed to create new database"));
        try {
            db.Disconnect();
        } catch (const FbError&) {
            // the drop below reconnects
        }
        if (created)
            dropHalfMade(name);
        return false;
    }
}

// Runs while an error is already being handled, so a failed connect or drop is only logged and
// does not replace the first error.
void TCreateDatabase::dropHalfMade(const QString& name)
{
    try {
        Database db;
        db.Connect(BuildConnectionPath(name), FBAdminUser, FBAdminPassword);
        db.Drop();
    } catch (const FbError& e) {
        write(name + QStringLiteral(" - ") + e.message());
    }
    // Runs whether or not the drop worked, so a file that the engine could not drop is still
    // deleted where it can be reached by this name.
    QFile::remove(name);
}

void TCreateDatabase::CreateSystemSettings(Database& db, Transaction& tr, const QString& reportFolder, const QString& pdfFolder)
{
    write(QStringLiteral("Setting intial system settings"));
    platform::firebird::InTransaction(tr, [&] {
        Query q(db, tr,
                QStringLiteral("INSERT INTO SYSTEMOPT (ID, SHAREDREPORT, PDFFOLDER, DBVERSION, APVERSION) "
                               "VALUES (1, :SHAREDREPORT, :PDFFOLDER, :DBVERSION, :APVERSION)"));
        q.SetParam(QStringLiteral("SHAREDREPORT"), reportFolder);
        q.SetParam(QStringLiteral("PDFFOLDER"), pdfFolder);
        // This must be the version of the layout that the creation script builds. CheckDBVersion
        // compares the stored text with the program's current version, so a different value would
        // bring up the upgrade question on a new database.
        q.SetParam(QStringLiteral("DBVERSION"), QStringLiteral("39.0"));
        q.SetParam(QStringLiteral("APVERSION"), maker::GetExeVersion());
        q.ExecQuery();
    });
}

// Each user gets a row in ZYNUSERS, the program role and, where needed, a Firebird login. The rows
// are inserted in one transaction, so an exception for one user undoes the rows of all.
void TCreateDatabase::CreateInitialUsers(Database& db, Transaction& tr, QList<InitialUser>& users)
{
    auto insertUser = [&](const QString& id, const QString& fullName, const QString& email) {
        Query q(db, tr, QStringLiteral("INSERT INTO ZYNUSERS (CRMID, FULLNAME, EMAIL, ENABLED) VALUES (:CRMID, :FULLNAME, :EMAIL, 1)"));
        q.SetParam(QStringLiteral("CRMID"), id);
        q.SetParam(QStringLiteral("FULLNAME"), fullName);
        q.SetParam(QStringLiteral("EMAIL"), email);
        q.ExecQuery();
    };
    platform::firebird::InTransaction(tr, [&] {
        for (InitialUser& user : users) {
            const QString id = user.userId.trimmed();
            // An entry with a blank id is an unused line of the input, so it is passed over
            // without a message.
            if (id.isEmpty())
                continue;
            write(QStringLiteral("Adding user ") + id);
            insertUser(id, user.userName, user.email);
            GrantProgramRole(db, tr, id);
            if (FirebirdUserExists(id)) {
                write(QStringLiteral("User ") + id + QStringLiteral(" already exists"));
                // An existing login keeps its password, and the entry's password is neither used
                // nor filled in. The row and role were already handled above, so the user still
                // belongs to this database.
                continue;
            }
            write(QStringLiteral("Creating user in Firebird ") + id);
            // Written back into the caller's list, so that the caller can tell which password the
            // new login was given.
            if (user.password.isEmpty())
                user.password = initialPassword;
            if (!AddFirebirdUser(id, user.password, user.userName))
                write(QStringLiteral("Failed to create user in Firebird security ") + id);
        }
        // The administrator gets a user row as well, after the listed users and in the same
        // transaction, but no role grant or login is made for it here.
        insertUser(FBAdminUser, QStringLiteral("System User"), QStringLiteral(" "));
    });
}

} // namespace desktop
