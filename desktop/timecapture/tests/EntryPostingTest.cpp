/*
 * Tests EntryPosting, which turns an EntryRecord into one or more BILLING rows. Save validates the
 * record, works out hours, quantity and rate, moves out-of-hours time and contract overflow into
 * rows of their own, and reports the outcome as a SaveResult or throws EntryRefused. It also
 * changes the record passed in, so the tests compare both that record and the stored row from
 * ReadEntry. Answers to questions are queued before the save. For conflicts between workstations,
 * a second connection changes the same row as another user.
 */
#include "EntryFixture.h"

#include "platform/firebird/Database.h"

#include <QElapsedTimer>
#include <future>
#include <thread>

using namespace desktop;

namespace {

// Gives a time as a fraction of a 24-hour day, the form the time functions take: 12:00 is
// 43,200,000 of 86,400,000 ms, so 0.5.
double fraction(QTime t) { return t.msecsSinceStartOfDay() / 86400000.0; }

class EntryPostingTest : public EntryFixture {
protected:
    EntryPosting posting{"E1"};

    // Saves and gives the stored row.
    EntryRecord saved(EntryRecord e)
    {
        // The record is a copy, so the caller's own stays as it was before the save. Tests that
        // check what Save does to the record call posting.Save directly.
        EXPECT_EQ(posting.Save(e), EntryPosting::SaveResult::Saved);
        return ReadEntry(e.ID);
    }
};

} // namespace

TEST(EntryHours, HoursBetween)
{
    // Hours are rounded to two decimals: 59 minutes are 0.9833 and give 0.98, while 59 minutes 59
    // seconds are 0.9997 and give 1.00. An end before the start belongs to the next day, but equal
    // times give 0 and not 24.
    struct Case {
        QTime start, end;
        double hours;
    } cases[] = {
        {QTime(22, 0), QTime(1, 30), 3.5},     // past midnight: 2.00 + 1.50
        {QTime(9, 0), QTime(9, 0), 0},
        {QTime(23, 0), QTime(23, 59, 59), 1.0}, // an end of 00:00 saved from elsewhere
        {QTime(23, 0), QTime(23, 59), 0.98},    // an end of 00:00 typed
        {QTime(9, 0), QTime(10, 6), 1.1},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(HoursBetween(fraction(c.start), fraction(c.end)), c.hours) << c.start.toString().toStdString();
    EXPECT_DOUBLE_EQ(RoundTwo(-0.004), 0);
}

TEST_F(EntryPostingTest, QuantityRateAndChargeRules)
{
    // 1.1 hours are 4.4 units of 0.25, rounded up to 5 units, so 1.25; under a minimum of 2 they
    // become 2 and MINCHARGE is set. HOURS keeps the time worked in both cases. The midnight case
    // uses NOOT because for C1 the Monday band from 17:00 would take the time away.
    struct Case {
        const char* name;
        const char* account;
        const char* code;
        int rateType;
        QTime start, end;
        double typedQty;
        double qty, rate, hours;
        bool minCharge;
    } cases[] = {
        {"charge unit", "C1", "A1", 1, QTime(9, 0), QTime(10, 6), 0, 1.25, 100, 1.1, false},
        {"minimum charge", "C1", "A2", 1, QTime(9, 0), QTime(10, 6), 0, 2, 80, 1.1, true},
        {"plain activity", "C1", "A3", 1, QTime(9, 0), QTime(10, 6), 0, 1.1, 60, 1.1, false},
        {"expense keeps its quantity", "C1", "X1", 2, QTime(9, 0), QTime(10, 0), 3, 3, 4.5, 1, false},
        {"end at midnight", "NOOT", "A3", 1, QTime(23, 0), QTime(0, 0), 0, 1, 60, 1, false},
        {"admin", "", "AD1", 3, QTime(9, 0), QTime(11, 0), 0, 2, 0, 2, false},
    };
    for (const Case& c : cases) {
        EntryRecord e = entry(c.account, c.code, c.start, c.end);
        e.RATETYPE = c.rateType;
        e.QTY = c.typedQty;
        const EntryRecord row = saved(e);
        EXPECT_DOUBLE_EQ(row.QTY, c.qty) << c.name;
        EXPECT_DOUBLE_EQ(row.RATE, c.rate) << c.name;
        EXPECT_DOUBLE_EQ(row.HOURS, c.hours) << c.name;
        EXPECT_EQ(row.MINCHARGE, c.minCharge) << c.name;
        EXPECT_EQ(row.notes, "worked") << c.name;
    }
    // IDs rise from entry to entry, so the highest is the last case, the admin entry that ends at
    // 11:00.
    EXPECT_EQ(ReadEntry(count() > 0 ? scalar("SELECT MAX(ID) FROM BILLING").toLongLong() : 0).TIMEEND.value(),
              QTime(11, 0));
    EXPECT_TRUE(shown().isEmpty()) << shown().join('|').toStdString();
}

// Hours typed without start and end times are kept: the quantity, charge rules and rate follow them.
// Without a time of day they lie in no out-of-hours band (Monday's band 00:00-08:00 holds no
// untimed entry), but a day that is no working day still makes them after-hours work.
TEST_F(EntryPostingTest, HoursTypedWithoutTimesAreKept)
{
    // Hours without charge come off before the charge rules: 3.5 less 1 leaves 2.5. The unit of A1
    // still raises 1.1 to 1.25, and Saturday brings the out-of-hours rate 90 in place of 60.
    const struct {
        const char* name;
        const char* code;
        QDate day;
        double hours, noCharge;
        double qty, rate;
        bool afterHours;
    } cases[] = {
        {"plain activity", "A3", kMonday, 3.5, 0, 3.5, 60, false},
        {"hours no charge", "A3", kMonday, 3.5, 1, 2.5, 60, false},
        {"charge unit", "A1", kMonday, 1.1, 0, 1.25, 100, false},
        {"no working day", "A3", kSaturday, 2, 0, 2, 90, true},
    };
    for (const auto& c : cases) {
        EntryRecord e = entry("C1", c.code, QTime(), QTime(), c.day);
        // Both times must be null, not midnight, since 00:00 would be a real time inside Monday's
        // first band.
        e.TIMESTART.clear();
        e.TIMEEND.clear();
        e.HOURS = c.hours;
        e.HOURSNOCHARGE = c.noCharge;
        e.QTY = RoundTwo(c.hours - c.noCharge); // as leaving the hours editor sets it
        const EntryRecord row = saved(e);
        EXPECT_DOUBLE_EQ(row.HOURS, c.hours) << c.name;
        EXPECT_DOUBLE_EQ(row.QTY, c.qty) << c.name;
        EXPECT_DOUBLE_EQ(row.RATE, c.rate) << c.name;
        EXPECT_EQ(row.OTRATE, c.afterHours) << c.name;
        EXPECT_TRUE(row.TIMESTART.isNull() && row.TIMEEND.isNull()) << c.name;
    }
    EXPECT_EQ(count(), 4) << "nothing split off";
}

TEST_F(EntryPostingTest, DefaultItemsModeKeepsQuantityAndRetimes)
{
    posting.defaultItemsMode = true;
    // The entry is moved to end at the base time and keeps its length: 1 hour 6 minutes before
    // 12:00 is 10:54.
    posting.baseTime = fraction(QTime(12, 0));
    const EntryRecord row = saved(entry("NOOT", "A1", QTime(9, 0), QTime(10, 6)));
    EXPECT_DOUBLE_EQ(row.QTY, 1.1); // no charge unit
    EXPECT_EQ(row.TIMEEND.value(), QTime(12, 0));
    EXPECT_EQ(row.TIMESTART.value(), QTime(10, 54));
    // The mode holds for one save and is switched off by it, so it has to be set again for the
    // next item.
    EXPECT_FALSE(posting.defaultItemsMode);
}

TEST_F(EntryPostingTest, RefusalsLeaveTheEntryInEditAndWriteNothing)
{
    // An admin entry with an account gives two messages: the rate type goes back to 1, and the
    // rate code is refused as well. The other cases stop at one message and keep their type.
    struct Case {
        const char* name;
        const char* account;
        const char* code;
        int rateType;
        QStringList messages;
        int rateTypeAfter;
    } cases[] = {
        {"activity without account", "", "A1", 1, {"Please enter a valid account number before saving"}, 1},
        {"expense without account", "", "X1", 2, {"Please enter a valid account number before saving"}, 2},
        {"admin with account", "C1", "AD1", 3,
         {"You have an account number assigned, so this entry \ris unlikely to be for Admin-non billable duties\r\r"
          "Please correct either the rate type or clear the account code",
          "Please enter a valid Rate code"},
         1},
        {"no rate code", "C1", "", 1, {"Please enter a valid Rate code"}, 1},
    };
    for (const Case& c : cases) {
        // A new script for each case, so that asked() holds the messages of this case alone.
        maker::ScriptedTaskMessages script;
        EntryRecord e = entry(c.account, c.code, QTime(9, 0), QTime(10, 0));
        e.RATETYPE = c.rateType;
        EXPECT_THROW(posting.Save(e), EntryRefused) << c.name;
        QStringList texts;
        for (const auto& m : script.asked())
            texts << m.instruction;
        EXPECT_EQ(texts, c.messages) << c.name;
        EXPECT_EQ(e.RATETYPE, c.rateTypeAfter) << c.name;
        EXPECT_EQ(count(), 0) << c.name;
    }
}

TEST_F(EntryPostingTest, QuestionsAndWarnings)
{
    // SetUp leaves the job number warning off, so it is switched on here. The employee's own next
    // number, TB000007, must win over TB000001 from SYSTEMOPT.
    run("UPDATE SYSTEMOPT SET WARNJOBNR = 1");
    run("UPDATE ZYNUSERS SET NEXTBILLNO = 'TB000007' WHERE EMPID = 'E1'");
    EntryRecord e = entry("C1", "A3", QTime(9, 0), QTime(10, 0));
    e.BILLNO.clear();
    e.QTY = 1.0; // a quantity from an earlier save
    // Answers are used in the order of the questions: Yes to the bill number, then OK to the job
    // number warning.
    messages.answer(maker::mrYes).answer(maker::mrOK);
    const EntryRecord row = saved(e);
    EXPECT_EQ(row.BILLNO.trimmed(), "TB000007");
    EXPECT_EQ(shown(), QStringList({"No Bill number has been assigned\rWould you like to assign now", "No Job Nr captured"}));

    EntryRecord declined = entry("C1", "A3", QTime(11, 0), QTime(12, 0));
    declined.BILLNO.clear();
    // With a reference filled in there is no job number warning, so a single answer is enough.
    declined.REFERENCE = "J1";
    messages.answer(maker::mrNo);
    EXPECT_TRUE(saved(declined).BILLNO.trimmed().isEmpty());
}

TEST_F(EntryPostingTest, OutOfHoursParts)
{
    struct Part {
        QTime start, end;
        int dayOffset;
    };
    // Time inside a band is cut off and the rest stays in the entry: 07:00 to 10:00 loses the hour
    // up to 08:00. For 22:00 to 02:00 the late band ends at 23:59 and the time after midnight
    // becomes a part dated the next day. That leaves 23:59:00 to 23:59:59 in the entry, 59 seconds
    // or 0.02 hours.
    struct Case {
        const char* name;
        QTime start, end;
        QTime keptStart, keptEnd;
        bool keptAfterHours; // what is left starts after the working day
        std::vector<Part> parts;
    } cases[] = {
        {"head", QTime(7, 0), QTime(10, 0), QTime(8, 0), QTime(10, 0), false, {{QTime(7, 0), QTime(8, 0), 0}}},
        {"tail", QTime(16, 0), QTime(19, 0), QTime(16, 0), QTime(17, 0), false, {{QTime(17, 0), QTime(19, 0), 0}}},
        {"both ends across midnight", QTime(22, 0), QTime(2, 0), QTime(23, 59), QTime(23, 59, 59), true,
         {{QTime(22, 0), QTime(23, 59), 0}, {QTime(0, 0), QTime(2, 0), 1}}},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so that the count below is the entry itself plus its parts.
        run("DELETE FROM BILLING");
        const EntryRecord e = entry("C1", "A3", c.start, c.end);
        const EntryRecord kept = saved(e);
        EXPECT_EQ(kept.TIMESTART.value(), c.keptStart) << c.name;
        EXPECT_EQ(kept.TIMEEND.value(), c.keptEnd) << c.name;
        EXPECT_EQ(kept.OTRATE, c.keptAfterHours) << c.name;
        EXPECT_DOUBLE_EQ(kept.QTY, HoursBetween(fraction(c.keptStart), fraction(c.keptEnd))) << c.name;
        ASSERT_EQ(count(), 1 + static_cast<int>(c.parts.size())) << c.name;
        for (const Part& p : c.parts) {
            // A part has an ID the test does not know, so it is found by its start time, leaving
            // out the entry itself.
            const qint64 id = scalar(QString("SELECT ID FROM BILLING WHERE ID <> %1 AND TIMESTART = '%2'")
                                         .arg(e.ID)
                                         .arg(p.start.toString("HH:mm:ss")))
                                  .toLongLong();
            const EntryRecord part = ReadEntry(id);
            ASSERT_FALSE(part.isEmpty()) << c.name;
            EXPECT_EQ(part.TIMEEND.value(), p.end) << c.name;
            EXPECT_EQ(part.WORKDATE.value(), kMonday.addDays(p.dayOffset)) << c.name;
            EXPECT_TRUE(part.OTRATE) << c.name;
            EXPECT_DOUBLE_EQ(part.RATE, 90) << c.name; // the out-of-hours rate
            EXPECT_EQ(part.notes, "[Out of hours] worked") << c.name;
            EXPECT_EQ(part.workText, "internal") << c.name;
        }
    }
}

TEST_F(EntryPostingTest, WholeEntryAfterHours)
{
    // When all the time is after hours, the entry is not cut; its own row gets OTRATE and the
    // higher rate. Monday 18:00 to 20:00 lies wholly in the band from 17:00. The customer NOOT
    // keeps the normal rate 100 even on a Saturday.
    struct Case {
        const char* name;
        const char* account;
        const char* code;
        QDate day;
        QTime start, end;
        bool otRate;
        double rate;
    } cases[] = {
        {"day off, rated again", "C1", "A1", kSaturday, QTime(9, 0), QTime(12, 0), true, 150},
        {"inside one band", "C1", "A1", kMonday, QTime(18, 0), QTime(20, 0), true, 150},
        {"customer without overtime", "NOOT", "A1", kSaturday, QTime(9, 0), QTime(12, 0), false, 100},
        {"working hours", "C1", "A1", kMonday, QTime(9, 0), QTime(12, 0), false, 100},
    };
    for (const Case& c : cases) {
        const EntryRecord row = saved(entry(c.account, c.code, c.start, c.end, c.day));
        EXPECT_EQ(row.OTRATE, c.otRate) << c.name;
        EXPECT_DOUBLE_EQ(row.RATE, c.rate) << c.name;
        EXPECT_EQ(count("ID = " + QString::number(row.ID)), 1) << c.name;
    }
    EXPECT_EQ(count(), 4); // nothing was cut
}

TEST_F(EntryPostingTest, RatingUsesTheEntrysOwnEmployee)
{
    // E1 has an own rate; the window shows E2's timesheet.
    insert("EMPLOYEERATE", {{"ID", 1}, {"USERID", scalar("SELECT ID FROM ZYNUSERS WHERE EMPID = 'E1'").toInt()}, {"RATETYPE", 1},
                            {"RATEID", "A3"}, {"RATEVALUE", 75.0}});
    // The posting object belongs to E2 but the entry to E1, so 75 shows that the rate is looked up
    // by the entry's EMPID; the group rate for A3 would be 60.
    EntryPosting other("E2");
    EntryRecord e = entry("NOOT", "A3", QTime(9, 0), QTime(10, 0));
    ASSERT_EQ(other.Save(e), EntryPosting::SaveResult::Saved);
    EXPECT_DOUBLE_EQ(e.RATE, 75);
}

TEST_F(EntryPostingTest, ContractRemainderBecomesOverflowEntry)
{
    // A band of 10 hours a month of which 8.5 are used: 1.5 of the next 4 fit.
    const qint64 used = data->zynDB.GenId("GEN_BILLING");
    // These hours are E2's while the new entry is E1's: the contract has EMPID -1, so the work of
    // both counts against its 10 hours.
    insert("BILLING", {{"ID", used}, {"ACCOUNTNR", "NOOT"}, {"EMPID", "E2"}, {"RATEID", "A3"}, {"WORKDATE", kMonday}, {"BILLTYPE", 1},
                       {"RATETYPE", 1}, {"QTY", 8.5}, {"HOURS", 8.5}});
    insert("CUSTCONTRACT", {{"ID", 1}, {"ACCOUNTNR", "NOOT"}, {"EMPID", "-1"}, {"BILLABLE", 0.0}, {"BILLHIGH", 10.0},
                            {"RATEDEFAULT", 200.0}, {"RATEOVERHRS", 90.0}, {"CONTRACTSTART", QDate(2026, 1, 1)},
                            {"CONTRACTEND", QDate(2026, 12, 31)}, {"BLOCKED", 0}});
    // Rated by the save itself, or by leaving the rate code editor, whose save follows the rating.
    for (const bool byRateCode : {false, true}) {
        // Of the 4 hours 1.5 still fit and are rated at 200, so the entry ends at 10:30 instead of
        // 13:00. The other 2.5 hours go to a row of their own at the overflow rate 90.
        EntryRecord e = entry("NOOT", "A3", QTime(9, 0), QTime(13, 0));
        e.HOURS = 4.0; // as the time editors leave it
        e.QTY = 4.0;
        // LeaveRateCode saves by itself, so no Save follows it in this branch.
        if (byRateCode)
            posting.LeaveRateCode(e, "");
        else
            ASSERT_EQ(posting.Save(e), EntryPosting::SaveResult::Saved);
        const EntryRecord row = ReadEntry(e.ID);
        EXPECT_DOUBLE_EQ(row.QTY, 1.5) << byRateCode;
        EXPECT_DOUBLE_EQ(row.RATE, 200) << byRateCode;
        EXPECT_EQ(row.TIMEEND.value(), QTime(10, 30)) << byRateCode;
        EXPECT_EQ(count(), 3) << byRateCode;
        const QString overflow = QString("ID NOT IN (%1, %2)").arg(used).arg(row.ID);
        EXPECT_EQ(scalar("SELECT SUM(QTY) FROM BILLING WHERE " + overflow).toDouble(), 2.5) << byRateCode;
        EXPECT_EQ(scalar("SELECT RATE FROM BILLING WHERE " + overflow).toDouble(), 90.0) << byRateCode;
        // Puts the contract back to 8.5 used hours; otherwise the second round would find the band
        // already full.
        run(QString("DELETE FROM BILLING WHERE ID <> %1").arg(used));
    }
}

TEST_F(EntryPostingTest, FailedSaveLeavesNoPartBehind)
{
    // The hour before 08:00 lies in a band, so this save has a part to write besides the entry.
    // Both must succeed or fail together.
    EntryRecord e = entry("C1", "A3", QTime(7, 0), QTime(10, 0));
    e.BRFDESCR = QString(60, 'x'); // longer than the column: the entry's own write fails
    EXPECT_ANY_THROW(posting.Save(e));
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(e.TIMESTART.value(), QTime(7, 0)); // nothing cut in the window either
    e.BRFDESCR = "short";
    // The same record saves once the text fits, and now gives two rows: the part up to 08:00 and
    // the rest.
    saved(e);
    EXPECT_EQ(count(), 2);
}

TEST_F(EntryPostingTest, StaleStampFromAnotherSession)
{
    EntryRecord first = saved(entry("NOOT", "A3", QTime(9, 0), QTime(10, 0)));
    // The second user does not own the table and could not update it without this grant.
    run("GRANT ALL ON BILLING TO USER OTHERUSER");
    // Another workstation, logged in as another user, changes the row and marks it billed or not.
    for (bool billed : {false, true}) {
        maker::ScriptedTaskMessages script;
        // Read before the other user's update, so it carries the old stamp that the save has to
        // recognise as out of date.
        EntryRecord mine = ReadEntry(first.ID);
        platform::firebird::Database other;
        other.Connect(company.path(), "OTHERUSER", testing_support::TempDatabase::password());
        platform::firebird::Transaction tr(other, platform::firebird::TransactionKind::Write);
        platform::firebird::Query q(other, tr, "UPDATE BILLING SET REFERENCE = 'THEIRS', BILLED = :B WHERE ID = :ID");
        q.SetParam("B", billed ? 1 : 0);
        q.SetParam("ID", first.ID);
        q.ExecQuery();
        // Committed before the save starts, so the save meets a finished change and has nothing to
        // wait for.
        tr.Commit();

        mine.REFERENCE = "MINE";
        EXPECT_EQ(posting.Save(mine), EntryPosting::SaveResult::Abandoned);
        ASSERT_EQ(script.asked().size(), 1);
        const auto& m = script.asked().first();
        // For a billed row the heading says that it is billed and the name of the other user moves
        // to the content; otherwise the name is in the heading.
        const QString text = billed ? m.content : m.instruction;
        EXPECT_TRUE(text.startsWith("User: OTHERUSER has made changes to this Timesheet.\r")) << text.toStdString();
        EXPECT_EQ(m.instruction == "Timesheet has been billed", billed);
        // An abandoned save loads the other user's row into the record, so the user's own change
        // is gone from it as well as from the table.
        EXPECT_EQ(mine.REFERENCE.trimmed(), "THEIRS");
        EXPECT_EQ(scalar("SELECT REFERENCE FROM BILLING WHERE ID = " + QString::number(first.ID)), "THEIRS");
    }
}

TEST_F(EntryPostingTest, DeleteRule)
{
    const EntryRecord billed = saved(entry("NOOT", "A3", QTime(9, 0), QTime(10, 0)));
    const EntryRecord open = saved(entry("NOOT", "A3", QTime(11, 0), QTime(12, 0)));
    // The link in BILLINGDOCS is what forbids the deletion; the entry's own BILLED flag was never
    // set.
    insert("BILLINGDOCS", {{"ID", 1}, {"BILLID", billed.ID}, {"BILLNO", "BI000001"}});
    EXPECT_FALSE(posting.Delete(billed.ID));
    EXPECT_TRUE(shown().value(0).startsWith("I am sorry, you can not delete this entry"));
    EXPECT_TRUE(posting.Delete(open.ID));
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM BILLINGNOTES WHERE ID = " + QString::number(open.ID)), "0");

    // A save that leaves an entry without an employee deletes it again, under the same rule.
    EntryRecord used = billed;
    EntryRecord unused = saved(entry("NOOT", "A3", QTime(13, 0), QTime(14, 0)));
    for (EntryRecord* e : {&used, &unused})
        e->EMPID = QString();
    // The refused deletion counts as Saved and not as Removed, and the row stays.
    EXPECT_EQ(posting.Save(used), EntryPosting::SaveResult::Saved);
    EXPECT_EQ(count("ID = " + QString::number(billed.ID)), 1);
    EXPECT_TRUE(shown().last().startsWith("I am sorry, you can not delete this entry"));
    // Copied first, so that the check does not depend on what the record holds after its removal.
    const qint64 unusedId = unused.ID;
    EXPECT_EQ(posting.Save(unused), EntryPosting::SaveResult::Removed);
    EXPECT_EQ(count("ID = " + QString::number(unusedId)), 0);
}

TEST_F(EntryPostingTest, FieldRules)
{
    // One record goes through all the steps, and later ones build on values left by earlier ones,
    // so their order matters.
    EntryRecord e = entry("C1", "A1", QTime(0, 0), QTime(0, 0));
    // A start of exactly 00:00 is moved to 00:01.
    EntryPosting::LeaveTimeStart(e, fraction(QTime(9, 0)));
    EXPECT_EQ(e.TIMESTART.value(), QTime(0, 1));
    e.TIMESTART = TimeOfDay(fraction(QTime(10, 0)));
    e.TIMEEND = TimeOfDay(fraction(QTime(9, 0)));
    // The end of 09:00 now lies before the start of 10:00, so it is moved to 11:00 instead of
    // being read as the next day.
    EntryPosting::ChangeTimeStart(e);
    EXPECT_EQ(e.TIMEEND.value(), QTime(11, 0));
    e.TIMEEND = TimeOfDay(0);
    e.TIMESTART = TimeOfDay(fraction(QTime(23, 0)));
    // An end of 00:00 becomes 23:59, which keeps the entry on its own day at the cost of a minute:
    // 0.98 hours instead of 1.
    EntryPosting::LeaveTimeEnd(e, fraction(QTime(11, 0)));
    EXPECT_EQ(e.TIMEEND.value(), QTime(23, 59));
    EXPECT_DOUBLE_EQ(e.HOURS, 0.98);
    e.HOURSNOCHARGE = 0.5;
    e.RATETYPE = 2;
    // 0.98 hours less 0.5 without charge gives 0.48, here for an expense as well.
    EntryPosting::LeaveHours(e);
    EXPECT_DOUBLE_EQ(e.QTY, 0.48);

    e.RATETYPE = 1;
    // Bill type 3 goes with admin entries, so a change of rate type must bring it back to 1 for an
    // activity.
    e.BILLTYPE = 3;
    EXPECT_FALSE(EntryPosting::ChangeRateType(e, 2));
    EXPECT_EQ(e.BILLTYPE, 1);
    e.RATETYPE = 2;
    EXPECT_TRUE(EntryPosting::RateEditable(e));
    e.RATETYPE = 3;
    EXPECT_FALSE(EntryPosting::RateEditable(e));

    // Monday is a working day in the work week, but a holiday in the calendar makes it after-hours
    // work all the same.
    insert("CALENDAR", {{"ID", 1}, {"CALDATE", kMonday}, {"HOLIDAYINFO", "Holiday"}});
    e.WORKDATE = kMonday;
    EntryPosting::LeaveWorkDate(e);
    EXPECT_TRUE(e.OTRATE);
}

TEST_F(EntryPostingTest, RateCodeAndAdminRulesSave)
{
    EntryRecord e = entry("C1", "A1", QTime(9, 0), QTime(10, 0));
    e.TAXCODE.clear();
    // Leaving the code editor fills in the rate and the activity's tax code, then saves the entry
    // without a call to Save.
    posting.LeaveRateCode(e, "");
    EXPECT_DOUBLE_EQ(e.RATE, 100);
    EXPECT_EQ(e.TAXCODE, 1);
    EXPECT_EQ(count(), 1);

    e.RATETYPE = 3;
    // The account must be empty here, since an admin entry with an account is refused.
    e.ACCOUNTNR = "";
    e.RATEID = "AD1";
    // The false result does not mean that nothing was saved: the row read back already has the
    // admin values, with bill type 3, tax code -1 and rate 0.
    EXPECT_FALSE(posting.LeaveRateType(e));
    const EntryRecord row = ReadEntry(e.ID);
    EXPECT_EQ(row.BILLTYPE, 3);
    EXPECT_EQ(row.TAXCODE, -1);
    EXPECT_DOUBLE_EQ(row.RATE, 0);
}

TEST_F(EntryPostingTest, ASaveWaitsForAnotherWorkstationsOpenChangeAndThenSeesIt)
{
    EntryRecord first = saved(entry("NOOT", "A3", QTime(9, 0), QTime(10, 0)));
    run("GRANT ALL ON BILLING TO USER OTHERUSER");
    EntryRecord mine = ReadEntry(first.ID);

    // Another workstation is changing the row and has not committed yet.
    platform::firebird::Database other;
    other.Connect(company.path(), "OTHERUSER", testing_support::TempDatabase::password());
    // Left open on purpose: as long as this transaction is not committed, its update keeps the row
    // locked.
    platform::firebird::Transaction otherTr(other, platform::firebird::TransactionKind::Write);
    platform::firebird::Query change(other, otherTr, "UPDATE BILLING SET REFERENCE = 'THEIRS' WHERE ID = :ID");
    change.SetParam("ID", first.ID);
    change.ExecQuery();

    // Must be in place before the save starts, because the message comes up on the other thread.
    maker::ScriptedTaskMessages script;
    mine.REFERENCE = QStringLiteral("MINE");
    // Save blocks until the other transaction ends, so it needs its own thread. The lambda works
    // on mine by reference, and nothing here may touch mine before get() has returned.
    auto saving = std::async(std::launch::async, [&] { return posting.Save(mine); });

    // The save's lock on the row waits for the other workstation: its statement stays active.
    platform::firebird::Database monitor;
    company.connect(monitor);
    bool waiting = false;
    QElapsedTimer clock;
    clock.start();
    // The limit of 20 seconds turns a save that never waits into a failed check instead of an
    // endless loop.
    while (!waiting && clock.elapsed() < 20000) {
        // Firebird's monitoring tables show one fixed picture for each transaction, so every look
        // needs a new one.
        platform::firebird::Transaction look(monitor, platform::firebird::TransactionKind::Read);
        // State 1 means a running statement. This query contains the words it searches for and
        // would find itself, hence the exclusion of its own connection.
        platform::firebird::Query q(monitor, look,
                                    "SELECT COUNT(*) FROM MON$STATEMENTS S JOIN MON$ATTACHMENTS A ON A.MON$ATTACHMENT_ID = "
                                    "S.MON$ATTACHMENT_ID WHERE S.MON$STATE = 1 AND S.MON$SQL_TEXT CONTAINING 'WITH LOCK' "
                                    "AND A.MON$USER <> 'OTHERUSER' AND S.MON$ATTACHMENT_ID <> CURRENT_CONNECTION");
        q.ExecQuery();
        waiting = q.Fields(0).AsInteger() > 0;
        if (!waiting)
            std::this_thread::yield();
    }
    EXPECT_TRUE(waiting) << "the save did not wait for the row";
    // A wait of zero seconds only asks for the state: timeout means that the save is still running
    // and has not returned early.
    EXPECT_EQ(saving.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    otherTr.Commit();

    // Once it gets the lock, the save must compare with the row as just committed and not with
    // what it saw before waiting, otherwise it would overwrite THEIRS.
    EXPECT_EQ(saving.get(), EntryPosting::SaveResult::Abandoned);
    ASSERT_EQ(script.asked().size(), 1);
    EXPECT_TRUE(script.asked().first().instruction.startsWith("User: OTHERUSER has made changes to this Timesheet.\r"));
    EXPECT_EQ(QString(mine.REFERENCE), "THEIRS");
    EXPECT_EQ(scalar("SELECT REFERENCE FROM BILLING WHERE ID = " + QString::number(first.ID)), "THEIRS");
}
