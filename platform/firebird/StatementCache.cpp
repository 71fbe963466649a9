/*
 * Prepares statements and keeps them for reuse. Parse gives a text its keys, and Take hands out a
 * waiting statement. If there is none, the caller uses PrepareStatement and has Prepared stamp the
 * result; Give brings the statement back after use. m_slots holds the idle statements and m_recent
 * the order of their keys. Each slot has one entry in m_recent, and m_kept must equal the number
 * of idle statements.
 */
#include "platform/firebird/StatementCache.h"
#include "platform/firebird/Query.h"

#include "maker/AnsiText.h"

namespace platform::firebird {

bool PreparedStatement::isSelect() const
{
    return type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd;
}

bool PreparedStatement::keepable() const
{
    switch (type) {
    case isc_info_sql_stmt_select:
    case isc_info_sql_stmt_select_for_upd:
    case isc_info_sql_stmt_insert:
    case isc_info_sql_stmt_update:
    case isc_info_sql_stmt_delete:
    case isc_info_sql_stmt_exec_procedure:
        return true;
    // Type 0, the value before preparing, ends up here too.
    default:
        return false;
    }
}

std::unique_ptr<PreparedStatement> PrepareStatement(Firebird::IAttachment* attachment, Firebird::ITransaction* transaction,
                                                    const QByteArray& text)
{
    auto p = std::make_unique<PreparedStatement>();
    fbCall([&](auto* st) {
        // Prefetching brings the metadata along with the prepare, so the getters below need no
        // further trips to the server.
        p->statement.reset(attachment->prepare(st, transaction, 0, text.constData(), 3,
                                               Firebird::IStatement::PREPARE_PREFETCH_METADATA));
        p->type = p->statement->getType(st);
        p->inMeta.reset(p->statement->getInputMetadata(st));
        p->inCount = p->inMeta ? p->inMeta->getCount(st) : 0;
        for (unsigned i = 0; i < p->inCount; ++i) {
            PreparedStatement::Column c;
            // The lowest bit marks a nullable column: 449 becomes 448, the plain type for VARCHAR.
            c.type = p->inMeta->getType(st, i) & ~1u;
            c.length = p->inMeta->getLength(st, i);
            c.charset = p->inMeta->getCharSet(st, i);
            c.subType = p->inMeta->getSubType(st, i);
            c.scale = p->inMeta->getScale(st, i);
            p->params.push_back(c);
        }
        p->outMeta.reset(p->statement->getOutputMetadata(st));
        Firebird::IMessageMetadata* out = p->outMeta.get();
        // Sized once for a whole row; the column offsets below point into this buffer.
        p->outputBuffer.assign(out->getMessageLength(st), 0);
        const unsigned count = out->getCount(st);
        p->columns.reserve(count);
        for (unsigned i = 0; i < count; ++i) {
            PreparedStatement::Column c;
            c.offset = out->getOffset(st, i);
            c.nullOffset = out->getNullOffset(st, i);
            c.type = out->getType(st, i) & ~1u;
            c.length = out->getLength(st, i);
            c.charset = out->getCharSet(st, i);
            c.subType = out->getSubType(st, i);
            c.scale = out->getScale(st, i);
            p->columns.push_back(c);
            // Names are stored in upper case, at the same index as their column.
            p->fieldNames << QString::fromUtf8(out->getAlias(st, i)).toUpper();
            p->fieldRelations << QString::fromUtf8(out->getRelation(st, i)).toUpper();
        }
        return 0;
    });
    return p;
}

// The kind is put in front as one digit, so "SELECT 1" for kind 1 gives "1SELECT 1". This holds
// for kinds 0 to 9.
std::string StatementCache::Key(int transactionKind, const QByteArray& text)
{
    std::string key;
    key.reserve(static_cast<size_t>(text.size()) + 1);
    key += static_cast<char>('0' + transactionKind);
    key.append(text.constData(), static_cast<size_t>(text.size()));
    return key;
}

std::shared_ptr<const ParsedText> StatementCache::Parse(const QString& sql)
{
    const QByteArray codePage = maker::AnsiCodePage();
    // A text encoded under another code page does not count as a hit; it is encoded again and
    // replaces the old entry.
    if (const auto it = m_parsed.constFind(sql); it != m_parsed.constEnd() && (*it)->codePage == codePage)
        return *it;
    auto parsed = std::make_shared<ParsedText>();
    parsed->text = maker::ToAnsi(ParseParams(sql, &parsed->names));
    parsed->keys[0] = Key(0, parsed->text);
    parsed->keys[1] = Key(1, parsed->text);
    parsed->codePage = codePage;
    if (m_parsed.size() >= kParsedTexts)
        m_parsed.clear(); // texts built with their values in them would grow it without end
    m_parsed.insert(sql, parsed);
    return parsed;
}

// Ownership passes to the caller. The slot stays, even when empty, and keeps its place in m_recent
// until Give moves it.
std::unique_ptr<PreparedStatement> StatementCache::Take(const std::string& key)
{
    const auto it = m_slots.find(key);
    if (it == m_slots.end() || it->second.idle.empty())
        return nullptr;
    Slot& slot = it->second;
    std::unique_ptr<PreparedStatement> statement = std::move(slot.idle.back());
    slot.idle.pop_back();
    --m_kept;
    ++m_reused;
    return statement;
}

void StatementCache::Prepared(PreparedStatement& statement)
{
    statement.generation = m_generation;
    ++m_prepared;
}

void StatementCache::Give(const std::string& key, std::unique_ptr<PreparedStatement> statement)
{
    // A statement stamped 3 that comes back after Clear has raised the generation to 4 is dropped
    // here.
    if (!statement || !statement->keepable() || statement->generation != m_generation)
        return; // freed here
    auto [it, added] = m_slots.try_emplace(key);
    Slot& slot = it->second;
    if (added) {
        m_recent.push_front(key);
    } else {
        if (slot.idle.size() >= kPerText)
            return;
        // splice moves the list node without copying the key, and the iterators held by other
        // slots stay valid.
        m_recent.splice(m_recent.begin(), m_recent, slot.use);
    }
    slot.use = m_recent.begin();
    slot.idle.push_back(std::move(statement));
    ++m_kept;
    evict();
}

void StatementCache::evict()
{
    // Slots whose statements are all taken count towards the limit as well, at one each.
    while (m_kept > kCapacity || m_slots.size() > 2 * kCapacity) {
        // A whole slot goes at once: with 257 kept and 3 in the oldest slot, 254 remain. The slot
        // just given back is at the front, so it goes last.
        const auto it = m_slots.find(m_recent.back());
        m_kept -= it->second.idle.size();
        m_recent.pop_back();
        m_slots.erase(it);
    }
}

// The parsed texts stay, as they do not depend on the tables.
void StatementCache::Clear()
{
    ++m_generation;
    m_slots.clear();
    m_recent.clear();
    m_kept = 0;
}

StatementCache::Stats StatementCache::stats() const { return {m_kept, m_prepared, m_reused}; }

} // namespace platform::firebird
