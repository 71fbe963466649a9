#pragma once

namespace platform::firebird {
class Database;
}

namespace desktop {

// BILLINGDOCS_BIOI and BILLINGDOCS_BUOI set a document's PAIDFLAG once its allocations, with the
// small-balance write-off (ALLOCWOFF), cover goods and tax. Company databases upgraded before the
// write-off was counted keep triggers that look at ALLOCAMOUNT alone.

// The script that gives both triggers their current text, as a new company database has it.
const char* PaidFlagTriggersScript();

// True when BILLINGDOCS has the write-off column and either trigger is missing or its stored text
// does not count it.
bool PaidFlagTriggersNeedRepair(platform::firebird::Database& db);

// Gives both triggers their current text, in one commit. Safe to run again.
void RepairPaidFlagTriggers(platform::firebird::Database& db);

} // namespace desktop
