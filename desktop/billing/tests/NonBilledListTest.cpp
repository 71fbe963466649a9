/*
 * Checks the data layer of unbilled billing entries directly against the database, without
 * windows. The list can be read whole or as a quick first read whose remaining fields are fetched
 * later by entry id, and the tests hold both ways to the same rows, order and values. Changes go
 * through calls that accept only certain columns and only entries that are still unbilled. The
 * band rate tests check how a customer's hours in a month decide the rate of that month's entries.
 */
#include "desktop/billing/NonBilledList.h"

#include "BillingFixture.h"

#include "platform/firebird/Script.h"

using namespace desktop;

namespace {

// Adds shorthands for rates to the billing database. The tests build their own entries and compare
// against direct queries.
class NonBilledListTest : public BillingFixture {
protected:
    // Gives rate and quick payment as one text, such as "80.00/0.00", so one comparison covers
    // both. A null in either would make the whole text null.
    QString rateOf(qint64 id) { return row(QString("SELECT RATE || '/' || TERMSPAYMENT FROM BILLING WHERE ID = %1").arg(id)); }

    // A band rate of activity A1 at customer C1 for any employee.
    void addBand(int from, int to, double rate)
    {
        // Both ends of the range are stored as given, so neighbouring bands are written as 0 to 10
        // and 11 to 100.
        insert("CUSTOMERRATE", {{"ACCOUNTNR", "C1"}, {"RATETYPE", 1}, {"RATEID", "A1"}, {"RATEVALUE", rate},
                                {"HRMIN", from}, {"HRMAX", to}, {"OTRATE", 0}});
    }
};

// Looks a value up by field name. A row beyond the end throws, but an unknown name only yields an
// empty value, so a misspelt field looks like an empty one.
QVariant field(const EntryRows& rows, int row, const char* name)
{
    return rows.rows.at(size_t(row)).value(rows.indexOf(QString::fromLatin1(name)));
}

} // namespace

// Entries are inserted out of order on purpose, the expense first though it must come last, so the
// expected order cannot come from the ids.
TEST_F(NonBilledListTest, ListsEveryUnbilledEntryInWorkDateEmployeeAndRateTypeOrder)
{
    insert("ZYNUSERS", {{"EMPID", "E0"}, {"FULLNAME", "Early Employee"}, {"ENABLED", 1}});
    const QDate monday(2026, 3, 2);
    const qint64 expense = addEntry("C1", {{"RATETYPE", 2}, {"RATEID", "X1"}, {"QTY", 1.0}, {"RATE", 50.0}});
    const qint64 admin = addEntry("C1", {{"RATETYPE", 3}, {"RATEID", "AD1"}, {"BILLTYPE", 2}});
    const qint64 activity = addEntry("C1", {{"PROJECTID", 1}, {"PROJECTSTAGE", 10}, {"BILLTYPE", 2}});
    const qint64 billable = addEntry("C2", {{"BILLTYPE", 1}});
    // 1 March 2026 is a Sunday and belongs to week 9; the Monday after it starts week 10. The week
    // numbers below rest on this.
    const qint64 earlier = addEntry("C3", {{"WORKDATE", monday.addDays(-1)}, {"BILLTYPE", 4}});
    const qint64 otherEmployee = addEntry("C1", {{"EMPID", "E0"}});
    addEntry("C1", {{"BILLED", 1}});
    addEntry("C1", {{"BILLED", QVariant()}}); // an empty billed mark is no unbilled entry
    insert("BILLINGNOTES", {{"ID", activity}, {"NOTES", "Long notes of the audit"}});

    const EntryRows rows = NonBilledList(*data).LoadNonBilled();
    QList<qint64> order;
    for (size_t r = 0; r < rows.rows.size(); ++r)
        order << field(rows, int(r), "ID").toLongLong();
    // Sunday before Monday; E0 before E1; activity (bill type 1, then 2), admin, expense.
    EXPECT_EQ(order, QList<qint64>({earlier, otherEmployee, billable, activity, admin, expense}));

    // The row is a place in the order checked above, so row 3 is the activity with the project and
    // row 5 the expense.
    struct Case {
        int row;
        const char* field;
        QVariant expected;
    };
    // A not chargeable entry has an actual value of 0 but keeps its line total of 2 x 100 = 200.
    // The activity's notes exist in the database, yet the list leaves the field empty.
    const QList<Case> cases{
        {0, "BILLTYPEDESCR", "Correction"},      {0, "WEEKNO", 9},  {3, "WEEKNO", 10},
        {1, "EMPNAME", "Early Employee"},         {2, "NAME", "Second Customer"},
        {2, "BILLTYPEDESCR", "Billable"},         {2, "ACTUALVALUE", 200.0}, {2, "LINETOTAL", 200.0},
        {3, "BILLTYPEDESCR", "Not Chargeable"},   {3, "ACTUALVALUE", 0.0},   {3, "LINETOTAL", 200.0},
        {3, "RATETYPEDESCR", "Activity"},         {3, "RATEDESCR", "Activity A1"},
        {3, "PROJECTTITLE", "Audit"},             {3, "STAGETITLE", "Fieldwork"},
        {3, "NOTES", ""},                         {4, "RATETYPEDESCR", "Admin"},
        {4, "RATEDESCR", "Filing"},               {5, "RATETYPEDESCR", "Expense"},
        {5, "RATEDESCR", "Travel"},               {5, "LINETOTAL", 50.0},
    };
    for (const Case& c : cases) {
        const QVariant got = field(rows, c.row, c.field);
        // Amounts are compared as numbers. The rest is compared as text without padding blanks,
        // which also lets a week number match whatever integer type it arrives in.
        if (c.expected.typeId() == QMetaType::Double)
            EXPECT_DOUBLE_EQ(got.toDouble(), c.expected.toDouble()) << c.field << " of row " << c.row;
        else
            EXPECT_EQ(got.toString().trimmed(), c.expected.toString()) << c.field << " of row " << c.row;
    }
    // The notes are read apart, for the entries asked, in their order; an entry without notes (or
    // billed meanwhile) has none.
    const std::vector<QVariant> notes = NonBilledList(*data).LoadNotes({admin, activity, billable, activity});
    // One answer per id asked, so the activity that was asked for twice is answered twice.
    ASSERT_EQ(notes.size(), 4u);
    EXPECT_TRUE(notes[0].isNull());
    EXPECT_EQ(notes[1].toString(), "Long notes of the audit");
    EXPECT_TRUE(notes[2].isNull());
    EXPECT_EQ(notes[3].toString(), "Long notes of the audit");
}

// The first screen's rows with their later fields read by id are the whole list: the same rows in
// the same order with the same values, whether the later fields come a few entries at a time or, for
// many, in one pass over the list; an entry billed after the first read has none.
TEST_F(NonBilledListTest, FirstScreenRowsWithTheirLaterFieldsAreTheWholeList)
{
    insert("ZYNUSERS", {{"EMPID", "E0"}, {"FULLNAME", "Early Employee"}, {"ENABLED", 1}});
    // These entries mix the rate types with empty customer, employee, date, quantity and bill
    // type, and with a customer that has no row of its own. Both reads must keep such entries and
    // agree on their empty values.
    addEntry("C1", {{"RATETYPE", 2}, {"RATEID", "X1"}, {"QTY", 1.0}, {"RATE", 50.0}, {"EXTREF", "R-7"}});
    addEntry("C1", {{"RATETYPE", 3}, {"RATEID", "AD1"}, {"BILLTYPE", 2}, {"ACCOUNTNR", QVariant()}});
    addEntry("C1", {{"PROJECTID", 1}, {"PROJECTSTAGE", 10}, {"BILLTYPE", 2}, {"TIMESTART", QTime(8, 0)}});
    addEntry("C2", {{"EMPID", "E0"}, {"WORKDATE", QVariant()}, {"QTY", QVariant()}});
    addEntry("C9", {{"EMPID", QVariant()}, {"BILLTYPE", QVariant()}, {"REFERENCE", "No customer row"}});

    struct Case {
        const char* name;
        int more; // entries added to the list
    };
    // The entries stay from one round to the next. The first round bills one of the five, so the
    // second starts with 4 and compares 4 + 2100 = 2104.
    for (const Case& c : {Case{"a few entries", 0}, Case{"many entries", 2100}}) {
        SCOPED_TRACE(c.name);
        // With a count of 0 the loop inserts nothing. The 2100 entries share 40 work dates, about
        // 52 to a date, so the two reads must also agree on the order among entries of the same
        // day.
        platform::firebird::ExecuteImmediate(data->zynDB, QString(
            "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
            "INSERT INTO BILLING (ID, EMPID, ACCOUNTNR, RATEID, RATETYPE, WORKDATE, BILLED, BILLTYPE, QTY, RATE, "
            "READYTOBILL, BILLSEP, BRFDESCR) VALUES (GEN_ID(GEN_BILLING, 1), IIF(MOD(:I, 3) = 0, 'E0', 'E1'), "
            "'C' || (1 + MOD(:I, 3)), 'A1', 1 + MOD(:I, 3), DATEADD(MOD(:I, 40) DAY TO DATE '2026-01-01'), 0, "
            "1 + MOD(:I, 4), 1 + MOD(:I, 5), 10 * MOD(:I, 7), MOD(:I, 2), MOD(:I, 3), 'Entry ' || :I); "
            "I = I + 1; END END").arg(c.more));
        // A fresh object for each round, because it keeps the later fields it has read.
        NonBilledList list(*data);
        const EntryRows whole = list.LoadNonBilled();
        const EntryRows first = list.LoadNonBilledFirst();
        ASSERT_EQ(first.rows.size(), whole.rows.size());
        // Sorted copies, since only the set of fields has to match and not their positions; values
        // are looked up by name.
        QStringList wholeFields = whole.fields, firstFields = first.fields;
        wholeFields.sort();
        firstFields.sort();
        EXPECT_EQ(firstFields, wholeFields);
        // Taken in the order of the first read, so that answer r of the later fields belongs to
        // row r.
        std::vector<qint64> ids;
        for (const QVariantList& row : first.rows)
            ids.push_back(row[first.indexOf("ID")].toLongLong());
        for (const QString& name : whole.fields) {
            if (name == "NOTES") // read apart, as before
                continue;
            // Fields the first read leaves for later are asked for by id, the others are taken
            // from its rows. Together they must cover the whole list.
            const bool later = NonBilledList::LaterFields().contains(name);
            const std::vector<QVariant> laterValues = later ? list.LoadLater(name, ids) : std::vector<QVariant>();
            for (size_t r = 0; r < whole.rows.size(); ++r) {
                const QVariant got = later ? laterValues[r] : first.rows[r].value(first.indexOf(name));
                // Stops at the first difference, as one wrong order would otherwise report
                // thousands.
                ASSERT_EQ(got, whole.rows[r][whole.indexOf(name)]) << name.toStdString() << " of row " << r;
            }
        }
        // Asked for again, out of order and twice, after the first entry was billed elsewhere: what
        // was read stays; a list read again reads it anew, and the billed entry has nothing.
        const qint64 billed = ids.front();
        platform::firebird::ExecuteImmediate(data->zynDB, QString("UPDATE BILLING SET BILLED = 1 WHERE ID = %1").arg(billed));
        // The answers follow the ids asked, repeats included. The billed entry still gives its old
        // text, because that was read before it was billed.
        EXPECT_EQ(list.LoadLater("BRFDESCR", {ids.back(), billed, ids.back()}),
                  std::vector<QVariant>({whole.rows.back()[whole.indexOf("BRFDESCR")], whole.rows.front()[whole.indexOf("BRFDESCR")],
                                         whole.rows.back()[whole.indexOf("BRFDESCR")]}));
        // This read drops the billed entry and what was kept of the earlier one. Asking for its id
        // afterwards gives an empty value in its place, not a shorter answer.
        ASSERT_EQ(list.LoadNonBilledFirst().rows.size(), whole.rows.size() - 1);
        EXPECT_EQ(list.LoadLater("BRFDESCR", {billed}), std::vector<QVariant>({QVariant()}));
    }
}

// The client list has no notes field at all, where the general list has one that is empty; the
// notes come from a call of their own for the whole customer.
TEST_F(NonBilledListTest, ClientListHoldsOneCustomerWithoutNotes)
{
    const qint64 mine = addEntry("C1");
    addEntry("C2");
    insert("BILLINGNOTES", {{"ID", mine}, {"NOTES", "Mine"}, {"WORKTXT", "Done"}});
    NonBilledList list(*data);
    const EntryRows rows = list.LoadClient("C1");
    ASSERT_EQ(rows.rows.size(), 1u);
    EXPECT_EQ(field(rows, 0, "ID").toLongLong(), mine);
    EXPECT_EQ(rows.indexOf("NOTES"), -1);
    EXPECT_NE(rows.indexOf("WEEKNO"), -1);
    const EntryRows notes = list.LoadClientNotes("C1");
    ASSERT_EQ(notes.rows.size(), 1u);
    EXPECT_EQ(field(notes, 0, "WORKTXT").toString(), "Done");
    EXPECT_EQ(field(list.LoadCustomer("C1"), 0, "NAME").toString().trimmed(), "First Customer");
}

// Covers the two ways to write: one value of one entry, which throws if it cannot be done, and one
// flag on several entries, which returns the ids it really changed.
TEST_F(NonBilledListTest, ChangesAreWrittenAtOnceAndOnlyToTheirColumns)
{
    const qint64 a = addEntry("C1", {{"READYTOBILL", 0}});
    const qint64 b = addEntry("C1", {{"READYTOBILL", 0}});
    const qint64 c = addEntry("C1", {{"READYTOBILL", 0}});
    NonBilledList list(*data);
    list.SetEntryValue(a, "RATE", 85.5);
    list.SetEntryValue(a, "BILLSEP", 1);
    EXPECT_EQ(list.SetFlag({b, c}, "READYTOBILL", true), QList<qint64>({b, c}));
    EXPECT_EQ(list.SetFlag({}, "READYTOBILL", true), QList<qint64>());
    // Each text reads id, ready mark, bill-separately mark and rate. The first entry got a new
    // rate and the second mark but is still not ready, and the other two changed in their ready
    // mark alone.
    EXPECT_EQ(column("SELECT ID || ':' || READYTOBILL || ':' || BILLSEP || ':' || RATE FROM BILLING ORDER BY ID"),
              QStringList({QString("%1:0:1:85.50").arg(a), QString("%1:1:0:100.00").arg(b), QString("%1:1:0:100.00").arg(c)}));
    // Whether an entry is billed cannot be set through this call, nor can a flag be written to the
    // rate; both are refused as bad arguments, before the question of whether the entry exists.
    EXPECT_THROW(list.SetEntryValue(a, "BILLED", 1), std::invalid_argument);
    EXPECT_THROW(list.SetFlag({a}, "RATE", true), std::invalid_argument);
    EXPECT_EQ(scalar(QString("SELECT BILLED FROM BILLING WHERE ID = %1").arg(a)), "0");

    // An entry billed or deleted since the list was read is not changed, and says so.
    const qint64 billed = addEntry("C1", {{"READYTOBILL", 0}, {"BILLED", 1}});
    // Draws a number from the generator without inserting a row, so this id belongs to no entry.
    const qint64 gone = data->zynDB.GenId("GEN_BILLING");
    EXPECT_THROW(list.SetEntryValue(billed, "READYTOBILL", 1), std::runtime_error);
    EXPECT_THROW(list.SetEntryValue(gone, "BILLSEP", 1), std::runtime_error);
    // Entries that are billed or gone are skipped rather than failing the call. The caller learns
    // of them by comparing the returned ids with those asked for.
    EXPECT_EQ(list.SetFlag({billed, a, gone}, "READYTOBILL", true), QList<qint64>({a}));
    EXPECT_EQ(scalar(QString("SELECT READYTOBILL || BILLSEP FROM BILLING WHERE ID = %1").arg(billed)), "00");
}

// The hours of a customer's month pick the band. An entry above the band's rate is brought down to
// it and its quick payment set to 0; one below keeps both.
TEST_F(NonBilledListTest, MonthlyBandRatesOnlyLowerRatesPerMonth)
{
    addBand(0, 10, 90);
    addBand(11, 100, 80);
    struct Case {
        const char* what;
        QString account;
        QVariantMap changes;
        QString after;
    };
    // The cases share one database and are applied together, so the two March entries of C1 count
    // as 12 hours, though neither would reach the band of 11 alone.
    const QList<Case> cases{
        // March: 6 + 6 hours fall in the 11..100 band.
        {"a March entry above the band rate", "C1", {{"QTY", 6.0}, {"TERMSPAYMENT", 95.0}}, "80.00/0.00"},
        {"a March entry below the band rate", "C1", {{"QTY", 6.0}, {"RATE", 70.0}, {"TERMSPAYMENT", 65.0}}, "70.00/65.00"},
        // April: 4 hours fall in the 0..10 band.
        {"an April entry", "C1", {{"WORKDATE", QDate(2026, 4, 6)}, {"QTY", 4.0}}, "90.00/0.00"},
        // May: 200 hours fall in no band.
        {"a May entry of no band", "C1", {{"WORKDATE", QDate(2026, 5, 4)}, {"QTY", 200.0}}, "100.00/0.00"},
        {"an entry of another customer", "C2", {{"QTY", 6.0}}, "100.00/0.00"},
        {"a billed entry", "C1", {{"QTY", 1.0}, {"BILLED", 1}}, "100.00/0.00"},
    };
    QList<qint64> ids;
    for (const Case& c : cases) {
        // A copy, as the case itself is const. The quick payment is set to 0 where the case names
        // none, so the text compared later has a known second half.
        QVariantMap changes = c.changes;
        if (!changes.contains("TERMSPAYMENT"))
            changes.insert("TERMSPAYMENT", 0.0);
        ids << addEntry(c.account, changes);
    }
    NonBilledList list(*data);
    // The two are the March entry above its band's rate and the April entry; the other cases stay
    // as they were.
    EXPECT_EQ(list.ApplyMonthlyHourRates("C1"), 2);
    for (int i = 0; i < cases.size(); ++i)
        EXPECT_EQ(rateOf(ids[i]), cases[i].after) << cases[i].what;
    // The count covers entries at or above the band rate, so a second run gives 2 again though no
    // rate moves.
    EXPECT_EQ(list.ApplyMonthlyHourRates("C1"), 2) << "entries already at the band rate are set again";
    EXPECT_EQ(list.ApplyMonthlyHourRates("C2"), 0) << "a customer without bands keeps its rates";
}
