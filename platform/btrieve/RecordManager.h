#pragma once
// The record manager behind BTRCALL: position blocks, currency, locks and the transaction of
// this process (one client per process).
#include "platform/btrieve/DataFile.h"
#include "platform/btrieve/Transaction.h"

#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>

namespace platform::btrieve {

class RecordManager {
public:
    RecordManager();
    int16_t call(uint16_t operation, uint8_t* positionBlock, uint8_t* data, uint32_t* dataLength,
                 uint8_t* key, uint8_t keyLength, int8_t keyNumber);
    void setLockWait(int milliseconds) { lockWaitMs_ = milliseconds; }

private:
    enum class Edge { None, BeforeFirst, AfterLast };
    enum class Get { Equal, Next, Previous, Greater, GreaterOrEqual, Less, LessOrEqual, First, Last };

    // What one open position block knows: its file, its place on a key or in physical order,
    // the record it stands on and the locks it holds.
    struct Position {
        std::shared_ptr<DataFile> file;
        bool readOnly = false;
        int keyPath = -1;
        bool hasKeyPos = false;
        std::string keyPos;
        int64_t seqPos = 0;
        Edge edge = Edge::None;
        int64_t recId = 0, recVer = 0;
        bool current = false;
        int64_t singleLock = 0;
        std::set<int64_t> multiLocks;
        // Records read ahead by a walk (the next one at aheadNext, aheadCount in all), valid
        // while the file's change mark stays.
        std::vector<Row> ahead;
        size_t aheadNext = 0, aheadCount = 0;
        bool aheadForward = true;
        DataFile::ChangeMark aheadMark;
        int batch = 0;
    };

    struct Call {
        uint8_t* pos;
        uint8_t* data;
        uint32_t& len;
        uint8_t* key;
        uint8_t keyLen;
        int keyNum;
        int bias;
    };

    int16_t dispatch(int base, Call& c);
    Position* find(const uint8_t* pos);

    int16_t open(Call& c);
    int16_t close(Call& c, Position& p);
    int16_t create(Call& c);
    int16_t insert(Call& c, Position& p);
    int16_t update(Call& c, Position& p);
    int16_t remove(Position& p);
    int16_t get(Call& c, Position& p, Get kind);
    int16_t step(Call& c, Position& p, Step how);
    int16_t getDirect(Call& c, Position& p);
    int16_t getPosition(Call& c, Position& p);
    int16_t stat(Call& c, Position& p);
    int16_t unlock(Call& c, Position& p);
    int16_t setOwner(Call& c, Position& p);
    int16_t createIndex(Call& c, Position& p);
    int16_t dropIndex(Call& c, Position& p);
    int16_t reset();
    int16_t endTransaction(bool commit);

    bool findRow(Call& c, Position& p, const KeyDef& key, Get kind, Row& row, int16_t& failure);
    int16_t positionOn(Position& p, const KeyDef& key, int keyNum);
    bool readAhead(Position& p, Table& t, const KeyDef& key, bool forward, Row& row);
    static void dropAhead(Position& p);
    void dropAllAhead();
    int16_t lockRecord(Position& p, int64_t id, int bias);
    int16_t deliver(Call& c, Position& p, Row& row, const KeyDef* key, int keyNum);
    void releaseLocks(Position& p);
    void releaseRecord(Position& p, int64_t id);
    void forgetCurrency(const DataFile& file);

    Table& reader(DataFile& file);
    template <typename Body> void write(const std::shared_ptr<DataFile>& file, Body body);

    // Open files by the file a path names. A file whose last position closes stays idle, the most
    // recently closed first, so that opening it again costs a check instead of a new file
    // (DataFile::resume); the oldest go beyond the limit.
    struct OpenFile {
        std::weak_ptr<DataFile> file;
        int positions = 0;
    };
    std::shared_ptr<DataFile> openFile(const FileId& id, const FileTimes& times, const std::string& path);
    void closeFile(const std::shared_ptr<DataFile>& file);
    void forgetIdle(const FileId& id);
    void idleAfterTransaction();
    // After a fork the child leaves everything of its parent alone and starts afresh.
    void leaveInheritedState();

    std::unordered_map<uint32_t, Position> positions_;
    uint32_t nextHandle_ = 0;
    std::unordered_map<FileId, OpenFile, FileIdHash> files_;
    std::deque<std::shared_ptr<DataFile>> idle_;
    std::unique_ptr<Transaction> txn_;
    Row found_; // the record a call reads, kept so that its buffers serve the next call
    int lockWaitMs_ = 10000;
    uint32_t pid_;
};

} // namespace platform::btrieve
