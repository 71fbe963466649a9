#pragma once
// Contract-rate processing ("Set customer rates based contract fee..."): the unbilled billable entries
// of one contract's customer in a date range are re-rated. The first entries up to the contract's
// hours get the fee's average hourly rate and are flagged as fixed time; when an entry crosses the
// contract hours it is split, and the hours beyond are rated by the contract's hour bands by their
// cumulative hours, an entry crossing a band's end being split again.
//
// Processing works on the loaded entries in memory, so the user can look at the result before anything
// is written; nothing is locked meanwhile. Commit writes everything in one write transaction: it locks
// the loaded rows, refuses when any of them (or the set of entries in the range) changed since loading,
// writes the re-rated entries and the overflow entries with their notes, charges call-outs 0 where the
// contract says so, and commits. Abort drops the work; nothing was written, no key was drawn.
//
// Hours are compared and summed in hundredths (the columns hold two decimals), so 3.3 + 3.3 + 3.4
// hours use a 10-hour contract exactly. No entry is ever cut to zero or negative hours: an entry is
// split only where it really crosses the contract hours or a band's end.
//
//   ContractProcess contract(fbData());
//   contract.contract = contract.Contracts().value(0);
//   contract.Load();                 // the entries, in work date and time order
//   contract.Process();              // asks, then re-rates in memory
//   contract.Commit();               // asks, then writes all of it, or refuses when entries changed
#include "desktop/core/BillingEntry.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

namespace desktop {

class TfbData;

// A CONTRACTHEADER row in force, with its customer's name.
struct ContractChoice {
    qint64 id = 0;
    QString account;
    QString text;
    QDate expireDate;
    bool callOutZero = false; // call-out activities are charged 0 on commit
    bool exclCallOut = false; // call-out activities are not processed
    double fee = 0;
    double hours = 0;
    QString name;
};

// One entry of the list: the row as processed, and what it was loaded as.
struct ContractEntry {
    BillingEntry row;     // the columns the list shows and processing changes; ID 0: an overflow entry not written yet
    qint64 sourceId = 0;   // the stored entry an overflow entry copies (with its notes)
    QString stamp;        // UPDATEDON as loaded, exactly
    bool dirty = false;   // changed since loading
    QString notes;        // the loaded entry's notes
    QString rateDetails;  // the activity's, expense's or admin code's description
};

class ContractProcess {
public:
    explicit ContractProcess(TfbData& data);

    // The contracts that have not expired, by account.
    QList<ContractChoice> Contracts() const;

    // The selection.
    std::optional<ContractChoice> contract;
    QDate from;
    QDate to;

    // The loaded entries, in list order.
    QList<ContractEntry> entries;
    bool Loaded() const { return m_loaded; }
    // Per row, QTY summed from the first row down to it.
    QList<double> RunningHours() const;

    // Loads the contract's customer's unbilled billable entries in the range (call-outs left out when
    // the contract says so).
    void Load();
    // After the user's Yes: re-rates the loaded entries. False when declined or refused.
    bool Process();
    // After the user's Yes: writes the work and commits. False when declined, refused or failed (the
    // entries stay loaded, so the user can try again or abort).
    bool Commit();
    // After the user's Yes: drops the work. False when declined.
    bool Abort();
    // False, with the reason through the message routine, while entries are loaded.
    bool CanClose() const;

private:
    void post(ContractEntry& entry) const;
    void applyTerms(ContractEntry& entry) const;
    void setHours(ContractEntry& entry, qint64 qtyHundredths) const;
    int SplitEntry(int row, double rate, qint64 hundredths);
    int fixedPass(double feeRate, bool& bandPass);
    void bandPass(int row);
    void writeEntries(platform::firebird::Transaction& tr);
    void zeroCallOuts(platform::firebird::Transaction& tr);
    void checkUnchanged(platform::firebird::Transaction& tr);
    void clear();

    TfbData& m_data;
    bool m_loaded = false;
};

} // namespace desktop
