/*
 * Converts class and interface identifiers to and from their registry text. ClassRegistry uses the
 * text as a section name, so writing and looking up a class depend on GuidToText giving one fixed
 * spelling.
 */
#include "platform/com/Guid.h"

#include <QRegularExpression>

namespace platform::com {

QString GuidToText(const GUID& guid)
{
    // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}, upper-case digits.
    char text[38];
    char* at = text;
    // Writes the highest digit first: 0xC0 with two digits uses shifts 4 and 0 and gives "C0".
    auto hex = [&](std::uint32_t value, int digits) {
        for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
            *at++ = "0123456789ABCDEF"[(value >> shift) & 0xF];
    };
    *at++ = '{';
    hex(guid.Data1, 8);
    *at++ = '-';
    hex(guid.Data2, 4);
    *at++ = '-';
    hex(guid.Data3, 4);
    *at++ = '-';
    for (int i = 0; i < 8; ++i) {
        if (i == 2)
            *at++ = '-';
        hex(guid.Data4[i], 2);
    }
    *at++ = '}';
    return QString::fromLatin1(text, at - text);
}

std::optional<GUID> GuidFromText(const QString& text)
{
    static const QRegularExpression form(QStringLiteral(
        "^\\{?([0-9A-Fa-f]{8})-([0-9A-Fa-f]{4})-([0-9A-Fa-f]{4})-([0-9A-Fa-f]{4})-([0-9A-Fa-f]{12})\\}?$"));
    const QString trimmed = text.trimmed();
    const auto match = form.match(trimmed);
    // The pattern makes each brace optional by itself; comparing the two ends refuses a text with
    // only one.
    if (!match.hasMatch() || trimmed.startsWith(u'{') != trimmed.endsWith(u'}'))
        return std::nullopt;
    GUID guid{};
    guid.Data1 = match.captured(1).toUInt(nullptr, 16);
    guid.Data2 = static_cast<std::uint16_t>(match.captured(2).toUInt(nullptr, 16));
    guid.Data3 = static_cast<std::uint16_t>(match.captured(3).toUInt(nullptr, 16));
    // The last two groups form 16 digits, two for each byte of Data4.
    const QString tail = match.captured(4) + match.captured(5);
    for (int i = 0; i < 8; ++i)
        guid.Data4[i] = static_cast<std::uint8_t>(tail.mid(i * 2, 2).toUInt(nullptr, 16));
    return guid;
}

} // namespace platform::com
