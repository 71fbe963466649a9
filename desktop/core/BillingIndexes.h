#pragma once

namespace platform::firebird {
class Database;
}

namespace desktop {

// Indexes of BILLING that queries name in their plans, so that their cost does not grow with other
// customers' entries: IDX_BILLING12 (ACCOUNTNR, WORKDATE) takes the contract rating straight to one
// account's month. Company databases made before them lack them.

// True when one of them is missing.
bool BillingIndexesMissing(platform::firebird::Database& db);

// Adds the missing ones, in one commit. Safe to run again.
void AddBillingIndexes(platform::firebird::Database& db);

} // namespace desktop
