/*
 * Checks how a customer's contracts decide the rate of a time entry, and how hours beyond a
 * contract band turn into further billing rows. Helpers insert contracts and hours already worked,
 * and the rating then reports how many hours fit, at which rate, and what the hours beyond cost.
 * Cases that depend on used hours run with and without one index and must give the same answers.
 * The overflow tests cut a saved entry in a pending transaction and let CreateOverflowEntry finish
 * it, so the cut and its remainders are committed or undone together.
 */
#include "desktop/core/ContractRating.h"

#include "RatingFixture.h"
#include "platform/firebird/FbError.h"
#include "platform/firebird/Script.h"

using namespace desktop;

namespace {

// The date each rating is asked for. It lies inside the default contract year, and its month,
// March 2026, is the one whose worked hours count.
const QDate kWorkDate(2026, 3, 10);

class ContractRating : public RatingFixture {
protected:
    void SetUp() override
    {
        // The base set-up goes first, since the inserts below work on the database it prepares.
        RatingFixture::SetUp();
        addEmployee("E1");
        addEmployee("E2");
        // The group rate of 70 is what an entry falls back to when its customer has no contract;
        // the overflow test without a contract relies on it.
        insert("ACTIVITYRATE", {{"RATEID", "G1"}, {"ACTIVITYCODE", "A1"}, {"RATE", 70.0}});
    }

    // Inserts a contract for the band low..high that is in force throughout 2026, and returns its
    // ID. A null empId makes it a general contract for all employees, an employee's ID makes it
    // that employee's own. An empty code list covers every activity.
    qint64 contract(const QString& account, const QVariant& empId, double low, double high, double rate, double over,
                    const QStringList& codes = {}, const QVariantMap& more = {})
    {
        const qint64 id = data.zynDB.GenId("GEN_CUSTCONTRACT");
        QVariantMap row{{"ID", id}, {"ACCOUNTNR", account}, {"EMPID", empId}, {"BILLABLE", low}, {"BILLHIGH", high},
                        {"RATEDEFAULT", rate}, {"RATEOVERHRS", over}, {"CONTRACTSTART", QDate(2026, 1, 1)},
                        {"CONTRACTEND", QDate(2026, 12, 31)}, {"BLOCKED", 0}};
        // Merged after the defaults, so a test can replace a single column, such as BLOCKED or
        // CONTRACTEND, and keep the rest.
        for (auto it = more.cbegin(); it != more.cend(); ++it)
            row[it.key()] = it.value();
        insert("CUSTCONTRACT", row);
        for (const QString& code : codes)
            insert("CONTRACTCODES", {{"ID", data.zynDB.GenId("GEN_CUSTCONTRACTCODE")}, {"CONTRACTID", id}, {"ACTIVITYCODE", code}});
        return id;
    }

    // A billable activity entry of the month.
    qint64 worked(const QString& account, const QString& emp, double hours, const QString& code = "A1",
                  const QDate& date = kWorkDate)
    {
        // Bill type 1 with rate type 1 is the combination that counts towards a band. QTY and
        // HOURS are kept equal.
        return addEntry({{"ACCOUNTNR", account}, {"EMPID", emp}, {"RATEID", code}, {"WORKDATE", date}, {"BILLTYPE", 1},
                         {"RATETYPE", 1}, {"QTY", hours}, {"HOURS", hours}});
    }

    bool rate(const QString& account, const QString& emp, double hours, ContractAnswer& answer, qint64 entryId = 0,
              const QString& code = "A1")
    {
        // An entryId of 0 stands for an entry not saved yet, so no stored hours are left out of
        // the count.
        return ApplyCustomerContract(entryId, account, emp, kWorkDate, code, hours, answer);
    }
};

// The rating on a database of the current version with the index of one account's entries by work
// date (as the creation script makes it) and without it (as databases made before it are): the same
// answers either way.
class ContractRatingEitherLayout : public ContractRating, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        // The index must exist before it can be dropped, hence the base set-up first.
        ContractRating::SetUp();
        if (!GetParam())
            exec("DROP INDEX IDX_BILLING12");
    }
};

INSTANTIATE_TEST_SUITE_P(AccountMonthIndex, ContractRatingEitherLayout, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Present" : "Absent"; });

} // namespace

TEST_P(ContractRatingEitherLayout, BandCases)
{
    // Two general bands: 0..10 at 100 (beyond: 80) and 11..20 at 90 (beyond: 60).
    struct Case {
        // Hours in `used` are booked for E2 and `hours` are then rated for E1, so the general
        // bands must add up both employees. In B6, 19.5 hours are used and the band ends at 20:
        // half an hour fits at 90 and the other half is charged at 60. Where all hours fit, as in
        // B2 and B5, the over-hours rate is 0. Where no band wins, the answer is false, with only
        // the lower over-hours rate filled in.
        const char* account;
        double used;
        double hours;
        bool applies;
        double fitting;
        double rate;
        double over;
    } cases[] = {
        {"B1", 10, 2, false, 0, 0, 60},   // 10 is not below 10 and below 11: neither wins, the lower over-hours rate
        {"B2", 12, 3, true, 3, 90, 0},    // the first band is passed over, the second takes all
        {"B3", 8, 4, true, 2, 100, 80},   // two of four hours fit
        {"B4", 0, 11, false, 0, 0, 60},   // longer than the band never wins it
        {"B5", 0, 10, true, 10, 100, 0},  // exactly the band
        {"B6", 19.5, 1, true, 0.5, 90, 60},
        {"B7", 20, 1, false, 0, 0, 60},
    };
    // Every case has its own account, so contracts and hours of earlier cases in the same database
    // do not count.
    for (const Case& c : cases) {
        contract(c.account, QVariant(), 0, 10, 100, 80);
        contract(c.account, QVariant(), 11, 20, 90, 60);
        if (c.used > 0)
            worked(c.account, "E2", c.used);
        worked(c.account, "E1", 5, "A1", QDate(2026, 2, 27)); // another month counts for nothing
        // A fresh answer for each case, because a rating may leave fields untouched and old values
        // would then show through.
        ContractAnswer answer;
        EXPECT_EQ(rate(c.account, "E1", c.hours, answer), c.applies) << c.account;
        EXPECT_DOUBLE_EQ(answer.fittingHours, c.fitting) << c.account;
        EXPECT_DOUBLE_EQ(answer.defaultRate, c.rate) << c.account;
        EXPECT_DOUBLE_EQ(answer.overHoursRate, c.over) << c.account;
    }
}

TEST_P(ContractRatingEitherLayout, OwnContractsHideTheGeneralOnes)
{
    contract("K1", QVariant(), 0, 10, 100, 80);
    // Limited to A2, so for E1 and A1 this contract hides the general one without covering the
    // work itself.
    contract("K1", "E1", 0, 5, 120, 90, {"A2"});
    ContractAnswer answer;
    EXPECT_FALSE(rate("K1", "E1", 2, answer)); // the own contract does not cover A1, the general one is not tried
    EXPECT_TRUE(rate("K1", "E2", 2, answer));
    EXPECT_DOUBLE_EQ(answer.defaultRate, 100);
    EXPECT_TRUE(rate("K1", "E1", 2, answer, 0, "A2"));
    EXPECT_DOUBLE_EQ(answer.defaultRate, 120);

    // An own contract counts only the employee's hours.
    contract("K2", "E1", 0, 10, 110, 85);
    // E2's 8 hours must be ignored: with E1's 2 used, all 4 asked hours fit. Counted together they
    // would make 10 and fill the band.
    worked("K2", "E2", 8);
    worked("K2", "E1", 2);
    EXPECT_TRUE(rate("K2", "E1", 4, answer));
    EXPECT_DOUBLE_EQ(answer.fittingHours, 4);
    EXPECT_DOUBLE_EQ(answer.overHoursRate, 0);
    // A general contract counts everybody's.
    contract("K3", "-1", 0, 10, 110, 85);
    worked("K3", "E2", 8);
    // An employee of -1 marks a general contract just as null does. E2's 8 hours count here, so
    // only 2 of the 4 fit.
    EXPECT_TRUE(rate("K3", "E1", 4, answer));
    EXPECT_DOUBLE_EQ(answer.fittingHours, 2);
}

TEST_P(ContractRatingEitherLayout, ListedCodesLimitCoverAndUsedHours)
{
    contract("L1", QVariant(), 0, 10, 100, 80, {"A1", "A3"});
    worked("L1", "E2", 9, "A2"); // not one of the contract's codes
    worked("L1", "E2", 2, "A3");
    ContractAnswer answer;
    // Only the 2 hours on A3 count, so 3 more fit easily. With the 9 hours on A2 included, 11
    // would be used and the band would be full.
    EXPECT_TRUE(rate("L1", "E1", 3, answer));
    EXPECT_DOUBLE_EQ(answer.fittingHours, 3);
    EXPECT_FALSE(rate("L1", "E1", 3, answer, 0, "A2"));

    contract("L2", QVariant(), 0, 10, 100, 80); // no codes: every activity, every activity's hours
    worked("L2", "E2", 9, "A2");
    EXPECT_TRUE(rate("L2", "E1", 3, answer));
    // The 9 hours on A2 count this time, which leaves 1 of the 3 hours inside the band.
    EXPECT_DOUBLE_EQ(answer.fittingHours, 1);
}

TEST_P(ContractRatingEitherLayout, TheEntryItselfIsNotCountedTwice)
{
    contract("R1", QVariant(), 0, 10, 100, 80);
    worked("R1", "E2", 6);
    const qint64 saved = worked("R1", "E1", 4);
    ContractAnswer answer;
    // Passing the saved ID takes the entry's own 4 hours out of the used ones: 6 remain, and 6 + 4
    // exactly fills the band of 10.
    EXPECT_TRUE(rate("R1", "E1", 4, answer, saved));
    EXPECT_DOUBLE_EQ(answer.fittingHours, 4);
    EXPECT_FALSE(rate("R1", "E1", 4, answer, 0)); // counted as used, the band is full
}

TEST_F(ContractRating, ContractsNotInForceLeaveTheOverHoursRateAlone)
{
    // Four contracts, each out of force for one reason: blocked, blocked flag null, ended the day
    // before, starting the day after. A null flag thus keeps a contract out just as 1 does.
    contract("N1", QVariant(), 0, 10, 100, 80, {}, {{"BLOCKED", 1}});
    contract("N1", QVariant(), 0, 10, 100, 80, {}, {{"BLOCKED", QVariant()}});
    contract("N1", QVariant(), 0, 10, 100, 80, {}, {{"CONTRACTEND", kWorkDate.addDays(-1)}});
    contract("N1", QVariant(), 0, 10, 100, 80, {}, {{"CONTRACTSTART", kWorkDate.addDays(1)}});
    ContractAnswer answer;
    // A recognisable value to show that the field is not written. A contract that is in force but
    // has no room does overwrite it, as BandCases shows.
    answer.overHoursRate = 55;
    EXPECT_FALSE(rate("N1", "E1", 2, answer));
    EXPECT_DOUBLE_EQ(answer.overHoursRate, 55);
    EXPECT_DOUBLE_EQ(answer.fittingHours, 0);

    contract("N2", QVariant(), 0, 10, 100, 80, {}, {{"CONTRACTEND", kWorkDate}}); // the last day still counts
    EXPECT_TRUE(rate("N2", "E1", 2, answer));
}

TEST_F(ContractRating, CoverageCodesAndBandSize)
{
    const qint64 listed = contract("F1", QVariant(), 11, 20, 1, 1, {"A2", "A1"});
    const qint64 open = contract("F1", QVariant(), 0, 10, 1, 1);
    int kind = -1;
    // The result is the contract's own ID when it covers the activity and -1 when it does not. The
    // kind tells why: 1 for a listed code, 2 for a contract without codes, 0 for no cover.
    EXPECT_EQ(FindContractForActivity(listed, "A1", kind), listed);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(FindContractForActivity(listed, "A3", kind), -1);
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(FindContractForActivity(open, "A3", kind), open);
    EXPECT_EQ(kind, 2);
    // Codes come back in the order they were inserted, not sorted.
    EXPECT_EQ(GetContractActivityCodes(listed), QStringList({"A2", "A1"}));
    EXPECT_TRUE(GetContractActivityCodes(open).isEmpty());
    // Both bands hold 10 hours. For 0..10 that is 10 - 0, while 11..20 includes its first hour: 20
    // - 11 + 1.
    EXPECT_DOUBLE_EQ(GetContractBandSize(open), 10);
    EXPECT_DOUBLE_EQ(GetContractBandSize(listed), 10);
}

// The filler is 600 rows: 300 for accounts X0 to X29 spread over March, and 300 for U1 on the 59
// days from 1 January to 28 February. None belongs to U1 in March, so any of them being read shows
// up in the count.
TEST_P(ContractRatingEitherLayout, UsedHoursReadOnlyTheAccountsMonth)
{
    // The month of other accounts and the account's other months: many more rows than its own month.
    platform::firebird::ExecuteImmediate(data.zynDB, "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 300) DO BEGIN "
         "INSERT INTO BILLING (ACCOUNTNR, EMPID, RATEID, WORKDATE, BILLTYPE, RATETYPE, QTY) "
         "VALUES ('X' || MOD(:I, 30), 'E1', 'A1', DATEADD(MOD(:I, 31) DAY TO DATE '2026-03-01'), 1, 1, 1); "
         "INSERT INTO BILLING (ACCOUNTNR, EMPID, RATEID, WORKDATE, BILLTYPE, RATETYPE, QTY) "
         "VALUES ('U1', 'E1', 'A1', DATEADD(MOD(:I, 59) DAY TO DATE '2026-01-01'), 1, 1, 1); "
         "I = I + 1; END END");
    // The countable hours are 2 + 3 + 1.5 = 6.5, with entries on the first and last day of March
    // to test both ends of the month. The fourth entry has bill type 2, so its 4 hours must not be
    // added.
    worked("U1", "E1", 2);
    worked("U1", "E2", 3, "A2", QDate(2026, 3, 31));
    worked("U1", "E1", 1.5, "A1", QDate(2026, 3, 1));
    addEntry({{"ACCOUNTNR", "U1"}, {"EMPID", "E1"}, {"RATEID", "A1"}, {"WORKDATE", kWorkDate}, {"BILLTYPE", 2},
              {"RATETYPE", 1}, {"QTY", 4.0}});
    // Includes the entry of bill type 2: it is read with the month and only then left out of the
    // sum.
    const int monthRows = 4;

    // The BILLING rows this connection has read so far.
    const auto billingReads = [&] {
        // Sequential and indexed reads are added, so the count does not depend on the access plan.
        // Only the current attachment is looked at, which means the rating has to read through
        // this same connection. Firebird freezes monitoring data for the length of a transaction,
        // so a later reading needs a new one.
        return scalar("SELECT COALESCE(SUM(R.MON$RECORD_SEQ_READS + R.MON$RECORD_IDX_READS), 0) FROM MON$TABLE_STATS T"
                      " JOIN MON$RECORD_STATS R ON R.MON$STAT_ID = T.MON$RECORD_STAT_ID"
                      " JOIN MON$ATTACHMENTS A ON A.MON$STAT_ID = T.MON$STAT_ID"
                      " WHERE A.MON$ATTACHMENT_ID = CURRENT_CONNECTION AND T.MON$TABLE_NAME = 'BILLING'")
            .toLongLong();
    };
    // An empty employee means everybody, an empty code list every activity. E1 has 2 + 1.5 = 3.5
    // hours; the codes A2 and A3 leave only E2's 3.
    const struct {
        const char* empId;
        QStringList codes;
        double hours;
    } cases[] = {{"", {}, 6.5}, {"E1", {}, 3.5}, {"", {"A2", "A3"}, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE((c.empId + c.codes.join(",")).toStdString());
        const qint64 before = billingReads();
        EXPECT_DOUBLE_EQ(GetContractHoursUsed("U1", c.empId, 0, c.codes, kWorkDate), c.hours);
        // Four reads are expected whatever the employee or codes, and also when the index is
        // dropped, so neither layout may walk through the filler.
        EXPECT_EQ(billingReads() - before, monthRows);
    }
}

namespace {

// Adds entries with times and notes to the contract helpers, to follow one entry through its cut
// and the remainders made from it.
class OverflowEntry : public ContractRating {
protected:
    // A saved entry of the customer from 08:00 whose hours the caller then cuts.
    qint64 parentEntry(const QString& account, double hours)
    {
        // The end follows from the hours: 4 hours from 08:00 end at 12:00. The bill number is set
        // so that a test can see it carried over to a remainder.
        const qint64 id = addEntry({{"ACCOUNTNR", account}, {"EMPID", "E1"}, {"RATEID", "A1"}, {"WORKDATE", kWorkDate},
                                    {"BILLTYPE", 1}, {"RATETYPE", 1}, {"QTY", hours}, {"HOURS", hours}, {"RATE", 100.0},
                                    {"TIMESTART", QTime(8, 0)}, {"TIMEEND", QTime(8, 0).addSecs(int(hours * 3600))},
                                    {"BILLNO", "TB000042"}, {"PROJECTID", 7}, {"TAXCODE", 5}});
        // The notes row shares the entry's ID, which is how the queries join the two.
        insert("BILLINGNOTES", {{"ID", id}, {"NOTES", "internal"}, {"WORKTXT", "work done"}});
        return id;
    }

    // Cuts the parent in the data module's write transaction, left pending as the posting pipeline does.
    void cutPending(qint64 id, double hours)
    {
        platform::firebird::Query q(data.zynDB, data.TransWrite,
                                    "UPDATE BILLING SET QTY = :H, HOURS = :H, TIMEEND = :E WHERE ID = :ID");
        q.SetParam("H", hours);
        // The end moves along with the hours, because the remainder starts where the parent stops:
        // cut to 2 hours, the parent ends at 10:00.
        q.SetParam("E", QTime(8, 0).addSecs(int(hours * 3600)));
        q.SetParam("ID", id);
        q.ExecQuery();
    }

    struct Row {
        QTime start, end;
        double hours, qty, rate;
        QString notes, billNo;
    };
    // Remainders are recognised by an ID above the parent's, so a test must not add other entries
    // after the parent. Ordering by ID gives the chain in the order it was written. The separate
    // read transaction shows only committed rows, and the left join keeps a remainder that has no
    // notes.
    std::vector<Row> remainderRows(qint64 parent)
    {
        platform::firebird::Transaction tr(data.zynDB, platform::firebird::TransactionKind::Read);
        platform::firebird::Query q(data.zynDB, tr,
                                    "SELECT B.*, N.NOTES AS N_NOTES, N.WORKTXT AS N_WORK FROM BILLING B"
                                    " LEFT JOIN BILLINGNOTES N ON N.ID = B.ID WHERE B.ID > :P ORDER BY B.ID");
        q.SetParam("P", parent);
        q.ExecQuery();
        std::vector<Row> rows;
        for (; !q.Eof(); q.Next())
            rows.push_back({q.FieldByName("TIMESTART").AsTime(), q.FieldByName("TIMEEND").AsTime(),
                            q.FieldByName("HOURS").AsDouble(), q.FieldByName("QTY").AsDouble(),
                            q.FieldByName("RATE").AsDouble(),
                            q.FieldByName("N_NOTES").AsString() + "/" + q.FieldByName("N_WORK").AsString(),
                            q.FieldByName("BILLNO").AsString()});
        tr.Commit();
        return rows;
    }
};

} // namespace

TEST_F(OverflowEntry, RemainderOfAFullBandTakesTheOverHoursRate)
{
    contract("O1", QVariant(), 0, 10, 100, 80);
    worked("O1", "E2", 8);
    const qint64 parent = parentEntry("O1", 4);
    cutPending(parent, 2); // two of the four hours fit the band
    // E2's 8 hours and the parent's 2 fill the band of 10, so the 2 hours left over find no room
    // and take the over-hours rate of 80.
    CreateOverflowEntry(parent, 2);

    EXPECT_EQ(scalar("SELECT HOURS FROM BILLING WHERE ID = :ID", {{"ID", parent}}).toDouble(), 2.0); // the cut is committed
    const auto rows = remainderRows(parent);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].start, QTime(10, 0));
    EXPECT_EQ(rows[0].end, QTime(12, 0));
    EXPECT_DOUBLE_EQ(rows[0].hours, 2);
    EXPECT_DOUBLE_EQ(rows[0].qty, 2);
    EXPECT_DOUBLE_EQ(rows[0].rate, 80);
    EXPECT_EQ(rows[0].notes, "internal/work done");
    EXPECT_EQ(rows[0].billNo, "TB000042");
}

TEST_F(OverflowEntry, AChainFollowsTheBandsUntilNothingRemains)
{
    contract("O2", QVariant(), 0, 10, 100, 80);
    contract("O2", QVariant(), 11, 20, 90, 60);
    worked("O2", "E2", 10);
    const qint64 parent = parentEntry("O2", 2); // 12 hours used after the parent
    // With 12 hours used, the band up to 20 takes 8 of the 10. That brings the total to 20, no
    // band has room, and the last 2 hours go at the lower of the rates 80 and 60.
    CreateOverflowEntry(parent, 10);
    const auto rows = remainderRows(parent);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].start, QTime(10, 0)); // 8 hours fill the second band
    EXPECT_EQ(rows[0].end, QTime(18, 0));
    EXPECT_DOUBLE_EQ(rows[0].rate, 90);
    EXPECT_DOUBLE_EQ(rows[0].hours, 8);
    EXPECT_EQ(rows[1].start, QTime(18, 0)); // the rest beyond it
    EXPECT_EQ(rows[1].end, QTime(20, 0));
    EXPECT_DOUBLE_EQ(rows[1].rate, 60);
    // The notes reach the second remainder too, so the whole chain carries them and not just its
    // first link.
    EXPECT_EQ(rows[1].notes, "internal/work done");
}

TEST_F(OverflowEntry, HoursAreTakenToHundredthsAndWithoutContractTheRateLookup)
{
    addCustomer("O3", {{"RATEID", "G1"}});
    const qint64 parent = parentEntry("O3", 1);
    CreateOverflowEntry(parent, 0.004); // less than a hundredth: nothing
    EXPECT_TRUE(remainderRows(parent).empty());
    // A third of an hour becomes 0.33, whereas 0.004 above comes to 0.00 and creates no row.
    CreateOverflowEntry(parent, 1.0 / 3.0);
    const auto rows = remainderRows(parent);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_DOUBLE_EQ(rows[0].hours, 0.33);
    EXPECT_DOUBLE_EQ(rows[0].rate, 70); // the group rate
}

TEST_F(OverflowEntry, AFailedRemainderUndoesTheParentsCut)
{
    contract("O4", QVariant(), 0, 10, 100, 80);
    worked("O4", "E2", 8);
    const qint64 parent = parentEntry("O4", 4);
    // The notes row of the next remainder exists already, so writing the remainder fails.
    const qint64 next = scalar("SELECT GEN_ID(GEN_BILLING, 0) FROM RDB$DATABASE").toLongLong() + 1;
    // GEN_ID with a step of 0 reads the generator without moving it, so the value plus 1 is the ID
    // the remainder will draw. Nothing may draw from that generator between here and the call.
    insert("BILLINGNOTES", {{"ID", next}, {"NOTES", "in the way"}});
    cutPending(parent, 2);
    EXPECT_THROW(CreateOverflowEntry(parent, 2), platform::firebird::FbError);
    // Back at 4 hours: the cut was still pending in the same transaction, so the rollback takes it
    // along with the remainder.
    EXPECT_EQ(scalar("SELECT HOURS FROM BILLING WHERE ID = :ID", {{"ID", parent}}).toDouble(), 4.0);
    EXPECT_TRUE(remainderRows(parent).empty());
}

TEST_F(OverflowEntry, NoteFieldsReadOnlyNamedColumns)
{
    const qint64 parent = parentEntry("O5", 1);
    // The column name is accepted in mixed case. An unknown column, a text that is more than a
    // name, and an entry that does not exist all give an empty string rather than an error.
    EXPECT_EQ(GetBillingNoteField(parent, "Notes"), "internal");
    EXPECT_EQ(GetBillingNoteField(parent, "WorkTxt"), "work done");
    EXPECT_EQ(GetBillingNoteField(parent, "NOSUCHCOLUMN"), "");
    EXPECT_EQ(GetBillingNoteField(parent, "NOTES FROM RDB$DATABASE --"), "");
    EXPECT_EQ(GetBillingNoteField(parent + 100, "Notes"), "");
}
