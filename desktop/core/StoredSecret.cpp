#include "desktop/core/StoredSecret.h"

#include "desktop/core/Deployment.h"

#include "maker/ZYNCommon.h"

namespace desktop {

namespace {
// Never the first character of a scrambled text of the code page (it would stand for 0x81).
const QChar kEnciphered = QLatin1Char('~');
} // namespace

QString StoreSecret(const QString& plain)
{
    if (plain.isEmpty())
        return QString();
    return kEnciphered + maker::EncryptText(DatabasePassPhrase(), plain);
}

bool IsEnciphered(const QString& stored)
{
    return stored.startsWith(kEnciphered);
}

int SecretPlainLength(int storedLength)
{
    // One code-page byte per character; CFB keeps the byte count, Base64 writes 4 characters per 3 bytes.
    return storedLength < 1 ? 0 : (storedLength - 1) / 4 * 3;
}

QString RevealSecret(const QString& stored)
{
    if (IsEnciphered(stored))
        return maker::DecryptText(DatabasePassPhrase(), stored.mid(1));
    return maker::ScrambleText(stored);
}

} // namespace desktop
