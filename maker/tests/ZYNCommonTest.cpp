/*
 * Checks a set of independent text, date and log helpers, mostly with tables of an input and its
 * expected result. The table loops use EXPECT and print the input, so one wrong row does not hide
 * the others. The tests do not depend on one another; only within the first log test does each
 * step build on the file left by the earlier ones.
 */
#include "maker/ZYNCommon.h"
#include "maker/tests/PrintQString.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace maker;

TEST(NextCode, TableOfCodes)
{
    // The digits are counted up and, when they run over, start again at 1 while the letters move
    // on: in TB999999 the B becomes C, and in TZ999999 the Z becomes A and carries into T. A1B2
    // gives AB13, because the digits 1 and 2 are gathered as 12 and put behind the letters.
    // Without digits the last letter moves and a 1 is added. The new number keeps its width up to
    // nine digits, so 0000000005 loses a zero.
    const std::pair<QString, QString> cases[] = {
        {"TB000001", "TB000002"}, {"TB999999", "TC000001"}, {"TZ999999", "UA000001"}, {"ZZ99", "AA01"},
        {"ABC", "ABD1"},          {"12", "13"},             {"99", "01"},             {"A1B2", "AB13"},
        {"   ", "1"},             {"", "1"},                {"BI999999", "BJ000001"}, {"CF000009", "CF000010"},
        {"A-9", "AA1"},           {"TB0099", "TB0100"},     {"0000000005", "000000006"},
        {"ab9", "AA1"},           // a lower-case letter at the carry becomes "A" and stops the carry
        {"zA9", "AB1"},           // above "Z" elsewhere becomes "A" and moves the carry left
        {"A 9", "AA1"},           // a blank inside the prefix is a character of it
        {" 9", " 1"},              // a prefix of blanks is not advanced
        {"X2147483647", "Y000000001"}, // past the width and the 32-bit range: restart
    };
    for (const auto& [code, next] : cases)
        EXPECT_EQ(NextCode(code), next) << code.toStdString();
}

TEST(GuidKeys, FormsOfTheKeys)
{
    const QRegularExpression text("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$");
    const QRegularExpression key("^[0-9A-F]{32}$");
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString t = NewGuidText(), k = NewGuidKey();
        EXPECT_TRUE(text.match(t).hasMatch()) << t.toStdString();
        EXPECT_TRUE(key.match(k).hasMatch()) << k.toStdString();
        seen << t << k;
    }
    EXPECT_EQ(seen.size(), 400);
}

TEST(MD5Text, DigestOfTheCodePageBytes)
{
    EXPECT_EQ(MD5Text(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(MD5Text("abc"), "900150983cd24fb0d6963f7d28e17f72");
    // In UTF-8 the letter would be two bytes and give another digest, so this row fixes the
    // encoding.
    EXPECT_EQ(MD5Text(QString::fromUtf8("é")), "3406877694691ddd1dfb0aca54681407"); // md5 of the byte 0xE9
}

TEST(ProperCase, TableOfTexts)
{
    // A letter at the start or after a blank, tab, hyphen, apostrophe or backtick becomes a
    // capital, the others small; a full stop starts no new word. In ÉTÉ only the T changes: it
    // follows É, which is not a separator.
    const std::pair<QString, QString> cases[] = {
        {"o'neil-smith jr", "O'Neil-Smith Jr"},
        {"JOHN  SMITH", "John  Smith"},
        {"a`b\tc", "A`B\tC"},
        {QString::fromUtf8("éCOLE du ÉTÉ"), QString::fromUtf8("école Du ÉtÉ")}, // only A-Z and a-z change
        {"mc.donald", "Mc.donald"},
        {"", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(ProperCase(in), out) << in.toStdString();
}

TEST(CopyByPos, TableOfPositions)
{
    struct Case {
        QString text;
        int from, to;
        QString expected;
    };
    // The third value has two meanings. Above the start it is the last position, so 2, 4 gives
    // BCD; otherwise it is a length, so 3, 2 gives CD and 5, 5 gives EFG, cut off at the end of
    // the text.
    const Case cases[] = {
        {"ABCDEFG", 3, 2, "CD"},  {"ABCDEFG", 5, 5, "EFG"}, {"ABCDEFG", 2, 99, "BCDEFG"},
        {"ABCDEFG", 2, 4, "BCD"}, {"   ", 1, 3, ""},        {"ABC  ", 2, 9, "BC"}, // to = length of the trimmed text
        {"ABCDEFG", 0, 3, "ABC"},  {"ABCDEFG", 9, 12, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CopyByPos(c.text, c.from, c.to), c.expected) << c.text.toStdString() << " " << c.from << " " << c.to;
}

TEST(SmallTextRoutines, PositionsBlanksAndRepeats)
{
    // Positions count from 1 at the left, though the search starts at the right; the last argument
    // picks the occurrence, and 0 means that there are too few.
    EXPECT_EQ(PosFromRight('\\', "C:\\Data\\File.txt", 1), 8);
    EXPECT_EQ(PosFromRight('\\', "C:\\Data\\File.txt", 2), 3);
    EXPECT_EQ(PosFromRight('\\', "C:\\Data\\File.txt", 3), 0);
    EXPECT_EQ(PosFromRight('.', "archive.tar.gz", 1), 12);
    EXPECT_EQ(PosFromRight('.', "noext", 1), 0);
    EXPECT_EQ(BlankString(3), "   ");
    EXPECT_EQ(BlankString(0), "");
    EXPECT_EQ(BlankString(-2), "");
    EXPECT_EQ(RepeatString("ab", 3), "ababab");
    EXPECT_EQ(RepeatString("ab", 0), "");
    EXPECT_EQ(RepeatString("ab", -1), "");
}

TEST(IsInteger, TableOfTexts)
{
    // Decimal values must fit a signed 32-bit number, but after $ all 32 bits may be used, so
    // $ffffffff passes and 2147483648 does not. Blanks may lead but not follow.
    const std::pair<QString, bool> cases[] = {
        {"0", true},           {"123", true},          {"  42", true},        {"-17", true},
        {"+5", true},          {"$FF", true},          {"$ffffffff", true},   {"2147483647", true},
        {"-2147483648", true}, {"2147483648", false},  {"$100000000", false}, {"", false},
        {" ", false},          {"-", false},           {"$", false},          {"12a", false},
        {"1 ", false},         {"1.5", false},         {"--1", false},        {"0x10", false},
        {"$0x10", false},      {QString::fromUtf8("١٢"), false},
    };
    for (const auto& [text, ok] : cases)
        EXPECT_EQ(IsInteger(text), ok) << "\"" << text.toStdString() << "\"";
}

TEST(SundayToMonday, MovesOnlySundays)
{
    QDate sunday(2026, 12, 20), saturday(2026, 12, 19);
    EXPECT_TRUE(SundayToMonday(sunday));
    EXPECT_EQ(sunday, QDate(2026, 12, 21));
    EXPECT_FALSE(SundayToMonday(saturday));
    EXPECT_EQ(saturday, QDate(2026, 12, 19));
}

namespace {
QStringList LinesOf(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text));
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
}
} // namespace

TEST(WriteLogLine, StartsAFileAppendsAndStartsAgainPastTheLimit)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("zynreprun.log");
    WriteLogLine("ERROR: first", dir.path(), "zynreprun.log");
    WriteLogLine("second", dir.path() + "/", "zynreprun.log");
    QStringList lines = LinesOf(path);
    // The heading and two entries: with or without a slash at the end, the folder leads to the
    // same file.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], ".:: zynreprun.log file created ::.");
    EXPECT_TRUE(QRegularExpression("^\\d\\d-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d: ERROR: first$").match(lines[1]).hasMatch())
        << lines[1].toStdString();
    EXPECT_TRUE(lines[2].endsWith(": second"));
    WriteLogLine(42, dir.path(), "zynreprun.log");
    EXPECT_TRUE(LinesOf(path).last().endsWith(": 42"));
    // the log is its user's alone, also one that an older version left readable to everyone
    const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
    const QFile::Permissions everyone = QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther;
    EXPECT_EQ(QFileInfo(path).permissions() & (ownerOnly | everyone), ownerOnly);
    QFile::setPermissions(path, ownerOnly | QFile::ReadGroup | QFile::ReadOther);
    WriteLogLine("again", dir.path(), "zynreprun.log");
    EXPECT_EQ(QFileInfo(path).permissions() & (ownerOnly | everyone), ownerOnly);

    // Both rounds end with two lines, the old line plus the entry or the heading plus the entry.
    // The count alone proves nothing, so the size or the heading has to tell them apart.
    for (const qint64 size : {qint64(500000), qint64(500001)}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray(size - 1, 'x') + '\n');
        f.close();
        WriteLogLine("next", dir.path(), "zynreprun.log");
        lines = LinesOf(path);
        if (size == 500000) {
            EXPECT_EQ(lines.size(), 2) << "a file of exactly 500000 bytes is appended to";
            EXPECT_GT(QFileInfo(path).size(), 500000);
        } else {
            ASSERT_EQ(lines.size(), 2) << "a file above 500000 bytes starts again";
            EXPECT_EQ(lines[0], ".:: zynreprun.log file created ::.");
        }
    }
}

TEST(WriteLogLine, SwallowsEveryError)
{
    QTemporaryDir dir;
    // The missing folder is not created, and the entry is lost without a word to the caller.
    EXPECT_NO_THROW(WriteLogLine("lost", dir.filePath("no/such/folder"), "x.log"));
    EXPECT_FALSE(QFile::exists(dir.filePath("no/such/folder/x.log")));
}
