/*
 * Runs numbered Btrieve operations on data files. call() splits the number into an operation and a
 * lock bias, dispatch() finds the position named by the caller's block, and a handler does the
 * work. Searches end in deliver(), which locks, copies out and makes the record current; update
 * and remove then compare its remembered version to notice changes by others. Reads go through
 * reader() and writes through write(), so both take part in a running transaction. Files are
 * shared between positions, counted in files_, and kept in idle_ after their last close.
 */
#include "platform/btrieve/RecordManager.h"
#include "platform/btrieve/Statuses.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <unistd.h>

namespace platform::btrieve {

namespace {

// What our position blocks hold: a mark, the handle of the position and the process it
// belongs to. The rest of the 128 bytes stays zero.
struct BlockHeader {
    char mark[4];
    uint32_t handle;
    // A forked child has copies of its parent's blocks; find() compares this with its own process
    // and turns them down.
    uint32_t pid;
};
constexpr char Mark[4] = {'Z', 'B', 'T', '1'};

// Each byte is widened before shifting, so a top byte of 80 or more does not shift into the sign
// of an int.
uint32_t ReadU32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

void PutU32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

// A zero-terminated text within the first `limit` bytes; false when no zero ends it.
bool TerminatedText(const uint8_t* p, size_t limit, std::string& text)
{
    if (!p)
        return false;
    const void* end = std::memchr(p, 0, limit);
    if (!end)
        return false;
    text.assign(reinterpret_cast<const char*>(p), static_cast<const uint8_t*>(end) - p);
    return true;
}

// An owner name: up to eight characters, ended by a zero or by the buffer.
std::string OwnerName(const uint8_t* p, size_t length)
{
    if (!p)
        return {};
    const size_t limit = std::min<size_t>(length, 8);
    return std::string(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), limit));
}

// A walk reads ahead a few records at first, more as it goes on.
constexpr int FirstBatch = 4, LargestBatch = 256;

// A stored record of a length its file does not allow: the file is damaged, and the keys of such a
// record may lie past its end. Such a record is never handed out nor read for its keys.
bool Damaged(const FileSpec& spec, const Row& row) { return spec.checkLength(row.data.size()) != status::Success; }

// Closed files kept for reuse.
constexpr size_t IdleFiles = 64;

std::atomic<bool>& Forked()
{
    static std::atomic<bool> forked{false};
    return forked;
}

// Runs in the child during fork, where little may be done, so it just sets a flag; the next call()
// does the work.
void NoteFork() { Forked() = true; }

bool Lockable(int base)
{
    // Lock biases make sense for operations that fetch a record and for the start of a
    // transaction. The range tests depend on the operation numbers between their ends being
    // retrievals too.
    return (base >= op::GetEqual && base <= op::GetLast) || base == op::BeginTransaction ||
           base == op::GetDirect || base == op::StepNext ||
           (base >= op::StepFirst && base <= op::StepPrevious);
}

} // namespace

RecordManager::RecordManager() : pid_(uint32_t(getpid()))
{
    // A static initializer registers the handler once per process, however many managers are made.
    static const int registered = pthread_atfork(nullptr, nullptr, &NoteFork);
    (void)registered;
}

void RecordManager::leaveInheritedState()
{
    // The parent's connections and lock files serve its own transaction and locks: closing them
    // here could roll back its writes or drop its locks, so they are left untouched for good.
    struct Inherited {
        std::unordered_map<uint32_t, Position> positions;
        std::deque<std::shared_ptr<DataFile>> idle;
        std::unique_ptr<Transaction> txn;
    };
    // Releasing the pointer leaks the object on purpose: its destructor would close what must stay
    // untouched.
    std::make_unique<Inherited>(Inherited{std::move(positions_), std::move(idle_), std::move(txn_)}).release();
    // A moved-from container has no promised contents, so both are emptied explicitly before
    // reuse.
    positions_.clear();
    idle_.clear();
    files_.clear();
    txn_.reset();
    // From here on, blocks made by the parent no longer match and their operations return
    // FileNotOpen.
    pid_ = uint32_t(getpid());
}

int16_t RecordManager::call(uint16_t operation, uint8_t* positionBlock, uint8_t* data,
                            uint32_t* dataLength, uint8_t* key, uint8_t keyLength, int8_t keyNumber)
{
    uint32_t noLength = 0;
    int base = operation;
    const bool concurrent = base >= op::ConcurrentBias;
    if (concurrent)
        base -= op::ConcurrentBias;
    // Once ConcurrentBias is off, the hundreds are the lock bias and the rest the operation: 205
    // gives bias 200 and operation 5.
    const int bias = base / 100 * 100;
    base %= 100;
    // A bias is accepted up to MultipleNoWait and just on lockable operations; the concurrent form
    // is accepted for BeginTransaction alone.
    if (bias > op::MultipleNoWait || (bias && !Lockable(base)) || (concurrent && base != op::BeginTransaction))
        return status::InvalidOperation;
    Call c{positionBlock, data, dataLength ? *dataLength : noLength, key, keyLength, keyNumber, bias};
    // The relaxed load keeps the usual path cheap; the exchange clears the flag, so the inherited
    // state is put aside once per fork.
    if (Forked().load(std::memory_order_relaxed) && Forked().exchange(false))
        leaveInheritedState();
    try {
        return dispatch(base, c);
    } catch (const StorageError& e) {
        return e.status;
    } catch (const std::bad_alloc&) {
        return status::IoError;
    } catch (...) {
        // Nothing passes this boundary: a fault the cases above do not name is an I/O error.
        return status::IoError;
    }
}

int16_t RecordManager::dispatch(int base, Call& c)
{
    switch (base) {
    case op::Open: return open(c);
    case op::Create: return create(c);
    case op::Reset: return reset();
    case op::BeginTransaction:
        // Transactions do not nest: a second begin fails and leaves the running one as it is.
        if (txn_)
            return status::TransactionActive;
        // Rows read ahead before the transaction must not be handed out inside it.
        dropAllAhead();
        txn_ = std::make_unique<Transaction>(lockWaitMs_);
        return status::Success;
    case op::EndTransaction: return endTransaction(true);
    case op::AbortTransaction: return endTransaction(false);
    default: break;
    }
    constexpr auto Bit = [](int operation) { return uint64_t(1) << operation; };
    // The operations that need an open position. A new one must be added both here and to the
    // switch below, whose default case is dropIndex.
    constexpr uint64_t onPosition =
        Bit(op::Close) | Bit(op::Insert) | Bit(op::Update) | Bit(op::Delete) | Bit(op::GetEqual) | Bit(op::GetNext) |
        Bit(op::GetPrevious) | Bit(op::GetGreater) | Bit(op::GetGreaterOrEqual) | Bit(op::GetLess) |
        Bit(op::GetLessOrEqual) | Bit(op::GetFirst) | Bit(op::GetLast) | Bit(op::Stat) | Bit(op::GetPosition) |
        Bit(op::GetDirect) | Bit(op::StepNext) | Bit(op::Unlock) | Bit(op::SetOwner) | Bit(op::CreateIndex) |
        Bit(op::DropIndex) | Bit(op::StepFirst) | Bit(op::StepLast) | Bit(op::StepPrevious);
    // The range is tested first because `base` can be as high as 99 and shifting a 64-bit value by
    // 64 or more is undefined.
    if (base < 0 || base >= 64 || !(onPosition & Bit(base)))
        return status::InvalidOperation;
    Position* p = find(c.pos);
    if (!p)
        return status::FileNotOpen;
    // Other operations may move the position or change records, so just a continued walk keeps its
    // read-ahead rows.
    if (base != op::GetNext && base != op::GetPrevious)
        dropAhead(*p);
    switch (base) {
    case op::Close: return close(c, *p);
    case op::Insert: return insert(c, *p);
    case op::Update: return update(c, *p);
    case op::Delete: return remove(*p);
    case op::GetEqual: return get(c, *p, Get::Equal);
    case op::GetNext: return get(c, *p, Get::Next);
    case op::GetPrevious: return get(c, *p, Get::Previous);
    case op::GetGreater: return get(c, *p, Get::Greater);
    case op::GetGreaterOrEqual: return get(c, *p, Get::GreaterOrEqual);
    case op::GetLess: return get(c, *p, Get::Less);
    case op::GetLessOrEqual: return get(c, *p, Get::LessOrEqual);
    case op::GetFirst: return get(c, *p, Get::First);
    case op::GetLast: return get(c, *p, Get::Last);
    case op::Stat: return stat(c, *p);
    case op::GetPosition: return getPosition(c, *p);
    case op::GetDirect: return getDirect(c, *p);
    case op::StepNext: return step(c, *p, Step::Next);
    case op::StepFirst: return step(c, *p, Step::First);
    case op::StepLast: return step(c, *p, Step::Last);
    case op::StepPrevious: return step(c, *p, Step::Previous);
    case op::Unlock: return unlock(c, *p);
    case op::SetOwner: return setOwner(c, *p);
    case op::CreateIndex: return createIndex(c, *p);
    default: return dropIndex(c, *p);
    }
}

RecordManager::Position* RecordManager::find(const uint8_t* pos)
{
    if (!pos)
        return nullptr;
    BlockHeader h;
    // Copied out rather than cast, as the caller's block need not be aligned for the header.
    std::memcpy(&h, pos, sizeof h);
    if (std::memcmp(h.mark, Mark, 4) != 0 || h.pid != pid_)
        return nullptr;
    const auto it = positions_.find(h.handle);
    return it == positions_.end() ? nullptr : &it->second;
}

std::shared_ptr<DataFile> RecordManager::openFile(const FileId& id, const FileTimes& times, const std::string& path)
{
    if (const auto known = files_.find(id); known != files_.end()) {
        // The map does not keep files alive: the lock gives null when the file is gone but its
        // entry remains.
        std::shared_ptr<DataFile> file = known->second.file.lock();
        if (file && known->second.positions == 0) {
            // A file in use leaves the idle list, or closeFile() could later evict it as an old
            // one.
            if (const auto at = std::find(idle_.begin(), idle_.end(), file); at != idle_.end())
                idle_.erase(at);
            if (!file->resume(times))
                file.reset(); // unreadable as it stands now: opened anew
        }
        if (file) {
            ++known->second.positions;
            return file;
        }
    }
    // The path as the file's own, through every link: its lock file is the one every client uses.
    char real[PATH_MAX];
    if (!realpath(path.c_str(), real))
        throw StorageError{(errno == ENOENT || errno == ENOTDIR) ? status::FileNotFound : status::InvalidFileName};
    auto file = std::make_shared<DataFile>(real);
    // Keyed by the identity of the file really opened, since the path may have come to name
    // another one after the caller looked it up.
    OpenFile& entry = files_[file->id()];
    entry.file = file;
    ++entry.positions;
    return file;
}

void RecordManager::closeFile(const std::shared_ptr<DataFile>& file)
{
    const auto entry = files_.find(file->id());
    // Counts down one position; as long as others remain, the file stays in use and nothing more
    // happens.
    if (entry == files_.end() || --entry->second.positions > 0)
        return;
    // A file written in the running transaction stays open to it until it ends.
    if (!txn_ || !txn_->table(*file))
        file->becomeIdle();
    // The most recently closed file goes to the front, so the 65th idle file pushes out the one
    // closed longest ago.
    idle_.push_front(file);
    while (idle_.size() > IdleFiles) {
        const FileId id = idle_.back()->id();
        idle_.pop_back();
        // The entry goes only when nobody else holds the file; otherwise a later open must still
        // find that same object.
        if (const auto gone = files_.find(id); gone != files_.end() && gone->second.file.expired())
            files_.erase(gone);
    }
}

void RecordManager::idleAfterTransaction()
{
    // Catches up on files that closeFile() left active because the transaction had written them.
    for (const auto& file : idle_)
        file->becomeIdle();
}

void RecordManager::forgetIdle(const FileId& id)
{
    // Looks through idle files alone; one still open through a position is not affected.
    const auto at = std::find_if(idle_.begin(), idle_.end(), [&](const auto& f) { return f->id() == id; });
    if (at != idle_.end())
        idle_.erase(at);
}

Table& RecordManager::reader(DataFile& file)
{
    // A file written in the transaction is read through the transaction's table, so the client
    // sees its own uncommitted changes. Other files are read through their own table.
    if (txn_) {
        if (Table* t = txn_->table(file))
            return *t;
    }
    return file.table();
}

// Inside a transaction the write joins it; outside it is a transaction of its own, taken
// under the file's writer gate.
template <typename Body>
void RecordManager::write(const std::shared_ptr<DataFile>& file, Body body)
{
    file->noteWrite();
    if (txn_) {
        Table* t = txn_->table(*file);
        // A file joins at its first write, so files that are merely read stay outside the
        // transaction.
        body(t ? *t : txn_->join(file));
        return;
    }
    // The gate comes before the database transaction, which bounds the wait for another writer by
    // lockWaitMs_ and reports FileInUse when it runs out.
    if (!file->locks().lockWriter(lockWaitMs_))
        throw StorageError{status::FileInUse};
    Connection& db = file->connection();
    try {
        // IMMEDIATE takes SQLite's write lock at the start, so what `body` checks cannot be
        // changed by another writer before it writes.
        db.run("BEGIN IMMEDIATE");
        try {
            body(file->table());
            db.run("COMMIT");
            file->noteCommitted();
        } catch (...) {
            // A body cancels its write by throwing. The rollback's own result is ignored so that
            // the first exception is the one passed on.
            sqlite3_exec(db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    } catch (...) {
        // This outer handler also covers a failing BEGIN, so the gate is given back on each way
        // out.
        file->locks().unlockWriter();
        throw;
    }
    file->locks().unlockWriter();
}

int16_t RecordManager::open(Call& c)
{
    std::string path;
    if (!TerminatedText(c.key, c.keyLen, path) || path.empty())
        return status::InvalidFileName;
    // For an open the key number is a mode from -3 to 0; -2 opens for reading.
    if (c.keyNum < -3 || c.keyNum > 0)
        return status::InvalidOperation;
    FileId id;
    FileTimes times;
    if (!IdentifyFile(path, id, &times))
        return (errno == ENOENT || errno == ENOTDIR) ? status::FileNotFound : status::InvalidFileName;
    Position p;
    p.file = openFile(id, times, path);
    p.readOnly = c.keyNum == -2;
    const FileSpec& spec = p.file->spec();
    // A negative mode means the file has no owner, so no name is compared.
    if (spec.ownerMode >= 0 && !p.file->ownerMatches(OwnerName(c.data, c.len))) {
        // Modes 1 and 3 let a client without the owner name read.
        if (spec.ownerMode % 2 == 0) {
            // openFile() has already counted this position, so a refusal must count it down again.
            closeFile(p.file);
            return status::InvalidOwner;
        }
        p.readOnly = true;
    }
    const uint32_t handle = ++nextHandle_;
    positions_.emplace(handle, std::move(p));
    BlockHeader h;
    std::memcpy(h.mark, Mark, 4);
    h.handle = handle;
    h.pid = pid_;
    // The caller must supply all 128 bytes. The block carries a handle rather than a pointer, so a
    // stale one fails the lookup in find().
    std::memset(c.pos, 0, 128);
    std::memcpy(c.pos, &h, sizeof h);
    return status::Success;
}

int16_t RecordManager::close(Call& c, Position& p)
{
    releaseLocks(p);
    // Takes its own reference because erasing the position destroys `p`, and closeFile() still
    // needs the file.
    const std::shared_ptr<DataFile> file = p.file;
    BlockHeader h;
    std::memcpy(&h, c.pos, sizeof h);
    positions_.erase(h.handle);
    // Without its mark the block is refused by find(), so a second close returns FileNotOpen.
    std::memset(c.pos, 0, sizeof h);
    closeFile(file);
    return status::Success;
}

int16_t RecordManager::create(Call& c)
{
    std::string path;
    if (!TerminatedText(c.key, c.keyLen, path) || path.empty())
        return status::InvalidFileName;
    if (!c.data)
        return status::DataBufferTooShort;
    if (FileId id; IdentifyFile(path, id))
        forgetIdle(id); // the file it replaces
    return DataFile::Create(path, c.data, c.len, c.keyNum != -1);
}

int16_t RecordManager::reset()
{
    // Dropped without a commit, and first, so that closeFile() no longer finds files held by the
    // transaction.
    txn_.reset();
    std::vector<std::shared_ptr<DataFile>> files;
    for (auto& [handle, p] : positions_) {
        releaseLocks(p);
        // A file open through three positions is listed three times on purpose, since closeFile()
        // counts down one position per call.
        files.push_back(p.file);
    }
    positions_.clear();
    for (const auto& file : files)
        closeFile(file);
    return status::Success;
}

int16_t RecordManager::endTransaction(bool commit)
{
    if (!txn_)
        return status::NoTransaction;
    int16_t result = status::Success;
    if (commit) {
        try {
            txn_->commit();
        } catch (const StorageError& e) {
            // A failed commit is remembered, not returned at once: the transaction still ends and
            // the locks below are still released.
            result = e.status;
        }
    }
    // Must be gone before the files go idle, as the transaction may still be using them.
    txn_.reset();
    idleAfterTransaction();
    dropAllAhead();
    // Covers the record locks of every position, including those taken before the transaction
    // began.
    for (auto& [handle, p] : positions_)
        releaseLocks(p);
    return result;
}

int16_t RecordManager::insert(Call& c, Position& p)
{
    if (p.readOnly)
        return status::AccessDenied;
    const FileSpec& spec = p.file->spec();
    if (!c.data)
        return status::DataBufferTooShort;
    if (const int16_t st = spec.checkLength(c.len))
        return st;
    const KeyDef* key = spec.key(c.keyNum);
    // A negative number is allowed and inserts the record without moving the position or filling
    // the key buffer.
    if (c.keyNum >= 0 && !key)
        return status::InvalidKeyNumber;
    // Checked before the write, so a short key buffer does not leave a record inserted behind an
    // error status.
    if (key && c.keyLen < key->length())
        return status::KeyBufferTooShort;
    const std::string_view record(reinterpret_cast<const char*>(c.data), c.len);
    int64_t id = 0;
    write(p.file, [&](Table& t) { id = t.insert(record); });
    if (key) {
        CopyKeyValue(*key, record, c.key);
        p.keyPath = c.keyNum;
        // The key is named but its place is not known yet; positionOn() fetches it from the record
        // when a get next or previous asks.
        p.hasKeyPos = false;
        p.edge = Edge::None;
        p.recId = id;
        // A new record's version counts from 1; update() and remove() compare against it.
        p.recVer = 1;
        p.current = true;
    }
    return status::Success;
}

int16_t RecordManager::update(Call& c, Position& p)
{
    if (p.readOnly)
        return status::AccessDenied;
    if (!p.current)
        return status::InvalidPositioning;
    const FileSpec& spec = p.file->spec();
    if (!c.data)
        return status::DataBufferTooShort;
    if (const int16_t st = spec.checkLength(c.len))
        return st;
    const KeyDef* key = spec.key(c.keyNum);
    if (key && c.keyLen < key->length())
        return status::KeyBufferTooShort;
    const std::string_view record(reinterpret_cast<const char*>(c.data), c.len);
    // The checks run inside the write, after the writer gate is taken, so another client cannot
    // change the record between check and update.
    write(p.file, [&](Table& t) {
        Row old;
        // If this position read version 3 and another client has since stored version 4, the
        // update stops with Conflict instead of overwriting that change.
        if (!t.fetch(p.recId, nullptr, old) || old.ver != p.recVer)
            throw StorageError{status::Conflict};
        if (p.file->locks().recordLockedByOther(p.recId))
            throw StorageError{status::RecordInUse};
        if (Damaged(spec, old))
            throw StorageError{status::IoError};
        for (const auto& [number, k] : spec.keys) {
            // Encoded values are compared, so a change that leaves the key equal passes, such as
            // another letter case in a case-insensitive key.
            if (!k.modifiable() && EncodeRecordKey(k, old.data) != EncodeRecordKey(k, record))
                throw StorageError{status::KeyNotModifiable};
        }
        t.update(p.recId, old.data, record);
    });
    // Follows the version of the stored record, so the same position can update it again without a
    // false conflict.
    ++p.recVer;
    // The new data may have moved the record along the key, so its old place is dropped and looked
    // up again on demand.
    p.hasKeyPos = false;
    if (key) {
        CopyKeyValue(*key, record, c.key);
        p.keyPath = c.keyNum;
    }
    // Outside a transaction the update ends the record's lock; inside one it stays until
    // endTransaction().
    if (!txn_)
        releaseRecord(p, p.recId);
    return status::Success;
}

int16_t RecordManager::remove(Position& p)
{
    if (p.readOnly)
        return status::AccessDenied;
    if (!p.current)
        return status::InvalidPositioning;
    // The key place must be read while the record still exists, since a get next after the delete
    // starts from that place.
    if (const KeyDef* key = p.file->spec().key(p.keyPath); key && !p.hasKeyPos) {
        if (const int16_t st = positionOn(p, *key, p.keyPath))
            return st;
    }
    write(p.file, [&](Table& t) {
        Row old;
        if (!t.fetch(p.recId, nullptr, old) || old.ver != p.recVer)
            throw StorageError{status::Conflict};
        if (p.file->locks().recordLockedByOther(p.recId))
            throw StorageError{status::RecordInUse};
        t.remove(p.recId);
    });
    // A second delete or an update is now refused, but the key place and record id stay, so a walk
    // can go on from the gap.
    p.current = false;
    if (!txn_)
        releaseRecord(p, p.recId);
    return status::Success;
}

// Puts the position on the key for a get next or previous: from its place on that key, or
// from the record it stands on after a physical positioning.
int16_t RecordManager::positionOn(Position& p, const KeyDef& key, int keyNum)
{
    // With a place on key 0, a get next on key 1 is refused. A path of -1, left by a step, lets a
    // walk start on whichever key is asked for.
    if (p.keyPath != keyNum && p.keyPath != -1)
        return status::DifferentKeyNumber;
    // Standing past an end is a place too, so no record is needed then.
    if (p.keyPath == keyNum && (p.hasKeyPos || p.edge != Edge::None))
        return status::Success;
    Row row;
    // An id of 0 means no record has been reached yet.
    if (p.recId == 0 || !reader(*p.file).fetch(p.recId, &key, row))
        return status::InvalidPositioning;
    p.keyPath = keyNum;
    p.keyPos = row.key;
    // The sequence tells records with equal keys apart, so a walk resumes behind this very record
    // and not at its first duplicate.
    p.seqPos = row.seq;
    p.hasKeyPos = true;
    p.edge = Edge::None;
    return status::Success;
}

bool RecordManager::findRow(Call& c, Position& p, const KeyDef& key, Get kind, Row& row, int16_t& failure)
{
    Table& t = reader(*p.file);
    std::string value;
    if (kind == Get::Equal || kind == Get::Greater || kind == Get::GreaterOrEqual || kind == Get::Less ||
        kind == Get::LessOrEqual)
        value = EncodeBufferKey(key, c.key);
    // Outside a transaction's writes, and without a lock to take, the file answers a look it
    // answered before while no client has changed it since.
    const bool kept = !c.bias && &t == &p.file->table();
    auto seek = [&](Seek how) { return kept ? p.file->seekKept(key, how, value, row) : t.seek(key, how, value, 0, row); };
    switch (kind) {
    case Get::Equal:
        failure = status::KeyNotFound;
        // The search lands on the nearest key at or above the value, so it must still be compared:
        // looking for 5 among 3 and 7 finds 7 and fails.
        return seek(Seek::GreaterOrEqual) && row.key == value;
    case Get::Greater: return seek(Seek::Greater);
    case Get::GreaterOrEqual: return seek(Seek::GreaterOrEqual);
    case Get::Less: return seek(Seek::Less);
    case Get::LessOrEqual:
        // An equal key gives its first duplicate, as get equal does; else the last lower one.
        if (seek(Seek::GreaterOrEqual) && row.key == value)
            return true;
        return seek(Seek::Less);
    case Get::First: return seek(Seek::First);
    case Get::Last: return seek(Seek::Last);
    case Get::Next:
    case Get::Previous: {
        if ((failure = positionOn(p, key, c.keyNum)))
            return false;
        // Set after positionOn(), which has just overwritten the failure with its zero success
        // status.
        failure = status::EndOfFile;
        const bool next = kind == Get::Next;
        // Before the first record, get next starts at the first one and get previous stays at the
        // end of file.
        if (p.edge == Edge::BeforeFirst)
            return next && t.seek(key, Seek::First, {}, 0, row);
        if (p.edge == Edge::AfterLast)
            return !next && t.seek(key, Seek::Last, {}, 0, row);
        return readAhead(p, t, key, next, row);
    }
    }
    return false;
}

bool RecordManager::readAhead(Position& p, Table& t, const KeyDef& key, bool forward, Row& row)
{
    // The mark is taken before reading, so a change made meanwhile only costs a fresh read.
    const DataFile::ChangeMark mark = p.file->changeMark();
    // Kept rows serve only while some are left, the direction is the same and no change was noted.
    // An unset mark forces a fresh read too.
    if (p.aheadNext == p.aheadCount || p.aheadForward != forward || !mark || mark != p.aheadMark) {
        // From 0 the batch becomes 4, then 8, 16 and on to 256, so a short walk reads little and a
        // long one makes few queries.
        p.batch = std::clamp(p.batch * 2, FirstBatch, LargestBatch);
        p.aheadNext = 0;
        p.aheadCount = 0; // nothing is kept should the read fail
        // Reads from the last delivered row, whose key and sequence deliver() stored, so a refill
        // neither repeats nor skips duplicates.
        p.aheadCount = t.seekRows(key, forward ? Seek::After : Seek::Before, p.keyPos, p.seqPos, p.batch, p.ahead);
        p.aheadForward = forward;
        p.aheadMark = mark;
    }
    if (p.aheadNext == p.aheadCount)
        return false;
    // The row takes the record's buffers; the read-ahead slot keeps the row's for the next batch.
    std::swap(row, p.ahead[p.aheadNext++]);
    return true;
}

void RecordManager::dropAhead(Position& p)
{
    p.aheadNext = p.aheadCount = 0;
    // Back to 0, so the next walk starts with the smallest batch again.
    p.batch = 0;
}

void RecordManager::dropAllAhead()
{
    for (auto& [handle, p] : positions_)
        dropAhead(p);
}

int16_t RecordManager::get(Call& c, Position& p, Get kind)
{
    const KeyDef* key = p.file->spec().key(c.keyNum);
    if (!key)
        return status::InvalidKeyNumber;
    // Checked up front because a search may read length() bytes from the key buffer and deliver()
    // writes as many into it.
    if (c.keyLen < key->length())
        return status::KeyBufferTooShort;
    // One row is reused across calls so that its buffers need not be allocated again.
    Row& row = found_;
    int16_t failure = status::EndOfFile;
    if (!findRow(c, p, *key, kind, row, failure)) {
        // A failed get equal returns KeyNotFound and so leaves the position where it was; running
        // off an end moves it.
        if (failure == status::EndOfFile) {
            // Past either end: a walk in the other direction starts from that end.
            const bool forward = kind == Get::Next || kind == Get::Greater || kind == Get::GreaterOrEqual;
            const bool backward = kind == Get::Previous || kind == Get::Less || kind == Get::LessOrEqual;
            if (forward || backward) {
                p.keyPath = c.keyNum;
                p.hasKeyPos = false;
                // After a get greater finds nothing, a get previous thus returns the last record
                // of the key.
                p.edge = forward ? Edge::AfterLast : Edge::BeforeFirst;
                p.current = false;
            }
        }
        return failure;
    }
    return deliver(c, p, row, key, c.keyNum);
}

int16_t RecordManager::step(Call& c, Position& p, Step how)
{
    // Without a current place, stepping forward starts at the first record and stepping back at
    // the last.
    if (p.recId == 0 && how == Step::Next)
        how = Step::First;
    if (p.recId == 0 && how == Step::Previous)
        how = Step::Last;
    Row& row = found_;
    if (!reader(*p.file).step(how, p.recId, row))
        return status::EndOfFile;
    // No key goes with a physical step, so the path becomes -1 and the key buffer stays as it was.
    return deliver(c, p, row, nullptr, -1);
}

int16_t RecordManager::getDirect(Call& c, Position& p)
{
    if (!c.data || c.len < 4)
        return status::DataBufferTooShort;
    const KeyDef* key = p.file->spec().key(c.keyNum);
    if (!key)
        return status::InvalidKeyNumber;
    if (c.keyLen < key->length())
        return status::KeyBufferTooShort;
    Row& row = found_;
    // The address is the four-byte little-endian record id that getPosition() hands out.
    if (!reader(*p.file).fetch(ReadU32(c.data), key, row))
        return status::InvalidRecordAddress;
    return deliver(c, p, row, key, c.keyNum);
}

// Hands a found record to the caller (locking it first when a lock bias asks) and makes it
// the position's current record.
int16_t RecordManager::deliver(Call& c, Position& p, Row& row, const KeyDef* key, int keyNum)
{
    const FileSpec& spec = p.file->spec();
    // Tested before a lock is taken or the position moves, so a damaged record leaves both
    // unchanged.
    if (Damaged(spec, row))
        return status::IoError;
    if (c.bias) {
        if (const int16_t st = lockRecord(p, row.id, c.bias))
            return st;
        // Read again under the lock: the record may have changed while we waited.
        if (!reader(*p.file).fetch(row.id, key, row))
            return status::Conflict;
        if (Damaged(spec, row))
            return status::IoError;
    }
    int16_t result = status::Success;
    if (!c.data) {
        result = status::DataBufferTooShort;
    } else if (row.data.size() > c.len) {
        // The buffer gets as much as fits and the position still moves: a 100-byte record read
        // into 40 bytes gives its first 40 with DataBufferTooShort, and the next read goes on
        // behind it.
        std::memcpy(c.data, row.data.data(), c.len);
        result = status::DataBufferTooShort;
    } else {
        std::memcpy(c.data, row.data.data(), row.data.size());
        c.len = uint32_t(row.data.size());
    }
    if (key)
        CopyKeyValue(*key, row.data, c.key);
    p.keyPath = keyNum;
    p.hasKeyPos = key != nullptr;
    // Moves the key out of the row, so this must come after the last use of row.key.
    p.keyPos = std::move(row.key);
    p.seqPos = row.seq;
    p.edge = Edge::None;
    p.recId = row.id;
    p.recVer = row.ver;
    p.current = true;
    return result;
}

int16_t RecordManager::lockRecord(Position& p, int64_t id, int bias)
{
    const bool single = bias == op::SingleWait || bias == op::SingleNoWait;
    // The two waiting biases allow lockWaitMs_; the others pass a wait of 0.
    const int wait = (bias == op::SingleWait || bias == op::MultipleWait) ? lockWaitMs_ : 0;
    // Asking again for a lock this position holds in the same manner succeeds without taking it a
    // second time, so one release is enough.
    if (single ? p.singleLock == id : p.multiLocks.count(id) > 0)
        return status::Success;
    if (!p.file->lockRecord(id, wait))
        return status::RecordInUse;
    // A position has one single lock at most. The old one goes after the new one is granted, so a
    // refused request leaves it in place.
    if (single) {
        if (p.singleLock)
            p.file->unlockRecord(p.singleLock);
        p.singleLock = id;
    } else {
        p.multiLocks.insert(id);
    }
    return status::Success;
}

void RecordManager::releaseRecord(Position& p, int64_t id)
{
    // A record can be locked both singly and as one of several; each lock was taken separately and
    // is given back separately.
    if (p.singleLock == id) {
        p.file->unlockRecord(id);
        p.singleLock = 0;
    }
    if (p.multiLocks.erase(id))
        p.file->unlockRecord(id);
}

void RecordManager::releaseLocks(Position& p)
{
    // Record id 0 stands for no single lock.
    if (p.singleLock)
        p.file->unlockRecord(p.singleLock);
    p.singleLock = 0;
    for (const int64_t id : p.multiLocks)
        p.file->unlockRecord(id);
    p.multiLocks.clear();
}

int16_t RecordManager::unlock(Call& c, Position& p)
{
    // Key number -1 frees the one multiple lock whose address is in the data buffer, -2 frees all
    // multiple locks, and other numbers free the single lock.
    if (c.keyNum == -1) {
        if (!c.data || c.len < 4)
            return status::DataBufferTooShort;
        const int64_t id = ReadU32(c.data);
        // An address not locked by this position erases nothing, so no unlock is sent, and the
        // call still succeeds.
        if (p.multiLocks.erase(id))
            p.file->unlockRecord(id);
    } else if (c.keyNum == -2) {
        for (const int64_t id : p.multiLocks)
            p.file->unlockRecord(id);
        p.multiLocks.clear();
    } else if (p.singleLock) {
        p.file->unlockRecord(p.singleLock);
        p.singleLock = 0;
    }
    return status::Success;
}

int16_t RecordManager::getPosition(Call& c, Position& p)
{
    if (!p.current)
        return status::InvalidPositioning;
    if (!c.data || c.len < 4)
        return status::DataBufferTooShort;
    // The id is cut to 32 bits because the address field has four bytes.
    PutU32(c.data, uint32_t(p.recId));
    c.len = 4;
    return status::Success;
}

int16_t RecordManager::stat(Call& c, Position& p)
{
    const FileSpec& spec = p.file->spec();
    Table& t = reader(*p.file);
    const int64_t records = t.count();
    // Starts with the fixed file part; WriteKeySpecs then appends 16 bytes per segment, so a
    // two-segment key and a plain one add 48.
    std::string out(FileSpecSize, '\0');
    auto put16 = [&](int at, int v) { out[at] = char(v & 0xFF); out[at + 1] = char((v >> 8) & 0xFF); };
    put16(0, spec.recordLength);
    put16(2, spec.pageSize);
    put16(4, int(spec.keys.size()));
    PutU32(reinterpret_cast<uint8_t*>(out.data()) + 6, uint32_t(records));
    put16(10, spec.fileFlags);
    for (const auto& [number, key] : spec.keys) {
        // Without duplicates each record has its own value, so the record count serves and the
        // costlier count of distinct values is skipped.
        const int64_t unique = key.duplicates() ? t.distinctValues(key) : records;
        WriteKeySpecs(key, uint32_t(unique), uint8_t(number), out);
    }
    // The size is known once all keys are written. A short buffer gets nothing at all, unlike a
    // record read.
    if (!c.data || c.len < out.size())
        return status::DataBufferTooShort;
    std::memcpy(c.data, out.data(), out.size());
    c.len = uint32_t(out.size());
    return status::Success;
}

int16_t RecordManager::setOwner(Call& c, Position& p)
{
    if (txn_)
        return status::NotAllowedInTransaction;
    const std::string name = OwnerName(c.data, c.len);
    // The name must come twice, in the data and in the key buffer, and agree within its first
    // eight characters. The key number is the mode, 0 to 3.
    if (name.empty() || name != OwnerName(c.key, c.keyLen) || c.keyNum < 0 || c.keyNum > 3)
        return status::InvalidOwner;
    // An existing owner is not replaced, even when the same name is given.
    if (p.file->spec().ownerMode >= 0)
        return status::OwnerAlreadySet;
    p.file->setOwner(name, c.keyNum);
    return status::Success;
}

int16_t RecordManager::createIndex(Call& c, Position& p)
{
    if (txn_)
        return status::NotAllowedInTransaction;
    if (p.readOnly)
        return status::AccessDenied;
    const FileSpec& spec = p.file->spec();
    std::vector<KeyDef> keys;
    int consumed = 0;
    if (!c.data)
        return status::DataBufferTooShort;
    // The length is capped because ParseKeys takes an int; a larger value would turn negative.
    if (const int16_t st = ParseKeys(c.data, int(std::min<uint32_t>(c.len, INT_MAX)), 1, spec.recordLength, keys, consumed))
        return st;
    // Adding 128 to the key number asks for that number; otherwise the lowest free one.
    const uint8_t asked = uint8_t(c.keyNum);
    // Key number -123 is 85 hex as a byte and asks for key 5. Without the top bit, keys 0, 1 and 3
    // in use give number 2.
    int number = asked & 0x7F;
    if (!(asked & 0x80)) {
        number = 0;
        while (spec.keys.count(number))
            ++number;
    }
    const int16_t st = p.file->addKey(keys.front(), number);
    // Done whatever the outcome, so no position goes on with a key place from before the change.
    forgetCurrency(*p.file);
    return st;
}

int16_t RecordManager::dropIndex(Call& c, Position& p)
{
    if (txn_)
        return status::NotAllowedInTransaction;
    if (p.readOnly)
        return status::AccessDenied;
    // Adding 128 keeps the numbers of the keys above; otherwise they move down by one.
    const uint8_t asked = uint8_t(c.keyNum);
    // Key number 2 drops key 2 and moves key 3 down to 2; -126, which is 82 hex, drops key 2 and
    // leaves key 3 its number.
    const int16_t st = p.file->dropKey(asked & 0x7F, !(asked & 0x80));
    forgetCurrency(*p.file);
    return st;
}

void RecordManager::forgetCurrency(const DataFile& file)
{
    // A key number may now mean another key, so each position on this file forgets its path. The
    // current record stays, and positionOn() can find its place on a key again from there.
    for (auto& [handle, p] : positions_) {
        if (p.file.get() == &file && p.keyPath >= 0) {
            p.keyPath = -1;
            p.hasKeyPos = false;
            p.edge = Edge::None;
        }
    }
}

} // namespace platform::btrieve
