/*
 * Pins down the COM value types: the text form of a GUID, the counted string layout, who owns the
 * text in a variant, and the messages for result codes. The tests share nothing but the constant
 * kPalladium, so they can run in whatever order.
 */
#include "platform/com/BStr.h"
#include "platform/com/ComError.h"
#include "platform/com/Guid.h"
#include "platform/com/Variant.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace platform::com;

namespace {
// {C74E2E74-6883-40FA-A024-552E63BC6261}
constexpr GUID kPalladium = {0xC74E2E74, 0x6883, 0x40FA, {0xA0, 0x24, 0x55, 0x2E, 0x63, 0xBC, 0x62, 0x61}};
} // namespace

TEST(Guid, ReadsAndWritesTheRegistryForm)
{
    EXPECT_EQ(GuidToText(kPalladium), "{C74E2E74-6883-40FA-A024-552E63BC6261}");
    // Letter case, outer blanks and missing braces are tolerated; an unclosed brace, a missing
    // digit, a non-hex letter and empty text are not.
    struct Case {
        const char* text;
        bool valid;
    } cases[] = {
        {"{C74E2E74-6883-40FA-A024-552E63BC6261}", true},
        {"c74e2e74-6883-40fa-a024-552e63bc6261", true},
        {"  {C74E2E74-6883-40FA-A024-552E63BC6261} ", true},
        {"{C74E2E74-6883-40FA-A024-552E63BC6261", false},
        {"C74E2E74-6883-40FA-A024-552E63BC626", false},
        {"{C74E2E74-6883-40FA-A024-552E63BC626G}", false},
        {"", false},
    };
    for (const Case& c : cases) {
        const auto guid = GuidFromText(QString::fromLatin1(c.text));
        EXPECT_EQ(guid.has_value(), c.valid) << c.text;
        if (guid) {
            EXPECT_TRUE(*guid == kPalladium) << c.text;
        }
    }
}

TEST(BStr, KeepsItsLengthAndEmbeddedZeroes)
{
    // The text has 11 UTF-16 units, so the prefix read below must hold 22. The zero at index 3
    // would cut it to "Zoë" if some step looked for a terminator instead of the length.
    const QString text = QStringLiteral("Zoë\u0000Größe \u20AC");
    BStr owned(text);
    EXPECT_EQ(SysStringLen(owned.get()), static_cast<std::uint32_t>(text.size()));
    // the byte length sits in the four bytes before the characters
    std::uint32_t bytes = 0;
    std::memcpy(&bytes, reinterpret_cast<const char*>(owned.get()) - 4, 4);
    EXPECT_EQ(bytes, static_cast<std::uint32_t>(text.size() * 2));
    EXPECT_EQ(owned.get()[text.size()], u'\0');
    EXPECT_EQ(owned.text(), text);

    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_TRUE(QStringFromBStr(nullptr).isEmpty());
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    // A null source with a length still allocates: three zero characters, counted as 3.
    BSTR zeroes = SysAllocStringLen(nullptr, 3);
    EXPECT_EQ(SysStringLen(zeroes), 3u);
    EXPECT_EQ(zeroes[0], u'\0');
    SysFreeString(zeroes);
}

TEST(Variant, CopiesOwnTheirTextAndConvert)
{
    Variant original(QStringLiteral("PALDB01"));
    Variant copy = original;
    ASSERT_EQ(copy.type(), VT_BSTR);
    // Equal pointers would mean one string with two owners.
    EXPECT_NE(copy.value().bstrVal, original.value().bstrVal);
    EXPECT_EQ(copy.toText(), "PALDB01");

    VARIANT raw;
    VariantInit(&raw);
    // VariantCopy clears its destination first, so raw must have been initialised.
    VariantCopy(&raw, &original.value());
    VariantClear(&raw);
    EXPECT_EQ(raw.vt, VT_EMPTY);
    EXPECT_EQ(original.toText(), "PALDB01");

    EXPECT_EQ(Variant(QStringLiteral(" 3 ")).toInt(), 3);
    EXPECT_EQ(Variant(std::int32_t(-1)).toText(), "-1");
    EXPECT_TRUE(Variant(true).toBool());
    EXPECT_EQ(Variant().toText(), "");
    EXPECT_THROW(Variant(QStringLiteral("three")).toInt(), ComError);
}

TEST(HResult, TextsOfTheSystem)
{
    EXPECT_EQ(HResultText(REGDB_E_CLASSNOTREG), "Class not registered");
    EXPECT_EQ(HResultText(E_NOINTERFACE), "No such interface supported");
    EXPECT_EQ(HResultText(static_cast<HRESULT>(0x80041234u)), "Unspecified error (0x80041234)");
    EXPECT_TRUE(FAILED(REGDB_E_CLASSNOTREG));
    // S_FALSE is 1, and only negative codes are failures.
    EXPECT_TRUE(SUCCEEDED(S_FALSE));
}
