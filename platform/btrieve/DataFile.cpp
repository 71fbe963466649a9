/*
 * Keeps the records of a data file in a SQLite database, with a pair of columns and an index for
 * every key, and answers keyed and physical reads from it. Table turns a look, step or write into
 * SQL and reuses the prepared statements; it refers to the specification that DataFile holds, so a
 * change of keys has to be followed by Table::forget. Opening a DataFile ties the connection to
 * the file's identity, loads the specification and then takes the open marker. Later, resume
 * compares file times first and the change counter second, and reloads the specification when
 * another client has committed.
 */
#include "platform/btrieve/DataFile.h"
#include "platform/btrieve/Statuses.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform::btrieve {

namespace {

// Little-endian whatever the host's byte order or the pointer's alignment: the bytes 34 12 (hex)
// give 0x1234.
uint16_t ReadU16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

// Names come from a prefix and a number: Slot("k", 2) is "k2", the encoded value of the key in
// slot 2, "s2" is its sequence, and "f1" to "f10" are the schemas of attached files.
std::string Slot(const char* prefix, int slot) { return prefix + std::to_string(slot); }

// The digest is 32 raw bytes, not hex text, and the salt goes in before the name. Changing either
// would make the hashes already stored in files fail to match.
std::string OwnerHash(const std::string& salt, const std::string& name)
{
    const QByteArray digest = QCryptographicHash::hash(QByteArray::fromStdString(salt + name),
                                                       QCryptographicHash::Sha256);
    return digest.toStdString();
}

// The sequence a new record takes on a key: 0 where values are unique, else one past the last
// duplicate, so that duplicates stay in the order they were written.
std::string NewSeq(const std::string& schema, const KeyDef& key, int valueParam)
{
    // With the sequence fixed at 0, a second record of the same value would form the same (value,
    // 0) pair, which the unique index refuses.
    if (!key.duplicates())
        return "0";
    // The value is referred to by its parameter number, so the statement that sets the key column
    // binds it once for both uses. If the value's records have sequences 1, 2 and 5, the new one
    // takes 6; with no such record, coalesce gives 0 and the new one takes 1.
    const std::string k = Slot("k", key.slot), s = Slot("s", key.slot), v = "?" + std::to_string(valueParam);
    return "(SELECT coalesce(max(" + s + "),0)+1 FROM " + schema + ".records WHERE " + k + "=" + v + ")";
}

std::string KeyIndexSql(const KeyDef& key)
{
    const std::string k = Slot("k", key.slot), s = Slot("s", key.slot);
    return "CREATE UNIQUE INDEX records_" + k + " ON records(" + k + "," + s + ")";
}

// The blob has the form that load() hands back to ParseKeys, one key to a blob.
std::string SegmentsBlob(const KeyDef& key)
{
    std::string out;
    WriteKeySpecs(key, 0, 0, out);
    return out;
}

// Runs body between `begin` and COMMIT, rolling back when it throws.
template <typename Body>
void InTransaction(Connection& db, const char* begin, Body body)
{
    // Begin stands outside the try: if it fails there is no transaction of ours to roll back.
    db.run(begin);
    try {
        body();
        // COMMIT is inside the try because it can fail too, for instance when the file is busy,
        // and the transaction then has to be ended.
        db.run("COMMIT");
    } catch (...) {
        // The result of the rollback is ignored, so that the caller gets the exception that caused
        // it.
        sqlite3_exec(db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

// Runs body inside BEGIN IMMEDIATE .. COMMIT.
template <typename Body>
void InWriteTransaction(Connection& db, Body body)
{
    // IMMEDIATE takes the write lock at the start. A plain BEGIN would take it at the first write,
    // where it could fail after body had already read.
    InTransaction(db, "BEGIN IMMEDIATE", body);
}

// Runs body inside BEGIN .. COMMIT, so that what it reads comes from one state of the file.
template <typename Body>
void InReadTransaction(Connection& db, Body body)
{
    InTransaction(db, "BEGIN", body);
}

// SQLite's limit of attached databases.
constexpr int MaxAttached = 10;

// The looks on keys a file answers from what it found before (DataFile::seekKept).
constexpr size_t KeptLooks = 64;

// A file's page cache, 4 MiB. Measured on 100,000 inserts in one transaction and a walk of them by
// key: a larger cache makes the inserts dearer (16 MiB: 1.5 times bare SQLite's, which keeps its
// 2 MB default) for quicker walks; 4 MiB inserts as bare SQLite does and walks a little quicker than
// the default.
const char* const CacheSizePragma = "PRAGMA cache_size=-4096";

} // namespace

// The pointer goes into the map and holds until the key is erased or the specification is
// replaced, as load() does.
const KeyDef* FileSpec::key(int number) const
{
    const auto it = keys.find(number);
    return it == keys.end() ? nullptr : &it->second;
}

// With a record length of 80, a variable-length file takes 80 bytes or more, a fixed-length file
// 80 exactly.
int16_t FileSpec::checkLength(uint64_t length) const
{
    const bool fits = (fileFlags & VariableLengthFlag) ? length >= uint64_t(recordLength)
                                                      : length == uint64_t(recordLength);
    return fits ? status::Success : status::DataBufferTooShort;
}

// ---- Table ----

template <typename Text>
Statement& Table::prepared(int kind, const KeyDef* key, Text text)
{
    // The kind sits above the low eight bits, which hold slot + 1, or 0 for no key: FetchKind (8)
    // with slot 2 is 2051, without a key 2048. The text is built when the entry is still empty.
    // The pointers refer to the connection's statements, hence forget() before these are freed.
    Statement*& slot = prepared_[kind << 8 | (key ? key->slot + 1 : 0)];
    if (!slot)
        slot = &db_.statement(text());
    return *slot;
}

// The order is fixed by read(), which takes the columns by position: id 0, ver 1, data 2, key
// value 3, sequence 4.
std::string Table::columns(const KeyDef* key) const
{
    std::string c = "id,ver,data";
    if (key)
        c += "," + Slot("k", key->slot) + "," + Slot("s", key->slot);
    return c;
}

// The bytes are copied into the row, since a column's bytes last only until the statement moves on
// or is reset. Without a key, row.key and row.seq keep whatever they held before.
void Table::read(Statement& s, bool withKey, Row& row)
{
    row.id = s.integer(0);
    row.ver = s.integer(1);
    row.data.assign(s.blob(2));
    if (withKey) {
        row.key.assign(s.blob(3));
        row.seq = s.integer(4);
    }
}

bool Table::readOne(Statement& s, bool withKey, Row& row)
{
    Cursor c(s);
    if (!c->step())
        return false;
    read(s, withKey, row);
    return true;
}

// Parameter ?1 is the value, ?2 the sequence and ?3 the limit, so seek and seekRows share one
// statement. Both columns are ordered in the same direction, which lets the key's index deliver
// the rows without a sort.
Statement& Table::seekStatement(const KeyDef& key, Seek how)
{
    return prepared(SeekBase + int(how), &key, [&] {
        const std::string k = Slot("k", key.slot), s = Slot("s", key.slot);
        const std::string up = " ORDER BY " + k + "," + s + " LIMIT ?3";
        const std::string down = " ORDER BY " + k + " DESC," + s + " DESC LIMIT ?3";
        std::string where, order = up;
        // Take records (A,1), (A,2), (B,1) on a key with duplicates. GreaterOrEqual A gives (A,1),
        // Greater A gives (B,1), Less B gives (A,2), After (A,1) gives (A,2) and Before (B,1)
        // gives (A,2).
        switch (how) {
        case Seek::First: break;
        case Seek::Last: order = down; break;
        case Seek::GreaterOrEqual: where = " WHERE " + k + ">=?1"; break;
        case Seek::Greater: where = " WHERE " + k + ">?1"; break;
        case Seek::Less: where = " WHERE " + k + "<?1"; order = down; break;
        // A unique key has sequence 0 throughout: the value alone places the record, and the index
        // seek then ends the comparisons (the pair would be compared again at every record).
        case Seek::After: where = key.duplicates() ? " WHERE (" + k + "," + s + ")>(?1,?2)" : " WHERE " + k + ">?1"; break;
        case Seek::Before:
            where = key.duplicates() ? " WHERE (" + k + "," + s + ")<(?1,?2)" : " WHERE " + k + "<?1";
            order = down;
            break;
        }
        return "SELECT " + columns(&key) + " FROM " + schema_ + ".records" + where + order;
    });
}

bool Table::seek(const KeyDef& key, Seek how, std::string_view value, int64_t seq, Row& row)
{
    Statement& st = seekStatement(key, how);
    Cursor c(st);
    if (how != Seek::First && how != Seek::Last)
        c->bindStatic(1, value);
    // On a unique key the text has no ?2, yet the binding is accepted: SQLite counts parameters up
    // to the highest number used, here ?3.
    if (how == Seek::After || how == Seek::Before)
        c->bind(2, seq);
    c->bind(3, int64_t(1));
    if (!c->step())
        return false;
    read(st, true, row);
    return true;
}

size_t Table::seekRows(const KeyDef& key, Seek how, std::string_view value, int64_t seq, int limit,
                       std::vector<Row>& rows)
{
    Statement& st = seekStatement(key, how);
    Cursor c(st);
    if (how != Seek::First && how != Seek::Last)
        c->bindStatic(1, value);
    if (how == Seek::After || how == Seek::Before)
        c->bind(2, seq);
    c->bind(3, int64_t(limit));
    size_t count = 0;
    for (; c->step(); ++count) {
        // rows grows as needed and is not cut back, so elements past the returned count are left
        // over from earlier calls.
        if (count == rows.size())
            rows.emplace_back();
        read(st, true, rows[count]);
    }
    return count;
}

// With a key, the row also brings its value and sequence on it, the pair that After and Before
// continue from.
bool Table::fetch(int64_t id, const KeyDef* key, Row& row)
{
    Statement& st = prepared(FetchKind, key, [&] {
        return "SELECT " + columns(key) + " FROM " + schema_ + ".records WHERE id=?1";
    });
    st.bind(1, id);
    return readOne(st, key != nullptr, row);
}

bool Table::step(Step how, int64_t fromId, Row& row)
{
    // The clauses stand in the order of the Step enumerators, which index them. Physical order is
    // the order of ids; gaps left by removed records do no harm, as Next and Previous compare and
    // do not count.
    static const char* const clauses[] = {" ORDER BY id LIMIT 1", " ORDER BY id DESC LIMIT 1",
                                          " WHERE id>?1 ORDER BY id LIMIT 1",
                                          " WHERE id<?1 ORDER BY id DESC LIMIT 1"};
    Statement& st = prepared(StepBase + int(how), nullptr, [&] {
        return "SELECT " + columns(nullptr) + " FROM " + schema_ + ".records" + clauses[int(how)];
    });
    if (how == Step::Next || how == Step::Previous)
        st.bind(1, fromId);
    return readOne(st, false, row);
}

int Table::bindKeys(Statement& s, std::string_view data)
{
    // The size is set before the first binding because the statement refers to these strings in
    // place; growing the vector in the loop could move them. keys_[0] belongs to parameter 2,
    // keys_[1] to parameter 3, and so on.
    keys_.resize(spec_.keys.size());
    int param = 2;
    for (const auto& [number, key] : spec_.keys) {
        std::string& value = keys_[size_t(param - 2)];
        value = EncodeRecordKey(key, data);
        s.bindStatic(param++, value);
    }
    return param;
}

int64_t Table::insert(std::string_view data)
{
    // For two keys in slots 0 and 1, the first unique and the second with duplicates, the columns
    // are ver,data,k0,s0,k1,s1 and the values 1,?1,?2,0,?3 and the subquery on ?3. Text and
    // bindKeys walk the same map, which keeps the numbers in step.
    Statement& st = prepared(InsertKind, nullptr, [&] {
        std::string names = "ver,data", values = "1,?1";
        int param = 2;
        for (const auto& [number, key] : spec_.keys) {
            names += "," + Slot("k", key.slot) + "," + Slot("s", key.slot);
            values += ",?" + std::to_string(param) + "," + NewSeq(schema_, key, param);
            ++param;
        }
        return "INSERT INTO " + schema_ + ".records(" + names + ") VALUES(" + values + ")";
    });
    Cursor c(st);
    c->bindStatic(1, data);
    bindKeys(st, data);
    c->step();
    // id is the table's INTEGER PRIMARY KEY, so SQLite's last rowid is the new record's id.
    return db_.lastRowId();
}

void Table::update(int64_t id, std::string_view oldData, std::string_view data)
{
    // Only the keys whose values change are set: SQLite rewrites the index entry of every column a
    // statement sets, changed or not, and each entry rewritten is a page journaled and written.
    changed_.clear();
    keys_.clear();
    // Both versions of the record are encoded and compared key by key. If only the second of three
    // keys moves, changed_ is "010" and keys_ holds that one value. The strings are bound in place
    // further down, so keys_ has to be complete before the first binding.
    for (const auto& [number, key] : spec_.keys) {
        std::string value = EncodeRecordKey(key, data);
        const bool moves = value != EncodeRecordKey(key, oldData);
        changed_ += moves ? '1' : '0';
        if (moves)
            keys_.push_back(std::move(value));
    }
    // A statement is kept for each pattern of changed keys. The loop below skips the '0' keys,
    // which gives the rest the same order as in keys_. A duplicate whose value stays keeps its
    // sequence and with it its place.
    Statement*& st = updates_[changed_];
    if (!st) {
        std::string sets = "ver=ver+1,data=?1";
        int param = 2;
        size_t at = 0;
        for (const auto& [number, key] : spec_.keys) {
            if (changed_[at++] == '0')
                continue;
            const std::string v = "?" + std::to_string(param);
            sets += "," + Slot("k", key.slot) + "=" + v;
            // A duplicate that takes another value goes after those that have it already.
            if (key.duplicates())
                sets += "," + Slot("s", key.slot) + "=" + NewSeq(schema_, key, param);
            ++param;
        }
        st = &db_.statement("UPDATE " + schema_ + ".records SET " + sets + " WHERE id=?" + std::to_string(param));
    }
    Cursor c(*st);
    c->bindStatic(1, data);
    int param = 2;
    for (const std::string& value : keys_)
        c->bindStatic(param++, value);
    // The id takes the number after the last key value: ?2 when no key moves, ?3 when one does.
    c->bind(param, id);
    c->step();
}

// The sequences of the other duplicates are left alone: removing 2 from 1, 2, 3 leaves 1 and 3 in
// their order. An id without a record removes nothing.
void Table::remove(int64_t id)
{
    Cursor c(prepared(RemoveKind, nullptr, [&] { return "DELETE FROM " + schema_ + ".records WHERE id=?1"; }));
    c->bind(1, id);
    c->step();
}

int64_t Table::count()
{
    Cursor c(prepared(CountKind, nullptr, [&] { return "SELECT count(*) FROM " + schema_ + ".records"; }));
    c->step();
    return c->integer(0);
}

// Duplicates count once: the values A, A, B give 2.
int64_t Table::distinctValues(const KeyDef& key)
{
    Cursor c(prepared(DistinctKind, &key, [&] {
        return "SELECT count(DISTINCT " + Slot("k", key.slot) + ") FROM " + schema_ + ".records";
    }));
    c->step();
    return c->integer(0);
}

// ---- DataFile ----

int16_t DataFile::Create(const std::string& path, const uint8_t* spec, uint64_t specLength, bool overwrite)
{
    // The fixed part is 16 bytes: record length at 0, page size at 2, number of keys at 4, file
    // flags at 10. The key specifications follow it. A specification that fails a check is refused
    // before an existing file is touched.
    if (specLength < uint64_t(FileSpecSize))
        return status::DataBufferTooShort;
    FileSpec fs;
    fs.recordLength = ReadU16(spec);
    fs.pageSize = ReadU16(spec + 2);
    fs.fileFlags = ReadU16(spec + 10);
    if (fs.recordLength < 1)
        return status::InvalidRecordLength;
    std::vector<KeyDef> keys;
    int consumed = 0;
    if (const int16_t st = ParseKeys(spec + FileSpecSize, int(specLength - FileSpecSize), ReadU16(spec + 4),
                                     fs.recordLength, keys, consumed))
        return st;

    if (::access(path.c_str(), F_OK) == 0) {
        if (!overwrite)
            return status::FileExists;
        if (!LockFile(path).holdAlone())
            return status::FileInUse;
        std::remove(path.c_str());
        // A journal left beside the removed file would be taken by SQLite for that of the new
        // database and could be rolled back into it.
        std::remove((path + "-journal").c_str());
    }

    Connection db(path, true);
    std::string records = "CREATE TABLE records(id INTEGER PRIMARY KEY, ver INTEGER NOT NULL, data BLOB NOT NULL";
    for (size_t i = 0; i < keys.size(); ++i) {
        // At creation the slot equals the key number. Later they part: dropKey can renumber keys,
        // while a slot stays with its columns.
        keys[i].slot = int(i);
        records += "," + Slot("k", int(i)) + " BLOB," + Slot("s", int(i)) + " INTEGER";
    }
    records += ")";
    // A rollback journal is needed here, not WAL: changeCounter() relies on commits moving the
    // counter in the file header, which WAL mode does not guarantee.
    db.exec("PRAGMA journal_mode=DELETE");
    InWriteTransaction(db, [&] {
        db.exec("CREATE TABLE btrieve_file(record_length INTEGER NOT NULL, page_size INTEGER NOT NULL,"
                " file_flags INTEGER NOT NULL, owner_mode INTEGER, owner_salt BLOB, owner_hash BLOB)");
        db.exec("CREATE TABLE btrieve_key(key_number INTEGER PRIMARY KEY, slot INTEGER NOT NULL,"
                " segments BLOB NOT NULL)");
        db.exec(records);
        // The owner columns stay NULL, which load() reads as a file without an owner name.
        Cursor f(db.statement("INSERT INTO btrieve_file(record_length,page_size,file_flags) VALUES(?1,?2,?3)"));
        f->bind(1, int64_t(fs.recordLength));
        f->bind(2, int64_t(fs.pageSize));
        f->bind(3, int64_t(fs.fileFlags));
        f->step();
        for (const auto& key : keys) {
            db.exec(KeyIndexSql(key));
            Cursor k(db.statement("INSERT INTO btrieve_key(key_number,slot,segments) VALUES(?1,?1,?2)"));
            k->bind(1, int64_t(key.slot));
            k->bind(2, SegmentsBlob(key));
            k->step();
        }
    });
    return status::Success;
}

bool FileTimes::settled() const
{
    // Two seconds cover the coarsest clocks of file systems (two seconds on FAT).
    constexpr int64_t Settled = 2'000'000'000;
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    const int64_t nowNs = int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    // A file written at second 10 counts as settled once the clock is past 12. Both times are
    // checked because programs can set the modification time back, which still moves the change
    // time. A time in the future is not settled.
    return modified + Settled < nowNs && changed + Settled < nowNs;
}

bool IdentifyFile(const std::string& path, FileId& id, FileTimes* times)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return false;
    id = {uint64_t(st.st_dev), uint64_t(st.st_ino)};
    if (times) {
        auto ns = [](const struct timespec& t) { return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec; };
        *times = {ns(st.st_mtim), ns(st.st_ctim), int64_t(st.st_size)};
    }
    return true;
}

DataFile::DataFile(const std::string& path)
    : path_(path), db_(path, false), locks_(path), table_(db_, "main", spec_)
{
    // The file the connection opened, should the path have been given to another meanwhile.
    int moved = 1;
    FileTimes times;
    if (!IdentifyFile(path, id_, &times) ||
        sqlite3_file_control(db_.handle(), "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK || moved)
        throw StorageError{status::FileInUse};
    db_.exec(CacheSizePragma);
    loadSpec();
    // Stored after loadSpec(), which clears the field. The times themselves were taken before the
    // counter was read, so a write in between shows up as other times at the next resume.
    if (times.settled())
        settledAtSeen_ = times;
    locks_.holdOpen();
}

void DataFile::loadSpec()
{
    // Cleared first, so that a failed load leaves no times that would let resume() skip the
    // counter.
    settledAtSeen_.reset();
    InReadTransaction(db_, [&] {
        load();
        // Read under the transaction's lock: the count of the state the specification came from.
        seenCounter_ = changeCounter();
    });
    // The statements name the columns of the old keys, and the kept looks are filed by slot, which
    // may now mean another key.
    table_.forget();
    kept_.clear();
}

// Only the open marker is given up; connection, specification and statements stay ready for
// resume(). The flag makes a second call do nothing.
void DataFile::becomeIdle()
{
    if (openHeld_)
        locks_.releaseOpen();
    openHeld_ = false;
}

bool DataFile::resume(const FileTimes& times)
{
    if (!openHeld_)
        locks_.holdOpen();
    openHeld_ = true;
    // An empty settledAtSeen_ equals no times, so after a commit or a recent write the counter is
    // read.
    if (settledAtSeen_ == times)
        return true;
    settledAtSeen_.reset();
    const std::optional<uint32_t> counter = changeCounter();
    if (!counter)
        return false;
    if (counter != seenCounter_) {
        // Another client committed meanwhile: the specification is read again, as a new open would.
        try {
            loadSpec();
        } catch (const StorageError&) {
            return false;
        }
    }
    // The times were taken before the counter was read: a write since then moves them.
    if (times.settled())
        settledAtSeen_ = times;
    return true;
}

void DataFile::noteCommitted()
{
    settledAtSeen_.reset();
    // A commit moves the counter by one: a larger step means another client committed as well,
    // and the next open reads the specification again.
    const std::optional<uint32_t> counter = changeCounter();
    // With 7 seen, a counter of 8 is our own commit and is taken over; 7 means nothing was
    // written. At 9 the 7 stays, so resume() finds a difference and reloads.
    if (counter && seenCounter_ && (*counter == *seenCounter_ || *counter == *seenCounter_ + 1))
        seenCounter_ = counter;
}

std::string DataFile::attach(const std::shared_ptr<DataFile>& file, const std::vector<std::string>& busy)
{
    ++attachUses_;
    auto detach = [&](std::map<std::string, Attachment>::iterator at) {
        db_.exec("DETACH " + at->second.schema);
        attached_.erase(at);
    };
    if (const auto at = attached_.find(file->path()); at != attached_.end()) {
        // The attachment holds a weak pointer and does not keep the file alive. A file that is
        // gone, or another object now at that path, fails the comparison and is detached.
        if (at->second.file.lock() == file) {
            at->second.lastUse = attachUses_;
            return at->second.schema;
        }
        detach(at); // an earlier file at that path
    }
    std::string schema;
    for (int n = 1; n <= MaxAttached && schema.empty(); ++n) {
        const std::string name = Slot("f", n);
        if (std::none_of(attached_.begin(), attached_.end(), [&](const auto& a) { return a.second.schema == name; }))
            schema = name;
    }
    // If f1 was used at 3 but is busy, f2 at 5 and f3 at 4, then f3 goes. When the transaction
    // uses all ten, the call throws and detaches nothing.
    if (schema.empty()) {
        // Every name is taken: the file used longest ago that this transaction does not use goes.
        auto victim = attached_.end();
        for (auto at = attached_.begin(); at != attached_.end(); ++at) {
            const bool used = std::find(busy.begin(), busy.end(), at->second.schema) != busy.end();
            if (!used && (victim == attached_.end() || at->second.lastUse < victim->second.lastUse))
                victim = at;
        }
        if (victim == attached_.end())
            throw StorageError{status::TooManyTransactionFiles};
        // The name is copied first because detach erases the entry that holds it.
        schema = victim->second.schema;
        detach(victim);
    }
    // The path is bound, so it needs no quoting, whereas the schema name is one made by Slot and
    // can stand in the text.
    Cursor attach(db_.statement("ATTACH ?1 AS " + schema));
    attach->bind(1, file->path());
    attach->step();
    attached_[file->path()] = {file, schema, attachUses_};
    return schema;
}

void DataFile::reopen()
{
    // Attachments, statement pointers and the file handle belong to the old connection and are
    // dropped before it is replaced. The cache size is a setting of the connection and has to be
    // made again.
    attached_.clear();
    table_.forget();
    kept_.clear();
    file_ = nullptr;
    db_.reopen();
    db_.exec(CacheSizePragma);
}

void DataFile::load()
{
    // Filled apart and moved into spec_ at the end, so an exception leaves the former
    // specification whole.
    FileSpec fs;
    try {
        Cursor f(db_.statement("SELECT record_length,page_size,file_flags,owner_mode,owner_salt,owner_hash"
                               " FROM btrieve_file"));
        if (!f->step())
            throw StorageError{status::NotABtrieveFile};
        fs.recordLength = int(f->integer(0));
        fs.pageSize = int(f->integer(1));
        fs.fileFlags = int(f->integer(2));
        if (!f->isNull(3)) {
            fs.ownerMode = int(f->integer(3));
            fs.ownerSalt.assign(f->blob(4));
            fs.ownerHash.assign(f->blob(5));
        }
    } catch (const StorageError& e) {
        // A missing table or column means that this is some other database, so errors become
        // NotABtrieveFile. FileInUse passes through, because the file may be fine and merely
        // locked.
        throw StorageError{e.status == status::FileInUse ? e.status : status::NotABtrieveFile};
    }
    Cursor k(db_.statement("SELECT key_number,slot,segments FROM btrieve_key ORDER BY key_number"));
    while (k->step()) {
        std::vector<KeyDef> parsed;
        int consumed = 0;
        const std::string_view segments = k->blob(2);
        if (ParseKeys(reinterpret_cast<const uint8_t*>(segments.data()), int(segments.size()), 1,
                      fs.recordLength, parsed, consumed) != status::Success)
            throw StorageError{status::NotABtrieveFile};
        parsed.front().slot = int(k->integer(1));
        fs.keys[int(k->integer(0))] = parsed.front();
    }
    spec_ = std::move(fs);
}

bool DataFile::lockRecord(int64_t id, int waitMs)
{
    // The first holder in this process takes the lock in the lock file, further ones only raise
    // the count. A failed attempt erases the entry that this lookup created.
    int& holders = recordLocks_[id];
    if (holders == 0 && !locks_.lockRecord(id, waitMs)) {
        recordLocks_.erase(id);
        return false;
    }
    ++holders;
    return true;
}

void DataFile::unlockRecord(int64_t id)
{
    const auto it = recordLocks_.find(id);
    if (it == recordLocks_.end())
        return;
    // After two locks of one record, the first unlock lowers the count to 1 and the second
    // releases the lock for other clients. An id that is not held is ignored.
    if (--it->second == 0) {
        recordLocks_.erase(it);
        locks_.unlockRecord(id);
    }
}

// Reads through SQLite's own handle, past its page cache. Opening the file a second time would be
// harmful on POSIX systems: closing that descriptor drops the locks the process holds on the file.
// A file too short for the range gives false.
bool DataFile::readHeader(int offset, unsigned char* bytes, int count)
{
    // The file handle stays the same for the life of the connection.
    if (!file_ && sqlite3_file_control(db_.handle(), "main", SQLITE_FCNTL_FILE_POINTER, &file_) != SQLITE_OK)
        file_ = nullptr;
    return file_ && file_->pMethods && file_->pMethods->xRead(file_, bytes, count, offset) == SQLITE_OK;
}

DataFile::ChangeMark DataFile::changeMark()
{
    Mark mark{{}, localWrites_};
    if (!readHeader(24, mark.header.data(), int(mark.header.size())))
        return std::nullopt;
    return mark;
}

std::optional<uint32_t> DataFile::changeCounter()
{
    unsigned char bytes[4];
    if (!readHeader(24, bytes, 4))
        return std::nullopt;
    // SQLite stores the counter big-endian, unlike the specification read by ReadU16: the bytes 00
    // 00 01 02 give 258.
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
}

bool DataFile::seekKept(const KeyDef& key, Seek how, std::string_view value, Row& row)
{
    const ChangeMark mark = changeMark();
    if (!mark)
        return table_.seek(key, how, value, 0, row);
    if (mark != keptMark_) {
        kept_.clear();
        keptMark_ = mark;
    }
    // The look is one byte for how, one for the slot, then the value. The sequence is fixed at 0
    // and not part of it, so After and Before on a key with duplicates do not belong here.
    keptLook_.assign(1, char(how));
    keptLook_ += char(key.slot);
    keptLook_.append(value);
    if (const auto at = kept_.find(keptLook_); at != kept_.end()) {
        // A look that found nothing is kept as well and answered with false, leaving row as it
        // was.
        if (at->second.found)
            row = at->second.row;
        return at->second.found;
    }
    const bool found = table_.seek(key, how, value, 0, row);
    // At 64 looks the whole store is emptied, which bounds its memory without tracking the use of
    // single entries.
    if (kept_.size() >= KeptLooks)
        kept_.clear();
    kept_.emplace(keptLook_, Found{found, found ? row : Row{}});
    return found;
}

bool DataFile::ownerMatches(const std::string& name) const
{
    // A negative mode means the file has no owner name, and then every name matches.
    return spec_.ownerMode < 0 || OwnerHash(spec_.ownerSalt, name) == spec_.ownerHash;
}

void DataFile::setOwner(const std::string& name, int mode)
{
    // A new salt for each call makes the same name hash differently from file to file.
    QByteArray salt(16, Qt::Uninitialized);
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
    const std::string saltText = salt.toStdString(), hash = OwnerHash(saltText, name);
    InWriteTransaction(db_, [&] {
        Cursor u(db_.statement("UPDATE btrieve_file SET owner_mode=?1, owner_salt=?2, owner_hash=?3"));
        u->bind(1, int64_t(mode));
        u->bind(2, saltText);
        u->bind(3, hash);
        u->step();
    });
    noteCommitted();
    // Set after the commit, so a failed write leaves the owner in memory as it is in the file.
    // Because they are set here, noteCommitted() can take the commit as known and no reload is
    // needed.
    spec_.ownerMode = mode;
    spec_.ownerSalt = saltText;
    spec_.ownerHash = hash;
}

int16_t DataFile::addKey(const KeyDef& newKey, int number)
{
    if (spec_.keys.count(number))
        return status::InvalidKeyNumber;
    if (!locks_.holdAlone())
        return status::FileInUse;
    KeyDef key = newKey;
    // One above the highest slot in use: slots 0 and 2 give 3, whatever number the key gets.
    key.slot = 0;
    for (const auto& [n, k] : spec_.keys)
        key.slot = std::max(key.slot, k.slot + 1);
    const std::string k = Slot("k", key.slot), s = Slot("s", key.slot);
    int16_t result = status::Success;
    try {
        InWriteTransaction(db_, [&] {
            db_.exec("ALTER TABLE records ADD COLUMN " + k + " BLOB");
            db_.exec("ALTER TABLE records ADD COLUMN " + s + " INTEGER");
            std::vector<std::pair<int64_t, std::string>> values;
            {
                // The values are gathered first and the cursor is closed by its block, so the
                // updates below do not change the table while it is being read.
                Cursor all(db_.statement("SELECT id,data FROM records ORDER BY id"));
                while (all->step()) {
                    const std::string_view data = all->blob(1);
                    if (spec_.checkLength(data.size()))
                        throw StorageError{status::IoError}; // a damaged record has no key to index
                    values.emplace_back(all->integer(0), EncodeRecordKey(key, data));
                }
            }
            std::map<std::string, int64_t> seqs;
            for (const auto& [id, value] : values) {
                Cursor u(db_.statement("UPDATE records SET " + k + "=?1," + s + "=?2 WHERE id=?3"));
                u->bind(1, value);
                // Sequences follow the order of ids: the values A, B, A get 1, 1, 2. A unique key
                // has 0 throughout.
                u->bind(2, key.duplicates() ? ++seqs[value] : 0);
                u->bind(3, id);
                u->step();
            }
            // Built once the columns are filled. Two equal values on a unique key make this fail,
            // and the rollback takes the new columns away again.
            db_.exec(KeyIndexSql(key));
            Cursor ins(db_.statement("INSERT INTO btrieve_key(key_number,slot,segments) VALUES(?1,?2,?3)"));
            ins->bind(1, int64_t(number));
            ins->bind(2, int64_t(key.slot));
            ins->bind(3, SegmentsBlob(key));
            ins->step();
        });
        noteCommitted();
        spec_.keys[number] = key;
        table_.forget();
    } catch (const StorageError& e) {
        result = e.status;
    }
    // Success or failure, the exclusive hold goes back to the ordinary open marker.
    locks_.holdOpen();
    return result;
}

int16_t DataFile::dropKey(int number, bool renumber)
{
    const KeyDef* key = spec_.key(number);
    if (!key)
        return status::InvalidKeyNumber;
    if (!locks_.holdAlone())
        return status::FileInUse;
    // The names are copied out of the key now, since loadSpec() below replaces the map that key
    // points into.
    const std::string k = Slot("k", key->slot), s = Slot("s", key->slot);
    int16_t result = status::Success;
    try {
        InWriteTransaction(db_, [&] {
            // The index goes first: SQLite refuses to drop a column that an index uses.
            db_.exec("DROP INDEX records_" + k);
            db_.exec("ALTER TABLE records DROP COLUMN " + k);
            db_.exec("ALTER TABLE records DROP COLUMN " + s);
            db_.exec("DELETE FROM btrieve_key WHERE key_number=" + std::to_string(number));
            // Dropping key 1 of 0, 1, 2, 3 turns 2 into 1 and 3 into 2. The row of the dropped key
            // has to be deleted before, or its number would still be taken. Slots do not change,
            // so the columns keep their names.
            if (renumber)
                db_.exec("UPDATE btrieve_key SET key_number=key_number-1 WHERE key_number>" + std::to_string(number));
        });
        loadSpec();
    } catch (const StorageError& e) {
        result = e.status;
    }
    locks_.holdOpen();
    return result;
}

} // namespace platform::btrieve
