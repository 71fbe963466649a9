/*
 * Works out in place what a billing entry charges: gaps are filled from the defaults first, then
 * the quantity is rounded and raised to the minimum, and the value after terms comes last because
 * it depends on the resulting quantity.
 */
#include "desktop/core/EntryCharges.h"

#include "desktop/core/Rating.h"

#include <algorithm>

namespace desktop {

void ApplyChargeRules(BillingEntry& row, bool chargeUnits)
{
    const QString code = row.RATEID.trimmed();
    const QString account = row.ACCOUNTNR.trimmed();
    if (chargeUnits)
        if (const double units = RoundToChargeUnit(code, account, row.QTY); units != 0)
            row.QTY = units;
    // Tested after the rounding: with a minimum of 1, a quantity still at 0.25 becomes 1. A
    // minimum of 0 means none applies.
    const double minimum = GetMinCharge(code, account);
    if (minimum != 0 && row.QTY < minimum) {
        row.QTY = minimum;
        row.MINCHARGE = true;
    }
    row.TERMSPAYMENT = row.RATETYPE == kRateActivity ? CalcTermsPayment(code, account, row.QTY * row.RATE) : 0.0;
}

void ApplyEntryDefaults(BillingEntry& row, const QString& empId)
{
    const QString code = row.RATEID.trimmed();
    const QString account = row.ACCOUNTNR.trimmed();
    const int rateType = row.RATETYPE;
    const double defaultQty = GetDefaultQty(code, empId, account, rateType);
    if (defaultQty != 0 && row.QTY == 0)
        row.QTY = defaultQty;
    if (row.TAXCODE < 1 && rateType < kRateAdmin)
        row.TAXCODE = GetCodeTaxCode(rateType, code);
    if (row.BILLTYPE < 1)
        row.BILLTYPE = std::max(1, GetDefaultBillType(account, code, rateType));
    ApplyChargeRules(row);
}

} // namespace desktop
