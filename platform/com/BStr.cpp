/*
 * Allocates and converts COM strings, each a single malloc block of a 32-bit byte count, the
 * characters and a closing zero; callers hold a pointer to the characters, and prefixOf steps back
 * to the block's start.
 */
#include "platform/com/BStr.h"

#include <cstdlib>
#include <cstring>

namespace platform::com {

namespace {

std::uint32_t* prefixOf(BSTR text)
{
    return reinterpret_cast<std::uint32_t*>(reinterpret_cast<char*>(text) - sizeof(std::uint32_t));
}

} // namespace

BSTR SysAllocStringLen(const OLECHAR* text, std::uint32_t length)
{
    const std::size_t bytes = std::size_t(length) * sizeof(OLECHAR);
    // For "abc": 4 + 6 + 2 = 12 bytes.
    auto* block = static_cast<char*>(std::malloc(sizeof(std::uint32_t) + bytes + sizeof(OLECHAR)));
    if (!block)
        return nullptr;
    const std::uint32_t byteLength = static_cast<std::uint32_t>(bytes);
    std::memcpy(block, &byteLength, sizeof byteLength);
    auto* chars = reinterpret_cast<OLECHAR*>(block + sizeof(std::uint32_t));
    if (text)
        std::memcpy(chars, text, bytes);
    else
        std::memset(chars, 0, bytes);
    // The closing zero is not part of the stored length.
    chars[length] = 0;
    return chars;
}

BSTR SysAllocString(const OLECHAR* text)
{
    if (!text)
        return nullptr;
    std::uint32_t length = 0;
    while (text[length])
        ++length;
    return SysAllocStringLen(text, length);
}

void SysFreeString(BSTR text)
{
    // The block begins at the prefix, so that address must go to free.
    if (text)
        std::free(prefixOf(text));
}

std::uint32_t SysStringLen(BSTR text)
{
    // The prefix counts bytes: 6 / 2 = 3 characters for "abc".
    return text ? *prefixOf(text) / sizeof(OLECHAR) : 0;
}

BSTR BStrFromQString(const QString& text)
{
    // An empty QString gives an allocated string of length 0, not null.
    return SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.utf16()), static_cast<std::uint32_t>(text.size()));
}

QString QStringFromBStr(BSTR text)
{
    return text ? QString::fromUtf16(text, SysStringLen(text)) : QString();
}

} // namespace platform::com
