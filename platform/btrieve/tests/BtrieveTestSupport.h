#pragma once
// A client of the record manager for tests: one position block, a 255-byte key buffer, and
// records laid out byte by byte.
#include "platform/btrieve/BtrCall.h"
#include "platform/btrieve/Statuses.h"
#include "platform/btrieve/fixture/DataFileBuilder.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>

namespace btrtest {

using namespace platform::btrieve;

// A record of `length` bytes, filled field by field.
class Record {
public:
    explicit Record(int length) : bytes_(length, '\0') {}
    Record& text(int at, int width, const QByteArray& value, char pad = ' ')
    {
        for (int i = 0; i < width; ++i)
            bytes_[at + i] = i < value.size() ? value[i] : pad;
        return *this;
    }
    template <typename T> Record& number(int at, T value)
    {
        std::memcpy(bytes_.data() + at, &value, sizeof value);
        return *this;
    }
    operator QByteArray() const { return bytes_; }

private:
    QByteArray bytes_;
};

template <typename T> T NumberAt(const QByteArray& bytes, int at)
{
    T value{};
    std::memcpy(&value, bytes.constData() + at, sizeof value);
    return value;
}

class Client {
public:
    char pos[128] = {};
    QByteArray key = QByteArray(255, '\0');
    QByteArray data;

    // Calls with `data` as the data buffer, sized to `length` (or the data's own size).
    int16_t call(uint16_t operation, int keyNumber = 0, int length = -1)
    {
        uint32_t len = uint32_t(length < 0 ? data.size() : length);
        if (data.size() < qsizetype(len))
            data.resize(len, '\0');
        const int16_t status = ZynBtrCall(operation, pos, data.data(), &len, key.data(), 255, int8_t(keyNumber));
        data.truncate(len);
        return status;
    }
    int16_t open(const QString& path, const QByteArray& owner = {}, int mode = 0)
    {
        setKey(QFile::encodeName(path) + '\0');
        data = owner + '\0';
        return call(op::Open, mode);
    }
    int16_t close()
    {
        data = QByteArray(1, '\0');
        return call(op::Close);
    }
    int16_t insert(const QByteArray& record, int keyNumber = 0)
    {
        data = record;
        return call(op::Insert, keyNumber);
    }
    int16_t update(const QByteArray& record, int keyNumber = 0)
    {
        data = record;
        return call(op::Update, keyNumber);
    }
    // A get with a key value in the key buffer; the record comes back in `data`.
    int16_t get(uint16_t operation, int keyNumber, const QByteArray& keyValue = {}, int length = 512)
    {
        if (!keyValue.isNull())
            setKey(keyValue);
        data = QByteArray(length, '\0');
        return call(operation, keyNumber, length);
    }
    int16_t simple(uint16_t operation, int keyNumber = 0)
    {
        data = QByteArray(4, '\0');
        return call(operation, keyNumber);
    }
    void setKey(const QByteArray& value)
    {
        key.fill('\0');
        std::memcpy(key.data(), value.constData(), size_t(std::min<qsizetype>(value.size(), 255)));
    }
};

inline QString Path(const QTemporaryDir& dir, const char* name) { return dir.filePath(QString::fromLatin1(name)); }

} // namespace btrtest
