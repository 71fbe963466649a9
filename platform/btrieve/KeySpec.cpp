/*
 * Turns 16-byte key specifications into checked segment lists and back, and turns key values into
 * byte strings whose plain byte order is the key order. ParseKeys passes each segment through
 * CheckSegment, and the encoders rely on that: they index by position and length without testing
 * bounds again. EncodeRecordKey and EncodeBufferKey share EncodeSegment and differ in where a
 * segment's bytes lie, so a value from a key buffer matches the one built from the record.
 * CopyKeyValue gives the unencoded form that goes back to a caller.
 */
#include "platform/btrieve/KeySpec.h"
#include "platform/btrieve/Statuses.h"

#include <algorithm>
#include <cstring>

namespace platform::btrieve {

namespace {

uint16_t ReadU16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
void PutU16(std::string& out, uint16_t v) { out.push_back(char(v & 0xFF)); out.push_back(char(v >> 8)); }
void PutU32(std::string& out, uint32_t v) { for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xFF)); }

int16_t CheckSegment(const KeySegment& s, int recordLength)
{
    // Refused at parsing because EncodeSegment has no collating table and could order the text by
    // its bytes alone.
    if (s.flags & keyflag::AlternateCollation)
        return status::InvalidKeyFlags;
    if (s.position < 1 || s.position > recordLength)
        return status::InvalidKeyPosition;
    // Positions count from 1: in a 100-byte record, position 97 with length 4 ends at 96 + 4 = 100
    // and fits, while length 5 is refused.
    if (s.length < 1 || s.position - 1 + s.length > recordLength)
        return status::InvalidKeyLength;
    const int n = s.length;
    switch (s.type()) {
    case keytype::String:
    case keytype::ZString:
    case keytype::UnsignedBinary:
        return 0;
    case keytype::LString:
        // One byte holds the count, so a shorter segment would have no room for text.
        return n >= 2 ? 0 : status::InvalidKeyLength;
    case keytype::Integer:
        return (n == 1 || n == 2 || n == 4 || n == 8) ? 0 : status::InvalidKeyLength;
    case keytype::Float:
        return (n == 4 || n == 8) ? 0 : status::InvalidKeyLength;
    case keytype::Date:
    case keytype::Time:
        return n == 4 ? 0 : status::InvalidKeyLength;
    case keytype::Logical:
        return (n == 1 || n == 2) ? 0 : status::InvalidKeyLength;
    default:
        return status::InvalidKeyType;
    }
}

void AppendText(const uint8_t* p, int n, bool caseInsensitive, std::string& out)
{
    const size_t start = out.size();
    out.append(reinterpret_cast<const char*>(p), size_t(n));
    if (!caseInsensitive)
        return;
    for (size_t i = start; i < out.size(); ++i) {
        // Folds the letters a to z; other bytes keep their value. Starting at `start` leaves the
        // segments already in `out` as they are.
        if (out[i] >= 'a' && out[i] <= 'z')
            out[i] = char(out[i] - 'a' + 'A');
    }
}

// Little-endian numbers become big-endian so that bytes compare like the numbers.
void AppendReversed(const uint8_t* p, int n, std::string& out)
{
    for (int i = n - 1; i >= 0; --i)
        out.push_back(char(p[i]));
}

void EncodeSegment(const KeySegment& s, const uint8_t* p, std::string& out)
{
    const size_t start = out.size();
    const int n = s.length;
    const bool nocase = s.flags & keyflag::CaseInsensitive;
    switch (s.type()) {
    case keytype::ZString: {
        // Bytes behind the terminator are replaced by zeros, so leftovers there cannot make equal
        // strings differ: 41 42 00 58 encodes as 41 42 00 00.
        const int used = int(std::find(p, p + n, 0) - p);
        AppendText(p, used, nocase, out);
        out.append(size_t(n - used), '\0');
        break;
    }
    case keytype::LString: {
        // The count is cut to the room behind it, so a count of 200 in a 10-byte segment reads 9
        // bytes. The count byte is not encoded, which makes this form one byte shorter than the
        // segment.
        const int used = std::min<int>(p[0], n - 1);
        AppendText(p + 1, used, nocase, out);
        out.append(size_t(n - 1 - used), '\0');
        break;
    }
    case keytype::Integer:
        AppendReversed(p, n, out);
        // Flipping the sign bit puts negatives first: two-byte -1 becomes 7F FF, which sorts below
        // 0 as 80 00.
        out[start] = char(uint8_t(out[start]) ^ 0x80);
        break;
    case keytype::Float:
        AppendReversed(p, n, out);
        // Negative floats grow in magnitude as their bits grow, so all their bits are inverted;
        // the others just get the top bit. -2.0f gives 3F FF FF FF, -1.0f gives 40 7F FF FF and
        // 1.0f gives BF 80 00 00, in rising order.
        if (uint8_t(out[start]) & 0x80) {
            for (size_t i = start; i < out.size(); ++i)
                out[i] = char(~uint8_t(out[i]));
        } else {
            out[start] = char(uint8_t(out[start]) | 0x80);
        }
        break;
    case keytype::Date:
    case keytype::Time:
    case keytype::Logical:
    case keytype::UnsignedBinary:
        AppendReversed(p, n, out);
        break;
    default:
        AppendText(p, n, nocase, out);
        break;
    }
    // Inverting the finished bytes reverses their order for this segment alone, so rising and
    // falling segments can be mixed in one key.
    if (s.flags & keyflag::Descending) {
        for (size_t i = start; i < out.size(); ++i)
            out[i] = char(~uint8_t(out[i]));
    }
}

} // namespace

uint8_t KeySegment::type() const
{
    // The extended type wins over the Binary flag, which counts only when no extended type is
    // given.
    if (flags & keyflag::ExtendedType)
        return extendedType;
    return (flags & keyflag::Binary) ? keytype::UnsignedBinary : keytype::String;
}

int KeyDef::length() const
{
    // Sums the segment lengths as stored, which is the size of a key buffer and an upper bound for
    // the encoded form.
    int n = 0;
    for (const auto& s : segments)
        n += s.length;
    return n;
}

int16_t ParseKeys(const uint8_t* specs, int specBytes, int count, int recordLength,
                  std::vector<KeyDef>& keys, int& consumed)
{
    consumed = 0;
    for (int k = 0; k < count; ++k) {
        KeyDef key;
        // Starting true gives each key at least one segment, which KeyDef::duplicates() and
        // modifiable() need for their front().
        bool more = true;
        while (more) {
            // The whole next specification must be there before it is read: with 40 bytes, two fit
            // and a third would need 48.
            if ((consumed + 1) * KeySpecSize > specBytes)
                return status::DataBufferTooShort;
            // Bytes 6 to 9 are skipped on reading; WriteKeySpecs puts the unique value count
            // there.
            const uint8_t* p = specs + consumed * KeySpecSize;
            KeySegment s;
            s.position = ReadU16(p);
            s.length = ReadU16(p + 2);
            s.flags = ReadU16(p + 4);
            s.extendedType = p[10];
            s.nullValue = p[11];
            if (const int16_t st = CheckSegment(s, recordLength))
                return st;
            more = s.flags & keyflag::Segmented;
            key.segments.push_back(s);
            ++consumed;
        }
        // RecordManager::call takes the key buffer length as a uint8_t, so a longer key could not
        // be passed.
        if (key.length() > 255)
            return status::InvalidKeyLength;
        keys.push_back(std::move(key));
    }
    return status::Success;
}

void WriteKeySpecs(const KeyDef& key, uint32_t uniqueValues, uint8_t keyNumber, std::string& out)
{
    for (const auto& s : key.segments) {
        PutU16(out, s.position);
        PutU16(out, s.length);
        PutU16(out, s.flags);
        PutU32(out, uniqueValues);
        out.push_back(char(s.extendedType));
        out.push_back(char(s.nullValue));
        out.append(2, '\0');
        out.push_back(char(keyNumber));
        out.push_back('\0');
    }
}

std::string EncodeRecordKey(const KeyDef& key, std::string_view record)
{
    std::string out;
    out.reserve(size_t(key.length()));
    // No bounds are tested here: the record must reach the end of each segment, unlike in
    // CopyKeyValue.
    for (const auto& s : key.segments)
        EncodeSegment(s, reinterpret_cast<const uint8_t*>(record.data()) + s.position - 1, out);
    return out;
}

std::string EncodeBufferKey(const KeyDef& key, const uint8_t* buffer)
{
    std::string out;
    out.reserve(size_t(key.length()));
    for (const auto& s : key.segments) {
        EncodeSegment(s, buffer, out);
        // Advances by the stored length, not by what was encoded, since the two differ for an
        // LString.
        buffer += s.length;
    }
    return out;
}

void CopyKeyValue(const KeyDef& key, std::string_view record, uint8_t* out)
{
    for (const auto& s : key.segments) {
        // A segment beyond a short record reads as zeros.
        const size_t from = std::min<size_t>(s.position - 1, record.size());
        // For a 10-byte record and a segment at position 9 of length 4, `from` is 8 and `have` is
        // 2, leaving two bytes to zero.
        const size_t have = std::min<size_t>(s.length, record.size() - from);
        std::memcpy(out, record.data() + from, have);
        std::memset(out + have, 0, s.length - have);
        out += s.length;
    }
}

} // namespace platform::btrieve
