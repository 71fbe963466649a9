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

QString RevealSecret(const QString& stored)
{
    if (IsEnciphered(stored))
        return maker::DecryptText(DatabasePassPhrase(), stored.mid(1));
    return maker::ScrambleText(stored);
}

} // namespace desktop
