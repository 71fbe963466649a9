#pragma once
// The rounding correction of a Pastel document: the lines on the tax adjustment account that bring
// the totals Pastel computed to the bill's, worked out with Pastel's own arithmetic (a line's tax is
// its amount x the rate of the tax code it takes, rounded from four decimals to cents one place at
// a time), so that Pastel, totalling the document from its lines, holds what was billed.
//
// Pastel taxes a line at its own tax code, except for a customer whose tax code overrides every
// line's. For an ordinary customer the correction moves the tax alone: a line at the default tax
// code whose tax is the difference, and its amount back at tax code 0, which is not taxed (one
// line can carry tax only with goods). For a customer whose code overrides the lines', every line
// is taxed at that code, so the tax cannot be the bill's: the correction then brings the
// document's total to the bill's, one line whose amount and tax make up the difference (with one or
// two lines of a few cents where no single amount does).
//
//   for (const CorrectionLine& line : CorrectionLines(goodsChange, taxChange, {rate, overridden}))
//       send(line.amount, line.atDefaultCode ? defaultTaxCode : 0);
#include <QtGlobal>

#include <optional>
#include <vector>

namespace desktop {

// Pastel's tax on an amount of `cents` at a rate of `rate` hundredths of a per cent, with the
// amount's sign; nothing where a step of the rounding meets an exact half, which the ledger's
// binary arithmetic may round either way.
std::optional<qint64> PastelLineTax(qint64 cents, qint64 rate);

// How Pastel taxes a correction line: the rate (hundredths of a per cent) of the tax code a line at
// the default tax code takes, and whether a line at tax code 0 is taxed at that code too (the
// customer's tax code overrides every line's).
struct CorrectionRates {
    qint64 rate = 0;
    bool everyLineAtRate = false;
};

// One line of a correction: its amount in cents, at the default tax code or at tax code 0.
struct CorrectionLine {
    qint64 amount = 0;
    bool atDefaultCode = false;
    bool operator==(const CorrectionLine&) const = default;
};

// The lines that move Pastel's totals of a document by `goodsChange` and `taxChange` (cents): for
// an ordinary customer goods and tax as asked (where no amount at the rate carries the tax, as at
// a rate of 0, the whole change goes at tax code 0: the total is right, the tax stays Pastel's);
// for a customer whose code overrides the lines', their sum (up to three lines). None when nothing
// is to change. Raises maker::EZYNError when no lines make the change (a rate of 100 % or more).
std::vector<CorrectionLine> CorrectionLines(qint64 goodsChange, qint64 taxChange, const CorrectionRates& rates);

} // namespace desktop
