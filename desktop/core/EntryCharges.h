#pragma once
// The charge rules of an entry, in one place for every writer of BILLING rows: the posting
// pipeline's save, its out-of-hours parts and the contract remainder rows.
#include "desktop/core/BillingEntry.h"

namespace desktop {

// QTY raised to whole charge units of the activity in the customer's rate group (unless chargeUnits
// is false) and to the minimum charge (MINCHARGE set then); TERMSPAYMENT the prompt-payment value of
// QTY x RATE for an activity, else 0.
void ApplyChargeRules(BillingEntry& row, bool chargeUnits = true);

// What a row the program writes on its own gets before the charge rules: the default quantity of the
// code for the employee when QTY is 0, the code's tax code when TAXCODE is below 1 (activities and
// expenses), the default bill type (at least 1) when BILLTYPE is below 1.
void ApplyEntryDefaults(BillingEntry& row, const QString& empId);

} // namespace desktop
