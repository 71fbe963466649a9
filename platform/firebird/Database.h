#pragma once
#include <QString>
#include <memory>

namespace Firebird {
class IAttachment;
}

namespace platform::firebird {

class EngineClaim;
class StatementCache;
class Transaction;

// One attachment to a Firebird database. A path without a server ("/data/tb.fdb") opens through
// the embedded engine; "host:path" (or "host/port:path") goes to a Firebird server. The connection
// uses character set NONE: texts cross as bytes of the workstation's code page (maker::ToAnsi).
class Database {
public:
    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // role: the SQL role to take (the program's rights come through its role); empty for none.
    void Connect(const QString& databaseName, const QString& user, const QString& password, const QString& role = QString());
    void Disconnect();
    bool Connected() const;

    struct CreateOptions {
        int pageSize = 8192;
        QString defaultCharacterSet; // empty: the engine's (NONE)
        bool forcedWrites = true;    // off only for throw-away databases (tests)
    };
    // Creates a database (SQL dialect 3) and leaves this object attached to it.
    void Create(const QString& databaseName, const QString& user, const QString& password, const CreateOptions& options);
    void Create(const QString& databaseName, const QString& user, const QString& password)
    {
        Create(databaseName, user, password, CreateOptions());
    }
    // Switches forced (synchronous) writes of a database on or off; the database's owner or the
    // administrator may. A database is loaded fastest with them off, then switched on for use.
    static void SetForcedWrites(const QString& databaseName, const QString& user, const QString& password, bool on);

    // Drops the attached database; afterwards the object is disconnected.
    void Drop();

    const QString& DatabaseName() const { return m_databaseName; }
    // The name of the computer that serves the attached database, as the server reports it.
    QString SiteName() const;
    const QString& UserName() const { return m_user; }

    // The next value of a generator (GEN_ID with the step), in a transaction of its own.
    qint64 GenId(const QString& generator, qint64 step = 1);
    // The same in the caller's running transaction (a generator's value is not given back when the
    // transaction rolls back).
    qint64 GenId(const QString& generator, Transaction& transaction, qint64 step = 1);

    Firebird::IAttachment* attachment() const;

    // The statements prepared on this attachment and kept for the next Query of the same text
    // (StatementCache.h); emptied on disconnect.
    StatementCache& statements() const { return *m_statements; }
    const std::shared_ptr<StatementCache>& sharedStatements() const { return m_statements; }

private:
    void attachOrCreate(const QString& databaseName, const QString& user, const QString& password, const QString& role,
                        const CreateOptions* create, int forcedWrites = -1);

    Firebird::IAttachment* m_attachment = nullptr;
    std::unique_ptr<EngineClaim> m_claim; // this process's mark on a database file of the embedded engine
    std::shared_ptr<StatementCache> m_statements;
    QString m_databaseName;
    QString m_user;
};

// True when the text is a plain SQL identifier (letters, digits, "_" and "$", starting with a
// letter): the only names the layer ever splices into a statement.
bool IsPlainIdentifier(const QString& name);

} // namespace platform::firebird
