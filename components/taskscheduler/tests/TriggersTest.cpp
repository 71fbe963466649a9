/*
 * Writes triggers through one scheduler interface, reads them back and checks type, dates, details
 * and wording. The fixture's open(true) gives the older interface and open(false) the newer one,
 * and both work on the same stored tasks. In the older interface, trigger writes change a copy
 * that has to be handed over before Deactivate(true). In the newer one, some setters reach the
 * task definition at once, while the tests call UpdateTriggers before they check start boundaries
 * and details. Expected texts are built with the default locale, which the fixture class sets
 * before each test.
 */
#include "SchedulerFixture.h"
#include <QLocale>

using namespace components;
using testing_support::SchedulerTest;
namespace ps = platform::scheduler;

namespace {

const QString Root = QStringLiteral("\\");

// Turns a thrown ETriggerError into its message so that a test can compare the text. A call that
// throws nothing gives "<no error>", which fails such a comparison visibly; other exception types
// pass through.
QString errorText(const std::function<void()>& call)
{
    try {
        call();
    } catch (const ETriggerError& e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("<no error>");
}

TDateTime day(int y, int m, int d) { return ToTDateTime(QDateTime(QDate(y, m, d), QTime(0, 0))); }
// The time of day as a fraction of a day: 07:05 is 425 minutes, so 425 / 1440, about 0.2951. Added
// to day(), whose value is a whole number, it gives a full date and time.
TDateTime clock(int h, int m) { return (h * 60 + m) / 1440.0; }

// What the scheduled-report wizard sets on a task's one trigger.
struct WizardTrigger {
    // The label serves both as the task's name and as the note printed with a failed check, so it
    // must differ from case to case.
    const char* label;
    TTriggerType type;
    _TRIGGER_TYPE_UNION details;
    const char* text; // %1 time, %2 date
};

_TRIGGER_TYPE_UNION daily(quint16 days)
{
    _TRIGGER_TYPE_UNION u{};
    u.Daily.DaysInterval = days;
    return u;
}
_TRIGGER_TYPE_UNION weekly(quint16 weeks, quint16 daysOfWeek)
{
    _TRIGGER_TYPE_UNION u{};
    u.Weekly = {weeks, daysOfWeek};
    return u;
}
_TRIGGER_TYPE_UNION monthlyDate(quint32 days, quint16 months)
{
    _TRIGGER_TYPE_UNION u{};
    u.MonthlyDate = {days, months};
    return u;
}
_TRIGGER_TYPE_UNION monthlyDow(quint16 week, quint16 daysOfWeek, quint16 months)
{
    _TRIGGER_TYPE_UNION u{};
    u.MonthlyDOW = {week, daysOfWeek, months};
    return u;
}

class TriggersTest : public SchedulerTest {
protected:
    // The base set-up runs first, then the locale. The default locale is process-wide, and the
    // checks format their expected dates and times with it, so it has to be fixed before a test
    // body starts.
    void SetUp() override
    {
        SchedulerTest::SetUp();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    }
};

} // namespace

TEST_F(TriggersTest, WizardTriggersWrittenByTheDesktopReadBackInBothInterfaces)
{
    // Days and months are bit masks with the lowest bit first. Weekly 2 | 32 is Monday and Friday,
    // as Sunday is 1; 1u << 14 is day 15; months 1 | 2048 are 1 and 12, and 4095 sets all twelve.
    // The week in monthlyDow is a plain number instead, where 5 reads as "Last".
    const std::vector<WizardTrigger> cases = {
        {"once", ttOnce, {}, "At %1 on %2"},
        {"daily", ttDaily, daily(1), "At %1 every day"},
        {"every 3 days", ttDaily, daily(3), "At %1 every 3 days"},
        {"weekly", ttWeekly, weekly(1, 2 | 32), "At %1 every Monday, Friday of every week, starting %2"},
        {"monthly", ttMonthlyDate, monthlyDate(1u << 14, 1 | 2048), "At %1 on day 15 of month 1, 12, starting %2"},
        {"monthly by weekday", ttMonthlyDow, monthlyDow(5, 4, 4095),
         "Runs at %1 on the Last Tuesday of month 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, starting %2"},
        {"start-up", ttAtStartup, {}, "On system startup"},
        {"log-on", ttAtLogon, {}, "At logon"},
    };
    const QString time = QLocale().toString(QTime(7, 5), QLocale::ShortFormat);
    const QString date = QLocale().toString(QDate(2025, 3, 1), QLocale::ShortFormat);
    for (const WizardTrigger& c : cases) {
        const QString name = QString::fromLatin1(c.label);
        {
            auto desktop = open(true);
            TTaskItem* task = desktop->CreateNewItem(name);
            // Emptying the list first makes the new trigger item 0 and lets the later checks
            // expect a count of exactly one.
            task->Triggers()->Clear();
            task->Triggers()->Add(c.type);
            TTrigger* trigger = task->Triggers()->Items(0);
            trigger->SetTriggerType(c.type);
            trigger->SetBeginDate(day(2025, 3, 1));
            trigger->SetStartTime(clock(7, 5));
            trigger->SetDetails(c.details);
            // Hands the edited trigger copies over to the task; Deactivate(true) then stores it.
            // Without this call the setters above would have changed the copies alone.
            task->Triggers()->UpdateTriggers();
            task->Deactivate(true);
        }
        const QString expected = QString::fromLatin1(c.text).arg(time, date);
        // Opened again, so the values come from what was stored and not from the objects that
        // wrote them.
        auto desktop = open(true);
        TTaskItem* legacy = desktop->ActivateTask(name);
        legacy->Activate();
        ASSERT_EQ(legacy->Triggers()->Count(), 1) << c.label;
        TTrigger* back = legacy->Triggers()->Items(0);
        EXPECT_EQ(back->TriggerType(), c.type) << c.label;
        EXPECT_DOUBLE_EQ(back->BeginDate(), day(2025, 3, 1)) << c.label;
        EXPECT_DOUBLE_EQ(back->StartTime(), clock(7, 5)) << c.label;
        const _TRIGGER_TYPE_UNION written = back->Details();
        // Compares the union over its full size, not just the member that the type uses, which is
        // why the helpers start from u{} before they fill one member.
        EXPECT_EQ(std::memcmp(&written, &c.details, sizeof c.details), 0) << c.label;
        EXPECT_EQ(legacy->TriggerString(), expected) << c.label;

        auto runner = open(false);
        TTaskItem* modern = runner->ActivateTask(name);
        modern->Activate();
        ASSERT_EQ(modern->Triggers()->Count(), 1) << c.label;
        TTrigger* read = modern->Triggers()->Items(0);
        EXPECT_EQ(read->TriggerType(), c.type) << c.label;
        // The newer interface returns date and time together, here 45717 + 0.2951, while the older
        // one above returns the bare date and keeps the time in StartTime.
        EXPECT_DOUBLE_EQ(read->BeginDate(), day(2025, 3, 1) + clock(7, 5)) << c.label;
        EXPECT_EQ(read->AsString(), expected) << c.label;
        // Details are compared for the daily, weekly and monthly cases; the one-time, start-up and
        // log-on cases have empty details in the table.
        if (c.type <= ttMonthlyDow && c.type != ttOnce) {
            const _TRIGGER_TYPE_UNION details = read->Details();
            EXPECT_EQ(std::memcmp(&details, &c.details, sizeof c.details), 0) << c.label;
        }
    }
}

TEST_F(TriggersTest, WritersOfTheNewerInterface)
{
    auto v2 = open(false);
    TTaskItem* task = v2->CreateNewItem(QStringLiteral("Writers"));
    TTriggers* triggers = task->Triggers();
    const int before = triggers->Count();
    // An unknown type is refused with a null pointer, and the list must stay as long as it was.
    EXPECT_EQ(triggers->Add(ttUnknown), nullptr);
    EXPECT_EQ(triggers->Count(), before);

    TTrigger* dailyTrigger = triggers->Add(ttDaily);
    // The time is set before the date on purpose: setting the date afterwards must not wipe the
    // time, so the boundary has to end in T07:05:00.
    dailyTrigger->SetStartTime(clock(7, 5));
    dailyTrigger->SetBeginDate(day(2024, 2, 29));
    // An interval of 0 days is not stored as such; the definition must hold 1, which also gives
    // the text "every day".
    dailyTrigger->SetDetails(daily(0));
    TTrigger* session = triggers->Add(ttOnLock);
    session->SetUserName(QStringLiteral("anna"));
    triggers->UpdateTriggers();
    const auto& definition = *task->TaskDefinition();
    ASSERT_EQ(definition.triggers.size(), 2u);
    EXPECT_EQ(definition.triggers[0]->daysInterval, 1);
    EXPECT_EQ(definition.triggers[0]->startBoundary, QStringLiteral("2024-02-29T07:05:00"));
    EXPECT_TRUE(definition.triggers[0]->startBoundary.endsWith(QLatin1String("T07:05:00")));
    EXPECT_EQ(dailyTrigger->AsString(), QStringLiteral("At %1 every day").arg(QLocale().toString(QTime(7, 5), QLocale::ShortFormat)));
    EXPECT_EQ(definition.triggers[1]->type, ps::TriggerSessionStateChange);
    EXPECT_EQ(definition.triggers[1]->stateChange, 7);
    EXPECT_EQ(definition.triggers[1]->userId, QStringLiteral("anna"));
    EXPECT_TRUE(definition.settings.startWhenAvailable);

    // Read back: the session-state trigger is unknown but keeps its words.
    task->Save();
    // Activating after the save reads the task back. The list pointer taken earlier stays in use,
    // but the items are fetched again.
    task->Activate();
    EXPECT_EQ(triggers->Items(1)->TriggerType(), ttUnknown);
    EXPECT_EQ(triggers->Items(1)->AsString(), QStringLiteral("At session lock"));
    EXPECT_EQ(task->TriggerString(), QStringLiteral("Multiple schedule times"));
    QStringList lines;
    triggers->GetTriggerStrings(lines);
    EXPECT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].startsWith(QLatin1String("2. At session lock")));

    triggers->Delete(0);
    EXPECT_EQ(triggers->Count(), 1);
    ASSERT_EQ(task->TaskDefinition()->triggers.size(), 1u);
    EXPECT_EQ(task->TaskDefinition()->triggers[0]->type, ps::TriggerSessionStateChange);
    // With one trigger left, Count() is 1 and the only valid index is 0, so this asks for the
    // first index past the end.
    EXPECT_EQ(errorText([&] { triggers->Items(triggers->Count()); }), QStringLiteral("Trigger index out of bounds (1)"));
    triggers->Clear();
    EXPECT_EQ(task->TriggerString(), QStringLiteral("Task not scheduled"));
    // The list still holds the two lines from before; expecting a single line proves that the call
    // replaces the contents and doesn't append.
    triggers->GetTriggerStrings(lines);
    EXPECT_EQ(lines, QStringList{QStringLiteral("<Task not scheduled>")});
}

TEST_F(TriggersTest, MonthlyValuesOfTheNewerInterface)
{
    auto v2 = open(false);
    TTaskItem* task = v2->CreateNewItem(QStringLiteral("Monthly"));
    TTrigger* byDate = task->Triggers()->Add(ttMonthlyDate);
    byDate->SetBeginDate(day(2024, 1, 1));
    byDate->SetDetails(monthlyDate(1 | (1 << 14), 1));
    // The last day is a flag of its own beside the day mask, and the text puts it first: "Last, 1,
    // 15".
    byDate->SetRunOnLastDayOfMonth(true);
    EXPECT_TRUE(byDate->AsString().contains(QLatin1String("on day Last, 1, 15 of month 1")));

    TTrigger* byWeekday = task->Triggers()->Add(ttMonthlyDow);
    byWeekday->SetDetails(monthlyDow(1, 2, 4095));
    task->Triggers()->UpdateTriggers();
    const auto& stored = *task->TaskDefinition()->triggers[1];
    EXPECT_EQ(stored.weeksOfMonth, 1);
    EXPECT_FALSE(stored.runOnLastWeekOfMonth);
    task->Save();
    task->Activate();
    TTrigger* read = task->Triggers()->Items(1);
    EXPECT_EQ(read->Details().MonthlyDOW.wWhichWeek, 1);
    EXPECT_EQ(read->VistaMonthlyDOWWeeks(), TVistaMDOWWeeks{tvmdowFirst});
    // Writing back what was just read must not alter it: week 1 stays the single bit 1 and doesn't
    // turn into the last week.
    task->Triggers()->UpdateTriggers();
    EXPECT_EQ(task->TaskDefinition()->triggers[1]->weeksOfMonth, 1);
    EXPECT_FALSE(task->TaskDefinition()->triggers[1]->runOnLastWeekOfMonth);

    // This setter reaches the definition without UpdateTriggers. The second week is bit 2 and the
    // last is 16, giving 18, and the last week also raises its own flag.
    read->SetVistaMonthlyDOWWeeks(TVistaMDOWWeeks{tvmdowSecond, tvmdowLast});
    EXPECT_EQ(task->TaskDefinition()->triggers[1]->weeksOfMonth, 2 | 16);
    EXPECT_TRUE(task->TaskDefinition()->triggers[1]->runOnLastWeekOfMonth);
    EXPECT_TRUE(task->Triggers()->Items(0)->RunOnLastDayOfMonth());
}

TEST_F(TriggersTest, ImmediateValuesAndTheOlderInterfacesCopy)
{
    auto v2 = open(false);
    TTaskItem* modern = v2->CreateNewItem(QStringLiteral("Repeat"));
    TTrigger* t = modern->Triggers()->Add(ttDaily);
    // 1500 minutes are one day (1440) and one hour, hence P1DT1H0M. These setters are checked with
    // no UpdateTriggers call, and the getters must return the same minutes.
    t->SetDuration(1500);
    t->SetInterval(90);
    t->SetKillAtDurationEnd(true);
    t->SetEnabled(false);
    const auto& def = *modern->TaskDefinition()->triggers[0];
    EXPECT_EQ(def.repetitionDuration, QStringLiteral("P1DT1H0M"));
    EXPECT_EQ(def.repetitionInterval, QStringLiteral("PT1H30M"));
    EXPECT_TRUE(def.stopAtDurationEnd);
    EXPECT_FALSE(def.enabled);
    EXPECT_TRUE(modern->TaskDefinition()->settings.enabled); // the task itself stays enabled
    EXPECT_EQ(t->Duration(), 1500u);
    EXPECT_EQ(t->Interval(), 90u);

    // Older interface: property writes change the record copy; the task keeps them once
    // the copy is handed over, which Deactivate(True) does only for a changed task.
    auto v1 = open(true);
    TTaskItem* legacy = v1->CreateNewItem(QStringLiteral("Copy"));
    TTrigger* copy = legacy->Triggers()->Add(ttOnce);
    EXPECT_TRUE(copy->GetVistaTrigger() == nullptr);
    copy->SetBeginDate(day(2025, 1, 2));
    copy->SetStartTime(clock(9, 0));
    copy->SetEndDate(day(2025, 1, 3));
    copy->SetHasEndDate(true);
    legacy->Deactivate(true);
    legacy->Activate();
    // This date is never handed over, so Deactivate(true) has no changed task to keep and the next
    // read still gives 2 January 2025.
    legacy->Triggers()->Items(0)->SetBeginDate(day(2026, 6, 6));
    legacy->Deactivate(true);
    legacy->Activate();
    EXPECT_DOUBLE_EQ(legacy->Triggers()->Items(0)->BeginDate(), day(2025, 1, 2));
    legacy->Triggers()->Items(0)->SetStartTime(clock(9, 30));
    // Hands over this one trigger, so the new time 09:30 is stored, joined to the unchanged date.
    legacy->Triggers()->Items(0)->UpdateTrigger();
    legacy->Deactivate(true);
    const auto stored = store->load(Root, QStringLiteral("Copy"));
    ASSERT_EQ(stored->definition.triggers.size(), 1u);
    EXPECT_EQ(stored->definition.triggers[0]->startBoundary, QStringLiteral("2025-01-02T09:30:00"));
    // The end date was given without a time and is stored as the last second of that day, so the
    // end day itself still counts.
    EXPECT_EQ(stored->definition.triggers[0]->endBoundary, QStringLiteral("2025-01-03T23:59:59"));
    EXPECT_EQ(stored->definition.triggers[0]->type, ps::TriggerTime);
}
