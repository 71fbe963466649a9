#pragma once
#include "desktop/core/LedgerServers.h"

#include <QString>

namespace desktop {

// The ledger link: every ledger operation goes to the server of the ledger that the settings row
// names (SYSTEMOPT.ACCOUNTSLINK: 1 Pastel, 2 Palladium); with any other value it does nothing.
enum class LedgerKind { None, Pastel, Palladium };
LedgerKind ConfiguredLedger();

// Master retrievals from the configured ledger into ACCPRODUCT, ACCGLCODES, ACCTAXCODES and
// ACCCUSTOMER/ACCDELIVERY. When the ledger's server cannot be created its error text is shown
// (information icon, OK) and nothing is written.
void RetrieveProducts();
void RetrieveGLCodes();
void RetrieveTaxCodes();
void RetrieveCustomers();

// A fresh object of the ledger's server with its connection values put in, for one operation. When
// the server cannot be created its error text is shown (information icon, OK) and the result is
// empty; a failing connection call raises platform::com::ComError.
platform::com::ComPtr<ledger::IzynTBPastel> OpenPastel();
platform::com::ComPtr<ledger::Izyntbpalladium> OpenPalladium();

} // namespace desktop
