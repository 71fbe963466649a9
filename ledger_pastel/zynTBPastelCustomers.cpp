// The customer-change members of the Pastel automation object: the eight setters over the
// current customer and contact, and postCustomer (ledger_pastel/core/CustomerChanges.h).
#include "ledger_pastel/MemberSupport.h"
#include "ledger_pastel/zynTBPastel.h"

#include "ledger_pastel/core/CustomerChanges.h"

namespace pastel {

using namespace platform::com;

// Common path of the eight setters, which differ only in the field and the line number they pass.
HRESULT TzynTBPastel::SetCustomer(CustomerField field, short lineNo, const VARIANT& value)
{
    // The VARIANT is turned into text inside Guard, so a conversion that throws ends as E_FAIL and
    // not as an exception crossing the COM boundary.
    return Guard([&] {
        if (!SetCustomerField(field, lineNo, TextOf(value))) {
            m_statusCode = -1;
            return;
        }
        // Reached only after the field was written, so a refused contact change does not mark the
        // contact.
        if (IsContactField(field))
            m_contactChanged = true;
    });
}

HRESULT TzynTBPastel::put_setCustomerName(VARIANT value) { return SetCustomer(CustomerField::Name, 0, value); }
HRESULT TzynTBPastel::put_setCustomerPostal(short AddressNo, VARIANT value)
{
    return SetCustomer(CustomerField::Postal, AddressNo, value);
}
HRESULT TzynTBPastel::put_setCustomerDelivery(short AddressNo, VARIANT value)
{
    return SetCustomer(CustomerField::Delivery, AddressNo, value);
}
HRESULT TzynTBPastel::put_setCustomerContact(VARIANT value) { return SetCustomer(CustomerField::Contact, 0, value); }
HRESULT TzynTBPastel::put_setCustomerPhone(VARIANT value) { return SetCustomer(CustomerField::Phone, 0, value); }
HRESULT TzynTBPastel::put_setCustomerCell(VARIANT value) { return SetCustomer(CustomerField::Cell, 0, value); }
HRESULT TzynTBPastel::put_setCustomerFax(VARIANT value) { return SetCustomer(CustomerField::Fax, 0, value); }
HRESULT TzynTBPastel::put_setCustomerEmail(VARIANT value) { return SetCustomer(CustomerField::Email, 0, value); }

// The mark in m_contactChanged tells PostCustomer about contact changes. It survives any status
// other than 0 and any exception: after a phone change and a failed post, the next post still
// passes true.
HRESULT TzynTBPastel::postCustomer(short* statuscode)
{
    ZYN_OUT(statuscode);
    return Guard([&] {
        *statuscode = PostCustomer(m_contactChanged);
        if (*statuscode == 0)
            m_contactChanged = false;
    });
}

} // namespace pastel
