#pragma once
// The document header record of "accHisth.dat" and the routine that writes it.
#include "ledger_pastel/core/DocumentRecords.h"
#include "ledger_pastel/core/PastelClassu.h"

namespace pastel {

// Key 4 of the headers and key 6 of the lines: the number made 8 wide (FixWidth), then the type
// as a 32-bit little-endian integer (the key compares its first two bytes).
void PutDocumentKey(PastelTable& table, int16_t keyNumber, const QString& docNo, int32_t docType);

// The account terms a document takes from its customer (or supplier).
struct AccountTerms {
    bool found = false;
    uint8_t incExc = 0; // 0: prices include tax
    int16_t settlementTerms = 0;
    int16_t currency = 0;
};
// Positions the customer (or, for a supplier document, the supplier) of the account and reads
// its terms; empty terms when it is not found or its file is not open.
AccountTerms ReadAccountTerms(const QString& account, bool supplier);

// Writes the header of the record's number and type: updates an existing header (its totals
// zeroed, its lines left alone) or inserts a new one. True when the write gave status 0. Runs
// inside the caller's transaction on the open process-wide objects.
bool BuildDocumentHeader(const TDocumentHeader& header);

} // namespace pastel
