#pragma once
#include <QString>

namespace Firebird {
class ITransaction;
}

namespace platform::firebird {

class Database;

// The parameter sets of the program:
//  Read:        write, nowait, read committed, record versions  (never waits for a lock)
//  Write:       write, read committed, wait, no record versions (waits for locks; sees only committed rows)
//  WriteNoWait: write, read committed, nowait, no record versions (a row another transaction holds
//               is refused at once with a lock conflict instead of waited for)
//  ReadOnly:    read, nowait, read committed, record versions (nothing it runs can write or change
//               the schema; an autonomous transaction started inside it is read-only too)
enum class TransactionKind { Read, Write, WriteNoWait, ReadOnly };

class Transaction {
public:
    Transaction(Database& database, TransactionKind kind);
    ~Transaction(); // rolls back a transaction still running
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void Start();
    // Starts a write transaction that waits at most this many seconds for a row another transaction
    // holds, then fails with a lock conflict (Start waits as long as it takes).
    void StartWithLockTimeout(int seconds);
    void Commit();
    void CommitRetaining();
    void Rollback();
    bool InTransaction() const { return m_transaction != nullptr; }
    // Starts the transaction when it is not running.
    void StartIfNeeded();

    Database& database() const { return m_database; }
    TransactionKind kind() const { return m_kind; }
    Firebird::ITransaction* handle() const;

private:
    Database& m_database;
    TransactionKind m_kind;
    Firebird::ITransaction* m_transaction = nullptr;
};

// Runs work in a started transaction: commits when it returns, rolls back and rethrows when it throws.
template <typename Work>
auto InTransaction(Transaction& tr, Work&& work)
{
    tr.StartIfNeeded();
    try {
        if constexpr (std::is_void_v<decltype(work())>) {
            work();
            tr.Commit();
        } else {
            auto result = work();
            tr.Commit();
            return result;
        }
    } catch (...) {
        if (tr.InTransaction())
            tr.Rollback();
        throw;
    }
}

} // namespace platform::firebird
