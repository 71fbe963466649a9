/*
 * Turns texts into the quoted form kept in a language source and back. Encoding walks the
 * characters once; decoding, for one value or a list, goes through ReadValue, which advances the
 * caller's position and reports text that is not in this form, so that the caller can take it as
 * plain text.
 */
#include "maker/QLocalUtils.h"

#include <optional>

namespace maker {

namespace {
// Reads one encoded value from position pos on; stops at a comma between values or the end.
// nullopt when the text is not encoded.
std::optional<QString> ReadValue(const QString& text, qsizetype& pos)
{
    QString value;
    bool any = false;
    while (pos < text.size() && text[pos] != u',') {
        if (text[pos] == u'"') {
            ++pos;
            while (true) {
                if (pos >= text.size())
                    return std::nullopt; // no closing quote
                if (text[pos] == u'"') {
                    if (pos + 1 < text.size() && text[pos + 1] == u'"') {
                        value += u'"';
                        pos += 2;
                        continue;
                    }
                    ++pos;
                    break;
                }
                value += text[pos++];
            }
        } else if (text[pos] == u'#') {
            const qsizetype start = ++pos;
            while (pos < text.size() && text[pos].isDigit())
                ++pos;
            bool ok = false;
            const int code = text.mid(start, pos - start).toInt(&ok);
            // A bare "#" fails in toInt, and a code above 65535 does not fit one QChar.
            if (!ok || code < 0 || code > 0xFFFF)
                return std::nullopt;
            value += QChar(code);
        } else {
            return std::nullopt;
        }
        any = true;
    }
    // An empty piece, as between two commas, is not a value; an empty text has to be written as
    // "", which sets any.
    if (!any)
        return std::nullopt;
    return value;
}
} // namespace

QString EncodeLocalValue(const QString& value)
{
    QString out;
    bool quoted = false;
    // Quotes close before a control character and open again after it: a, tab, b becomes "a"#9"b".
    for (const QChar c : value) {
        if (c.unicode() < 32) {
            if (quoted)
                out += u'"';
            quoted = false;
            out += QStringLiteral("#") + QString::number(c.unicode());
            continue;
        }
        if (!quoted)
            out += u'"';
        quoted = true;
        out += c;
        if (c == u'"')
            out += u'"';
    }
    if (quoted)
        out += u'"';
    // The pair of quotes makes a list with one empty text differ from an empty list, which encodes
    // to nothing.
    return out.isEmpty() ? QStringLiteral("\"\"") : out;
}

QString DecodeLocalValue(const QString& encoded)
{
    qsizetype pos = 0;
    const std::optional<QString> value = ReadValue(encoded, pos);
    // The value must use up the whole text: for "a","b" reading stops at the comma, so the text
    // comes back unchanged.
    return value && pos == encoded.size() ? *value : encoded;
}

QString EncodeLocalList(const QStringList& values)
{
    QStringList encoded;
    for (const QString& value : values)
        encoded << EncodeLocalValue(value);
    return encoded.join(u',');
}

QStringList DecodeLocalList(const QString& encoded)
{
    QStringList values;
    qsizetype pos = 0;
    while (pos < encoded.size()) {
        const qsizetype start = pos;
        const std::optional<QString> value = ReadValue(encoded, pos);
        // For "a",b,c the result is the two values a and b,c.
        if (!value) // not encoded: the rest is one plain value
            return values << encoded.mid(start);
        values << *value;
        if (pos < encoded.size())
            ++pos; // the comma
    }
    return values;
}

} // namespace maker
