#pragma once
// The one caller of BTRCALL for the Btrieve file class.
#include <cstdint>

namespace components {

// Hands the 16-bit data length over as the 32-bit variable BTRCALL takes, with a key length of
// 255 and the key number as one signed byte, and writes the low 16 bits of the returned length
// back. Goes to the record manager chosen at run time (ours, or a client library a setting names).
int16_t BtrvCall(uint16_t operation, void* positionBlock, void* dataBuffer, int16_t keyNumber,
                 void* keyBuffer, uint16_t& dataLength);

} // namespace components
