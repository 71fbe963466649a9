#pragma once
// The posting pipeline of a timesheet entry: what every save of a BILLING row runs before and after
// the write (stamp check, completion and refusals, hours and quantity, rating, charge units, minimum
// charge, prompt-payment value, out-of-hours rules, contract remainder, admin-time warning), the
// delete rule and the field rules that run while the entry is edited.
//
// A save is one transaction of the data module's write transaction: the out-of-hours parts, the
// entry with its notes and the contract remainder rows are committed together or not at all, and the
// stored update stamp is checked with the row locked, so two workstations cannot both win.
#include "desktop/core/BillingEntry.h"
#include "maker/EZYNError.h"
#include "platform/firebird/ColumnRules.h"

#include <QString>
#include <functional>
#include <optional>

namespace platform::firebird {
class Transaction;
}

namespace desktop {

// One entry as the window edits it: its BILLING row, the texts of its BILLINGNOTES row, and the row
// as it was last read from the database (none for a row not written yet).
struct EntryRecord : BillingEntry {
    QString notes;    // "Work carried out"
    QString workText; // "Internal Notes:"
    std::optional<BillingEntry> stored;

    // No entry at all (the window shows none).
    bool isEmpty() const { return ID == 0; }
    const BillingEntry& row() const { return *this; }
    // The row differs from the one last read, or was never written.
    bool changed() const { return !stored || row() != *stored; }
};

// A save or delete the rules refused; its message was shown already. The entry stays as it was
// left by the rules (in edit), and nothing was written.
class EntryRefused : public maker::EZYNError {
public:
    using maker::EZYNError::EZYNError;
};

// Multiply by 100, add 0.5, cut toward zero, divide by 100.
double RoundTwo(double value);
// Decimal hours from start to end (day fractions); an end before the start runs past midnight.
double HoursBetween(TDateTime start, TDateTime end);
// Where a default entry ending at the base time starts: quantity hours earlier, but not before
// 00:00 of its work date.
TDateTime DefaultItemStart(TDateTime base, double quantity);

// The entry and its notes as stored; an empty record when there is no such row.
// Reads in the given transaction, else in the data module's read transaction.
EntryRecord ReadEntry(qint64 id, platform::firebird::Transaction* within = nullptr);

class EntryPosting {
public:
    // windowEmployee: the EMPID of the window the entry is edited in. The rating and out-of-hours
    // rules use the entry's own EMPID and fall back to it only for an entry without one.
    explicit EntryPosting(QString windowEmployee);

    enum class SaveResult {
        Saved,     // written; the entry now holds the stored row
        Abandoned, // another user had written the row meanwhile; the entry now holds their row
        Removed,   // the entry had no employee and was deleted again
    };

    // Runs the whole pipeline over the entry and writes it. Raises EntryRefused for a refusal (the
    // rules may have changed the entry, as they do for an admin entry with an account) and any
    // other error of the write; in both cases nothing of the save is written.
    SaveResult Save(EntryRecord& entry);
    // Save for the window's buttons and editors: false when the rules refused the entry (their
    // message was shown) or the write failed (the database's message is shown here); the entry stays
    // in edit then.
    bool SaveShown(EntryRecord& entry);

    // The rules of a save without its write, for a new entry taken over from elsewhere: they run in the
    // data module's write transaction (started when needed) and commit nothing. Out-of-hours parts are
    // written there; a contract remainder is left pending for WriteRemainder, after the entry itself is
    // written. Raises EntryRefused as Save does.
    void Prepare(EntryRecord& entry);
    // Writes the pending contract remainder rows (if any) in the transaction, without committing.
    void WriteRemainder(platform::firebird::Transaction& tr);

    // The delete rule: false, after its message, for an entry used on a billing document; otherwise
    // the entry and its notes are deleted in one transaction.
    bool Delete(qint64 id);

    // Sets RATE of row; the account, code, date and hours come from the entry shown.
    void RateEntry(BillingEntry& row, const BillingEntry& shown);

    // ---- field rules while editing
    static void LeaveTimeStart(EntryRecord& e, TDateTime startOnEntering);
    static void ChangeTimeStart(EntryRecord& e);
    static void LeaveTimeEnd(EntryRecord& e, TDateTime endOnEntering);
    static void LeaveHours(EntryRecord& e);
    static void LeaveWorkDate(EntryRecord& e);
    // Returns whether the quantity editor is writable.
    static bool ChangeRateType(EntryRecord& e, int previousRateType);
    // Admin entries lose rate, tax code and terms and are saved (skipping the out-of-hours rules);
    // returns whether the rate and tax code editors are enabled.
    bool LeaveRateType(EntryRecord& e);
    static bool RateEditable(const EntryRecord& e);
    // Rates the entry again when the code changed (or it has no rate or tax code) and saves it.
    void LeaveRateCode(EntryRecord& e, const QString& codeOnEntering);

    // ---- pipeline state of the window
    // Entries taken over from a device: no questions or reminders, an admin entry keeps its account,
    // an end at 00:00 stays as it came, call-out codes follow the out-of-hours rules too, and an
    // out-of-hours part carries the notes as they are.
    bool fromDevice = false;
    bool skipOutOfHours = false;
    bool defaultItemsMode = false;
    TDateTime baseTime = 0;
    // Gives the entry a bill number when the user agrees to it on save; by default the employee's
    // next bill reference. The window puts its own rule (last bill number seen) here.
    std::function<void(EntryRecord&)> assignBillNo;
    // Shown while an out-of-hours part is written.
    std::function<void(bool shown)> splitNotice;

    // Whether the warning picture shows after the last save.
    bool adminTimeExceeded() const { return m_adminExceeded; }
    const QString& windowEmployee() const { return m_windowEmployee; }
    void setWindowEmployee(const QString& empId) { m_windowEmployee = empId; }

private:
    struct SaveRun;
    void runRules(EntryRecord& e, SaveRun& run);
    void beforeWrite(EntryRecord& e, SaveRun& run);
    void outOfHoursRules(EntryRecord& e, SaveRun& run);
    void rateCodeRule(EntryRecord& e);
    // A typed value that does not fit its column is refused with a message naming the field.
    void refuseWhatDoesNotFit(const EntryRecord& e);
    // An activity saved with other hours than it was rated for (its times typed after its code): true
    // when a contract band takes the hours it is saved with, so that the contract rates it again.
    bool contractTakesNewHours(const EntryRecord& e);
    void splitOutOfHours(EntryRecord& e, bool head, TDateTime boundary, TDateTime length, SaveRun& run);
    bool lockAndCheckStamp(EntryRecord& e, SaveRun& run);
    QString employeeOf(const BillingEntry& e) const;
    SaveResult abandon(EntryRecord& e, const QString& storedBy, bool billed);
    void saveSkippingOutOfHours(EntryRecord& e);

    struct Remainder {
        qint64 entryId = -1; // -1: none pending
        double hours = 0;
    };
    QString m_windowEmployee;
    std::optional<platform::firebird::TableRules> m_billingRules;
    bool m_adminExceeded = false;
    Remainder m_remainder;
};

} // namespace desktop
