/*
 * Reads single fields out of the current customer and contact records and positions both files by
 * key. The readers share the table objects' current record, so their answers change with each seek
 * or read made through those objects. Most go through Checked and give a default after a failed
 * read. A caller therefore seeks first, tests the status, and then reads.
 */
#include "ledger_pastel/core/CustomerReaders.h"

#include "ledger_pastel/core/ReaderSupport.h"

#include <exception>

namespace pastel {

using namespace detail;

namespace {

PastelTable* Customer() { return Checked(PastelFile::AccMasd); }
PastelTable* Contact() { return Checked(PastelFile::AccDeliv); }

int16_t CustomerNumber(const char* field)
{
    PastelTable* t = Customer();
    return t ? t->record().int16(field) : 0;
}

QString ContactText(const char* field, Trim trim) { return TextField(Contact(), {field}, trim); }

} // namespace

// Untrimmed, so the blank padding of the field stays on. Compare it only after trimming, as
// SeekCustomer does.
QString ReadCustomerAccount() { return TextField(Customer(), {"Number"}, Trim::None); }
QString ReadCustomerName() { return TextField(Customer(), {"Description"}, Trim::None); }
QString ReadCustomerAddressLine(int n) { return LineOf(Customer(), {"Address"}, n, 30, Trim::Right); }
bool ReadCustomerBlocked() { return FlagField(Customer(), "Blocked"); }
QString ReadCustomerTaxRef() { return TextField(Customer(), {"ExemptRef"}, Trim::Both); }
int16_t ReadDebtorCategory() { return CustomerNumber("DebtorCategory"); }
int16_t ReadCustomerSettlementTerms() { return CustomerNumber("SettlementTerms"); }
int16_t ReadCustomerCurrency() { return CustomerNumber("CurrencyCode"); }
QString ReadCustomerIncExc() { return TextField(Existing(PastelFile::AccMasd), {"IncExc"}, Trim::None); }
// Existing skips the status test, so after a failed read this still gives what the buffer holds.
// Each user field is 16 characters wide.
QString ReadCustomerUserField(int n) { return LineOf(Existing(PastelFile::AccMasd), {"UserDefined"}, n, 16, Trim::Both); }

QString ReadContactAccount() { return ContactText("Account", Trim::Right); }
QString ReadContactCode() { return ContactText("ContactCode", Trim::None); }
QString ReadContactSalesCode() { return ContactText("SalesCode", Trim::Right); }
QString ReadContactName() { return ContactText("ContactName", Trim::Right); }
QString ReadContactPhone() { return ContactText("Telephone", Trim::Right); }
QString ReadContactCell() { return ContactText("CellPhone", Trim::Right); }
QString ReadContactFax() { return ContactText("Fax", Trim::Right); }
QString ReadContactEmail() { return ContactText("Email", Trim::Right); }
QString ReadDeliveryLine(int n) { return LineOf(Contact(), {"DeliveryAddress"}, n, 30, Trim::Right); }
// The 288-byte layout of versions 1 to 7 has no document and statement contacts.
QString ReadDocContact() { return ContactText("DocContact", Trim::Both); }
QString ReadDocEmail() { return ContactText("DocEmail", Trim::Both); }
QString ReadStatContact() { return ContactText("StatContact", Trim::Both); }
QString ReadStatEmail() { return ContactText("StatEmail", Trim::Both); }

int16_t SeekCustomer(const QString& account)
{
    PastelTable* table = TableOf(PastelFile::AccMasd);
    if (!table)
        return 4;
    try {
        // Both sides are trimmed because the stored account is padded. On a match the record is
        // not read again, so changes made in the buffer but not yet posted stay there.
        if (TrimPastel(ReadCustomerAccount()) == TrimPastel(account))
            return 0;
        // The record is cleared only after the comparison above, which still needs the old
        // account.
        if (VersionIn(*table, 1, 5))
            table->ClearRecord();
        table->SetKey(0);
        table->ClearKeyBuffer();
        // The account fills the first six bytes of the key. The buffer is cleared beforehand so
        // that no part of an earlier key remains.
        PutKeyText(*table, account, 0, 6);
        return table->GetEqual();
    } catch (const std::exception&) {
        return 99; // the status the ledger's callers know for a failed positioning
    }
}

int16_t SeekDelivery(const QString& account, const QString& contactCode)
{
    PastelTable* table = TableOf(PastelFile::AccDeliv);
    if (!table)
        return 4;
    table->SetKey(0);
    table->ClearKeyBuffer();
    PutKeyText(*table, account, 0, 6);
    // The contact code follows the account at offset 6 and takes three bytes, which makes a key of
    // nine. Unlike SeekCustomer, this seek always reads and lets exceptions through.
    PutKeyText(*table, contactCode, 6, 3);
    return table->GetEqual();
}

} // namespace pastel
