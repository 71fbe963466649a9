/*
 * Drives ContractProcess through its whole cycle against a test database: load the uninvoiced work
 * of one contract, re-rate it, then commit or abandon it. The helpers write a contract and its
 * entries, and Load takes the entries into memory. Process changes that list only, so listed()
 * shows its result at once, while stored() shows it after Commit has written it. Process, Commit
 * and Abort each ask a question first, so the answer has to be scripted before the call. Several
 * tests compare the rows and the key generator before and after, to prove that a refused or
 * abandoned run left nothing behind.
 */
#include "desktop/billing/ContractProcess.h"

#include "BillingFixture.h"

#include "platform/firebird/Database.h"

#include <QElapsedTimer>

using namespace desktop;
using platform::firebird::Database;
using platform::firebird::Query;
using platform::firebird::Transaction;
using platform::firebird::TransactionKind;

namespace {

const QDate kFrom(2026, 3, 1);
const QDate kTo(2026, 3, 31);

class ContractProcessTest : public BillingFixture {
protected:
    void SetUp() override
    {
        // The base fixture has to run first, because insert() and the ContractProcess below both
        // work on the database it prepares.
        BillingFixture::SetUp();
        // CO is marked as a call-out here. Entries count as call-outs only when their RATEID names
        // it, as the call-out test does; the other tests keep the default RATEID.
        insert("ACTIVITY", {{"ACTIVITYCODE", "CO"}, {"ACTDESCRIPTION", "Call-out"}, {"CALLOUT", 1}, {"TAXCODE", 1}});
        process = std::make_unique<ContractProcess>(*data);
        process->from = kFrom;
        process->to = kTo;
    }

    // A contract of C1 for the fee and hours, with bands (end, rate) from the contract hours on.
    void contract(double fee, double hours, const QList<std::pair<double, double>>& bands = {}, const QVariantMap& flags = {})
    {
        // The expiry is counted from today and not from kTo, so it lies ahead on whatever day the
        // tests run.
        QVariantMap header{{"ID", 1}, {"ACCOUNTNO", "C1"}, {"CONTRACTTXT", "Support"}, {"FEE", fee}, {"HOURS", hours},
                           {"EXPIREDATE", QDate::currentDate().addYears(1)}};
        // Inserting into a QVariantMap replaces a value under the same key, so flags can override
        // the defaults above as well as add columns.
        for (auto it = flags.cbegin(); it != flags.cend(); ++it)
            header.insert(it.key(), it.value());
        insert("CONTRACTHEADER", header);
        double start = bands.isEmpty() ? hours : std::min(hours, bands.first().first);
        int id = 0;
        for (const auto& [end, rate] : bands) {
            insert("CONTRACTLINES", {{"ID", ++id}, {"HEADERID", 1}, {"HRSSTART", start}, {"HRSEND", end}, {"RATETOUSE", rate}});
            start = end;
        }
        // The header must be in the database before Contracts() reads it. The check for exactly
        // one choice also catches a contract left over from an earlier pass of a loop. ASSERT_EQ
        // needs a void function, and on failure it leaves this helper only, not the test that
        // called it.
        const QList<ContractChoice> choices = process->Contracts();
        ASSERT_EQ(choices.size(), 1);
        process->contract = choices[0];
    }

    // Entries of C1 at 150 an hour, one a day from the 2nd, each starting at 08:00.
    QList<qint64> entriesOf(const QList<double>& hours, const QVariantMap& changes = {})
    {
        QList<qint64> ids;
        // The list of ids doubles as the day counter: it is empty for the first entry, which gives
        // 1 + 0 days after 1 March, and one longer on each pass. The end time follows from the
        // hours, so 3.3 hours are 11880 seconds and end at 11:18.
        for (double h : hours) {
            QVariantMap row{{"QTY", h}, {"HOURS", h}, {"HOURSNOCHARGE", 0.0}, {"RATE", 150.0},
                            {"WORKDATE", kFrom.addDays(1 + ids.size())}, {"TIMESTART", QTime(8, 0)},
                            {"TIMEEND", QTime(8, 0).addSecs(int(h * 3600))}};
            // The changes go in last and apply to each entry of the call. A WORKDATE given here
            // therefore puts them all on the same day, and a changed HOURS does not move TIMEEND.
            for (auto it = changes.cbegin(); it != changes.cend(); ++it)
                row.insert(it.key(), it.value());
            ids << addEntry("C1", row);
        }
        return ids;
    }

    bool processWith(int answer)
    {
        // The answer is queued before the call because Process asks its question while it runs.
        messages.answer(answer);
        return process->Process();
    }
    bool commitWith(int answer)
    {
        messages.answer(answer);
        return process->Commit();
    }

    // An entry as "day start-end qty@rate [F] terms".
    static QString text(const BillingEntry& r)
    {
        return QString("%1 %2-%3 %4@%5%6 %7")
            .arg(r.WORKDATE.value().day())
            .arg(r.TIMESTART.value().toString("hh:mm"), r.TIMEEND.value().toString("hh:mm"))
            .arg(r.QTY.value(), 0, 'f', 2)
            .arg(r.RATE.value(), 0, 'f', 2)
            .arg(r.CONTRACTTIME.value() ? " F" : "")
            .arg(r.TERMSPAYMENT.value(), 0, 'f', 2);
    }

    // Every stored C1 entry, in list order.
    QStringList stored()
    {
        // A transaction of its own sees committed rows only, so work that Process has done in
        // memory cannot show up here.
        Transaction tr(data->zynDB, TransactionKind::Read);
        // Neither the date range nor the billed flag limits this query, so changes to entries the
        // process should not touch are noticed too. The ID settles the order of entries with equal
        // times.
        Query q(data->zynDB, tr, "SELECT * FROM BILLING WHERE ACCOUNTNR = 'C1' ORDER BY WORKDATE, TIMESTART, TIMEEND, ID");
        QStringList rows;
        for (q.ExecQuery(); !q.Eof(); q.Next())
            rows << text(ReadBillingEntry(q));
        tr.Commit();
        return rows;
    }

    // The loaded list.
    QStringList listed() const
    {
        QStringList rows;
        for (const ContractEntry& e : process->entries)
            rows << text(e.row);
        return rows;
    }

    // GEN_ID with a step of 0 reads the generator without advancing it. Two equal readings mean
    // that no key was drawn in between.
    QString generator() { return scalar("SELECT GEN_ID(GEN_BILLING, 0) FROM RDB$DATABASE"); }

    std::unique_ptr<ContractProcess> process;
};

} // namespace

// The fee rate is the fee divided by the contract hours, here mostly 1000 / 10 = 100. With entries
// of 4, 4 and 4 the third starts at 8 hours, so 2 hours fit and its other 2 become a new entry at
// the first band's 120. Bands come into play only once an entry crosses the contract hours: 5 + 5
// end exactly on them and the later entries stay at 150, while 10.5 crosses them and the next
// entry is rated by the band as well.
TEST_F(ContractProcessTest, TheContractsExamples)
{
    struct Case {
        const char* name;
        double fee, hours;
        QList<std::pair<double, double>> bands;
        QList<double> entries;
        QStringList after;
    } cases[] = {
        {"4/4/4 against 10 hours: the third is split, its overflow rated by the first band",
         1000, 10, {{20, 120}, {30, 90}}, {4, 4, 4},
         {"2 08:00-12:00 4.00@100.00 F 400.00", "3 08:00-12:00 4.00@100.00 F 400.00", "4 08:00-10:00 2.00@100.00 F 200.00",
          "4 10:00-12:00 2.00@120.00 0.00"}},
        {"5+5 use the hours exactly: later entries keep their rates", 1000, 10, {{20, 120}}, {5, 5, 3, 1},
         {"2 08:00-13:00 5.00@100.00 F 500.00", "3 08:00-13:00 5.00@100.00 F 500.00", "4 08:00-11:00 3.00@150.00 0.00",
          "5 08:00-09:00 1.00@150.00 0.00"}},
        {"bands 10-20 and 20-30, 18 hours reached and 5 more: cut at 20, the rest in the second band",
         1000, 10, {{20, 120}, {30, 90}}, {6, 6, 6, 5},
         {"2 08:00-14:00 6.00@100.00 F 600.00", "3 08:00-12:00 4.00@100.00 F 400.00", "3 12:00-14:00 2.00@120.00 0.00",
          "4 08:00-14:00 6.00@120.00 0.00", "5 08:00-10:00 2.00@120.00 0.00", "5 10:00-13:00 3.00@90.00 0.00"}},
        {"3.3 + 3.3 + 3.4 use 10 hours exactly (hundredths, not binary fractions)", 1000, 10, {{20, 120}}, {3.3, 3.3, 3.4, 2},
         {"2 08:00-11:18 3.30@100.00 F 330.00", "3 08:00-11:18 3.30@100.00 F 330.00", "4 08:00-11:24 3.40@100.00 F 340.00",
          "5 08:00-10:00 2.00@150.00 0.00"}},
        {"a band ending below the contract hours is passed by: nothing of 0 or fewer hours", 1000, 10, {{8, 50}, {20, 120}},
         {12, 3},
         {"2 08:00-18:00 10.00@100.00 F 1000.00", "2 18:00-20:00 2.00@120.00 0.00", "3 08:00-11:00 3.00@120.00 0.00"}},
        {"an entry ending exactly at a band's end stays whole; the next starts the next band", 1000, 10, {{14, 120}, {30, 90}},
         {11, 3, 2},
         {"2 08:00-18:00 10.00@100.00 F 1000.00", "2 18:00-19:00 1.00@120.00 0.00", "3 08:00-11:00 3.00@120.00 0.00",
          "4 08:00-10:00 2.00@90.00 0.00"}},
        {"bands run out: the rest keep their rates", 1000, 10, {{12, 120}}, {10.5, 3},
         {"2 08:00-18:00 10.00@100.00 F 1000.00", "2 18:00-18:30 0.50@120.00 0.00", "3 08:00-09:30 1.50@120.00 0.00",
          "3 09:30-11:00 1.50@150.00 0.00"}},
        {"fee rate rounded half up to cents", 1000, 3, {}, {1, 1, 1},
         {"2 08:00-09:00 1.00@333.33 F 333.33", "3 08:00-09:00 1.00@333.33 F 333.33", "4 08:00-09:00 1.00@333.33 F 333.33"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // contract() uses the header ID 1 each time and expects a single choice, so the rows of
        // the previous case have to go first.
        run("DELETE FROM BILLING");
        run("DELETE FROM CONTRACTLINES");
        run("DELETE FROM CONTRACTHEADER");
        contract(c.fee, c.hours, c.bands);
        entriesOf(c.entries);
        process->Load();
        // This count is taken before Process, which may split entries and so lengthen the list.
        ASSERT_EQ(process->entries.size(), c.entries.size());
        ASSERT_TRUE(processWith(maker::mrYes));
        // The list has to be compared before the commit, because a successful Commit unloads it.
        EXPECT_EQ(listed(), c.after);
        ASSERT_TRUE(commitWith(maker::mrYes));
        EXPECT_FALSE(process->Loaded());
        EXPECT_EQ(stored(), c.after);
    }
}

// Each entry has 4.5 hours of which 0.5 are not charged, leaving a QTY of 4. The running total
// adds up QTY, hence 4, 8, 12 and not 4.5, 9, 13.5.
TEST_F(ContractProcessTest, TheRunningTotalAndTheOverflowEntrysColumnsAndNotes)
{
    contract(1000, 10, {{20, 120}});
    const QList<qint64> ids = entriesOf({4, 4, 4}, {{"HOURSNOCHARGE", 0.5}, {"HOURS", 4.5}, {"REFERENCE", "Server room"}});
    // Only the third entry gets notes, and it is the one that will be split at 10 hours.
    insert("BILLINGNOTES", {{"ID", ids[2]}, {"NOTES", "Replaced the disks"}, {"WORKTXT", "Work text"}});
    process->Load();
    EXPECT_EQ(process->RunningHours(), QList<double>({4, 8, 12}));
    ASSERT_TRUE(processWith(maker::mrYes));
    // The split leaves four entries: the third now reaches 8 + 2 = 10 and its overflow brings the
    // total back to 12.
    EXPECT_EQ(process->RunningHours(), QList<double>({4, 8, 10, 12}));
    ASSERT_TRUE(commitWith(maker::mrYes));

    // The cut entry keeps its hours not charged; the overflow starts where it now ends, charges all its hours.
    EXPECT_EQ(row(QString("SELECT TIMESTART || ' ' || TIMEEND || ' ' || HOURS || ' ' || HOURSNOCHARGE || ' ' || QTY FROM BILLING "
                          "WHERE ID = %1")
                      .arg(ids[2])),
              "08:00:00.0000 10:30:00.0000 2.50 0.50 2.00");
    // The overflow entry draws its key during the commit, after the three others have theirs, so
    // it is the highest ID.
    const QString overflow = scalar(QString("SELECT MAX(ID) FROM BILLING"));
    EXPECT_GT(overflow.toLongLong(), ids[2]);
    // The cut entry runs from 08:00 for 2 charged and 0.5 uncharged hours, to 10:30. The overflow
    // takes the remaining 2 hours from there to 12:30, at the band's rate, and keeps the day and
    // the other columns of the entry it came from.
    EXPECT_EQ(row(QString("SELECT TIMESTART || ' ' || TIMEEND || ' ' || HOURS || ' ' || HOURSNOCHARGE || ' ' || QTY || ' ' || "
                          "RATE || ' ' || REFERENCE || ' ' || EMPID || ' ' || RATEID || ' ' || BILLED || ' ' || WORKDATE FROM BILLING "
                          "WHERE ID = %1")
                      .arg(overflow)),
              "10:30:00.0000 12:30:00.0000 2.00 0.00 2.00 120.00 Server room E1 A1 0 2026-03-04");
    EXPECT_EQ(row("SELECT NOTES || '|' || WORKTXT FROM BILLINGNOTES WHERE ID = " + overflow), "Replaced the disks|Work text");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM BILLINGNOTES"), "2") << "only the split entry's notes are copied";
}

// EXCLCALLOUT keeps call-outs out of the loaded list and CALLOUTZERO sets their rate to 0. With
// both set the call-out is not loaded, yet its stored rate still becomes 0.00, so Commit also
// writes to entries that are not in the list. The hours add up to 3 at most, well below 10, so no
// split interferes.
TEST_F(ContractProcessTest, CallOutsAreLeftOutOrChargedNothing)
{
    struct Case {
        const char* name;
        QVariantMap flags;
        int loaded;
        const char* callOutRate;
    } cases[] = {
        {"neither", {}, 3, "100.00"},
        {"left out", {{"EXCLCALLOUT", 1}}, 2, "150.00"},
        {"charged nothing", {{"CALLOUTZERO", 1}}, 3, "0.00"},
        {"both", {{"EXCLCALLOUT", 1}, {"CALLOUTZERO", 1}}, 2, "0.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run("DELETE FROM BILLING");
        run("DELETE FROM CONTRACTHEADER");
        contract(1000, 10, {}, c.flags);
        entriesOf({1, 1});
        const qint64 callOut = entriesOf({1}, {{"RATEID", "CO"}, {"WORKDATE", QDate(2026, 3, 20)}})[0];
        // 2 April lies after kTo, so this call-out must keep its 150 under every combination of
        // flags.
        const qint64 outside = entriesOf({1}, {{"RATEID", "CO"}, {"WORKDATE", QDate(2026, 4, 2)}})[0];
        process->Load();
        EXPECT_EQ(process->entries.size(), c.loaded);
        ASSERT_TRUE(processWith(maker::mrYes));
        ASSERT_TRUE(commitWith(maker::mrYes));
        EXPECT_EQ(scalar(QString("SELECT RATE || '' FROM BILLING WHERE ID = %1").arg(callOut)), c.callOutRate);
        EXPECT_EQ(scalar(QString("SELECT RATE || '' FROM BILLING WHERE ID = %1").arg(outside)), "150.00") << "outside the range";
    }
}

TEST_F(ContractProcessTest, AbortDeclineAndCloseWhileLoaded)
{
    contract(1000, 10, {{20, 120}});
    entriesOf({4, 4, 4});
    const QStringList before = stored();
    // Read after the entries are stored, so that only the process itself could still move the
    // generator.
    const QString key = generator();
    process->Load();

    // Declined questions change nothing.
    EXPECT_FALSE(processWith(maker::mrNo));
    EXPECT_EQ(listed(), before);
    ASSERT_TRUE(processWith(maker::mrYes));
    // The third entry is split in memory, which gives the later checks an overflow entry that the
    // abort has to drop.
    EXPECT_EQ(process->entries.size(), 4);
    EXPECT_FALSE(commitWith(maker::mrNo));
    EXPECT_TRUE(process->Loaded());

    // Closing is refused while entries are loaded.
    maker::ScriptedTaskMessages script;
    EXPECT_FALSE(process->CanClose());
    // The local script receives the questions asked since it was created, so the earlier ones in
    // messages do not count here.
    ASSERT_EQ(script.asked().size(), 1u);
    EXPECT_EQ(script.asked()[0].content, "Please complete or abandon the current process before continuing");

    EXPECT_FALSE(process->Abort()) << "no answer keeps the work";
    script.answer(maker::mrYes);
    EXPECT_TRUE(process->Abort());
    EXPECT_FALSE(process->Loaded());
    EXPECT_TRUE(process->CanClose());
    EXPECT_EQ(stored(), before);
    EXPECT_EQ(generator(), key) << "no key drawn for the overflow entry";
    // The questions ask with No as the default button.
    for (const auto& m : messages.asked())
        EXPECT_EQ(m.defaultButton, maker::mrNo) << m.content.toStdString();
}

// With 0 hours the fee cannot be divided into a rate. Process has to notice this before it changes
// the first entry, since the list is expected to stay as loaded.
TEST_F(ContractProcessTest, AContractWithoutHoursStopsBeforeAnyEntryChanges)
{
    contract(1000, 0);
    entriesOf({4});
    process->Load();
    const QStringList before = listed();
    maker::ScriptedTaskMessages script;
    // Yes is scripted so that the false result cannot come from a declined question.
    script.answer(maker::mrYes);
    EXPECT_FALSE(process->Process());
    EXPECT_EQ(script.asked().last().content, "The contract has no hours, so no fee rate can be worked out for it.");
    EXPECT_EQ(listed(), before);
}

// Commit compares the database with what was loaded and refuses as a whole on a difference. The
// entries of 4, 5 and 3 hours pass the 10 contract hours in the third one, so there is an overflow
// entry whose key must not be drawn.
TEST_F(ContractProcessTest, CommitIsRefusedWhenTheEntriesChangedSinceLoading)
{
    struct Case {
        const char* name;
        QString change;
    } cases[] = {
        {"an entry edited", "UPDATE BILLING SET RATE = 160 WHERE QTY = 4"},
        {"an entry billed", "UPDATE BILLING SET BILLED = 1 WHERE QTY = 4"},
        {"an entry added", ""},
        {"an entry deleted", "DELETE FROM BILLING WHERE QTY = 4"},
    };
    const QString refusal = "Some of these timesheets have been changed on another workstation since they were loaded, so nothing has "
                            "been committed. Please abandon the current process and load the transactions again.";
    contract(1000, 10, {{20, 120}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run("DELETE FROM BILLING");
        entriesOf({4, 5, 3});
        process->Load();
        ASSERT_TRUE(processWith(maker::mrYes));
        // An empty change stands for a new entry. The 28th is inside the loaded range and apart
        // from the entries of the 2nd to the 4th, so it is a row that loading again would find.
        if (c.change.isEmpty())
            entriesOf({1}, {{"WORKDATE", QDate(2026, 3, 28)}});
        else
            run(c.change);
        // Taken after the other workstation's change, so the comparison below shows what Commit
        // did and not that change.
        const QStringList before = stored();
        const QString key = generator();
        maker::ScriptedTaskMessages script;
        script.answer(maker::mrYes);
        EXPECT_FALSE(process->Commit());
        EXPECT_EQ(script.asked().last().content, refusal);
        EXPECT_EQ(stored(), before);
        EXPECT_EQ(generator(), key);
        EXPECT_TRUE(process->Loaded()) << "the user can still abort";
        script.answer(maker::mrYes);
        // A refused commit leaves the work loaded, so it has to be abandoned before the next case
        // can load its own entries.
        ASSERT_TRUE(process->Abort());
    }
}

TEST_F(ContractProcessTest, AnEntryHeldByAnotherWorkstationIsWaitedForThenRefused)
{
    contract(1000, 10, {{20, 120}});
    const QList<qint64> ids = entriesOf({4, 8});
    process->Load();
    ASSERT_TRUE(processWith(maker::mrYes));
    const QStringList before = stored();

    // Another workstation is editing the second entry and has not saved yet.
    Database other;
    company.connect(other);
    // The update is executed but not committed. Firebird keeps such a row from other writers until
    // the transaction ends, which is what Commit runs into.
    Transaction editing(other, TransactionKind::Write);
    Query edit(other, editing, "UPDATE BILLING SET BRFDESCR = 'Being edited' WHERE ID = :ID");
    edit.SetParam("ID", ids[1]);
    edit.ExecQuery();

    maker::ScriptedTaskMessages script;
    script.answer(maker::mrYes);
    QElapsedTimer waited;
    waited.start();
    EXPECT_FALSE(process->Commit());
    EXPECT_GE(waited.elapsed(), 1000) << "the commit waited for the row";
    EXPECT_TRUE(script.asked().last().content.startsWith("Some of these timesheets have been changed on another workstation"));
    // The rollback frees the row and drops the edit, so the entry is again as it was loaded and
    // the second Commit finds no difference.
    editing.Rollback();
    EXPECT_EQ(stored(), before) << "nothing of the commit stayed";

    // Once the other workstation has let go, the same work commits.
    script.answer(maker::mrYes);
    EXPECT_TRUE(process->Commit());
    // The two entries are 4 and 8 hours against 10, so the second is split and three rows are
    // stored.
    EXPECT_EQ(stored().size(), 3);
}

TEST_F(ContractProcessTest, AnEntryCutShorterThanAnOverlappingOneKeepsTheOthersRates)
{
    // Two entries of the same day and times: cutting the second makes it end first, yet the first
    // stays fixed time and only the overflow goes on to the bands.
    contract(200, 2, {{10, 120}});
    // The fee rate is 200 / 2 = 100. The first entry uses 1.5 hours, so the second has 0.5 left
    // and ends at 08:30, and its other hour goes to the band at 120.
    entriesOf({1.5, 1.5}, {{"WORKDATE", QDate(2026, 3, 2)}});
    process->Load();
    ASSERT_TRUE(processWith(maker::mrYes));
    EXPECT_EQ(listed(), QStringList({"2 08:00-09:30 1.50@100.00 F 150.00", "2 08:00-08:30 0.50@100.00 F 50.00",
                                     "2 08:30-09:30 1.00@120.00 0.00"}));
    ASSERT_TRUE(commitWith(maker::mrYes));
    // stored() sorts by end time, so the shortened entry comes first here, while the loaded list
    // kept the order in which the hours were used up.
    EXPECT_EQ(stored(), QStringList({"2 08:00-08:30 0.50@100.00 F 50.00", "2 08:00-09:30 1.50@100.00 F 150.00",
                                     "2 08:30-09:30 1.00@120.00 0.00"}));
}
