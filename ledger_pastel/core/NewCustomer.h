#pragma once
// A new Pastel customer and its main delivery contact, written with the defaults of the
// company's customer parameters; the account code proposed for a name; the parameter readers.
#include <QString>

#include <array>
#include <cstdint>

namespace pastel {

// One customer's details on their way from the new-customer dialog to CreatePastelCustomer.
struct TBasicAddress {
    QString Account;
    QString Name;
    QString ContactCode;
    std::array<QString, 5> Postal;
    std::array<QString, 5> Delivery;
    QString Contact;
    QString Phone;
    QString Fax;
    QString Cell;
    int32_t CreditLimit = 0;
    QString VatNo;
    std::array<QString, 5> User;
    QString Email;
    bool Blocked = false;
    QString DocContact;
    QString DocEmail;
    QString StatContact;
    QString StatEmail;
};

// Writes the customer and its contact into the current records of the customer and delivery
// files: an update where the file stands on a record, an insert (with the parameters' defaults
// for a new customer) where it does not. 0 on success, else the status of the first write that
// failed. The caller positions both files and owns the transaction. Raises std::runtime_error
// when either file is not open.
int16_t CreatePastelCustomer(const TBasicAddress& details);

// A free account code for the name: its first three letters or digits (blanks and punctuation
// taken out) in upper case and the first number from 001 to 999 whose code is not found. A code
// that cannot be read (held by another workstation) counts as taken. Empty without the customer
// file or when all 999 are taken.
QString SuggestAccountCode(const QString& name);

// The customer parameters a new customer takes; their defaults when the file is not open.
QString PostalAddressLabel(int n); // "Postal Address 0n:" without the file
int ReadDefaultTerms();
int ReadDefaultPayTerms();
double ReadDefaultDiscount(); // percent
double ReadDefaultCreditLimit();
bool ReadDefaultMonthOrDay();
QString ReadDefaultIncExc();
int ReadDefaultInterestAfter();
int ReadDefaultPriceRegime();
int ReadDefaultAgedMessage();
int ReadDefaultStatPrint();
int ReadDefaultDocPrint();

} // namespace pastel
