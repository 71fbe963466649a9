/*
 * Starts and ends Firebird transactions with parameters chosen by kind. A non-null m_transaction
 * means running: starting sets it, Commit and Rollback clear it, and the object can then be
 * started again. The other methods reach it through handle(), which throws when nothing runs.
 */
#include "platform/firebird/Transaction.h"
#include "platform/firebird/Database.h"
#include "platform/firebird/FbApi.h"
#include "platform/firebird/StatementCache.h"

namespace platform::firebird {

Transaction::Transaction(Database& database, TransactionKind kind) : m_database(database), m_kind(kind) {}

Transaction::~Transaction()
{
    if (!m_transaction)
        return;
    try {
        Rollback();
    } catch (const FbError&) {
        // nothing more can be done for a transaction whose connection is gone
    }
}

void Transaction::Start()
{
    StartWithLockTimeout(0);
}

// The seconds count only for the Write kind, the one that waits; with 0 or less no limit is set.
void Transaction::StartWithLockTimeout(int seconds)
{
    if (m_transaction)
        throw FbError(QStringLiteral("The transaction is already running"));
    Firebird::IAttachment* att = m_database.attachment();
    m_transaction = dbCall(m_database, [&](auto* st) {
        Firebird::IXpbBuilder* tpb = util()->getXpbBuilder(st, Firebird::IXpbBuilder::TPB, nullptr, 0);
        struct Disposer {
            Firebird::IXpbBuilder* b;
            ~Disposer() { b->dispose(); }
        } disposer{tpb};
        const bool reads = m_kind == TransactionKind::Read || m_kind == TransactionKind::ReadOnly;
        tpb->insertTag(st, m_kind == TransactionKind::ReadOnly ? isc_tpb_read : isc_tpb_write);
        tpb->insertTag(st, isc_tpb_read_committed);
        tpb->insertTag(st, m_kind == TransactionKind::Write ? isc_tpb_wait : isc_tpb_nowait);
        tpb->insertTag(st, reads ? isc_tpb_rec_version : isc_tpb_no_rec_version);
        if (m_kind == TransactionKind::Write && seconds > 0)
            tpb->insertInt(st, isc_tpb_lock_timeout, seconds);
        return att->startTransaction(st, tpb->getBufferLength(st), tpb->getBuffer(st));
    });
}

void Transaction::StartIfNeeded()
{
    if (!m_transaction)
        Start();
}

void Transaction::Commit()
{
    Firebird::ITransaction* tr = handle();
    dbCall(m_database, [&](auto* st) { tr->commit(st); });
    // Cleared only after success, so that a failed commit still leaves a transaction to roll back.
    m_transaction = nullptr;
}

void Transaction::CommitRetaining()
{
    Firebird::ITransaction* tr = handle();
    // The handle stays valid, and the work goes on in the same object.
    dbCall(m_database, [&](auto* st) { tr->commitRetaining(st); });
}

void Transaction::Rollback()
{
    Firebird::ITransaction* tr = handle();
    // Cleared first, so that the destructor does not try a failed rollback again.
    m_transaction = nullptr;
    try {
        dbCall(m_database, [&](auto* st) { tr->rollback(st); });
    } catch (const FbError&) {
        // A failed rollback has not given up the reference, so it is released here.
        tr->release();
        throw;
    }
}

Firebird::ITransaction* Transaction::handle() const
{
    if (!m_transaction)
        throw FbError(QStringLiteral("The transaction is not running"));
    return m_transaction;
}

} // namespace platform::firebird
