#include "maker/AnsiText.h"
#include "maker/EZYNError.h"

#include <QStringConverter>

namespace maker {

namespace {
QByteArray& codePageName()
{
    static QByteArray name = "windows-1252";
    return name;
}

// Whether the code page reads the bytes 0 to 127 as ASCII, as the Windows and ISO 8-bit pages do:
// then a text of such bytes alone (most database texts) needs no converter.
bool& keepsAscii()
{
    static bool keeps = true;
    return keeps;
}

bool readsAsAscii(const QByteArray& name)
{
    QByteArray ascii(128, '\0');
    for (int i = 0; i < ascii.size(); ++i)
        ascii[i] = static_cast<char>(i);
    QStringDecoder decoder(name.constData(), QStringConverter::Flag::Stateless);
    return decoder.decode(ascii) == QString::fromLatin1(ascii);
}

bool isAscii(QByteArrayView bytes)
{
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

bool isAscii(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}
} // namespace

void SetAnsiCodePage(const QByteArray& name)
{
    if (name == codePageName())
        return; // in use: it was checked when it was set
    if (!QStringEncoder(name.constData()).isValid())
        throw EZYNError(QStringLiteral("Unknown code page \"%1\"").arg(QString::fromLatin1(name)));
    keepsAscii() = readsAsAscii(name);
    codePageName() = name;
}

QByteArray AnsiCodePage() { return codePageName(); }

namespace {
QByteArray encode(const QString& text, bool* failed)
{
    QStringEncoder encoder(codePageName().constData(), QStringConverter::Flag::Stateless);
    QByteArray bytes = encoder.encode(text);
    // ICU may quietly map a character to a look-alike: only a round trip proves it is held.
    *failed = encoder.hasError() || FromAnsi(bytes) != text;
    return bytes;
}
} // namespace

QByteArray ToAnsi(const QString& text)
{
    // Most texts are ASCII, which such a code page holds byte for byte: no converter is needed.
    if (keepsAscii() && isAscii(text))
        return text.toLatin1();
    bool failed = false;
    QByteArray bytes = encode(text, &failed);
    if (!failed)
        return bytes;
    for (const QChar& c : text) {
        encode(QString(c), &failed);
        if (failed)
            throw EZYNError(QStringLiteral("The character \"%1\" (U+%2) cannot be stored in code page %3")
                                .arg(c)
                                .arg(c.unicode(), 4, 16, QLatin1Char('0'))
                                .arg(QString::fromLatin1(codePageName())));
    }
    throw EZYNError(QStringLiteral("The text cannot be stored in code page %1").arg(QString::fromLatin1(codePageName())));
}

QString FromAnsi(QByteArrayView bytes)
{
    if (keepsAscii() && isAscii(bytes))
        return QString::fromLatin1(bytes);
    QStringDecoder decoder(codePageName().constData(), QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

} // namespace maker
