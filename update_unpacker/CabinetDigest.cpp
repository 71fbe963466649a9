/*
 * Compares the SHA-256 of a cabinet with the digest stored beside it. Success is a plain return; a
 * failure leaves as an exception, so a caller cannot overlook it by ignoring a result.
 */
#include "update_unpacker/CabinetDigest.h"

#include "update_unpacker/CabFile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>

namespace unpacker {

QString DigestFileName(const QString& cabinet) { return cabinet + QStringLiteral(".sha256"); }

void CheckCabinetDigest(const QString& cabinet)
{
    QFile digestFile(DigestFileName(cabinet));
    if (!digestFile.exists())
        return;
    if (!digestFile.open(QIODevice::ReadOnly))
        throw CabinetRefused(QStringLiteral("The digest file %1 cannot be read: %2").arg(digestFile.fileName(), digestFile.errorString()));
    // White space or the end must follow the 64 digits, so a run of 63 or of 65 hexadecimal digits
    // does not match.
    static const QRegularExpression leadingDigest(QStringLiteral("^\\s*([0-9A-Fa-f]{64})(\\s|$)"));
    const QRegularExpressionMatch match = leadingDigest.match(QString::fromLatin1(digestFile.read(4096)));
    if (!match.hasMatch())
        throw CabinetRefused(QStringLiteral("The digest file %1 holds no SHA-256 digest").arg(digestFile.fileName()));

    QFile file(cabinet);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        throw UnpackError(QStringLiteral("The cabinet %1 cannot be read: %2").arg(cabinet, file.errorString()));
    // toHex() gives lower-case digits, so the digest from the file is lowered too; one written in
    // capitals would otherwise count as a mismatch.
    if (hash.result().toHex() != match.captured(1).toLatin1().toLower())
        throw CabinetRefused(QStringLiteral("The cabinet %1 does not match its digest file %2: it may be damaged or incomplete")
                                 .arg(cabinet, digestFile.fileName()));
}

} // namespace unpacker
