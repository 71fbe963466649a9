/*
 * Checks how billing entries travel between the program's record and the BILLING table of a test
 * database. An entry is filled in memory, written in a transaction that is committed, then read
 * back in a new one and compared as a whole. The columns stamped by the database cannot be known
 * beforehand, so they are copied from the stored row before comparing. The tests also cover the
 * difference between null and neutral values, conversion of times to day fractions, key
 * generation, missing rows and reading from partial selects.
 */
#include "RatingFixture.h"

#include "desktop/core/BillingEntry.h"
#include "platform/firebird/Dataset.h"

using namespace desktop;
using platform::firebird::Dataset;
using platform::firebird::Query;
using platform::firebird::Transaction;
using platform::firebird::TransactionKind;

namespace {

class BillingEntryTest : public RatingFixture {
protected:
    // Every column that the program writes holds a value no other column holds.
    static BillingEntry everyColumn(qint64 id)
    {
        // The values also probe limits: a time with milliseconds, a start later than the end as in
        // work past midnight, negative numbers, a text with an accent and a key wider than 32
        // bits.
        BillingEntry e;
        e.ID = id;
        e.BILLNO = "TB000042";
        e.EXTREF = "EXT-REF-0000015";
        e.ACCOUNTNR = "ACCOUNT-0000015";
        e.EMPID = "EMPLOYEE-00000000020";
        e.RATEID = "ACT1";
        e.WORKDATE = QDate(2026, 2, 28);
        e.SHOWBILL = true;
        e.BILLTYPE = 2;
        e.BILLCODE = "BC1";
        e.BILLABLE = 5;
        e.BILLED = true;
        e.REFERENCE = "Job 17";
        e.PROJECTID = 5000000000LL; // beyond 32 bits
        e.PROJECTSTAGE = 7;
        e.TIMESTART = QTime(22, 15, 30, 250);
        e.TIMEEND = QTime(1, 45);
        e.MINCHARGE = true;
        e.HOURS = 3.5;
        e.HOURSNOCHARGE = 0.25;
        e.QTY = 3.25;
        e.RATE = 1234567.89;
        e.TAXCODE = -1;
        e.TERMSPAYMENT = 4012.34;
        e.BRFDESCR = QString::fromUtf8("Caf\u00e9 visit"); // held by the workstation's code page
        e.IMGSIGN = "sign.png";
        e.RATETYPE = 3;
        e.READYTOBILL = true;
        e.OTRATE = true;
        e.BILLSEP = true;
        e.BILLUNDONE = true;
        e.CONTRACTTIME = true;
        e.QTYWOFF = -1.5;
        e.RATEWOFF = 0.01;
        e.COMPAID = true;
        return e;
    }

    std::optional<BillingEntry> find(qint64 id)
    {
        // A new transaction for each call, so that it sees what the write before it has committed.
        Transaction tr(data.zynDB, TransactionKind::Read);
        return FindBillingEntry(tr, id);
    }

    // Commits only when the callback returns. If it throws, Commit is skipped and the exception
    // reaches the test, which the duplicate key check relies on.
    template <typename Write>
    void write(Write w)
    {
        Transaction tr(data.zynDB, TransactionKind::Write);
        w(tr);
        tr.Commit();
    }

    // The given entry with the stamps the database set on the stored one.
    static BillingEntry withStamps(BillingEntry e, const BillingEntry& stored)
    {
        e.CREATEDON = stored.CREATEDON;
        e.CREATEDBY = stored.CREATEDBY;
        e.UPDATEDON = stored.UPDATEDON;
        e.UPDATEDBY = stored.UPDATEDBY;
        return e;
    }

    static QStringList nonNullColumns(const BillingEntry& e)
    {
        QStringList names;
        // An invalid value from the column's getter stands for null. The names come in the order
        // of the column table, so expected lists must be written in that order.
        for (const BillingColumn& c : BillingColumns())
            if (c.get(e).isValid())
                names << c.name;
        return names;
    }
};

} // namespace

TEST(BillingEntryNullable, NullIsApartFromTheNeutralValue)
{
    Nullable<int> taxCode;
    EXPECT_TRUE(taxCode.isNull());
    EXPECT_EQ(taxCode.value(), 0);
    // Both read as 0 through value(), but equality looks at the null state as well.
    EXPECT_FALSE(taxCode == Nullable<int>(0));
    taxCode = 0;
    EXPECT_FALSE(taxCode.isNull());
    EXPECT_TRUE(taxCode == Nullable<int>(0));
    taxCode.clear();
    EXPECT_TRUE(taxCode == Nullable<int>());

    EXPECT_TRUE(Nullable<QDate>(QDate()).isNull()); // an invalid date is no date
    EXPECT_TRUE(Nullable<QTime>(QTime()).isNull());
    EXPECT_FALSE(Nullable<QString>(QString()).isNull()); // empty text is a value
    EXPECT_EQ(Nullable<QString>(" C1 ").trimmed(), "C1");

    // A time is the part of a day that has passed: 6 of 24 hours is 0.25.
    EXPECT_DOUBLE_EQ(DayFraction(QTime(6, 0)), 0.25);
    EXPECT_DOUBLE_EQ(DayFraction(QTime()), 0);
    EXPECT_EQ(TimeOfDay(DayFraction(QTime(23, 59, 59))), QTime(23, 59, 59));
    EXPECT_EQ(TimeOfDay(1.0 + 0.5), QTime(12, 0)); // the day part is dropped
    // Minus one hour wraps round to the end of the day: 24 - 1 = 23.
    EXPECT_EQ(TimeOfDay(-1.0 / 24), QTime(23, 0));  // before midnight
    // The sum falls a tiny part of a millisecond short of a full day. Rounded to milliseconds it
    // is 86400000, which is no time of day and has to wrap to midnight.
    EXPECT_EQ(TimeOfDay(22.0 / 24 + 2.0 / 24 - 1e-12), QTime(0, 0));
    // The counterpart of the line above: one whole millisecond before midnight must be kept and
    // not rounded up.
    EXPECT_EQ(TimeOfDay(1.0 - 1.0 / 86400000), QTime(23, 59, 59, 999));
}

TEST_F(BillingEntryTest, TheColumnTableIsTheTable)
{
    QStringList stored;
    // Reads the column names from Firebird's system table. They are trimmed because system names
    // may be padded with blanks, and sorted by position so that the order can be compared too.
    Query q(data.zynDB, data.TransRead,
            "SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'BILLING' ORDER BY RDB$FIELD_POSITION");
    for (q.ExecQuery(); !q.Eof(); q.Next())
        stored << q.Fields(0).AsString();
    QStringList table;
    QStringList unwritten;
    for (const BillingColumn& c : BillingColumns()) {
        table << c.name;
        if (!c.written)
            unwritten << c.name;
    }
    // Compares names and order, so a column added to the database table needs its entry at the
    // same place in the column table.
    EXPECT_EQ(table, stored);
    EXPECT_EQ(unwritten, QStringList({"CREATEDON", "CREATEDBY", "UPDATEDON", "UPDATEDBY"}));
    // The lower case name shows that the lookup ignores case.
    EXPECT_EQ(FindBillingColumn("qty")->type, BillingColumnType::Money);
    EXPECT_EQ(FindBillingColumn("PROJECTID")->type, BillingColumnType::Key);
    EXPECT_EQ(FindBillingColumn("OTRATE")->type, BillingColumnType::Flag);
    EXPECT_EQ(FindBillingColumn("NOSUCH"), nullptr);
}

TEST_F(BillingEntryTest, RoundTripKeepsEveryColumn)
{
    // The key is drawn first, so the test knows which row to read back.
    BillingEntry e = everyColumn(data.zynDB.GenId("GEN_BILLING"));
    write([&](Transaction& tr) { InsertBillingEntry(tr, e); });
    const std::optional<BillingEntry> stored = find(e.ID);
    ASSERT_TRUE(stored);
    EXPECT_FALSE(stored->CREATEDON.isNull()); // the database's
    EXPECT_TRUE(stored->UPDATEDON.isNull());
    EXPECT_TRUE(*stored == withStamps(e, *stored));
    // The two columns left out are UPDATEDON and UPDATEDBY, which stay null until the first
    // update.
    EXPECT_EQ(nonNullColumns(*stored).size(), static_cast<int>(BillingColumns().size()) - 2); // all but the update pair
    EXPECT_EQ(stored->BRFDESCR.value(), QString::fromUtf8("Caf\u00e9 visit"));
    EXPECT_EQ(stored->TIMESTART.value(), QTime(22, 15, 30, 250));
    EXPECT_EQ(stored->PROJECTID.value(), 5000000000LL);

    // Written back unchanged, it reads back unchanged; the database stamps the update.
    write([&](Transaction& tr) { EXPECT_TRUE(UpdateBillingEntry(tr, *stored)); });
    const std::optional<BillingEntry> again = find(e.ID);
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->UPDATEDON.isNull());
    // The same connection inserted and updated the row, so both stamps name the same user.
    EXPECT_EQ(again->UPDATEDBY.value(), again->CREATEDBY.value());
    EXPECT_TRUE(*again == withStamps(*stored, *again));
}

TEST_F(BillingEntryTest, NullsAreKeptAndNeutralValuesAreNotNull)
{
    BillingEntry bare;
    bare.ID = data.zynDB.GenId("GEN_BILLING");
    write([&](Transaction& tr) { InsertBillingEntry(tr, bare); });
    std::optional<BillingEntry> stored = find(bare.ID);
    ASSERT_TRUE(stored);
    // Besides the key, just the creation stamps have a value, and those come from the database.
    EXPECT_EQ(nonNullColumns(*stored), QStringList({"ID", "CREATEDON", "CREATEDBY"}));
    EXPECT_EQ(stored->QTY.value(), 0.0); // NULL reads as the neutral value
    EXPECT_FALSE(stored->OTRATE);

    // The neutral values are values: stored as such, not as NULL.
    BillingEntry neutral = *stored;
    neutral.BILLNO = "";
    neutral.TAXCODE = 0;
    neutral.QTY = 0.0;
    neutral.BILLED = false;
    write([&](Transaction& tr) { SaveBillingEntry(tr, neutral); });
    stored = find(bare.ID);
    // Four neutral values were assigned, and exactly those four columns join the list; the update
    // stamps appear because saving an existing row updates it.
    EXPECT_EQ(nonNullColumns(*stored), QStringList({"ID", "BILLNO", "BILLED", "QTY", "TAXCODE", "CREATEDON", "CREATEDBY", "UPDATEDON",
                                                    "UPDATEDBY"}));
    // Asks the database itself, so a fault shared by the writing and reading code cannot hide. In
    // SQL a comparison with NULL is not true, so the row counts only if real zeros and an empty
    // text were stored.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM BILLING WHERE BILLNO = '' AND TAXCODE = 0 AND QTY = 0 AND BILLED = 0 AND RATE IS NULL")
                  .toInt(),
              1);

    // A value cleared in the program becomes NULL in the table.
    BillingEntry full = everyColumn(bare.ID);
    write([&](Transaction& tr) { SaveBillingEntry(tr, full); });
    full.TAXCODE.clear();
    full.TIMEEND.clear();
    // Assigning an invalid date has the same effect as clear() on the two columns above.
    full.WORKDATE = QDate(); // an invalid date is NULL
    write([&](Transaction& tr) { SaveBillingEntry(tr, full); });
    stored = find(bare.ID);
    EXPECT_TRUE(stored->TAXCODE.isNull());
    EXPECT_TRUE(stored->TIMEEND.isNull());
    EXPECT_TRUE(stored->WORKDATE.isNull());
    EXPECT_TRUE(*stored == withStamps(full, *stored));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM BILLING WHERE TAXCODE IS NULL AND TIMEEND IS NULL AND WORKDATE IS NULL").toInt(), 1);
}

TEST_F(BillingEntryTest, KeysAndMissingRows)
{
    // Without a key the table's trigger draws one, and the entry learns it.
    BillingEntry e = everyColumn(0);
    write([&](Transaction& tr) { InsertBillingEntry(tr, e); });
    // The insert changes the entry it is given: the key was 0 before and is now the one the
    // trigger drew.
    EXPECT_GT(e.ID, 0);
    ASSERT_TRUE(find(e.ID));
    EXPECT_EQ(find(e.ID)->BILLNO.value(), "TB000042");

    // A key far above the one just drawn, so no row has it yet.
    BillingEntry missing = everyColumn(e.ID + 1000);
    // Updating a row that does not exist is reported by the result and raises no error; saving,
    // further down, inserts the row instead.
    write([&](Transaction& tr) { EXPECT_FALSE(UpdateBillingEntry(tr, missing)); });
    EXPECT_FALSE(find(missing.ID));
    write([&](Transaction& tr) { SaveBillingEntry(tr, missing); }); // inserts it
    EXPECT_TRUE(find(missing.ID));

    // A second insert of the same key is the database's error, raised.
    EXPECT_ANY_THROW(write([&](Transaction& tr) { InsertBillingEntry(tr, missing); }));
}

TEST_F(BillingEntryTest, ReadsFromASelectOrADataset)
{
    BillingEntry e = everyColumn(data.zynDB.GenId("GEN_BILLING"));
    write([&](Transaction& tr) { InsertBillingEntry(tr, e); });

    // A select of some columns, joined: the others stay NULL.
    Query q(data.zynDB, data.TransRead,
            "SELECT B.ID, B.QTY, B.RATE, B.OTRATE, 'x' AS SOMETHINGELSE FROM BILLING B WHERE B.ID = :ID");
    q.SetParam("ID", e.ID);
    q.ExecQuery();
    // Columns are matched by name: the foreign column SOMETHINGELSE is passed over, and those not
    // selected stay null.
    const BillingEntry some = ReadBillingEntry(q);
    EXPECT_EQ(some.ID, e.ID);
    EXPECT_DOUBLE_EQ(some.QTY, 3.25);
    EXPECT_DOUBLE_EQ(some.RATE, 1234567.89);
    EXPECT_TRUE(some.OTRATE);
    EXPECT_EQ(nonNullColumns(some), QStringList({"ID", "QTY", "RATE", "OTRATE"}));
    // The key selects a single row, so this step leaves the query at its end, where reading must
    // fail and not return an empty entry.
    q.Next();
    EXPECT_ANY_THROW(ReadBillingEntry(q)); // past the last row

    Dataset ds(data.zynDB, data.TransRead, data.TransWrite);
    ds.SelectSQL = "SELECT * FROM BILLING WHERE ID = :ID";
    ds.TableName = "BILLING";
    ds.KeyFields = {"ID"};
    ds.SetParam("ID", e.ID);
    ds.Open();
    // The same reader accepts an open dataset; with all columns selected, the entry must equal the
    // written one except for the stamps.
    const BillingEntry all = ReadBillingEntry(ds);
    EXPECT_TRUE(all == withStamps(e, all));
}
