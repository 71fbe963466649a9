#pragma once
// One open Btrieve file: its position block, its key buffer, the caller's record buffer and one
// method per Btrieve operation. Every Pastel table class derives from it. No method raises:
// each gives the Btrieve status (0 success, -1 without data buffer or file path).
// Not thread-safe: one thread uses an object at a time.
#include <QString>

#include <array>
#include <cstdint>
#include <memory>

namespace components {

#pragma pack(push, 1)
// One Btrieve key-segment specification (16 bytes, little-endian).
struct BTI_KEY_DESC {
    int16_t Position;
    int16_t Length;
    int16_t KeyFlags;
    int32_t NumUnique;
    uint8_t ExtKeyType;
    uint8_t NullVal;
    uint8_t Reserv[2];
    uint8_t KeyNumber;
    uint8_t ACSNumber;
};
#pragma pack(pop)
static_assert(sizeof(BTI_KEY_DESC) == 16);

using BTI_KEY_ARRAY = std::array<BTI_KEY_DESC, 265>;
using PosBlkType = std::array<char, 128>;

class BFile {
public:
    static constexpr int KeyBufferSize = 255;
    static constexpr int StatBufferSize = 4521;

    BFile() = default;
    BFile(const BFile&) = delete;
    BFile& operator=(const BFile&) = delete;

    void Init();

    // Linux has no short names: the full path, its parts matched without regard to case. A path
    // that names no file is kept as given, or emptied when it holds a blank.
    void SetFilePath(const QString& s);
    // The same with the file that s names already found (ResolveFileNameIgnoringCase or a
    // FolderListing; empty when none).
    void SetFoundFilePath(const QString& s, const QString& found);
    QString GetFilePath() const { return FilePath; }

    void SetDataBuffer(void* p) { DataBuffer = p; }
    void SetDataLength(uint16_t len) { DataLength = len; }
    uint16_t GetDataLength() const { return DataLength; }
    // A zeroed buffer of size bytes, owned (and freed) by this object; false when it cannot be had.
    bool MakeDataBuffer(uint16_t size);

    int16_t SetKey(int16_t key);
    int16_t GetKey() const { return KeyNumber; }
    void ClearKeyBuffer();
    // Copies size + 1 bytes of src (zero where src ends) into the key buffer from start; what
    // falls past the key buffer is not written.
    void PutKeyInfo(const QByteArray& src, int start, int size);

    void SetLockMethod(int16_t bias) { LockMethod = bias; }
    void ClearLockMethod() { LockMethod = 0; }
    int16_t getLockMethod() const { return LockMethod; }

    void SetLastStatus(int16_t status) { Status = status; }
    int16_t GetLastStatus() const { return Status; }

    int16_t CallBtrv(uint16_t operation);

    int16_t Open();
    int16_t Close();
    int16_t Insert();
    int16_t Update();
    int16_t Delete();
    int16_t GetEqual();
    int16_t GetNext();
    int16_t GetPrev();
    int16_t GetGT();
    int16_t GetGE();
    int16_t GetLT();
    int16_t GetLE();
    int16_t GetFirst();
    int16_t GetLast();
    int16_t getLastWithLock();
    int32_t GetRecLen();
    int32_t RecordCount();
    int16_t KeyExtKeyType(int16_t KeyNo);
    int16_t BeginTran();
    int16_t EndTran();
    int16_t AbortTran();
    bool InTransaction() const { return FInTransaction; }
    int16_t GetPosition(int32_t& Position);
    int16_t GetDirect(int32_t position);
    int16_t Stepnext();
    int16_t UnLock();
    int16_t ResetBtrv();
    int16_t BuildIndex(const BTI_KEY_ARRAY& KeyIdx, uint16_t aDataLen, int16_t aKeyNum);
    int16_t DropIndex();
    int16_t StepFirst();
    int16_t GetNextExtended(void* GNEBuffer, uint16_t pDataLen);
    bool IsOpen() const { return FileOpen; }
    bool TableExists() const;
    int16_t UpdateError() const { return FUpdateError; }

    int16_t Status = 0;
    bool FileOpen = false;
    QString FilePath;
    uint16_t DataLength = 0;
    int16_t KeyNumber = 0;
    void* DataBuffer = nullptr;
    int16_t LockMethod = 0;
    bool FInTransaction = false;
    int16_t FUpdateError = 0;
    std::array<char, KeyBufferSize> KeyBuffer{};
    PosBlkType PosBlock{};

private:
    // The statistics buffer of the Stat-based methods, read with a key buffer of their own.
    bool ReadStat(std::array<uint8_t, StatBufferSize>& stat);

    std::unique_ptr<char[]> FOwnedBuffer;
};

} // namespace components
