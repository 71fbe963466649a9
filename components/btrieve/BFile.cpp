/*
 * Turns each method into one Btrieve operation on the object's own position block, key buffer, key
 * number and current data buffer. The record and transaction methods go through CallBtrv, which
 * keeps the result in Status; the Stat methods and BuildIndex call BtrvCall directly and leave
 * Status alone. A caller sets the path, data buffer and data length before Open, and the position
 * block then ties later calls to that file. DataLength is shared by these calls and takes the
 * length each one returns, so a caller reading records of varying size sets it again before the
 * next.
 */
#include "components/btrieve/BFile.h"
#include "components/btrieve/BtrvCall.h"
#include "components/btrieve/FileNameCase.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <new>

namespace components {

namespace {
// Btrieve operation codes.
enum : uint16_t {
    BOpen = 0, BClose = 1, BInsert = 2, BUpdate = 3, BDelete = 4, BGetEqual = 5, BGetNext = 6,
    BGetPrev = 7, BGetGT = 8, BGetGE = 9, BGetLT = 10, BGetLE = 11, BGetFirst = 12, BGetLast = 13,
    BStat = 15, BEndTran = 20, BAbortTran = 21, BGetPosition = 22, BGetDirect = 23, BStepNext = 24,
    BUnlock = 27, BReset = 28, BCreateIndex = 31, BDropIndex = 32, BStepFirst = 33,
    BGetNextExtended = 36,
    BBeginConcurrentTran = 1019, // Begin Transaction 19 with the concurrent-transaction bias
};
} // namespace

// Call this on a closed file: it sends no Close, and zeroing the position block loses the link to
// an open one. Status, FUpdateError and a buffer from MakeDataBuffer are kept, though DataBuffer
// no longer points to that buffer.
void BFile::Init()
{
    FilePath.clear();
    PosBlock.fill(0);
    KeyBuffer.fill(0);
    DataBuffer = nullptr;
    DataLength = 0;
    KeyNumber = 0;
    LockMethod = 0;
    FileOpen = false;
    FInTransaction = false;
}

void BFile::SetFilePath(const QString& s) { SetFoundFilePath(s, ResolveFileNameIgnoringCase(s)); }

void BFile::SetFoundFilePath(const QString& s, const QString& found)
{
    FilePath = found;
    if (!FilePath.trimmed().isEmpty())
        return;
    // FilePath stays empty here, so Open gives -1 without a call; a path kept below lets Btrieve
    // give its own status for the missing file.
    if (s.contains(QLatin1Char(' ')))
        return;
    FilePath = s;
    FilePath.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

bool BFile::MakeDataBuffer(uint16_t size)
{
    // Size 0 still takes one byte, so that DataBuffer is not null and CallBtrv does not refuse. On
    // failure the earlier buffer stays in use. DataLength is left for the caller to set.
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[size == 0 ? 1 : size]());
    if (!buffer)
        return false;
    FOwnedBuffer = std::move(buffer);
    DataBuffer = FOwnedBuffer.get();
    return true;
}

int16_t BFile::SetKey(int16_t key)
{
    const int16_t previous = KeyNumber;
    KeyNumber = key;
    return previous;
}

void BFile::ClearKeyBuffer() { KeyBuffer.fill(0); }

void BFile::PutKeyInfo(const QByteArray& src, int start, int size)
{
    if (src.isEmpty() || size < 0 || start < 0)
        return;
    // size is the offset of the last byte, not a count: a 6-byte account at start 0 needs size 5.
    for (int i = 0; i <= size && start + i < KeyBufferSize; ++i)
        KeyBuffer[size_t(start + i)] = i < src.size() ? src[i] : '\0';
}

int16_t BFile::CallBtrv(uint16_t operation)
{
    if (!DataBuffer)
        Status = -1;
    else
        Status = BtrvCall(operation, PosBlock.data(), DataBuffer, KeyNumber, KeyBuffer.data(), DataLength);
    return Status;
}

int16_t BFile::Open()
{
    if (FilePath.isEmpty())
        return -1;
    // Btrieve takes the file name in the key buffer, so a key prepared before Open is lost.
    KeyBuffer.fill(0);
    // A path that fills the whole key buffer reaches Btrieve without its ending zero and is refused.
    const QByteArray path = QFile::encodeName(FilePath);
    std::memcpy(KeyBuffer.data(), path.constData(), size_t(std::min<qsizetype>(path.size(), KeyBufferSize)));
    FileOpen = CallBtrv(BOpen) == 0;
    return Status;
}

int16_t BFile::Close()
{
    CallBtrv(BClose);
    FileOpen = false;
    return Status;
}

int16_t BFile::Insert() { return CallBtrv(BInsert); }

// FUpdateError keeps the result of the last Update after other calls have overwritten Status.
int16_t BFile::Update()
{
    FUpdateError = 0;
    FUpdateError = CallBtrv(BUpdate);
    return Status;
}

int16_t BFile::Delete() { return CallBtrv(BDelete); }
// The lock bias is added to the operation code: 5 with bias 200 is sent as 205. GetNext and the
// other plain gets send their code without it.
int16_t BFile::GetEqual() { return CallBtrv(uint16_t(BGetEqual + LockMethod)); }
int16_t BFile::GetNext() { return CallBtrv(BGetNext); }
int16_t BFile::GetPrev() { return CallBtrv(BGetPrev); }
int16_t BFile::GetGT() { return CallBtrv(BGetGT); }
int16_t BFile::GetGE() { return CallBtrv(BGetGE); }
int16_t BFile::GetLT() { return CallBtrv(BGetLT); }
int16_t BFile::GetLE() { return CallBtrv(BGetLE); }
int16_t BFile::GetFirst() { return CallBtrv(BGetFirst); }
int16_t BFile::GetLast() { return CallBtrv(BGetLast); }
int16_t BFile::getLastWithLock() { return CallBtrv(uint16_t(BGetLast + LockMethod)); }

bool BFile::ReadStat(std::array<uint8_t, StatBufferSize>& stat)
{
    // A key buffer and length of its own keep the caller's key and DataLength as they were.
    std::array<char, KeyBufferSize> key{};
    uint16_t length = StatBufferSize;
    stat.fill(0);
    return BtrvCall(BStat, PosBlock.data(), stat.data(), -1, key.data(), length) == 0;
}

int32_t BFile::GetRecLen()
{
    std::array<uint8_t, StatBufferSize> stat;
    if (!ReadStat(stat))
        return 0;
    int16_t length;
    std::memcpy(&length, stat.data(), sizeof length);
    return length;
}

int32_t BFile::RecordCount()
{
    std::array<uint8_t, StatBufferSize> stat;
    if (!ReadStat(stat))
        return 0;
    int32_t count;
    // The record count is the four bytes at offset 6 of the statistics.
    std::memcpy(&count, stat.data() + 6, sizeof count);
    return count;
}

int16_t BFile::KeyExtKeyType(int16_t KeyNo)
{
    std::array<uint8_t, StatBufferSize> stat;
    ReadStat(stat);
    // A 16-byte file description comes first, then one 16-byte descriptor per key segment with its
    // type at offset 10: descriptor 2 gives 16 + 32 + 10 = 58. KeyNo thus counts segments, which
    // equals the key number only while each earlier key has one segment. The last one that fits is
    // 280, at 4,506.
    const int at = 26 + 16 * KeyNo;
    return (KeyNo < 0 || at >= StatBufferSize) ? 0 : stat[size_t(at)];
}

int16_t BFile::BeginTran()
{
    // With lock bias 200 the code sent is 1219. Only status 0 raises the flag.
    FInTransaction = CallBtrv(uint16_t(BBeginConcurrentTran + LockMethod)) == 0;
    return Status;
}

int16_t BFile::EndTran()
{
    CallBtrv(BEndTran);
    FInTransaction = false;
    return Status;
}

int16_t BFile::AbortTran()
{
    CallBtrv(BAbortTran);
    FInTransaction = false;
    return Status;
}

int16_t BFile::GetPosition(int32_t& Position)
{
    // The position comes back through the data buffer, so the caller's buffer and length are set
    // aside and restored whatever the status. This also works without a data buffer.
    void* const buffer = DataBuffer;
    const uint16_t length = DataLength;
    DataBuffer = &Position;
    DataLength = sizeof Position;
    CallBtrv(BGetPosition);
    DataBuffer = buffer;
    DataLength = length;
    return Status;
}

int16_t BFile::GetDirect(int32_t position)
{
    if (DataBuffer) {
        // The position goes in through the first four bytes of the buffer that receives the
        // record. DataLength must not exceed the real buffer, as that many bytes are cleared.
        std::memset(DataBuffer, 0, DataLength);
        std::memcpy(DataBuffer, &position, std::min<size_t>(sizeof position, DataLength));
    }
    return CallBtrv(BGetDirect);
}

int16_t BFile::Stepnext() { return CallBtrv(BStepNext); }

int16_t BFile::UnLock()
{
    // Cleared before the call, so the bias is gone even when the unlock fails.
    LockMethod = 0;
    return CallBtrv(BUnlock);
}

int16_t BFile::ResetBtrv()
{
    CallBtrv(BReset);
    FileOpen = false;
    return Status;
}

int16_t BFile::BuildIndex(const BTI_KEY_ARRAY& KeyIdx, uint16_t aDataLen, int16_t aKeyNum)
{
    // The call takes a writable buffer, hence a copy of the const array; the length is capped at
    // its 265 * 16 = 4,240 bytes.
    BTI_KEY_ARRAY copy = KeyIdx;
    const uint16_t length = std::min<uint16_t>(aDataLen, sizeof copy);
    uint16_t dataLength = length;
    return BtrvCall(BCreateIndex, PosBlock.data(), copy.data(), aKeyNum, KeyBuffer.data(), dataLength);
}

int16_t BFile::DropIndex() { return CallBtrv(BDropIndex); }
int16_t BFile::StepFirst() { return CallBtrv(BStepFirst); }

int16_t BFile::GetNextExtended(void* GNEBuffer, uint16_t pDataLen)
{
    if (!GNEBuffer) {
        Status = -1;
        return Status;
    }
    // The returned length stays in this local variable: neither the caller nor DataLength sees it.
    uint16_t length = pDataLen;
    Status = BtrvCall(BGetNextExtended, PosBlock.data(), GNEBuffer, KeyNumber, KeyBuffer.data(), length);
    return Status;
}

bool BFile::TableExists() const { return !FilePath.isEmpty() && QFileInfo::exists(FilePath); }

} // namespace components
