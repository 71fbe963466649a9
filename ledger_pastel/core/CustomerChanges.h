#pragma once
// Changes to the current customer and its current delivery contact, and writing them back.
#include <QString>

#include <cstdint>

namespace pastel {

enum class CustomerField { Name, Postal, Delivery, Contact, Phone, Cell, Fax, Email };

// Writes the text (trimmed, blank-padded and cut to the field) into the field of the current
// customer (Name, Postal) or current contact record; lineNo 1 to 5 for the address lines. False,
// with nothing written, when the file is not open, the server does not stand on a record, or the
// line number lies outside 1 to 5.
bool SetCustomerField(CustomerField field, int lineNo, const QString& value);
// Whether the field belongs to the contact record.
bool IsContactField(CustomerField field);

// Writes the current customer record back, and the current contact record when `contact`, in one
// transaction. -1 without the customer file; else 0 or the status of the write that failed (the
// other write is then undone).
int16_t PostCustomer(bool contact);

} // namespace pastel
