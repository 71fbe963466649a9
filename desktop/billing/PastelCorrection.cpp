#include "desktop/billing/PastelCorrection.h"

#include "maker/EZYNError.h"

#include <algorithm>
#include <cstdlib>

namespace desktop {

namespace {

// The smallest amount, with the tax's sign, whose tax at the rate is `tax`; nothing when there is
// none (a rate of 0).
std::optional<qint64> amountTaxedAt(qint64 tax, qint64 rate)
{
    const qint64 wanted = std::llabs(tax);
    if (rate <= 0)
        return std::nullopt;
    // The tax of m cents is m x rate / 10000 cents before rounding, which carries it up from as
    // little as wanted - 0.555.
    for (qint64 m = std::max<qint64>(1, (wanted * 10000 - 5600) / rate); m * rate <= wanted * 10000 + 5000; ++m)
        if (PastelLineTax(m, rate) == wanted)
            return tax < 0 ? -m : m;
    return std::nullopt;
}

// The amount that makes `total` with its tax at the rate (with the total's sign); nothing when none
// does.
std::optional<qint64> amountWithTax(qint64 total, qint64 rate)
{
    // m + its tax grows with m by one or two cents a step; the one that makes the total lies within
    // a cent of total / (1 + rate).
    const qint64 wanted = std::llabs(total);
    const qint64 near = wanted * 10000 / (10000 + rate);
    for (qint64 m = std::max<qint64>(0, near - 2); m <= near + 2; ++m) {
        const std::optional<qint64> tax = PastelLineTax(m, rate);
        if (tax && m + *tax == wanted)
            return total < 0 ? -m : m;
    }
    return std::nullopt;
}

// Lines taxed at the rate whose amounts and taxes add up to `total`: one line where an amount makes
// it, else that line beside one or two lines of a few cents (amounts whose tax meets a half in its
// rounding being left out, not every total is one line's).
std::optional<std::vector<qint64>> amountsWithTax(qint64 total, qint64 rate)
{
    std::vector<std::pair<qint64, qint64>> few{{0, 0}}; // amount, amount + tax
    for (qint64 cents = 1; cents <= 30; ++cents)
        if (const std::optional<qint64> tax = PastelLineTax(cents, rate))
            few.insert(few.end(), {{cents, cents + *tax}, {-cents, -cents - *tax}});
    for (size_t i = 0; i < few.size(); ++i) {
        for (size_t j = i; j < few.size(); ++j) {
            if (const std::optional<qint64> amount = amountWithTax(total - few[i].second - few[j].second, rate)) {
                std::vector<qint64> amounts;
                for (const qint64 a : {*amount, few[j].first, few[i].first})
                    if (a != 0)
                        amounts.push_back(a);
                return amounts;
            }
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<qint64> PastelLineTax(qint64 cents, qint64 rate)
{
    qint64 value = std::llabs(cents) * rate; // millionths
    for (const qint64 unit : {100, 10, 10}) { // to four decimals, to three, to two
        const qint64 rest = value % unit;
        if (rest * 2 == unit)
            return std::nullopt;
        value = value / unit + (rest * 2 > unit ? 1 : 0);
    }
    return cents < 0 ? -value : value;
}

std::vector<CorrectionLine> CorrectionLines(qint64 goodsChange, qint64 taxChange, const CorrectionRates& rates)
{
    std::vector<CorrectionLine> lines;
    const auto add = [&lines](qint64 amount, bool atDefaultCode) {
        if (amount != 0)
            lines.push_back({amount, atDefaultCode});
    };
    if (!rates.everyLineAtRate) {
        const std::optional<qint64> taxed = taxChange == 0 ? 0 : amountTaxedAt(taxChange, rates.rate);
        if (taxed) {
            add(*taxed, true);
            add(goodsChange - *taxed, false);
        } else {
            add(goodsChange + taxChange, false);
        }
        return lines;
    }
    // Every line taxed at the rate: lines whose amounts and taxes make the change.
    const std::optional<std::vector<qint64>> amounts = amountsWithTax(goodsChange + taxChange, rates.rate);
    if (!amounts)
        throw maker::EZYNError(QStringLiteral("No correction line brings the document to the bill's total at a tax rate of %1 %")
                                   .arg(double(rates.rate) / 100));
    for (const qint64 amount : *amounts)
        add(amount, true);
    return lines;
}

} // namespace desktop
