#pragma once
// The digest file that may accompany an update cabinet: the cabinet's name plus ".sha256", holding
// the SHA-256 of the cabinet as 64 hexadecimal digits (sha256sum's output: anything after the
// digits is ignored). The desktop program copies it beside the cabinet it hands to the unpacker.
//
// It catches a cabinet damaged or cut short on its way; it is no signature: whoever can write the
// update folder can write both.
#include <QString>

namespace unpacker {

QString DigestFileName(const QString& cabinet);

// Nothing when the cabinet has no digest file. Throws CabinetRefused when the digest file cannot be
// read, holds no digest, or names another digest than the cabinet's.
void CheckCabinetDigest(const QString& cabinet);

} // namespace unpacker
