#pragma once
// Document numbers: the next number of each kind of document is kept in the Pastel user record,
// per user or, when the company numbers for all users together, in one shared record.
#include <QString>

namespace pastel {

// The number slot of a document type (types 2/102: 1, 3/103: 2, 4/104: 3); -1 for a type
// without a number.
int NumberSlotOfDocumentType(int docType);

// The number the next document of the slot (0 to 9) is to carry, for the Pastel user of the
// process state (the shared record with shared numbering); empty when the record cannot be read
// or locked. With `increment` the stored number is advanced (empty when that update fails). Runs
// inside the caller's transaction, so an abort undoes the advance.
QString ReadUserDocumentNumber(int slot, bool increment);

// Whether the company numbers documents for all users together: true unless the inventory
// parameters' numbers-per-user byte is 1 (true as well for a data version without that field).
// The document numbers decide by this byte in every data version.
bool ReadSharedNumbering();

} // namespace pastel
