// The lines of a rounding correction, checked against Pastel's arithmetic: what each line adds to
// the goods and, at the rate of the tax code it takes, to the tax.
#include "desktop/billing/PastelCorrection.h"

#include "maker/EZYNError.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

using namespace desktop;

namespace {

// What the lines add to Pastel's goods and tax, each line taxed as Pastel taxes it (a line at tax
// code 0 at no rate unless every line is taxed at the rate).
std::pair<qint64, qint64> Effect(const std::vector<CorrectionLine>& lines, const CorrectionRates& rates)
{
    qint64 goods = 0, tax = 0;
    for (const CorrectionLine& line : lines) {
        goods += line.amount;
        const std::optional<qint64> lineTax =
            PastelLineTax(line.amount, line.atDefaultCode || rates.everyLineAtRate ? rates.rate : 0);
        EXPECT_TRUE(lineTax.has_value()) << line.amount << " meets a half in the rounding";
        tax += lineTax.value_or(0);
    }
    return {goods, tax};
}

} // namespace

TEST(PastelCorrection, ALinesTaxIsRoundedFromFourDecimalsToCentsOnePlaceAtATime)
{
    const struct {
        qint64 cents, rate;
        std::optional<qint64> tax;
    } cases[] = {
        {4, 1500, 1},                  // 0.04 at 15 %: 0.006 to 0.01
        {-4, 1500, -1},                // a negative amount like its magnitude
        {11882, 1500, 1782},           // 118.82: 17.823
        {142, 1450, 21},               // 1.42 at 14.5 %: 0.2059 to 0.206 to 0.21
        {684342, 1450, 99230},         // 6,843.42: 992.2959 to 992.296 to 992.30
        {12345, 0, 0},                 // no rate, no tax
        {7, 1500, std::nullopt},       // 0.07: 0.0105 meets a half on its way to three decimals
        {1183983, 1500, std::nullopt}, // 11,839.83: 1,775.9745 likewise
        {141, 1450, std::nullopt},     // 1.41 at 14.5 %: 0.20445 meets one on its way to four
    };
    for (const auto& c : cases)
        EXPECT_EQ(PastelLineTax(c.cents, c.rate), c.tax) << c.cents;
}

// For an ordinary customer the correction moves the tax alone (goods as asked, 0 for a fresh
// correction); at a rate of 0 the whole change goes at code 0. For a customer whose code overrides
// the lines', it moves the total. Every change from a table and a thousand drawn at random.
TEST(PastelCorrection, TheLinesMoveTheTotalsAsAsked)
{
    struct Case {
        qint64 goods, tax;
        CorrectionRates rates;
        std::vector<CorrectionLine> lines; // empty: only the effect is checked
    };
    std::vector<Case> cases = {
        {0, -1, {1500, false}, {{-4, true}, {4, false}}},     // a cent of tax back: 0.04 at 15 %, 0.04 untaxed
        {0, 1, {1450, false}, {{4, true}, {-4, false}}},      // 0.04 at 14.5 %: 0.0058 to 0.006 to 0.01
        {0, -150, {1500, false}, {{-998, true}, {998, false}}}, // 9.97 would meet a half
        {-7, 0, {1500, false}, {{-7, false}}},                // the rest of a correction cut short
        {0, 0, {1500, false}, {}},
        {0, -1, {0, false}, {{-1, false}}},                   // nothing taxed: the total only
        {0, -982, {1450, true}, {}},                          // overridden: the total only
        {0, 1, {1450, true}, {}},                             // 0.01 meets a half: three lines
        {0, 0, {1450, true}, {}},
    };
    QRandomGenerator random(59);
    for (int i = 0; i < 1000; ++i) {
        const qint64 rates[] = {1500, 1450, 1400, 1650, 500};
        cases.push_back({qint64(random.bounded(7)) - 3, qint64(random.bounded(200001)) - 100000,
                         {rates[random.bounded(5)], random.bounded(2) == 1}, {}});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("goods %1, tax %2, rate %3%4")
                         .arg(c.goods)
                         .arg(c.tax)
                         .arg(c.rates.rate)
                         .arg(c.rates.everyLineAtRate ? ", every line" : "")
                         .toStdString());
        const std::vector<CorrectionLine> lines = CorrectionLines(c.goods, c.tax, c.rates);
        if (!c.lines.empty() || (c.goods == 0 && c.tax == 0)) {
            EXPECT_EQ(lines.size(), c.lines.size());
            for (size_t i = 0; i < std::min(lines.size(), c.lines.size()); ++i)
                EXPECT_EQ(lines[i], c.lines[i]) << i;
        }
        EXPECT_LE(lines.size(), c.rates.everyLineAtRate ? 3u : 2u);
        const auto [goods, tax] = Effect(lines, c.rates);
        if (c.rates.everyLineAtRate || c.rates.rate == 0) {
            EXPECT_EQ(goods + tax, c.goods + c.tax);
        } else {
            EXPECT_EQ(goods, c.goods);
            EXPECT_EQ(tax, c.tax);
        }
    }
}

TEST(PastelCorrection, ARateThatTaxesMoreThanTheAmountCannotBeCorrected)
{
    EXPECT_THROW(CorrectionLines(0, 1, {30000, true}), maker::EZYNError);
}
