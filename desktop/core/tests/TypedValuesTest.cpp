// What is typed into the number, date and time editors, under the workstation's own separators.
#include "desktop/core/TypedValues.h"

#include <gtest/gtest.h>

using namespace desktop;

namespace {

// One typed text with its locale and kind, and either the value it must give or the message that
// refuses it. Blank texts have an invalid value as well, though they are accepted; the loop tells
// the two apart by the text.
struct Case {
    const char* locale;
    ValueKind kind;
    const char* typed;
    QVariant value;        // invalid: refused
    const char* message = "";
};

QString kindName(ValueKind k)
{
    // There is no default branch, so a compiler that checks switches over enums can point out a
    // kind added later. The return after it covers a value outside the enum.
    switch (k) {
    case ValueKind::Money: return "money";
    case ValueKind::Quantity: return "quantity";
    case ValueKind::Hours: return "hours";
    case ValueKind::Percent: return "percent";
    case ValueKind::Integer: return "integer";
    case ValueKind::Date: return "date";
    case ValueKind::Time: return "time";
    }
    return {};
}

} // namespace

TEST(TypedValues, NumbersDatesAndTimesAsTypedOrRefusedNamingTheField)
{
    // An invalid QVariant, the same as the QVariant() in the rows for blank text; the name marks
    // the rows where a message is expected.
    const QVariant refused;
    // A separator is read by the digits around it. Under en_US the comma in 1,250 groups three
    // digits and gives 1250, while the one in 12,5 cannot and gives 12.5; de_DE swaps the roles of
    // comma and point. Dates do not follow the locale in this way: 1/2/2026 is 1 February even
    // under en_US. The integer 99999999999 has the right form but is beyond the 32-bit limit of
    // 2147483647.
    const Case cases[] = {
        // the workstation's decimal separator, and the other one where it cannot group digits
        {"en_US", ValueKind::Money, "12.5", 12.5},
        {"en_US", ValueKind::Money, "12,5", 12.5},
        {"en_US", ValueKind::Money, "1,250", 1250.0},
        {"en_US", ValueKind::Money, "1,234.50", 1234.5},
        {"en_US", ValueKind::Money, "(1,234.50)", -1234.5},
        {"en_US", ValueKind::Money, "-3", -3.0},
        {"en_ZA", ValueKind::Hours, "2.5", 2.5},
        {"en_ZA", ValueKind::Hours, "2,5", 2.5},
        {"en_ZA", ValueKind::Hours, "1 234,50", 1234.5},
        {"en_ZA", ValueKind::Hours, "1\u00a0234,50", 1234.5},
        {"de_DE", ValueKind::Quantity, "1.250", 1250.0},
        {"de_DE", ValueKind::Quantity, "2.5", 2.5},
        {"de_DE", ValueKind::Quantity, "1.234,5", 1234.5},
        {"en_US", ValueKind::Percent, "7.125", 7.125},
        {"de_DE", ValueKind::Percent, "7,125", 7.125},
        {"en_US", ValueKind::Money, "", QVariant()},
        {"en_US", ValueKind::Money, "  ", QVariant()},
        // never scientific notation, nothing half-read
        {"en_US", ValueKind::Money, "1e5", refused, "'1e5' is not a valid number for \"Fixed Invoice Fee\""},
        {"en_US", ValueKind::Hours, "abc", refused, "'abc' is not a valid number for \"Fixed Invoice Fee\""},
        {"en_US", ValueKind::Hours, "12,5,1", refused, "'12,5,1' is not a valid number for \"Fixed Invoice Fee\""},
        {"en_US", ValueKind::Hours, "1,2,3.5", refused, "'1,2,3.5' is not a valid number for \"Fixed Invoice Fee\""},
        {"en_US", ValueKind::Hours, "1.5.", refused, "'1.5.' is not a valid number for \"Fixed Invoice Fee\""},
        {"en_ZA", ValueKind::Hours, "1,5.2", refused, "'1,5.2' is not a valid number for \"Fixed Invoice Fee\""},
        {"en_US", ValueKind::Money, "-", refused, "'-' is not a valid number for \"Fixed Invoice Fee\""},
        // whole numbers
        {"en_US", ValueKind::Integer, "30", 30},
        {"en_US", ValueKind::Integer, "-2", -2},
        {"en_US", ValueKind::Integer, "3O", refused, "'3O' is not a valid integer value for \"Fixed Invoice Fee\""},
        {"en_US", ValueKind::Integer, "2.5", refused, "'2.5' is not a valid integer value for \"Fixed Invoice Fee\""},
        {"en_US", ValueKind::Integer, "99999999999", refused, "'99999999999' is not a valid integer value for \"Fixed Invoice Fee\""},
        // dates: day first, ISO, month names; impossible days refused
        {"en_US", ValueKind::Date, "17/12/2026", QDate(2026, 12, 17)},
        {"en_US", ValueKind::Date, "1/2/2026", QDate(2026, 2, 1)},
        {"en_US", ValueKind::Date, "2026-12-17", QDate(2026, 12, 17)},
        {"en_US", ValueKind::Date, "17 Dec 2026", QDate(2026, 12, 17)},
        {"en_US", ValueKind::Date, "29/02/2028", QDate(2028, 2, 29)},
        {"en_US", ValueKind::Date, "", QVariant()},
        {"en_US", ValueKind::Date, "31/02/2026", refused, "'31/02/2026' is not a valid date for \"Fixed Invoice Fee\""},
        {"en_US", ValueKind::Date, "31 Feb 2026", refused, "'31 Feb 2026' is not a valid date for \"Fixed Invoice Fee\""},
        {"en_US", ValueKind::Date, "29/02/2026", refused, "'29/02/2026' is not a valid date for \"Fixed Invoice Fee\""},
        {"en_US", ValueKind::Date, "tomorrow", refused, "'tomorrow' is not a valid date for \"Fixed Invoice Fee\""},
        // times
        {"en_US", ValueKind::Time, "09:30", QTime(9, 30)},
        {"en_US", ValueKind::Time, "9:30", QTime(9, 30)},
        {"en_US", ValueKind::Time, "0930", QTime(9, 30)},
        {"en_US", ValueKind::Time, "23:59:59", QTime(23, 59, 59)},
        {"en_US", ValueKind::Time, "25:99", refused, "'25:99' is not a valid time for \"Fixed Invoice Fee\""},
        {"en_US", ValueKind::Time, "12:60", refused, "'12:60' is not a valid time for \"Fixed Invoice Fee\""},
        {"en_US", ValueKind::Time, "noon", refused, "'noon' is not a valid time for \"Fixed Invoice Fee\""},
    };
    for (const Case& c : cases) {
        // The label is passed with its colon and trailing space, while the expected messages carry
        // the bare name, so the trimming is tested too. The locale is given explicitly, which
        // keeps the machine's own settings out of the result. The text is decoded as UTF-8 because
        // one row holds a no-break space.
        const TypedValue v = ReadTyped(c.kind, QString::fromUtf8(c.typed), QStringLiteral("Fixed Invoice Fee: "), QLocale(c.locale));
        const std::string what = std::string(c.locale) + " " + kindName(c.kind).toStdString() + " '" + c.typed + "'";
        // Blank text counts as accepted: two spaces trim to nothing, so ok must be true although
        // no value is expected. For 1e5 there is neither a value nor a blank text, so ok must be
        // false.
        EXPECT_EQ(v.ok, c.value.isValid() || QString::fromUtf8(c.typed).trimmed().isEmpty()) << what;
        // Three outcomes are checked: a value must match, a refusal must carry the exact message,
        // and accepted blank text must give a null value.
        if (c.value.isValid())
            EXPECT_EQ(v.value, c.value) << what << " gave " << v.value.toString().toStdString();
        else if (!v.ok)
            EXPECT_EQ(v.message, QString::fromUtf8(c.message)) << what;
        else
            EXPECT_TRUE(v.value.isNull()) << what;
    }
}

TEST(TypedValues, ShownValuesReadBackAsTheSameValue)
{
    for (const char* name : {"en_US", "en_ZA", "de_DE", "fr_FR"}) {
        const QLocale locale(name);
        // Percent is tried with 7.125 and money with 7.25, because money shows two decimals and
        // would lose the third. The numbers in the list can be held exactly in binary, so the
        // values read back can be compared without a tolerance.
        for (const ValueKind kind : {ValueKind::Money, ValueKind::Percent})
            for (double v : {0.0, 12.5, 1234567.25, -1234.5, kind == ValueKind::Percent ? 7.125 : 7.25}) {
                const QString shown = ShowTyped(kind, v, locale);
                EXPECT_FALSE(shown.contains('e')) << shown.toStdString();
                // Showing and reading have to agree on grouping, decimals and brackets: -1234.5 is
                // shown in brackets and must come back negative.
                EXPECT_EQ(ReadTyped(kind, shown, "Fee", locale).value.toDouble(), v) << name << " " << shown.toStdString();
            }
        // Qt's default number format would turn 1e7 into 1e+07, a form that ReadTyped refuses.
        EXPECT_EQ(ShowTyped(ValueKind::Money, 1e7, locale).count('e'), 0);
    }
    // Money shows two decimals and percent three, with brackets in place of the minus, so -0.5
    // percent becomes (0.500).
    EXPECT_EQ(ShowTyped(ValueKind::Money, -12.5, QLocale("en_US")), "(12.50)");
    EXPECT_EQ(ShowTyped(ValueKind::Percent, 7.125, QLocale("en_US")), "7.125") << "rates keep three decimals";
    EXPECT_EQ(ShowTyped(ValueKind::Percent, -0.5, QLocale("en_US")), "(0.500)");
    EXPECT_EQ(ShowTyped(ValueKind::Date, QDate(2026, 12, 17)), "17/12/2026");
    EXPECT_EQ(ShowTyped(ValueKind::Time, QTime(9, 5)), "09:05");
    // A null value shows as empty text, the counterpart of blank text being read as null.
    EXPECT_EQ(ShowTyped(ValueKind::Money, QVariant()), "");
    // The name used in messages is the caption without its trailing colon or space and without the
    // ampersand that marks a keyboard shortcut.
    EXPECT_EQ(FieldName("Hours no Charge:"), "Hours no Charge");
    EXPECT_EQ(FieldName("Close &Window "), "Close Window");
}
