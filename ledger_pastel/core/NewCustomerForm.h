#pragma once
// What the new-customer dialog does, without the window: the address captions, the account code
// proposed for a name, and the creation of the customer and its main contact in one Btrieve
// transaction, with its questions and messages (maker's ShowTaskMessage). The customer and
// delivery files must be open (the record finder opens them).
#include <QString>

#include <array>

namespace pastel {

// The dialog's boxes as typed.
struct NewCustomerEntry {
    QString name;
    QString account;
    std::array<QString, 5> address;
    QString contact;
    QString phone;
    QString cell;
    QString fax;
    QString email;
    QString vatNo;
};

enum class NewCustomerOutcome {
    Nothing,  // no account code: the button does nothing
    Refused,  // a message named what is wrong; nothing written
    Declined, // the user answered No
    Failed,   // the writes were aborted: "Sorry, failed to create Pastel account"
    Created,  // the customer and its contact are in the files
};

namespace newcustomer {
inline const QString NoName = QStringLiteral("Please supply account description");
inline const QString Exists = QStringLiteral("Customer account already exists ");
inline const QString Confirm =
    QStringLiteral("This will create the basic information as a Pastel account\r\rWould you like to continue");
inline const QString Failed = QStringLiteral("Sorry, failed to create Pastel account");
} // namespace newcustomer

class NewCustomerForm {
public:
    // The caption of postal address line n (1 to 5) from the customer parameters.
    QString AddressLabel(int n) const;
    // The account code proposed for the name.
    QString SuggestFor(const QString& name) const;
    // Checks the entry, asks, and creates the customer: a text that does not fit its field or
    // holds a character the company's files cannot is refused with a message naming the field.
    NewCustomerOutcome Create(const NewCustomerEntry& entry) const;
};

} // namespace pastel
