#pragma once

namespace platform::firebird {
class Database;
}

namespace desktop {

// Indexes of BILLING that only make queries faster: IDX_BILLING12 (ACCOUNTNR, WORKDATE) takes the
// contract rating straight to one account's month. New company databases have them from the
// creation script; databases made before them lack them and work all the same, more slowly (no
// query names them, the optimizer takes them when they are there). Nobody is asked for them.

// True when one of them is missing.
bool BillingIndexesMissing(platform::firebird::Database& db);

// Adds the missing ones, in one commit that waits for no other transaction. Safe to run again. False
// when they could not be made (no right to, the table in use elsewhere): the failure is logged and
// changes nothing.
bool AddBillingIndexes(platform::firebird::Database& db);

// At connect: adds the missing ones when this connection may change the table (its owner or an
// administrator) and is the only one attached, so that the build holds up nobody. Otherwise, or
// when that fails, the database stays as it is and a later connect tries again.
void AddBillingIndexesWhenAlone(platform::firebird::Database& db);

} // namespace desktop
