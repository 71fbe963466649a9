#pragma once
// One data file: a SQLite database at the file's path holding the file's specification, its
// records and one byte-comparable column and index per key.
#include "platform/btrieve/KeySpec.h"
#include "platform/btrieve/LockFile.h"
#include "platform/btrieve/Sqlite.h"

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform::btrieve {

constexpr int FileSpecSize = 16;
constexpr uint16_t VariableLengthFlag = 0x0001;

struct FileSpec {
    int recordLength = 0;
    int pageSize = 0;
    int fileFlags = 0;
    std::map<int, KeyDef> keys; // by key number
    int ownerMode = -1;         // -1: no owner name
    std::string ownerSalt, ownerHash;

    const KeyDef* key(int number) const;
    // Status 22 unless `length` is a record length the file takes.
    int16_t checkLength(uint64_t length) const;
};

// A record as the storage gives it; key and seq are its position on the key asked for.
struct Row {
    int64_t id = 0, ver = 0;
    std::string data;
    std::string key;
    int64_t seq = 0;
};

enum class Seek { First, Last, GreaterOrEqual, Greater, Less, After, Before };
enum class Step { First, Last, Next, Previous };

// The records of one data file as seen through one connection (its own, or a transaction's
// connection where the file is attached under `schema`).
class Table {
public:
    Table(Connection& connection, std::string schema, const FileSpec& spec)
        : db_(connection), schema_(std::move(schema)), spec_(spec) {}

    bool seek(const KeyDef& key, Seek how, std::string_view value, int64_t seq, Row& row);
    // Up to limit records from the place, nearest first, into rows (whose elements are reused);
    // gives how many.
    size_t seekRows(const KeyDef& key, Seek how, std::string_view value, int64_t seq, int limit,
                    std::vector<Row>& rows);
    bool fetch(int64_t id, const KeyDef* key, Row& row);
    bool step(Step how, int64_t fromId, Row& row);
    // Inserts and gives the new record's id; a duplicate unique key throws status 5.
    int64_t insert(std::string_view data);
    // Replaces the record's data; `oldData` is what it holds now.
    void update(int64_t id, std::string_view oldData, std::string_view data);
    void remove(int64_t id);
    int64_t count();
    int64_t distinctValues(const KeyDef& key);
    // Lets go of the statements it keeps (its connection's were freed, or the keys changed).
    void forget()
    {
        prepared_.clear();
        updates_.clear();
    }

private:
    // The statements of this table, kept by kind and key so that a call finds its statement
    // without building its text.
    enum Kind { SeekBase = 0, FetchKind = 8, StepBase = 9, InsertKind = 13, RemoveKind, CountKind, DistinctKind };
    template <typename Text> Statement& prepared(int kind, const KeyDef* key, Text text);
    Statement& seekStatement(const KeyDef& key, Seek how);
    std::string columns(const KeyDef* key) const;
    static void read(Statement& s, bool withKey, Row& row);
    bool readOne(Statement& s, bool withKey, Row& row);
    // Binds the record's key values from parameter 2 on (encoded into keys_, which they stay in
    // until the statement is reset); gives the next parameter.
    int bindKeys(Statement& s, std::string_view data);

    Connection& db_;
    std::string schema_;
    const FileSpec& spec_;
    std::unordered_map<int, Statement*> prepared_;
    // The update statements by the keys they set ('1' for each key that changes, in key order).
    std::unordered_map<std::string, Statement*> updates_;
    std::string changed_;
    std::vector<std::string> keys_;
};

// A file on disk, whatever path names it: while a data file is open its inode stays in use, so
// no other file can take its number.
struct FileId {
    uint64_t device = 0, inode = 0;
    bool operator==(const FileId&) const = default;
};
struct FileIdHash {
    size_t operator()(const FileId& id) const { return std::hash<uint64_t>()(id.inode * 31 + id.device); }
};
// When a file was last written, as its status shows it: any write, by any process, moves its
// modification and change times.
struct FileTimes {
    int64_t modified = 0, changed = 0, size = 0; // times in nanoseconds
    bool operator==(const FileTimes&) const = default;
    // Written long enough ago that any write from now on shows as other times, however coarse the
    // file system's clock.
    bool settled() const;
};
// The file a path names now, with its times; false when it names none (errno tells why).
bool IdentifyFile(const std::string& path, FileId& id, FileTimes* times = nullptr);

class DataFile {
public:
    // Operation 14: makes a data file from a file specification and its key specifications.
    static int16_t Create(const std::string& path, const uint8_t* spec, uint64_t specLength,
                          bool overwrite);

    // Opens the data file at a canonical path; throws StorageError.
    explicit DataFile(const std::string& path);

    // A file that no position has open stays idle for reuse: it holds no lock and nothing of it
    // blocks another client. It serves again when a path names its file (FileId) once more: it
    // takes its open marker back and, when another client committed anything meanwhile (keys,
    // owner name, ...), reads the specification again. `times` are the file's times as the path
    // showed them: while they are those of a file that was settled when its change counter was
    // last read, nobody has written it since and the counter is not read again. False: it cannot
    // serve, a new open must read the file.
    void becomeIdle();
    bool resume(const FileTimes& times);

    const std::string& path() const { return path_; }
    const FileId& id() const { return id_; }
    FileSpec& spec() { return spec_; }
    Connection& connection() { return db_; }
    Table& table() { return table_; }
    LockFile& locks() { return locks_; }

    // Record locks of this process, counted so that two positions may hold the same record.
    bool lockRecord(int64_t id, int waitMs);
    void unlockRecord(int64_t id);

    bool ownerMatches(const std::string& name) const;
    void setOwner(const std::string& name, int mode);

    // Marks a change of the file's records: the 16 bytes of the file header from SQLite's change
    // counter on (every commit of any process moves the counter; SQLite compares the same bytes to
    // trust what it keeps of the file) with the writes of this process, committed or not.
    // Nothing when the header cannot be read.
    struct Mark {
        std::array<unsigned char, 16> header;
        uint64_t localWrites;
        bool operator==(const Mark&) const = default;
    };
    using ChangeMark = std::optional<Mark>;
    ChangeMark changeMark();
    // A look on a key through the file's own connection (Table::seek), answered from what the same
    // look found before while the file's change mark stays as it was then: one read of the mark
    // instead of a read of the file. The mark is read first, so a commit meanwhile only makes the
    // answer unused.
    bool seekKept(const KeyDef& key, Seek how, std::string_view value, Row& row);
    void noteWrite() { ++localWrites_; }
    // After a commit of this process: what it committed changed no specification.
    void noteCommitted();

    // Operations 31 and 32; the file must be open by this process alone.
    int16_t addKey(const KeyDef& key, int number);
    int16_t dropKey(int number, bool renumber);

    // The files of a transaction that has this file's connection as its main database are
    // attached to it under a schema name each, and stay attached for the next transaction.
    // Gives the schema of the file, attaching it (and detaching one that `busy` does not name
    // when every name is taken); throws StorageError.
    std::string attach(const std::shared_ptr<DataFile>& file, const std::vector<std::string>& busy);
    // A fresh connection in place of one that could not end its transaction.
    void reopen();

private:
    // SQLite's change counter in the file header: every commit of any client moves it.
    std::optional<uint32_t> changeCounter();
    bool readHeader(int offset, unsigned char* bytes, int count);
    void load();
    // load() and the specification's mark, read from one state of the file.
    void loadSpec();

    struct Attachment {
        std::weak_ptr<DataFile> file;
        std::string schema;
        uint64_t lastUse = 0;
    };

    std::string path_;
    FileId id_;
    Connection db_;
    LockFile locks_;
    FileSpec spec_;
    Table table_;
    std::map<int64_t, int> recordLocks_;
    uint64_t localWrites_ = 0;
    std::optional<uint32_t> seenCounter_; // the file as this process last knew its specification
    std::optional<FileTimes> settledAtSeen_; // its settled times before seenCounter_ was read
    bool openHeld_ = true;
    sqlite3_file* file_ = nullptr; // the connection's main database file
    std::map<std::string, Attachment> attached_; // by path
    uint64_t attachUses_ = 0;
    // What seekKept found, by the look (how, key, value), while keptMark_ holds.
    struct Found {
        bool found;
        Row row;
    };
    ChangeMark keptMark_;
    std::unordered_map<std::string, Found> kept_;
    std::string keptLook_;
};

} // namespace platform::btrieve
