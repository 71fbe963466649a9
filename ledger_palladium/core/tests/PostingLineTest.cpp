/*
 * Checks how ParseLine turns a pipe-separated line into typed values for a given LineLayout. Each
 * test goes through the fixture's Parse, which supplies the earliest date as a callback and counts
 * how often it is asked for. The regional settings must be in place before a parse, because
 * decimals and dates are read by them. The tests cover the number of values, the defaults for an
 * empty line, and the reading of single pieces.
 */
#include "ledger_palladium/core/PostingLine.h"

#include "maker/RegionalSettings.h"

#include <gtest/gtest.h>

using namespace palladium;

namespace {

class PostingLineTest : public ::testing::Test {
protected:
    // The comma makes "1234,5" read as 1234.5 while "1234.5" falls back to 0.0, so the amount
    // cases below depend on it.
    void SetUp() override
    {
        maker::SetDecimalSeparator(',');
        maker::SetShortDateFormat(QStringLiteral("dd/MM/yyyy"));
    }
    // The separator is set through a free function, not held by the fixture, so it is put back to
    // a point here.
    void TearDown() override { maker::SetDecimalSeparator('.'); }

    std::vector<QVariant> Parse(const QString& line, LineLayout layout)
    {
        // The lambda captures this, so a test can change the date or read the count around a call.
        return ParseLine(line, layout, [this] {
            ++earliestAsked;
            return earliest;
        });
    }

    QDateTime earliest{QDate(2024, 3, 1), QTime(0, 0)};
    // GoogleTest builds a new fixture for each test, so the count starts at 0 but adds up over all
    // parses within one test.
    int earliestAsked = 0;
};

TEST_F(PostingLineTest, EveryMemberHasItsPieceCount)
{
    const std::pair<LineLayout, size_t> counts[] = {
        {LineLayout::InvoiceHeader, 15}, {LineLayout::InvoiceDetail, 9}, {LineLayout::InvTracking, 6},
        {LineLayout::InvTrackingDT, 17}, {LineLayout::Journal, 9},       {LineLayout::JournalDetail, 13},
        {LineLayout::TaxHeader, 18},     {LineLayout::TaxHeaderDT, 16},  {LineLayout::CustTrans, 20},
        {LineLayout::CustTransDT, 9}};
    // The line has 23 pieces, more than the largest layout's 20, so the size must come from the
    // layout and surplus pieces are dropped.
    for (const auto& [layout, count] : counts)
        EXPECT_EQ(Parse("a|b|c|d|e|f|g|h|i|j|k|l|m|n|o|p|q|r|s|t|u|v|w", layout).size(), count);
}

TEST_F(PostingLineTest, AnEmptyLineTakesEveryDefault)
{
    // Defaults that differ from 0: journal-detail journal id -1, line 1, exchange rate 1.
    const auto d = Parse("", LineLayout::JournalDetail);
    EXPECT_EQ(d[0], QVariant(-1));
    EXPECT_EQ(d[1], QVariant(1));
    EXPECT_EQ(d[6], QVariant(QString("")));
    EXPECT_EQ(d[11], QVariant(1.0));
    EXPECT_EQ(d[12], QVariant(0));
    // Tax detail: refundable 1, type 1; journal: module 2, entry type 1; dates the earliest.
    const auto t = Parse("", LineLayout::TaxHeaderDT);
    EXPECT_EQ(t[6], QVariant(1));
    EXPECT_EQ(t[7], QVariant(1));
    const auto j = Parse("", LineLayout::Journal);
    EXPECT_EQ(j[1], QVariant(earliest));
    EXPECT_EQ(j[3], QVariant(2));
    EXPECT_EQ(j[4], QVariant(1));
    // The count spans all three parses above, so a total of 1 leaves no call for the two layouts
    // parsed before the journal.
    EXPECT_EQ(earliestAsked, 1) << "the earliest date is asked once per line";
}

TEST_F(PostingLineTest, PiecesAreReadByTheirKinds)
{
    const struct {
        const char* name;
        const char* line;
        LineLayout layout;
        // Zero-based. In the first case the line has three pieces, so index 4 takes the text of
        // index 2, " mary ", and gives "mary".
        size_t piece;
        QVariant expected;
    } cases[] = {
        {"a short line repeats its last piece, trimmed", "SRC|01/03/2024| mary ", LineLayout::InvTracking, 4, QString("mary")},
        {"the repeated piece read as an integer", "x|01/03/2024|01/03/2024|u|c| 7 ", LineLayout::InvTracking, 5, 7},
        {"blank before the digits accepted", "u|01/03/2024|01/03/2024| 3|1|S|C|A|0", LineLayout::Journal, 3, 3},
        {"blank after the digits is not", "u|01/03/2024|01/03/2024|3 |1|S|C|A|0", LineLayout::Journal, 3, 2},
        {"the invoice line number is trimmed first", "IN-1| 4 |F|D|1|0|01|ZAR|1", LineLayout::InvoiceDetail, 1, 4},
        {"decimal with the regional separator", "IN-1|1|F|D| 1234,5 |0|01|ZAR|1", LineLayout::InvoiceDetail, 4, 1234.5},
        {"decimal with another separator is not read", "IN-1|1|F|D|1234.5|0|01|ZAR|1", LineLayout::InvoiceDetail, 4, 0.0},
        {"exponent", "IN-1|1|F|D|-1,5E2|0|01|ZAR|1", LineLayout::InvoiceDetail, 4, -150.0},
        {"exchange rate not a number", "1|1|1000|5|5|0|c|0|0|0|ZAR|abc|0", LineLayout::JournalDetail, 11, 1.0},
        {"text trimmed of blanks and controls", "\t Acme \x01|1|1000", LineLayout::CustTrans, 0, QString("Acme")},
        {"date in the short format", "u|15/03/2024|01/03/2024|2|1|S|C|A|0", LineLayout::Journal, 1,
         QDateTime(QDate(2024, 3, 15), QTime(0, 0))},
        {"date with another separator takes the earliest", "u|15-03-2024|x|2|1|S|C|A|0", LineLayout::Journal, 1,
         QDateTime(QDate(2024, 3, 1), QTime(0, 0))},
        {"untrimmed date with a trailing blank takes the earliest", "u|15/03/2024 |x|2|1|S|C|A|0", LineLayout::Journal, 1,
         QDateTime(QDate(2024, 3, 1), QTime(0, 0))},
        {"trimmed date with blanks around", "IN|1|2| 15/03/2024 |01/03/2024|u", LineLayout::InvoiceHeader, 3,
         QDateTime(QDate(2024, 3, 15), QTime(0, 0))},
        {"location left empty", "F|1|S|1|1|0|0|0|0|0|0|0|0|0|0|0|", LineLayout::InvTrackingDT, 16, QString("")},
    };
    // Where a piece is refused, the expected value is its default, chosen to differ from a
    // successful read: "3 " gives module 2, not 3.
    for (const auto& c : cases) {
        const auto values = Parse(QString::fromUtf8(c.line), c.layout);
        EXPECT_EQ(values.at(c.piece), c.expected) << c.name;
    }
}

} // namespace
