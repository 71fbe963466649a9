// The timesheet window's tools: the stop-watch, default entries and the two reports, headless
// and driven from the window's buttons.
#include "TimesheetWindowFixture.h"
#include "desktop/core/views/ufrmDesktop.h"
#include "desktop/timecapture/TimesheetTools.h"
#include "maker/RegionalSettings.h"
#include "platform/ui/DataGrid.h"
#include "platform/report/Dataset.h"
#include "platform/report/PreviewWidget.h"
#include "platform/report/Report.h"

#include <QLineEdit>
#include <QPushButton>

using namespace desktop;

namespace {

QDateTime at(const QDate& day, int h, int m, int s) { return QDateTime(day, QTime(h, m, s)); }

// Adds to the window fixture what the tools need: default rates, an entry to start from, and ways
// to read a prepared report and count its previews.
class TimesheetTools : public TimesheetToolsWindow {
protected:
    // A customer rate of NOOT offered as a default bill item.
    void defaultItem(int rateType, const QString& code, double rate, double quantity)
    {
        // The rate is stored with EMPID -1, which is no employee of these tests, and still serves
        // the entries made for E1. DEFAULTBILL 1 is what marks it as a default item.
        insert("CUSTOMERRATE", {{"ID", data->zynDB.GenId("GEN_CUSTOMERRATE")}, {"ACCOUNTNR", "NOOT"}, {"EMPID", -1}, {"RATETYPE", rateType},
                                {"RATEID", code}, {"RATEVALUE", rate}, {"DEFAULTQTY", quantity}, {"DEFAULTBILL", 1}});
    }

    // The current entry the default entries are taken beside.
    EntryRecord current(QTime start)
    {
        // One hour long from the given start. The reference and project are set so that a test can
        // see them copied to the default entries.
        EntryRecord e = entry("NOOT", "A1", start, start.addSecs(3600));
        e.REFERENCE = "JOB7";
        e.PROJECTID = 20;
        return e;
    }

    // Every text of the report component's prepared pages.
    static QString printed(const platform::report::Report& report)
    {
        // The texts of all pages are joined with line breaks, so a search finds a phrase only if
        // it stands within a single text of the report.
        QStringList texts;
        for (int p = 0; p < report.PreparedPages().PageCount(); ++p)
            texts << report.PreparedPages().PageTexts(p);
        return texts.join('\n');
    }

    int previews() const
    {
        // Counts over all widgets of the application, not just top-level ones. A preview that is
        // still open from an earlier report is counted too, so the number goes up by one with each
        // report shown.
        int n = 0;
        for (QWidget* w : QApplication::allWidgets())
            n += qobject_cast<platform::report::PreviewWidget*>(w) != nullptr;
        return n;
    }
};

} // namespace

TEST_F(TimesheetTools, TheStopWatchRoundsTheStopUpAndTheStartDownAndEndsAtMidnight)
{
    const QDate day(2026, 3, 2);
    // The start drops its seconds and the stop goes up to the next full minute: 09:12:45 to
    // 10:59:30 becomes 09:12 to 11:00, 108 minutes or 1.80 hours. A stop at exactly 10:59:00
    // stays, giving 59 minutes or 0.98. Where rounding up would reach midnight, or the stop is on
    // the next day, the end is held at 23:59 and cut is set.
    const struct {
        QDateTime start, stop;
        QTime from, to;
        double hours;
        bool cut;
    } cases[] = {
        {at(day, 9, 12, 45), at(day, 10, 59, 30), QTime(9, 12), QTime(11, 0), 1.80, false},
        {at(day, 10, 0, 0), at(day, 10, 59, 0), QTime(10, 0), QTime(10, 59), 0.98, false},
        {at(day, 8, 30, 10), at(day, 8, 59, 59), QTime(8, 30), QTime(9, 0), 0.50, false},
        {at(day, 23, 58, 10), at(day, 23, 59, 30), QTime(23, 58), QTime(23, 59), 0.02, true},
        {at(day, 23, 10, 20), at(day.addDays(1), 0, 20, 5), QTime(23, 10), QTime(23, 59), 0.82, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start.toString().toStdString() + " - " + c.stop.toString().toStdString());
        QDateTime now = c.start;
        // The watch asks this function for the time, and it captures now by reference, so
        // assigning to now is enough to let time pass.
        StopWatch watch([&] { return now; });
        EXPECT_EQ(watch.Caption(), "00:00:00");
        EXPECT_EQ(watch.Start(), c.start.time()) << "the start keeps its seconds until the stop";
        // 3723 seconds are 1 hour, 2 minutes and 3 seconds. In the two late cases this moment lies
        // on the next day, so the caption has to count the time elapsed across midnight.
        now = c.start.addSecs(3723);
        EXPECT_EQ(watch.Caption(), "01:02:03");
        now = c.stop;
        const StopWatch::Result r = watch.Stop();
        EXPECT_EQ(r.start, c.from);
        EXPECT_EQ(r.end, c.to);
        EXPECT_DOUBLE_EQ(r.hours, c.hours);
        EXPECT_EQ(r.cutAtMidnight, c.cut);
        EXPECT_FALSE(watch.running());
        EXPECT_EQ(watch.Caption(), "00:00:00");
    }
}

TEST_F(TimesheetTools, TheStopWatchButtonFillsTheTimesAndLeavesTheEntryUnsaved)
{
    storedEntry(700, "C1");
    TfrmTSEntry* w = open();
    ASSERT_EQ(w->current().ID, 700);
    QDateTime now = at(kMonday, 9, 12, 45);
    // The clock has to be replaced before the first click, or the start would be taken from the
    // machine's own time.
    w->stopWatch().setClock([&] { return now; });
    auto* button = w->findChild<QPushButton*>("btnStart");
    EXPECT_EQ(button->toolTip(), "Start / Stop Timer");
    EXPECT_EQ(button->text(), "00:00:00");
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(w->findChild<QLineEdit*>("edtTimeStart")->text(), "09:12");
    now = at(kMonday, 10, 59, 30);
    // The caption changes only on the window's timer, so the check is repeated while events run
    // until it shows 10:59:30 less 09:12:45, or the wait runs out.
    QTRY_COMPARE(button->text(), QString("01:46:45")); // the one-second ticks
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(button->text(), "00:00:00");
    EXPECT_EQ(w->findChild<QLineEdit*>("edtTimeStart")->text(), "09:12");
    EXPECT_EQ(w->findChild<QLineEdit*>("edtTimeEnd")->text(), "11:00");
    EXPECT_EQ(w->findChild<QLineEdit*>("edtHours")->text(), QLocale().toString(1.8, 'f', 2));
    // The edit boxes already show the new times while the row still has 09:00 to 10:00: stopping
    // the watch must not save by itself.
    EXPECT_EQ(scalar("SELECT TIMESTART || '-' || TIMEEND FROM BILLING WHERE ID = 700"), "09:00:00.0000-10:00:00.0000") << "not saved";
    EXPECT_EQ(shown().size(), 1) << "only the question on opening";
    screenshot(w, "tsentry-stopwatch");

    // Across midnight the entry ends on the start's day, and the user is told.
    now = at(kMonday, 23, 10, 20);
    // The second run starts from the entry the first one changed and overwrites both times. 23:10
    // to 23:59 is 49 minutes, which the saved row shows as 0.82 hours.
    QTest::mouseClick(button, Qt::LeftButton);
    now = at(kMonday.addDays(1), 0, 20, 5);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(w->findChild<QLineEdit*>("edtTimeEnd")->text(), "23:59");
    // The question asked on opening is skipped, which leaves the notice about midnight as the only
    // new message.
    EXPECT_EQ(shown().mid(1), QStringList{kStopWatchCutAtMidnight});
    messages.answer(maker::mrYes);
    QTest::mouseClick(w->findChild<QPushButton*>("btnSave"), Qt::LeftButton);
    EXPECT_EQ(scalar("SELECT TIMESTART || '-' || TIMEEND || '/' || HOURS FROM BILLING WHERE ID = 700"), "23:10:00.0000-23:59:00.0000/0.82");
}

TEST_F(TimesheetTools, DefaultItemsBecomeEntriesEndingAtTheCurrentStart)
{
    defaultItem(1, "A1", 120.0, 2.0);
    defaultItem(1, "A2", 90.0, 0.0); // no default quantity: the group's minimum charge, 2
    defaultItem(2, "X1", 4.5, 3.0);
    // The same kind of rate but with DEFAULTBILL 0. It must not become an entry, so the count
    // stays at three and A3 is missing from the expected rows.
    insert("CUSTOMERRATE", {{"ID", 99}, {"ACCOUNTNR", "NOOT"}, {"EMPID", -1}, {"RATETYPE", 1}, {"RATEID", "A3"}, {"RATEVALUE", 60.0},
                            {"DEFAULTQTY", 1.0}, {"DEFAULTBILL", 0}});
    // The entries do not follow one another: each ends at the current start and reaches back by
    // its own quantity, so from 12:00 two hours begin at 10:00 and three at 09:00. From 01:00 they
    // are all held at 00:00. The two activities then keep 2.00 in both hours and quantity, whereas
    // the expense X1 keeps its quantity of 3.00 but has the 1.00 hour between its times.
    const struct {
        QTime base;
        QStringList rows;
    } cases[] = {
        {QTime(12, 0),
         {"A1/10:00:00.0000/12:00:00.0000/2.00/2.00/120.00/Activity A1", "A2/10:00:00.0000/12:00:00.0000/2.00/2.00/90.00/Activity A2",
          "X1/09:00:00.0000/12:00:00.0000/3.00/3.00/4.50/Travel"}},
        // A start before midnight is held at 00:00 of the work date; the hours stay.
        {QTime(1, 0),
         {"A1/00:00:00.0000/01:00:00.0000/2.00/2.00/120.00/Activity A1", "A2/00:00:00.0000/01:00:00.0000/2.00/2.00/90.00/Activity A2",
          "X1/00:00:00.0000/01:00:00.0000/1.00/3.00/4.50/Travel"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base.toString().toStdString());
        // Both tables are emptied so that each case sees just its own three entries.
        run("DELETE FROM BILLINGNOTES");
        run("DELETE FROM BILLING");
        const EntryRecord base = current(c.base);
        // The rules are loaded for the employee before anything is written, since
        // WriteDefaultEntries works with them.
        TSEntry rules("E1", "Employee E1");
        ASSERT_TRUE(rules.LoadEmployee());
        messages.answer(maker::mrYes);
        ASSERT_TRUE(ConfirmDefaultEntries(base));
        EXPECT_EQ(messages.asked().last().instruction,
                  "This will add the customers default entries\r\rA/c: NOOT/No Overtime\rEntry Date: " + maker::DateToText(kMonday) +
                      "\r\rDo you wish to add entries");
        // The default button is No, so pressing Enter without reading adds nothing.
        EXPECT_EQ(messages.asked().last().defaultButton, maker::mrNo);
        // NOOT already has default items, so no set-up function is needed and an empty one is
        // passed.
        ASSERT_TRUE(EnsureDefaultItems("NOOT", {}));
        EXPECT_EQ(WriteDefaultEntries(base, rules), 3);
        EXPECT_EQ(column("SELECT B.RATEID || '/' || B.TIMESTART || '/' || B.TIMEEND || '/' || B.HOURS || '/' || B.QTY || '/' || B.RATE || "
                         "'/' || N.NOTES FROM BILLING B JOIN BILLINGNOTES N ON N.ID = B.ID ORDER BY B.RATEID"),
                  c.rows);
        // DISTINCT folds the three entries into one line only if they agree in all of these
        // columns, so a single result shows that reference, date, project and employee were
        // carried over to each.
        EXPECT_EQ(column("SELECT DISTINCT BILLNO || '/' || ACCOUNTNR || '/' || REFERENCE || '/' || WORKDATE || '/' || PROJECTID || '/' || "
                         "BILLTYPE || '/' || EMPID FROM BILLING"),
                  QStringList{"TB000001/NOOT/JOB7/2026-03-02/20/1/E1"});
    }
    EXPECT_EQ(shown().size(), 2) << "only the two questions: " << shown().join('|').toStdString();
}

TEST_F(TimesheetTools, ACustomerWithoutRatesGetsTheSetUpWindowThenTheNotice)
{
    bool setUpShown = false;
    // The callback takes the place of the set-up window. It adds no rates here, so the items are
    // still missing when it returns, and the result is false with a notice.
    EXPECT_FALSE(EnsureDefaultItems("C1", [&](const QString& account) {
        setUpShown = true;
        EXPECT_EQ(account, "C1");
    }));
    EXPECT_TRUE(setUpShown);
    EXPECT_EQ(shown(), QStringList{"Customer does not have any default items, nothing to add"});
    EXPECT_EQ(messages.asked().last().icon, maker::tiInformation);

    // Rates made in the set-up window are used at once.
    EXPECT_TRUE(EnsureDefaultItems("C1", [&](const QString&) {
        insert("CUSTOMERRATE", {{"ID", 5}, {"ACCOUNTNR", "C1"}, {"EMPID", -1}, {"RATETYPE", 1}, {"RATEID", "A1"}, {"DEFAULTBILL", 1}});
    }));
    EXPECT_EQ(shown().size(), 1);
}

TEST_F(TimesheetTools, TheDefaultEntriesButtonAsksAndAddsThemToTheDayList)
{
    defaultItem(1, "A1", 120.0, 2.0);
    defaultItem(1, "A3", 90.0, 1.5);
    // The only entry of the day, so the window opens on it. Its start at 14:00 is where the
    // default entries must end: two hours give 12:00 and one and a half give 12:30.
    insert("BILLING", {{"ID", 800}, {"EMPID", "E1"}, {"ACCOUNTNR", "NOOT"}, {"RATEID", "A2"}, {"RATETYPE", 1}, {"WORKDATE", kMonday},
                       {"TIMESTART", QTime(14, 0)}, {"TIMEEND", QTime(15, 0)}, {"HOURS", 1.0}, {"QTY", 1.0}, {"RATE", 60.0},
                       {"BILLED", 0}, {"BILLTYPE", 1}, {"BILLNO", "TB000001"}});
    TfrmTSEntry* w = open();
    ASSERT_EQ(w->current().ID, 800);
    messages.answer(maker::mrNo);
    QTest::mouseClick(w->findChild<QPushButton*>("btnDefaultEntries"), Qt::LeftButton);
    EXPECT_EQ(count(), 1) << "No adds nothing";
    messages.answer(maker::mrYes);
    QTest::mouseClick(w->findChild<QPushButton*>("btnDefaultEntries"), Qt::LeftButton);
    EXPECT_EQ(column("SELECT RATEID || ' ' || TIMESTART || '-' || TIMEEND FROM BILLING WHERE ID <> 800 ORDER BY RATEID"),
              QStringList({"A1 12:00:00.0000-14:00:00.0000", "A3 12:30:00.0000-14:00:00.0000"}));
    // The list has been refreshed, with the stored entry and the two new ones, while the current
    // entry is still the one the user was on.
    EXPECT_EQ(w->dayList()->shownRowCount(), 3);
    EXPECT_EQ(w->current().ID, 800) << "the window stays on the entry";
    screenshot(w, "tsentry-defaults");
}

TEST_F(TimesheetTools, TheBreakdownCoversTheMonthBeforeAndTheWorkDatesMonth)
{
    // The range runs from the first day of the month before to the last day of the work date's
    // month. January has to reach back into the previous year, and 31 March has to give 1 February
    // although February has no 31st.
    const struct {
        QDate workDate, from, to;
    } ranges[] = {
        {{2026, 3, 15}, {2026, 2, 1}, {2026, 3, 31}},
        {{2026, 1, 10}, {2025, 12, 1}, {2026, 1, 31}},
        {{2024, 3, 31}, {2024, 2, 1}, {2024, 3, 31}},
    };
    for (const auto& r : ranges)
        EXPECT_EQ(BreakdownRange(r.workDate), std::make_pair(r.from, r.to)) << r.workDate.toString().toStdString();

    qint64 id = 900;
    // Two dates lie on the edges of the range and two just outside, one day before and one day
    // after, so an edge that is off by one day would show.
    for (const QDate day : {QDate(2026, 1, 31), QDate(2026, 2, 1), QDate(2026, 3, 31), QDate(2026, 4, 1)})
        insert("BILLING", {{"ID", ++id}, {"EMPID", "E1"}, {"ACCOUNTNR", "C1"}, {"RATEID", "A1"}, {"RATETYPE", 1}, {"WORKDATE", day},
                           {"QTY", 1.0}, {"BILLTYPE", 1}, {"BILLED", 0}});
    // This billed quantity joins the 1 already on 31 March to make 3.5. The undone 7 and the other
    // employee's 5 that follow must stay out of that sum.
    insert("BILLING", {{"ID", ++id}, {"EMPID", "E1"}, {"ACCOUNTNR", "C1"}, {"RATEID", "A1"}, {"RATETYPE", 1}, {"WORKDATE", QDate(2026, 3, 31)},
                       {"QTY", 2.5}, {"BILLTYPE", 1}, {"BILLED", 1}});
    insert("BILLING", {{"ID", ++id}, {"EMPID", "E1"}, {"ACCOUNTNR", "C1"}, {"RATEID", "A1"}, {"RATETYPE", 1}, {"WORKDATE", QDate(2026, 3, 31)},
                       {"QTY", 7.0}, {"BILLTYPE", 1}, {"BILLUNDONE", 1}});
    insert("BILLING", {{"ID", ++id}, {"EMPID", "E2"}, {"ACCOUNTNR", "C1"}, {"RATEID", "A1"}, {"RATETYPE", 1}, {"WORKDATE", QDate(2026, 3, 31)},
                       {"QTY", 5.0}, {"BILLTYPE", 1}});
    const auto [from, to] = BreakdownRange(QDate(2026, 3, 15));
    platform::report::MemoryTable rows;
    ReadHoursBreakdown("E1", from, to, rows);
    QStringList got;
    for (bool more = rows.First(); more; more = rows.Next())
        got << rows.Value(rows.FieldIndex("WORKDATE")).toDate().toString(Qt::ISODate) + " " + rows.Value(rows.FieldIndex("TotalQty")).toString() +
                   " " + rows.Value(rows.FieldIndex("RATETYPEDESCR")).toString() + " " + rows.Value(rows.FieldIndex("BILLTYPEDESCR")).toString();
    EXPECT_EQ(got, QStringList({"2026-02-01 1 Activity Billable", "2026-03-31 3.5 Activity Billable"}))
        << "billed rows count, undone rows and other employees do not";
}

TEST_F(TimesheetTools, MyTimeAndPrintEntriesShowTheirReportsWithTheNameAsItStands)
{
    // The apostrophe in the name would end a quoted text early if the name were pasted into a
    // statement, so both reports have to cope with it.
    insert("ZYNUSERS", {{"EMPID", "E9"}, {"FULLNAME", "Pat O'Brien"}, {"WORKWEEK", 1}, {"ENABLED", 1}});
    insert("BILLING", {{"ID", 950}, {"EMPID", "E9"}, {"ACCOUNTNR", "C1"}, {"RATEID", "A1"}, {"RATETYPE", 1}, {"WORKDATE", kMonday},
                       {"TIMESTART", QTime(9, 0)}, {"TIMEEND", QTime(11, 30)}, {"QTY", 2.5}, {"RATE", 100.0}, {"BILLTYPE", 1},
                       {"BILLED", 0}, {"BRFDESCR", "Audit fieldwork"}, {"BILLNO", "TB000001"}});
    // The reports are prepared in this object's zynReport, so it must exist before the buttons are
    // clicked and until the window is closed.
    TfrmDesktop desk;
    window = new TfrmTSEntry;
    // The employee is set before FormShow, and the show and paint steps are called directly, so
    // the opening question is answered and the entry loaded before any button is pressed.
    window->EmployeeID = "E9";
    window->EmployeeName = "Pat O'Brien";
    window->resize(1300, 820);
    window->show();
    window->FormShow();
    messages.answer(maker::mrNo);
    window->FormPaint();
    ASSERT_EQ(window->current().ID, 950);

    QTest::mouseClick(window->findChild<QPushButton*>("btnMyTime"), Qt::LeftButton);
    // The question asked on opening is left out of the count; anything after it would be an error
    // message from the report.
    EXPECT_TRUE(shown().mid(1).isEmpty()) << shown().join('|').toStdString();
    EXPECT_EQ(previews(), 1);
    EXPECT_EQ(desk.zynReport.Name(), "Employee Hours Break Down");
    QString text = printed(desk.zynReport);
    EXPECT_TRUE(text.contains("Pat O'Brien (E9)")) << text.toStdString();
    EXPECT_TRUE(text.contains("2.50")) << text.toStdString();

    // The same report component is used again, so its name and pages are now those of the second
    // report, while the first preview stays open and makes the count two.
    QTest::mouseClick(window->findChild<QPushButton*>("btnPrintEntries"), Qt::LeftButton);
    EXPECT_TRUE(shown().mid(1).isEmpty()) << shown().join('|').toStdString();
    EXPECT_EQ(desk.zynReport.Name(), "Employee Timesheets");
    text = printed(desk.zynReport);
    EXPECT_TRUE(text.contains("Audit fieldwork")) << text.toStdString();
    EXPECT_EQ(previews(), 2);

    auto* dashboard = window->findChild<QPushButton*>("btnDashboard");
    EXPECT_FALSE(dashboard->isEnabled());
    EXPECT_FALSE(dashboard->toolTip().isEmpty());
    EXPECT_FALSE(window->findChild<QPushButton*>("btnTodaysActivity")->isEnabled()) << "no daily report registered here";

    // Points the report at a template file that does not exist. The name is read again on the
    // click, so the change takes effect without reopening the window, and the user gets a notice.
    run("UPDATE REPORTS SET REPORTNAME = 'gone.fr3' WHERE REPORTID = 'Employee Breakdown'");
    QTest::mouseClick(window->findChild<QPushButton*>("btnMyTime"), Qt::LeftButton);
    EXPECT_EQ(shown().size(), 2) << "a missing template is reported";
    EXPECT_EQ(messages.asked().last().icon, maker::tiInformation);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<platform::report::PreviewWidget*>(w))
            screenshot(w, "tsentry-report-preview");
    // Closed here because desk, a local of this test, is destroyed when the test ends.
    window->close();
    QApplication::processEvents();
}
