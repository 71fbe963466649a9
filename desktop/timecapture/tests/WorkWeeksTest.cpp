/*
 * Runs the work-week lists against a database and checks both what Save returns and what the
 * tables then hold. The fixture fills a new row with a standard week, and the tests alter that row
 * and save it again, so each step builds on the stored result of the one before. Stored values are
 * read back by SQL, not from the list, so they show what was written. Prompts get their answer
 * queued before the call that asks.
 */
#include "desktop/timecapture/WorkWeeks.h"
#include "desktop/timecapture/tests/CompanyDataFixture.h"

using namespace desktop;
using State = platform::firebird::Dataset::State;

class WorkWeeks : public CompanyData {
protected:
    // A new week worked Monday to Friday from 08:00 to 17:00.
    void appendOfficeWeek(TWorkWeekList& list, const QString& description, double deduction)
    {
        // Append comes first because SetField writes into the row being inserted; the row is left
        // unsaved so that a test decides when Save runs.
        list.Append();
        auto& d = list.data();
        d.SetField("DESCRIPTION", description);
        for (int n = 1; n <= 5; ++n) {
            d.SetField(QString("DAY0%1").arg(n), 1);
            d.SetField(QString("DAY0%1START").arg(n), QTime(8, 0));
            d.SetField(QString("DAY0%1END").arg(n), QTime(17, 0));
        }
        d.SetField("DAY06START", QTime(9, 0)); // Saturday is not worked: its times go
        d.SetField("DEDUCTTIME", deduction);
    }
};

TEST_F(WorkWeeks, SavingComputesTheWeeksHoursAndEmptiesDaysNotWorked)
{
    TWorkWeekList list;
    list.Open();
    // Five days of 9 hours make 45, and the deduction of 5 brings the week to 40.00. The Saturday
    // start was filled in without DAY06 being set, so it must come back as none.
    appendOfficeWeek(list, "Office", 5);
    ASSERT_TRUE(list.Save());
    EXPECT_EQ(column("SELECT WORKHOURS || '|' || COALESCE(DAY06START, 'none') FROM WORKWEEK"), QStringList({"40.00|none"}));

    list.data().Edit();
    // Dropping Friday takes off its 9 hours: 4 x 9 - 5 = 31. Its two times were stored by the
    // first save, so this also covers clearing values already in the table.
    list.data().SetField("DAY05", 0);
    ASSERT_TRUE(list.Save());
    EXPECT_EQ(column("SELECT WORKHOURS || '|' || COALESCE(DAY05START, 'none') || '|' || COALESCE(DAY05END, 'none') FROM WORKWEEK"),
              QStringList({"31.00|none|none"}));

    list.data().Edit();
    list.data().SetField("DAY07", 1); // a working day without times adds nothing
    ASSERT_TRUE(list.Save());
    EXPECT_EQ(scalar("SELECT WORKHOURS FROM WORKWEEK"), "31");
}

TEST_F(WorkWeeks, HalfFilledOrReversedDayTimesAreRefused)
{
    const struct {
        std::optional<QTime> start, end;
        QString message;
    } cases[] = {
        {QTime(8, 0), std::nullopt, "Please enter both the start and the end time of Monday"},
        {std::nullopt, QTime(17, 0), "Please enter both the start and the end time of Monday"},
        {QTime(17, 0), QTime(8, 0), "The end time of Monday lies before its start time"},
    };
    TWorkWeekList list;
    list.Open();
    for (const auto& c : cases) {
        list.Append();
        list.data().SetField("DAY01", 1);
        // An invalid QVariant stands for the time not entered, which keeps it apart from midnight,
        // a real time.
        list.data().SetField("DAY01START", c.start ? QVariant(*c.start) : QVariant());
        list.data().SetField("DAY01END", c.end ? QVariant(*c.end) : QVariant());
        EXPECT_FALSE(list.Save());
        EXPECT_EQ(shown().last(), c.message);
        EXPECT_EQ(list.data().state(), State::Insert) << "the typed row stays on screen";
        // Without Cancel the refused row would still be pending when the next case appends its
        // own.
        list.Cancel();
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM WORKWEEK"), "0");
}

TEST_F(WorkWeeks, BandsWithoutAWeekdayGoAndDeletingAWeekLeavesItsBands)
{
    TWorkWeekList weeks;
    weeks.Open();
    appendOfficeWeek(weeks, "Office", 0);
    ASSERT_TRUE(weeks.Save());
    const qint64 week = weeks.data().FieldByName("ID").AsInt64();

    TOutHoursList bands;
    bands.SetWorkWeek(week);
    EXPECT_EQ(bands.Title(), "Work week: Office");
    bands.Append();
    // Save still returns true here, although no row remains afterwards.
    ASSERT_TRUE(bands.Save()); // no weekday chosen: deleted again
    bands.Append();
    bands.data().SetField("DAYNO", 3);
    ASSERT_TRUE(bands.Save());
    // A single result row shows that the band without a weekday is gone; the times are those a new
    // band gets when none are entered.
    EXPECT_EQ(column("SELECT DAYNO || ' ' || HRSSTART || '-' || HRSEND FROM WORKOUTHOURS"), QStringList({"3 00:00:00.0000-01:00:00.0000"}));

    messages.answer(maker::mrNo);
    EXPECT_FALSE(bands.DeleteAsked());
    EXPECT_EQ(messages.asked().last().defaultButton, maker::mrNo);

    messages.answer(maker::mrYes);
    EXPECT_TRUE(weeks.DeleteAsked());
    EXPECT_EQ(shown().last(), "Delete the selected work week. Are you sure");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM WORKWEEK"), "0");
    // The remaining band also shows that the delete answered with No removed nothing.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM WORKOUTHOURS"), "1");
}
