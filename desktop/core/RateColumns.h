#pragma once

namespace platform::firebird {
class Database;
}

namespace desktop {

// Tax rates (ACCTAXCODES.TAXRATE) and prompt-payment percentages (TERMCODES.TERMPERCENT) are kept
// with three decimals (domain PERCENTVALUE). Company databases made before that keep them with two.

// True when either column still has fewer than three decimals.
bool RateColumnsNeedWidening(platform::firebird::Database& db);

// Gives both columns three decimals without losing a value: the server cannot raise the scale of
// a column in place, so each column is copied into a new one that then takes its name and place.
// Each stage commits on its own and is safe to run again, so an interrupted run resumes.
// Raises an error, before changing anything, when another object depends on a column.
void WidenRateColumns(platform::firebird::Database& db);

} // namespace desktop
