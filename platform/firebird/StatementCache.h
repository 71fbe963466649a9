#pragma once
// Prepared statements kept per attachment, so that a statement that runs again (a look-up, an insert
// of the same shape) is not prepared anew each time. Internal to platform/firebird: a Query takes its
// statement from the cache of its Database and gives it back when it is done with it.
//
// Rules:
// - A statement is kept under its text and the kind of transaction it was prepared for.
// - A kept statement serves one Query at a time; a second Query of the same text while the first one
//   is open prepares a statement of its own (and both are kept afterwards, up to a few per text).
// - Only statements that read or change rows are kept (select, insert, update, delete, execute
//   procedure); DDL and transaction statements are freed after use.
// - The cache is emptied when its database disconnects, when the connection is lost, and before a
//   script or DDL statement runs on the attachment (a kept statement holds its tables in use and
//   would keep the metadata it was prepared with). A statement handed out before the cache was
//   emptied is freed, not kept, when it comes back.
// - At most kCapacity statements are kept; the least recently used go first.
// - The texts of Queries are kept as the server takes them (parsed and encoded once per text).
// - One thread per Database, as for the rest of the data layer.
#include "platform/firebird/Database.h"
#include "platform/firebird/FbApi.h"

#include <QHash>
#include <QStringList>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform::firebird {

// A statement as prepared, with what its executions need of its metadata.
struct PreparedStatement {
    struct Column {
        unsigned offset = 0;
        unsigned nullOffset = 0;
        unsigned type = 0; // without the nullable bit
        unsigned length = 0;
        unsigned charset = 0;
        int subType = 0;
        int scale = 0;
    };

    // How one run's values go to the server (Query.cpp); the message built for them is kept as long
    // as the next run's values have the same layout.
    struct InputSlot {
        unsigned type = 0;
        unsigned length = 0;
        unsigned charset = 0;
        int subType = 0;
        bool asDeclared = false; // NULL, in the parameter's own type
        bool operator==(const InputSlot&) const = default;
    };
    struct InputPlace {
        unsigned offset = 0;
        unsigned nullOffset = 0;
    };

    FbRef<Firebird::IStatement> statement;
    FbRef<Firebird::IMessageMetadata> inMeta;
    FbRef<Firebird::IMessageMetadata> outMeta;
    unsigned type = 0; // isc_info_sql_stmt_...
    unsigned inCount = 0;
    std::vector<Column> columns; // output, as prepared
    std::vector<Column> params;  // input, as declared
    FbRef<Firebird::IMessageMetadata> input;
    std::vector<InputSlot> inputSlots;
    std::vector<InputPlace> inputLayout;
    unsigned inputLength = 0;
    // The messages of a run, kept with the statement (which serves one Query at a time) so that a run
    // allocates none: the values going in, and the output row as fetched.
    std::vector<unsigned char> inputBuffer;
    std::vector<unsigned char> outputBuffer;
    QStringList fieldNames;
    QStringList fieldRelations;
    quint64 generation = 0; // the cache generation it was prepared in

    bool isSelect() const;
    bool keepable() const;
};

// The text of a Query as the server takes it: placeholders made "?", in the connection's bytes, with
// the placeholders' names and the statement's cache key per transaction kind.
struct ParsedText {
    QByteArray text;
    QStringList names;
    std::string keys[2];
    QByteArray codePage; // the code page the text was encoded in
};

// Prepares text (placeholders already "?", in the connection's bytes) on the attachment.
std::unique_ptr<PreparedStatement> PrepareStatement(Firebird::IAttachment* attachment, Firebird::ITransaction* transaction,
                                                    const QByteArray& text);

class StatementCache {
public:
    static constexpr size_t kCapacity = 256;
    static constexpr size_t kPerText = 4;
    static constexpr int kParsedTexts = 1024;

    struct Stats {
        size_t kept = 0;      // statements waiting to be used again
        quint64 prepared = 0; // statements prepared since the cache was made
        quint64 reused = 0;   // statements handed out again
    };

    // The key of a text and a transaction kind (0 read, 1 write).
    static std::string Key(int transactionKind, const QByteArray& text);

    // The text of sql as the server takes it, kept from the last Query of the same text (a text the
    // code page cannot hold raises EZYNError).
    std::shared_ptr<const ParsedText> Parse(const QString& sql);

    // A kept statement for the key, taken out of the cache; null when none is waiting.
    std::unique_ptr<PreparedStatement> Take(const std::string& key);
    // Counts a statement prepared for the cache and stamps it with the current generation.
    void Prepared(PreparedStatement& statement);
    // A statement coming back after use: kept when it may be, else freed.
    void Give(const std::string& key, std::unique_ptr<PreparedStatement> statement);
    // Frees every kept statement; statements handed out before are freed when they come back.
    void Clear();

    Stats stats() const;

private:
    struct Slot {
        std::vector<std::unique_ptr<PreparedStatement>> idle;
        std::list<std::string>::iterator use; // its place in m_recent
    };
    void evict();

    QHash<QString, std::shared_ptr<const ParsedText>> m_parsed;
    std::unordered_map<std::string, Slot> m_slots; // a slot stays when its statements are taken
    std::list<std::string> m_recent; // most recently given back first
    size_t m_kept = 0;
    quint64 m_generation = 0;
    quint64 m_prepared = 0;
    quint64 m_reused = 0;
};

// Runs a call of the data layer; a lost connection also drops the kept statements, which died with it.
template <typename Call>
auto guarded(Database& database, Call&& call)
{
    try {
        return call();
    } catch (const FbError& e) {
        if (e.isConnectionLost())
            database.statements().Clear();
        throw;
    }
}

// fbCall on the database's attachment, guarded as above.
template <typename Call>
auto dbCall(Database& database, Call&& call)
{
    return guarded(database, [&] { return fbCall(call); });
}

} // namespace platform::firebird
