#include "ledger_pastel/core/PastelCommon.h"
#include "ledger_pastel/core/PastelDates.h"
#include "ledger_pastel/core/testing/PastelTestSupport.h"

#include <QFile>
#include <QRegularExpression>

#include <cfenv>

using namespace pastel;

TEST(PastelCommon, FixedFieldsAndWidths)
{
    char field[8];
    std::memset(field, 'x', sizeof field);
    StrToFixedField("ABC", field, 6);
    EXPECT_EQ(QByteArray(field, 8), "ABC   xx");
    StrToFixedField("ABCDEFGH", field, 6);
    EXPECT_EQ(QByteArray(field, 8), "ABCDEFxx");
    StrToFixedField(" AB", field, 0);
    EXPECT_EQ(QByteArray(field, 8), "ABCDEFxx") << "width 0 writes nothing";
    StrToFixedField(QString::fromUtf8("Caf\u00e9 \u20ac\u4e2d"), field, 7);
    EXPECT_EQ(QByteArray(field, 7), QByteArray("Caf\xE9 \x80 ")) << "a character the code page lacks is a blank";

    char copy[4] = {'-', '-', '-', '-'};
    CopyFixedBytes("wxyz", copy, 3);
    EXPECT_EQ(QByteArray(copy, 4), "wxy-");
    CopyFixedBytes("abcd", copy, 0);
    EXPECT_EQ(QByteArray(copy, 4), "wxy-");

    struct Case {
        const char* text;
        int width;
        const char* fixWidth;
        const char* padLeft;
    } cases[] = {
        {"  ab", 6, "  ab    ", "      ab"}, // leading blanks: longer than the width
        {"ab  ", 6, "ab    ", "    ab"},
        {"ABC0012345", 6, "ABC001", "ABC0012345"},
        {"", 3, "   ", "   "},
        {"exactly", 7, "exactly", "exactly"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FixWidth(QString(c.text), c.width), c.fixWidth) << c.text;
        EXPECT_EQ(PadLeft(QString(c.text), c.width), c.padLeft) << c.text;
    }
    EXPECT_EQ(FixWidth(QString("  ab"), 6).size(), 8);
    EXPECT_EQ(PadText("0", " 12 ", 3, true), "00012");
    EXPECT_EQ(PadText("-", "x", 2, false), "x--");
}

TEST(PastelCommon, SplitTextReadsDelimitedItems)
{
    QStringList list{"old"};
    SplitText('|', "a|b c|\"quoted | item\"|\"say \"\"hi\"\"\"|", list);
    EXPECT_EQ(list, QStringList({"a", "b", "c", "quoted | item", "say \"hi\"", ""}));
    SplitText(',', "  ", list);
    EXPECT_TRUE(list.isEmpty());
}

// Halves go away from zero even when the decimal half is held a little below itself, the sign
// does not change the magnitude, and each result is exactly the double nearest its decimal (14.5,
// never 14.500000000000002): no rounding leaves a stray last digit.
TEST(PastelCommon, RoundingPinsHalfCents)
{
    struct Case {
        double value, cents;
    } cases[] = {
        {2.675, 2.68}, {1.005, 1.01}, {-1.005, -1.01}, {2.345, 2.35}, {-2.345, -2.35}, {0.125, 0.13},
        {1.115, 1.12}, {-0.005, -0.01}, {2.674999, 2.67}, {1234567.885, 1234567.89}, {0, 0}, {-7.5, -7.5},
        {14.5, 14.5}, {0.5, 0.5}, {15, 15}, {150.000000001, 150}, {1000 * 0.15, 150}, {100.0 / 3, 33.33},
        {8.125, 8.13}, {0.1 + 0.2, 0.3},
    };
    const int mode = std::fegetround();
    for (const Case& c : cases) {
        EXPECT_EQ(RoundHalfUpAway(-2, c.value), c.cents) << c.value;
        EXPECT_EQ(RoundHalfAway(-2, c.value), c.cents) << c.value;
        EXPECT_EQ(SimpleRound(c.value, 2), c.cents) << c.value;
    }
    EXPECT_EQ(RoundHalfAway(-2, -1.005), -RoundHalfAway(-2, 1.005));
    EXPECT_EQ(SimpleRound(1500 / 100.0, 2), 15);
    EXPECT_EQ(SimpleRound(1450 / 100.0, 2), 14.5);
    EXPECT_EQ(SimpleRound(3.14159265, 4), 3.1416);
    EXPECT_EQ(SimpleRound(-3, 4), -3) << "a negative quantity keeps its value";
    EXPECT_EQ(SimpleRound(-2.00005, 4), -2.0001);
    EXPECT_EQ(RoundHalfUpAway(0, 2.5), 3);
    EXPECT_EQ(RoundHalfUpAway(1, 1234), 1230);
    EXPECT_EQ(RoundHalfUpAway(1, 1235), 1240);
    EXPECT_EQ(std::fegetround(), mode) << "the rounding mode is left alone";
}

// One place at a time from the first decimals to the last, halves carried up, each step exact.
TEST(PastelCommon, StepwiseRoundingCarriesHalvesUp)
{
    struct Case {
        double value;
        int first, last;
        double rounded;
    } cases[] = {
        {2.3449, 4, 2, 2.35}, {-2.3449, 4, 2, -2.35}, {0.125, 4, 2, 0.13}, {2.3449, 2, 2, 2.34},
        {1.2344449, 5, 2, 1.23}, {1.2344949, 5, 2, 1.24}, {14.5, 5, 2, 14.5}, {150.00004, 4, 2, 150},
        {1000 * 15 / 100.0, 4, 2, 150}, {2.3449, 2, 4, 2.3449},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RoundStepwise(c.value, c.first, c.last), c.rounded) << c.value << " " << c.first << "-" << c.last;
}

class PastelLog : public pastel::testing::PastelTest {};

TEST_F(PastelLog, StartsAgainAboveHalfAMillionBytes)
{
    const QString folder = PastelLogFolder();
    ASSERT_EQ(folder, home.filePath("data") + "/ZYN Tolvan/") << "under the user's data folder, made when missing";
    EXPECT_EQ(QFile::permissions(folder) & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeGroup | QFile::ExeOther),
              QFile::Permissions()) << "the user's alone";
    const QString path = folder + "pastel.log";

    WriteLogLine("first", "pastel.log");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    file.close();
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[0], ".:: pastel.log file created ::.");
    EXPECT_TRUE(lines[1].endsWith(": first")) << lines[1].constData();
    EXPECT_TRUE(QRegularExpression("^\\d\\d-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d: first$").match(QString(lines[1])).hasMatch());

    for (const qint64 size : {qint64(500000), qint64(500001)}) {
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray(size, 'x'));
        file.close();
        WriteLogLine("next", "pastel.log");
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray content = file.readAll();
        file.close();
        if (size == 500000) {
            EXPECT_TRUE(content.startsWith(QByteArray(500000, 'x'))) << "exactly 500000 bytes is appended to";
            EXPECT_TRUE(content.endsWith(": next\n"));
        } else {
            EXPECT_TRUE(content.startsWith(".:: pastel.log file created ::.\n")) << "above 500000 bytes starts again";
            EXPECT_LT(content.size(), 200);
        }
    }
}

TEST_F(PastelLog, AFolderThatCannotBeMadeIsSwallowed)
{
    QFile blocker(home.filePath("data"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the data folder should be
    blocker.close();
    EXPECT_EQ(PastelLogFolder(), QString());
    WriteLogLine("lost", "pastel.log"); // no exception, nothing written
    EXPECT_FALSE(QFile::exists(home.filePath("data") + "/ZYN Tolvan/pastel.log"));
}

TEST(PastelDates, FourByteDates)
{
    EXPECT_EQ(DateToPastelDate(QDate(2021, 3, 15)), QByteArray("\x0F\x03\xE5\x07", 4));
    EXPECT_EQ(PastelDateToDate(QByteArray("\x0F\x03\xE5\x07", 4)), QDate(2021, 3, 15));
    EXPECT_EQ(DateToPastelDate(QDate()), QByteArray(4, '\0'));

    struct Case {
        QByteArray bytes;
        QDate expected;
        const char* what;
    } cases[] = {
        {QByteArray(4, '\0'), QDate(1980, 1, 1), "four zero bytes"},
        {QByteArray("    ", 4), QDate(1980, 1, 1), "blanks"},
        {DateToPastelDate(QDate(2048, 6, 1)), QDate(1980, 1, 1), "year 2048: both year bytes 32 or less"},
        {DateToPastelDate(QDate(1824, 6, 1)), QDate(1980, 1, 1), "year 1824: bytes 32 and 7"},
        {DateToPastelDate(QDate(1792, 6, 1)), QDate(1980, 1, 1), "year 1792: a zero low byte cuts the field"},
        {QByteArray("\x1F\x02\xE5\x07", 4), QDate(1980, 1, 1), "31 February"},
        {QByteArray("\x01\x0D\xE5\x07", 4), QDate(1980, 1, 1), "month 13"},
        {DateToPastelDate(QDate(1999, 12, 31)), QDate(1999, 12, 31), "last day of 1999"},
        {DateToPastelDate(QDate(2080, 2, 29)), QDate(1980, 1, 1), "year 2080: bytes 32 and 8"},
        {DateToPastelDate(QDate(2081, 2, 28)), QDate(2081, 2, 28), "year 2081: low byte 33"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PastelDateToDate(c.bytes), c.expected) << c.what;
    EXPECT_DOUBLE_EQ(ToOleDate(QDate(1980, 1, 1)), 29221);
    EXPECT_EQ(FromOleDate(ToOleDate(QDate(2999, 12, 31))), QDate(2999, 12, 31));
}
