#pragma once
// The master retrievals of each ledger: ledger records copied into the billing tables ACCPRODUCT,
// ACCGLCODES, ACCTAXCODES, ACCCUSTOMER and ACCDELIVERY. Each ledger record is written by its key
// (an insert or an update of the named columns) and committed on its own; a record the database
// refuses is left out and the walk goes on, and the retrieval then says how many were left out
// and why the first one was. A failing ledger call raises platform::com::ComError.
#include "ledger/IzynTBPastel.h"
#include "ledger/Izyntbpalladium.h"

namespace desktop {

void PastelRetrieveProducts(ledger::IzynTBPastel& pastel);
void PastelRetrieveGLCodes(ledger::IzynTBPastel& pastel);
void PastelRetrieveTaxCodes(ledger::IzynTBPastel& pastel);
void PastelRetrieveCustomers(ledger::IzynTBPastel& pastel);

void PalladiumRetrieveProducts(ledger::Izyntbpalladium& palladium);
void PalladiumRetrieveGLCodes(ledger::Izyntbpalladium& palladium);
void PalladiumRetrieveTaxCodes(ledger::Izyntbpalladium& palladium);
void PalladiumRetrieveCustomers(ledger::Izyntbpalladium& palladium);

// The first gap in the run 1, 2, 3, ... of ACCTAXCODES.TAXCODE (1, 2, 4 give 3; none gives 1).
int NextFreeTaxCode();

} // namespace desktop
