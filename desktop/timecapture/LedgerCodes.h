#pragma once
#include "desktop/core/MasterTable.h"

namespace desktop {

// The item, GL, tax and term codes. Item, GL and tax codes mirror the ledger's masters: with a
// ledger link they are fetched from it and a code made here is marked internal by hand; without a
// link every code added is internal.
enum class LedgerCodeKind { Items, GLCodes, TaxCodes };

MasterTableSpec ItemCodesSpec(bool hasAccountsLink);
MasterTableSpec GLCodesSpec(bool hasAccountsLink);
MasterTableSpec TaxCodesSpec(bool hasAccountsLink);
MasterTableSpec TermCodesSpec();

// F11 of the item and GL windows: asks, then removes every code of the table (use guards do not
// apply) and reads the list again. True when the codes were removed.
bool RemoveAllCodes(MasterTable& table, LedgerCodeKind kind);

// "Retrieve from Accounts...": asks, fetches the codes of the kind from the ledger through the
// ledger link and reads the list again. True when the retrieval ran.
bool RetrieveCodes(MasterTable& table, LedgerCodeKind kind);

// Closing the tax-code window: counts the rows marked as default tax code and, unless exactly one
// is, tells the user to set one. Returns the count.
int CheckDefaultTaxCode(platform::firebird::Dataset& taxCodes);

// The narrative of a term: percent, "% if paid within ", days and the wording of the term type.
QString TermNarrative(double percent, int days, int termType);

} // namespace desktop
