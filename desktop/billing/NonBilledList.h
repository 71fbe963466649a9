#pragma once
// The working list of unbilled entries (every customer, or one customer's) and the changes made in it.
// Every change is committed at once, in a write transaction of its own; a failure rolls it back and
// is raised to the caller.
//
//   NonBilledList list(fbData());
//   const EntryRows rows = list.LoadNonBilled();           // every entry with BILLED <> 1
//   const auto notes = list.LoadNotes({id1, id2});          // their notes, when they are wanted
//   const EntryRows first = list.LoadNonBilledFirst();     // the same rows, for a first screen
//   const auto names = list.LoadLater("NAME", {id1, id2}); // their other fields, when they are wanted
//   list.SetEntryValue(id, "READYTOBILL", 1);
//   const auto set = list.SetFlag(ids of the filtered rows, "READYTOBILL", true);
//   const int changed = list.ApplyMonthlyHourRates("C1"); // the customer's hour-band rates
#include <QDate>
#include <QHash>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace desktop {

class TfbData;

// Rows of a list: the field names and each row's values in that order.
struct EntryRows {
    QStringList fields;
    std::vector<QVariantList> rows;

    int indexOf(const QString& field) const { return fields.indexOf(field); }
};

// "Billable", "Not Chargeable", "Do Not Bill", "Correction" by bill type.
QString NonBillBillTypeText(int billType);

class NonBilledList {
public:
    explicit NonBilledList(TfbData& data);

    // Every unbilled entry with its customer, employee, code, project and stage, the line total
    // (LINETOTAL), the billable value (ACTUALVALUE), the week number (WEEKNO) and a NOTES field left
    // empty for LoadNotes (over many entries the notes are most of the read, and a first screen
    // shows those of a few); by work date, employee, rate type (activity, admin, expense) and bill type.
    EntryRows LoadNonBilled();
    // The same rows as a first screen needs them, sooner: in the same order, with every field named,
    // but holding only the values the list is ordered, totalled and filtered by employee with (the
    // entry's ID, WORKDATE, EMPID, RATETYPE, BILLTYPE, HOURS, HOURSNOCHARGE, QTY, RATE, TERMSPAYMENT,
    // and EMPNAME, LINETOTAL, ACTUALVALUE, WEEKNO, BILLTYPEDESCR, RATETYPEDESCR); the LaterFields are
    // read with LoadLater as they are wanted.
    EntryRows LoadNonBilledFirst();
    static const QStringList& LaterFields();
    // The values of one of the LaterFields of the entries `ids`, in their order: each entry's fields
    // are read once per LoadNonBilledFirst (many entries in one pass over the list); an entry billed
    // meanwhile has none.
    std::vector<QVariant> LoadLater(const QString& field, const std::vector<qint64>& ids);
    // The notes (NOTES) of the unbilled entries `ids`, in that order; null for an entry without.
    std::vector<QVariant> LoadNotes(const std::vector<qint64>& ids);
    // The same columns, without the notes, for one customer.
    EntryRows LoadClient(const QString& account);
    // The notes of the customer's unbilled entries (ID, NOTES, WORKTXT) and the customer's row.
    EntryRows LoadClientNotes(const QString& account);
    EntryRows LoadCustomer(const QString& account);

    // Writes one value of one unbilled entry: READYTOBILL, BILLSEP, QTY, RATE or TERMSPAYMENT (others
    // raise); raises when the entry was billed or deleted meanwhile.
    void SetEntryValue(qint64 id, const QString& field, const QVariant& value);
    // Sets or clears READYTOBILL or BILLSEP of the entries that are still unbilled; gives their ids
    // (those billed or deleted meanwhile are left out).
    QList<qint64> SetFlag(const QList<qint64>& ids, const QString& field, bool on);

    // Lowers the rates of the customer's unbilled billable activity entries to the customer's
    // hour-band rate of each month's hours (per employee, activity and out-of-hours mark); an entry
    // already at or below that rate keeps it. Gives the number of rows changed.
    int ApplyMonthlyHourRates(const QString& account);

private:
    TfbData& m_data;
    QHash<qint64, QVariantList> m_later; // the LaterFields read so far, by entry id
};

} // namespace desktop
