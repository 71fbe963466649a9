#pragma once
#include "desktop/timecapture/CustomerContracts.h"
#include "desktop/core/MasterData.h"
#include "platform/firebird/Dataset.h"
#include "platform/firebird/Transaction.h"

#include <QList>
#include <QString>
#include <memory>

namespace platform::report {
class MemoryTable;
}

namespace desktop {

class TfbData;

// The headless part of the customer window: one account with its additional contacts, its own
// rates, its contracts and its activity. The editable datasets share one write transaction of
// the window and commit every post; look-up lists and the activity read through TransRead.
class Customers {
public:
    explicit Customers(TfbData& data);
    ~Customers();

    platform::firebird::Dataset Customer;
    platform::firebird::Dataset Delivery;
    platform::firebird::Dataset Rates;
    platform::firebird::Dataset Activity; // read only
    CustomerContracts Contracts;

    const QString& CurrentAccount() const { return m_account; }

    // Opens the account, or starts it as a new internal customer when ACCCUSTOMER lacks it. The
    // account shown before is closed first (see CloseCustomer); false when that failed or the
    // account does not fit its column (the user is told), and nothing changes then.
    bool OpenCustomer(const QString& account);
    // Saves the customer row (only what changed; a blank rate group becomes the default one) and
    // every pending detail row, then closes the datasets. A failure shows its text and leaves the
    // row in edit and everything open: false.
    bool CloseCustomer();

    // The account typed into "New Customer Account": the trimmed text, as typed, when the user did
    // not answer No; empty otherwise.
    static QString AccountFromInput(int pressedButton, const QString& typed);
    // Why the account cannot be a customer's (it does not fit its column), naming the field; empty
    // when it can. OpenCustomer refuses what this refuses.
    static QString AccountRefusal(const QString& account);

    // "Main group account: " takes the finder's choice; an empty choice changes nothing.
    void SetGroupAccount(const QString& chosen);

    // Additional contacts.
    void AppendDelivery();
    bool SaveDelivery();   // a refusal is shown
    bool DeleteDelivery(); // asks first

    // Customer rates.
    void AppendRate();
    bool SaveRate();                         // a refusal is shown
    bool DeleteRate();                       // asks first
    bool ChooseRateCode(const QString& code); // writes the code and posts (a refusal is shown)
    PickList RateCodeList() const;           // codes of the focused row's rate type
    static QString RateCodeListSQL(int rateType);

    // Look-up lists, read afresh each time.
    PickList Employees() const;  // ZYNUSERS.ID -> "EMPID FULLNAME" of enabled users (rates)
    PickList EmployeeIds() const; // ZYNUSERS.EMPID -> FULLNAME of enabled users (contracts)
    PickList RateGroups() const; // unblocked RATECODE by RATEID
    PickList TermCodes() const;  // TERMCODES.ID -> the term text

    // Posts the pending rows and reads the customer again (for "Print Details...").
    bool PrepareDetailsPrint();
    // "Print Details...": after PrepareDetailsPrint, every dataset the template reads under its
    // report name (the customer, delivery, rates, contracts, the tax codes valid today and the
    // activity). Empty when a pending row could not be saved (reported).
    struct PrintDataset {
        QString name;
        std::shared_ptr<platform::report::MemoryTable> rows;
    };
    QList<PrintDataset> ReadDetailsPrint();

    // The document template of "Re-print activity summary" for an activity line.
    struct Reprint {
        QString reportId;
        QString file;
    };
    static Reprint ReprintTemplate(int docType, int invoiceType);
    // The lines of one document as the billing templates read them (dbBillings).
    static QString DocumentLinesSQL();
    // Reads a document for its reprint: its lines (dbBillings), their notes (dbBillNotes) and the
    // customer (dbCustomer).
    void ReadDocument(const QString& billNo, platform::report::MemoryTable& lines, platform::report::MemoryTable& notes,
                      platform::report::MemoryTable& customer);

    static QString TermTextSQL(const QString& alias); // the term text of a TERMCODES row

private:
    void prepare();
    void openDetails();
    void closeDetails();

    TfbData& m_data;
    platform::firebird::Transaction m_write;
    QString m_account;
};

} // namespace desktop
