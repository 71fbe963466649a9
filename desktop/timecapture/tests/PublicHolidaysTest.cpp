#include "desktop/timecapture/PublicHolidays.h"
#include "desktop/timecapture/tests/CompanyDataFixture.h"

using namespace desktop;

TEST(EasterSunday, IsTheGregorianEasterForEveryYear)
{
    const struct {
        int year;
        QDate easter;
    } cases[] = {
        {1583, {1583, 4, 10}}, {1818, {1818, 3, 22}}, {1954, {1954, 4, 18}}, {1981, {1981, 4, 19}},
        {2000, {2000, 4, 23}}, {2016, {2016, 3, 27}}, {2017, {2017, 4, 16}}, {2024, {2024, 3, 31}},
        {2038, {2038, 4, 25}}, {2049, {2049, 4, 18}}, {2076, {2076, 4, 19}}, {2285, {2285, 3, 22}},
        {9999, {9999, 3, 28}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EasterSunday(c.year), c.easter) << c.year;
    EXPECT_ANY_THROW(EasterSunday(1582));
    EXPECT_ANY_THROW(EasterSunday(10000));
}

TEST(DefaultHolidays, AddMondaysInLieuOfSundayHolidaysExceptChristmas)
{
    const QList<Holiday> y2016 = DefaultHolidays(2016);
    ASSERT_EQ(y2016.size(), 13);
    EXPECT_EQ(y2016[3].date, QDate(2016, 3, 25));
    EXPECT_EQ(y2016[4].date, QDate(2016, 3, 28));
    EXPECT_EQ(y2016[1].info, "Christmas Day"); // a Sunday, yet no row in lieu
    EXPECT_EQ(y2016[2].info, "Goodwill Day");
    EXPECT_EQ(y2016[8].info, "in lieu of Workers day");
    EXPECT_EQ(y2016[8].date, QDate(2016, 5, 2));
}

class Holidays : public CompanyData {};

TEST_F(Holidays, GeneratorWritesEachYearOnceWithItsRowsInLieu)
{
    const struct {
        int year;
        int rows;
        QStringList inLieu;
    } cases[] = {
        {2016, 13, {"2016-05-02 in lieu of Workers day"}},
        {2017, 14, {"2017-01-02 in lieu of New Years Day", "2017-09-25 in lieu of Heritage day"}},
        {2024, 13, {"2024-06-17 in lieu of Youth day"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CreateDefaultHolidays(c.year), c.rows);
        const QString year = QString::number(c.year);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM CALENDAR WHERE YEARNO = " + year), QString::number(c.rows));
        EXPECT_EQ(column("SELECT CALDATE || ' ' || HOLIDAYINFO FROM CALENDAR WHERE HOLIDAYINFO LIKE 'in lieu%' AND YEARNO = "
                         + year + " ORDER BY CALDATE"),
                  c.inLieu);
        EXPECT_EQ(CreateDefaultHolidays(c.year), 0) << "a second run adds nothing";
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM CALENDAR WHERE YEARNO = " + year), QString::number(c.rows));
    }
    EXPECT_EQ(column("SELECT CALDATE FROM CALENDAR WHERE HOLIDAYINFO IN ('Good Friday', 'Family Day') AND YEARNO = 2017 "
                     "ORDER BY CALDATE"),
              QStringList({"2017-04-14", "2017-04-17"}));
    EXPECT_EQ(CalendarYears(), QStringList({"2016", "2017", "2024"}));
}

TEST_F(Holidays, AGeneratorRunSkipsDatesAlreadyHeld)
{
    run("INSERT INTO CALENDAR (CALDATE, HOLIDAYINFO, YEARNO) VALUES ('2024-01-01', 'New Year', 2024)");
    EXPECT_EQ(CreateDefaultHolidays(2024), 12);
    EXPECT_EQ(column("SELECT HOLIDAYINFO FROM CALENDAR WHERE CALDATE = '2024-01-01'"), QStringList({"New Year"}));
}

TEST_F(Holidays, AHolidayTheDatabaseRefusesIsNamedWithItsReasonAndTheOthersAreStored)
{
    run("CREATE EXCEPTION E_KEPT 'Not taken by the office'");
    run("CREATE TRIGGER CALENDAR_KEPT FOR CALENDAR BEFORE INSERT AS BEGIN "
        "IF (NEW.HOLIDAYINFO = 'Good Friday') THEN EXCEPTION E_KEPT; END");
    EXPECT_EQ(CreateDefaultHolidays(2024), 12);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CALENDAR WHERE YEARNO = 2024"), "12");
    ASSERT_EQ(shown(), QStringList({"Not every holiday of 2024 could be added"}));
    const QString content = messages.asked()[0].content;
    EXPECT_TRUE(content.startsWith("2024-03-29 Good Friday: ")) << content.toStdString();
    EXPECT_TRUE(content.contains("Not taken by the office")) << content.toStdString();
}

TEST_F(Holidays, YearPromptAnswers)
{
    EXPECT_FALSE(RunCreateCalendar(std::nullopt)); // cancelled
    EXPECT_FALSE(RunCreateCalendar(QString("  ")));
    EXPECT_TRUE(shown().isEmpty());

    EXPECT_FALSE(RunCreateCalendar(QString("20x4")));
    EXPECT_EQ(shown(), QStringList({"'20x4' is not a valid integer value"}));

    EXPECT_FALSE(RunCreateCalendar(QString("1500"))); // no Easter for it: nothing of the year is written
    EXPECT_TRUE(shown().last().startsWith("ERROR: While adding new calendar information\r\r"));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CALENDAR"), "0");

    EXPECT_TRUE(RunCreateCalendar(QString(" 2017 ")));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CALENDAR"), "14");
}

TEST_F(Holidays, AHolidayTakesTheYearOfItsDateAndDeletesAskFirst)
{
    TCalendarList list;
    list.Append();
    EXPECT_EQ(list.data().state(), platform::firebird::Dataset::State::Inactive) << "no row without a loaded year";
    ASSERT_TRUE(list.LoadYear("2023"));
    list.Append();
    list.data().SetField("CALDATE", QDate(2024, 3, 1));
    list.data().SetField("HOLIDAYINFO", "Founders Day");
    ASSERT_TRUE(list.Save());
    EXPECT_EQ(scalar("SELECT YEARNO FROM CALENDAR WHERE HOLIDAYINFO = 'Founders Day'"), "2024");

    messages.answer(maker::mrNo).answer(maker::mrYes);
    EXPECT_FALSE(list.DeleteAsked());
    EXPECT_TRUE(list.DeleteAsked());
    EXPECT_EQ(shown(), QStringList({"Delete the selected holiday entry", "Delete the selected holiday entry"}));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CALENDAR"), "0");
}
