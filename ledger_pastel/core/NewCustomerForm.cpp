/*
 * Takes the entry for a new customer through a chain of checks, a confirmation and one transaction
 * that writes customer and contact. Create stops at the first check that fails and tells the user
 * why, except for a blank account, which ends without a message. DetailsOf turns the entry into
 * the structure CreatePastelCustomer takes, and Write seeks both files first because that function
 * inserts or updates according to where they stand.
 */
#include "ledger_pastel/core/NewCustomerForm.h"

#include "ledger_pastel/core/CustomerReaders.h"
#include "ledger_pastel/core/NewCustomer.h"
#include "ledger_pastel/core/ReaderSupport.h"

#include "maker/EZYNError.h"
#include "maker/zynTaskDialog.h"

#include <exception>
#include <optional>

namespace pastel {

using namespace detail;

namespace {

void Inform(const QString& text) { maker::ShowTaskMessage(QString(), QString(), text, maker::cbOK, maker::tiInformation, 0); }

// The width of a field of the customer or contact record in the company's version.
int WidthOf(PastelFile file, const char* field)
{
    PastelTable* t = Existing(file);
    return t ? t->layout()->field(field).width : 0;
}

// The first box whose text does not fit its field, as the message that says so.
std::optional<QString> Misfit(const NewCustomerEntry& e)
{
    // The text member refers into the entry instead of copying it, so a Box must not outlive the
    // entry.
    struct Box {
        const char* label;
        const QString& text;
        int width;
    };
    // The account's 6 characters match a suggested code such as OHA001. Only the email width is
    // asked of the layout; the others are fixed here and have to agree with the record's fields.
    const Box boxes[] = {
        {"customer/company name", e.name, 40},     {"customer account no", e.account, 6},
        {"address line 1", e.address[0], 30},       {"address line 2", e.address[1], 30},
        {"address line 3", e.address[2], 30},       {"address line 4", e.address[3], 30},
        {"address line 5", e.address[4], 30},       {"contact name", e.contact, 16},
        {"telephone", e.phone, 16},                 {"mobile nr", e.cell, 16},
        {"fax nr", e.fax, 16},                      {"email address", e.email, WidthOf(PastelFile::AccDeliv, "Email")},
        {"VAT reference", e.vatNo, 16},
    };
    for (const Box& b : boxes) {
        const QString label = QString::fromLatin1(b.label);
        // Trailing blanks are padding, not text: the field is blank-padded and they are not kept.
        if (TrimPastelRight(b.text).size() > b.width)
            return QStringLiteral("The %1 can hold at most %2 characters.").arg(label).arg(b.width);
        try {
            // Called only for the exception it raises; the converted text is dropped.
            maker::ToAnsi(b.text);
        } catch (const maker::EZYNError&) {
            return QStringLiteral("The %1 holds a character that Pastel cannot store.").arg(label);
        }
    }
    return std::nullopt;
}

TBasicAddress DetailsOf(const NewCustomerEntry& e)
{
    // Delivery, User, CreditLimit and Blocked keep their initial values; the credit limit of 0
    // lets the parameter default stand.
    TBasicAddress d;
    d.Account = e.account;
    d.Name = e.name;
    // Three blanks are the main contact's code, and Write seeks the delivery file with this same
    // value.
    d.ContactCode = QStringLiteral("   ");
    d.Postal = e.address;
    d.Contact = e.contact;
    d.Phone = e.phone;
    d.Fax = e.fax;
    d.Cell = e.cell;
    d.VatNo = e.vatNo;
    d.Email = e.email;
    d.DocContact = e.contact;
    d.DocEmail = e.email;
    d.StatContact = e.contact;
    d.StatEmail = e.email;
    return d;
}

// Writes the customer and its contact in one transaction; false when anything failed (the
// transaction is then aborted).
bool Write(const TBasicAddress& d)
{
    PastelTable* customers = TableOf(PastelFile::AccMasd);
    if (!customers)
        return false;
    if (customers->BeginTran() != 0)
        return false;
    try {
        // The statuses are not tested, because not found is the expected outcome and makes
        // CreatePastelCustomer insert. Both seeks must come before it.
        SeekCustomer(d.Account);
        SeekDelivery(d.Account, d.ContactCode);
        // The transaction is ended only when both writes gave 0, and its own status must be 0 as
        // well.
        if (CreatePastelCustomer(d) == 0 && customers->EndTran() == 0)
            return true;
    } catch (const std::exception& e) {
        WriteLogLine(QStringLiteral("New customer %1 not created: %2").arg(d.Account, QString::fromUtf8(e.what())),
                     QStringLiteral("zyntbaccounts.log"));
    }
    // Failed writes, a failed EndTran and an exception all arrive here, so the abort first asks
    // whether a transaction is still open.
    if (customers->InTransaction())
        customers->AbortTran();
    // The buffers hold records that are not in the files: nothing may take them for current.
    for (const PastelFile file : {PastelFile::AccMasd, PastelFile::AccDeliv}) {
        if (PastelTable* t = TableOf(file)) {
            t->ClearRecord();
            // 4 is the key-not-found status, so the file looks as it does after a seek that found
            // nothing.
            t->SetLastStatus(4);
        }
    }
    return false;
}

} // namespace

QString NewCustomerForm::AddressLabel(int n) const { return PostalAddressLabel(n); }

QString NewCustomerForm::SuggestFor(const QString& name) const { return SuggestAccountCode(name); }

NewCustomerOutcome NewCustomerForm::Create(const NewCustomerEntry& entry) const
{
    if (entry.account.trimmed().isEmpty())
        return NewCustomerOutcome::Nothing;
    if (entry.name.trimmed().isEmpty()) {
        Inform(newcustomer::NoName);
        return NewCustomerOutcome::Refused;
    }
    if (const std::optional<QString> misfit = Misfit(entry)) {
        Inform(*misfit);
        return NewCustomerOutcome::Refused;
    }
    // Status 0 means the account is taken. The seek has made that customer current, so
    // ReadCustomerName names its holder.
    if (SeekCustomer(entry.account) == 0) {
        Inform(newcustomer::Exists + QLatin1Char('\r') + ReadCustomerName());
        return NewCustomerOutcome::Refused;
    }
    // Asked only after the checks, so the user confirms an entry that has passed them.
    if (maker::ShowTaskMessage(QString(), QString(), newcustomer::Confirm, maker::cbYes | maker::cbNo,
                               maker::tiQuestion, 0) == maker::mrNo)
        return NewCustomerOutcome::Declined;
    if (!Write(DetailsOf(entry))) {
        Inform(newcustomer::Failed);
        return NewCustomerOutcome::Failed;
    }
    return NewCustomerOutcome::Created;
}

} // namespace pastel
