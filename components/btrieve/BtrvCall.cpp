/*
 * Widens the data length into the 32-bit variable that BTRCALL updates, makes the call, and
 * returns its status.
 */
#include "components/btrieve/BtrvCall.h"
#include "platform/btrieve/BtrCall.h"

namespace components {

int16_t BtrvCall(uint16_t operation, void* positionBlock, void* dataBuffer, int16_t keyNumber,
                 void* keyBuffer, uint16_t& dataLength)
{
    uint32_t length = dataLength;
    // A key number of -1 is masked to 0xFF and arrives as -1 again.
    const int16_t status = platform::btrieve::BtrCallEntry()(operation, positionBlock, dataBuffer, &length,
                                                              keyBuffer, 255, static_cast<int8_t>(keyNumber & 0xFF));
    dataLength = static_cast<uint16_t>(length & 0xFFFF);
    return status;
}

} // namespace components
