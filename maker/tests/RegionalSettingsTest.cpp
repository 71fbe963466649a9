/*
 * Checks how numbers and dates are turned into text and back under the current decimal separator
 * and short date format. Both settings are state held outside the tests, so the fixture saves them
 * before each test and restores them afterwards. A test sets a value first and then calls the
 * conversions, which take no separator or format of their own. The last test checks that refused
 * values leave the earlier ones in force.
 */
#include "maker/RegionalSettings.h"
#include "maker/EZYNError.h"
#include "maker/tests/PrintQString.h"

#include <gtest/gtest.h>

using namespace maker;

namespace {

// Sets the regional settings for one test and puts the previous ones back.
class Regional : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_separator = DecimalSeparator();
        m_format = ShortDateFormat();
    }
    void TearDown() override
    {
        // This runs after a failed assertion as well, so a comma or another format set by one test
        // does not reach the next.
        SetDecimalSeparator(m_separator);
        SetShortDateFormat(m_format);
    }

private:
    QChar m_separator;
    QString m_format;
};

} // namespace

TEST_F(Regional, NumbersAreWrittenWithTheDecimalSeparator)
{
    struct Case {
        double value;
        const char* general;
        const char* fixed2;
    };
    // The general form switches to an exponent at 1E15, while 123456789012345, with 15 digits, is
    // still written out; the fixed form rounds, so 1.5e-7 becomes 0,00.
    const Case cases[] = {
        {1234.5, "1234,5", "1234,50"},
        {-0.126, "-0,126", "-0,13"},
        {100, "100", "100,00"},
        {0.1 + 0.2, "0,3", "0,30"}, // 15 significant digits hide the binary remainder
        {1.5e-7, "1,5E-7", "0,00"},
        {1e15, "1E15", "1000000000000000,00"},
        {123456789012345.0, "123456789012345", "123456789012345,00"},
    };
    SetDecimalSeparator(QLatin1Char(','));
    for (const Case& c : cases) {
        EXPECT_EQ(FloatToText(c.value), QString::fromLatin1(c.general)) << c.value;
        EXPECT_EQ(FixedToText(c.value, 2), QString::fromLatin1(c.fixed2)) << c.value;
    }
    SetDecimalSeparator(QLatin1Char('.'));
    EXPECT_EQ(FloatToText(-1234.5), "-1234.5");
}

TEST_F(Regional, NumbersAreReadOnlyWithTheDecimalSeparator)
{
    struct Case {
        const char* text;
        // Empty means that the text must be refused; a thousands separator, as in 1.234,5, is one
        // reason.
        std::optional<double> value;
    };
    const Case cases[] = {
        {"1234,5", 1234.5},   {" -0,125 ", -0.125}, {"+7", 7.0},       {",5", 0.5},        {"5,", 5.0},
        {"1,5E-7", 1.5e-7},   {"2e3", 2000.0},      {"1.5", {}},       {"1.234,5", {}},    {"", {}},
        {"abc", {}},          {"1,5,0", {}},        {"- 1", {}},       {"inf", {}},        {"0x10", {}},
    };
    SetDecimalSeparator(QLatin1Char(','));
    for (const Case& c : cases)
        EXPECT_EQ(TextToFloat(QString::fromLatin1(c.text)), c.value) << c.text;
    SetDecimalSeparator(QLatin1Char('.'));
    EXPECT_EQ(TextToFloat("1.5"), 1.5);
    EXPECT_EQ(TextToFloat("1,5"), std::nullopt);
}

TEST_F(Regional, DatesFollowTheShortDateFormat)
{
    SetShortDateFormat(QStringLiteral("dd.MM.yyyy"));
    EXPECT_EQ(DateToText(QDate(2025, 3, 1)), "01.03.2025");
    EXPECT_EQ(TextToDate(" 01.03.2025"), QDate(2025, 3, 1));
    EXPECT_FALSE(TextToDate("01/03/2025").isValid()) << "another separator is not this format";
    // Has the right form but names no real day; it is refused instead of being moved to 3 March.
    EXPECT_FALSE(TextToDate("31.02.2025").isValid());
    SetShortDateFormat(QStringLiteral("yyyy/MM/dd"));
    EXPECT_EQ(DateToText(QDate(2025, 3, 1)), "2025/03/01");
    // a two-digit year would read back as 1925: the year is always written in full
    SetShortDateFormat(QStringLiteral("M/d/yy"));
    EXPECT_EQ(ShortDateFormat(), "M/d/yyyy");
    EXPECT_EQ(DateToText(QDate(2025, 3, 1)), "3/1/2025");
    EXPECT_EQ(TextToDate(DateToText(QDate(2025, 3, 1))), QDate(2025, 3, 1));
}

TEST_F(Regional, UnusableSettingsAreRefused)
{
    SetDecimalSeparator(QLatin1Char(','));
    // A digit, a blank or a sign could not be told from the rest of a number, and a null character
    // is no separator at all.
    for (const QChar bad : {QChar(u'5'), QChar(u' '), QChar(u'-'), QChar(u'+'), QChar()})
        EXPECT_THROW(SetDecimalSeparator(bad), EZYNError) << int(bad.unicode());
    EXPECT_EQ(DecimalSeparator(), QLatin1Char(','));
    SetShortDateFormat(QStringLiteral("dd/MM/yyyy"));
    EXPECT_THROW(SetShortDateFormat(QStringLiteral("MM/yyyy")), EZYNError);
    EXPECT_THROW(SetShortDateFormat(QString()), EZYNError);
    EXPECT_EQ(ShortDateFormat(), "dd/MM/yyyy");
}
