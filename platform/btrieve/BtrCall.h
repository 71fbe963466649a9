#pragma once
// The BTRCALL seam: the one entry through which the programs reach a Btrieve-compatible record
// manager. Only plain C types cross it.
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// operation, 128-byte position block, data buffer, data length (in: buffer size, out: bytes
// returned), key buffer, key buffer length, key number; returns the Btrieve status.
typedef int16_t (*BtrCallFunction)(uint16_t operation, void* positionBlock, void* dataBuffer,
                                   uint32_t* dataLength, void* keyBuffer, uint8_t keyLength,
                                   int8_t keyNumber);

// Our own record manager behind that signature.
int16_t ZynBtrCall(uint16_t operation, void* positionBlock, void* dataBuffer, uint32_t* dataLength,
                   void* keyBuffer, uint8_t keyLength, int8_t keyNumber);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
#include <QString>

namespace platform::btrieve {

// The entry every call goes through: our record manager unless a client library was chosen.
BtrCallFunction BtrCallEntry();

// Loads a Btrieve-compatible client library (the setting that names one) and routes every
// later call to its "BTRCALL". An empty path goes back to our record manager. Raises
// std::runtime_error when the library or its entry cannot be found; the entry is then unchanged.
void UseClientLibrary(const QString& libraryPath);

// How long a write waits for another client's transaction on the same file, and a wait lock
// for a record another client holds, before giving up (85 and 84). Default 10000 ms.
void SetLockWaitTimeout(int milliseconds);

} // namespace platform::btrieve
#endif
