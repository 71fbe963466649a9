/*
 * Changes fields in the record buffers of the current customer and its contact, and writes those
 * buffers back. SetCustomerField looks up file and field name through TargetOf and alters only the
 * buffer. Nothing reaches the files until PostCustomer runs, so both records must still be the
 * current ones by then.
 */
#include "ledger_pastel/core/CustomerChanges.h"

#include "ledger_pastel/core/ReaderSupport.h"

namespace pastel {

using namespace detail;

namespace {

struct Target {
    PastelFile file;
    const char* name;
};

Target TargetOf(CustomerField field)
{
    switch (field) {
    case CustomerField::Name: return {PastelFile::AccMasd, "Description"};
    case CustomerField::Postal: return {PastelFile::AccMasd, "Address"};
    case CustomerField::Delivery: return {PastelFile::AccDeliv, "DeliveryAddress"};
    case CustomerField::Contact: return {PastelFile::AccDeliv, "ContactName"};
    case CustomerField::Phone: return {PastelFile::AccDeliv, "Telephone"};
    case CustomerField::Cell: return {PastelFile::AccDeliv, "CellPhone"};
    case CustomerField::Fax: return {PastelFile::AccDeliv, "Fax"};
    case CustomerField::Email: return {PastelFile::AccDeliv, "Email"};
    }
    return {PastelFile::AccMasd, "Description"};
}

constexpr int AddressLineWidth = 30;

} // namespace

bool IsContactField(CustomerField field) { return TargetOf(field).file == PastelFile::AccDeliv; }

bool SetCustomerField(CustomerField field, int lineNo, const QString& value)
{
    const Target target = TargetOf(field);
    PastelTable* t = Checked(target.file);
    // A file just opened has status 0 too: only a record the server stands on takes the change.
    int32_t position = 0;
    if (!t || t->GetPosition(position) != 0)
        return false;
    const QString text = TrimPastel(value);
    PastelRecord r = t->record();
    if (field == CustomerField::Postal || field == CustomerField::Delivery) {
        if (lineNo < 1 || lineNo > 5)
            return false;
        r.setElementText(target.name, lineNo, AddressLineWidth, text);
    } else {
        r.setText(target.name, text);
    }
    return true;
}

int16_t PostCustomer(bool contact)
{
    PastelTable* customers = TableOf(PastelFile::AccMasd);
    if (!customers)
        return -1;
    // If the contact is not wanted or its file is not open, the customer is written alone, without
    // a transaction.
    PastelTable* contacts = contact ? TableOf(PastelFile::AccDeliv) : nullptr;
    if (!contacts)
        return customers->Update();
    // A transaction that cannot start returns its status before anything is written.
    if (const int16_t begun = customers->BeginTran())
        return begun;
    int16_t status = customers->Update();
    if (status == 0)
        status = contacts->Update();
    if (status == 0)
        status = customers->EndTran();
    // Still being in the transaction means that a write or the commit failed. The abort's own
    // result is dropped, so the caller gets the first failure.
    if (customers->InTransaction())
        customers->AbortTran();
    return status;
}

} // namespace pastel
