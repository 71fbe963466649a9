#pragma once
// The document line record of "accHistl.dat": its amounts (prices inclusive of tax, the line
// total and tax, and the same converted by the document's exchange rate) and the routine that
// inserts it.
#include "ledger_pastel/core/DocumentRecords.h"

#include <cstdint>

namespace pastel {

struct LineAmountInputs {
    int dataVersion = 0;
    double quantity = 0;
    double unitPrice = 0;          // exclusive of tax
    double unitPriceInclusive = 0; // taken as it stands by versions 18 to 20 for inclusive accounts
    double taxRate = 0;            // percent
    bool inclusive = false;        // the account's prices include tax
    int priceDecimals = 2;
    int16_t discountType = 0;
    int32_t lineDiscountHundredths = 0;
    int32_t documentDiscountHundredths = 0;
    double exchangeRate = 1.0; // 0 is taken as 1
    bool currencyDivides = false;
};

struct LineAmounts {
    double unitPriceInclusive = 0;
    double total = 0;
    double unitPriceFC = 0;
    double unitPriceInclusiveFC = 0;
    double tax = 0;
    double taxFC = 0;
    double totalFC = 0;
};

LineAmounts ComputeLineAmounts(const LineAmountInputs& in);

// The unit price inclusive of tax of a line of `account`: the exclusive price plus its tax at the
// rate of the tax code the account's lines take, rounded to the price decimals, as the record
// builder itself computes it for the accounts that do not give their own.
double InclusiveUnitPrice(const QString& account, double unitPrice, int16_t taxCode);

// Fills one line record from the header (account, date, exchange rate, currency divide flag,
// discount, supplier flag) and the line, and inserts it. True when the insert gave status 0.
// Runs inside the caller's transaction on the open process-wide objects.
bool BuildDocumentLine(const TDocumentHeader& header, const TDocumentLine& line);

} // namespace pastel
