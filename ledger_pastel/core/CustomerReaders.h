#pragma once
// Field readers over the current customer record ("accmasd.dat") and the current delivery
// contact ("accdeliv.dat"), and the two seeks. A checked reader answers its default (empty text,
// 0, false) when the file is not open or its last read failed; numbers outside 1 to 5 for lines
// and user fields answer the default too.
#include <QString>

#include <cstdint>

namespace pastel {

QString ReadCustomerAccount();
QString ReadCustomerName();
QString ReadCustomerAddressLine(int n);
bool ReadCustomerBlocked();
QString ReadCustomerTaxRef();
int16_t ReadDebtorCategory();
int16_t ReadCustomerSettlementTerms();
int16_t ReadCustomerCurrency();
QString ReadCustomerIncExc();      // looks only at the object, not at the last status
QString ReadCustomerUserField(int n); // reads the buffer whatever the last status

QString ReadContactAccount();
QString ReadContactCode();
QString ReadContactSalesCode();
QString ReadContactName();
QString ReadContactPhone();
QString ReadContactCell();
QString ReadContactFax();
QString ReadContactEmail();
QString ReadDeliveryLine(int n);
QString ReadDocContact();
QString ReadDocEmail();
QString ReadStatContact();
QString ReadStatEmail();

// Finds a customer by account on key 0: 4 without the customer object; 0 without a read when the
// server already stands on that account; 99 when the key cannot be built.
int16_t SeekCustomer(const QString& account);
// Finds the contact of the account with that contact code on key 0; 4 without the delivery object.
int16_t SeekDelivery(const QString& account, const QString& contactCode);

} // namespace pastel
