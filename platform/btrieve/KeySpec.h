#pragma once
// Keys of a data file: their segments as the 16-byte Btrieve key specifications describe them,
// and the byte-comparable form in which the storage indexes them.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::btrieve {

namespace keyflag {
constexpr uint16_t Duplicates = 0x0001, Modifiable = 0x0002, Binary = 0x0004,
                   Segmented = 0x0010, AlternateCollation = 0x0020, Descending = 0x0040,
                   ExtendedType = 0x0100, CaseInsensitive = 0x0400;
}

namespace keytype {
constexpr uint8_t String = 0, Integer = 1, Float = 2, Date = 3, Time = 4, Logical = 7,
                  LString = 10, ZString = 11, UnsignedBinary = 14;
}

// One segment, as in a 16-byte key specification (position counted from 1).
struct KeySegment {
    uint16_t position = 1;
    uint16_t length = 0;
    uint16_t flags = 0;
    uint8_t extendedType = 0;
    uint8_t nullValue = 0;

    uint8_t type() const;
};

struct KeyDef {
    int slot = 0; // storage column number, stable when keys are renumbered
    std::vector<KeySegment> segments;

    bool duplicates() const { return segments.front().flags & keyflag::Duplicates; }
    bool modifiable() const { return segments.front().flags & keyflag::Modifiable; }
    int length() const;
};

constexpr int KeySpecSize = 16;

// Reads `count` keys from consecutive specifications (a key runs on while its segment carries
// the segmented flag). Returns the status of the first fault (0 when all keys fit a record of
// `recordLength` bytes); `consumed` is the number of specifications read.
int16_t ParseKeys(const uint8_t* specs, int specBytes, int count, int recordLength,
                  std::vector<KeyDef>& keys, int& consumed);

// Writes the specification of every segment of the key (16 bytes each); `uniqueValues` and
// `keyNumber` fill the statistics fields.
void WriteKeySpecs(const KeyDef& key, uint32_t uniqueValues, uint8_t keyNumber, std::string& out);

// The key of a record in byte-comparable form (segments at their record positions).
std::string EncodeRecordKey(const KeyDef& key, std::string_view record);
// The key held in a key buffer (segments one after the other) in byte-comparable form.
std::string EncodeBufferKey(const KeyDef& key, const uint8_t* buffer);
// The key of a record as the key buffer carries it, written to out (length() bytes).
void CopyKeyValue(const KeyDef& key, std::string_view record, uint8_t* out);

} // namespace platform::btrieve
