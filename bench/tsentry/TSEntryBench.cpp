// The timesheet window's everyday work on a company database where one employee has 100,000 entries
// (the last 300 of them not billed yet): saving one entry through the whole posting pipeline (stamp
// check, completion, out-of-hours rules, rating, charge units, write and commit), and opening the
// window's data (employee, day list of the unbilled entries, rate codes, the first entry).
#include "desktop/core/FBDefaultLibrary.h"
#include "desktop/core/ufbData.h"
#include "desktop/timecapture/EntryPosting.h"
#include "desktop/timecapture/TSEntry.h"

#include "maker/zynTaskDialog.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Script.h"
#include "platform/firebird/Transaction.h"
#include "testing/firebird/TempDatabase.h"

#include <benchmark/benchmark.h>
#include <QTime>

using namespace desktop;
using platform::firebird::Query;
using platform::firebird::Transaction;
using platform::firebird::TransactionKind;

namespace {

constexpr int kEntries = 100000;
constexpr int kUnbilled = 300;
const QDate kLastDay(2026, 3, 2); // a Monday

// Employee E1 on a Monday-to-Friday week with out-of-hours bands, customer C1 on rate group G1,
// activity A1 rated per quarter hour, and the employee's entries: 25 a day back from kLastDay.
class EntryCompany {
public:
    EntryCompany()
    {
        FBServerAddress.clear();
        FBAdminUser = testing_support::TempDatabase::user();
        FBAdminPassword = testing_support::TempDatabase::password();
        company.connect(data.zynDB);
        auto& db = data.zynDB;
        QString week = QStringLiteral("INSERT INTO WORKWEEK (ID, DESCRIPTION, WORKHOURS");
        QString values = QStringLiteral(") VALUES (1, 'Office', 40");
        for (int d = 1; d <= 7; ++d) {
            week += QStringLiteral(", DAY0%1, DAY0%1START, DAY0%1END").arg(d);
            values += QStringLiteral(", %1, '08:00', '16:00'").arg(d <= 5 ? 1 : 0);
        }
        for (const QString& sql : {
                 week + values + QLatin1Char(')'),
                 QStringLiteral("INSERT INTO SYSTEMOPT (ID, WARNJOBNR, NEXTBILLNO) VALUES (1, 0, 'TB000001')"),
                 QStringLiteral("INSERT INTO WORKOUTHOURS (ID, WORKWEEK, DAYNO, HRSSTART, HRSEND) VALUES (1, 1, 1, '00:00', '07:00')"),
                 QStringLiteral("INSERT INTO WORKOUTHOURS (ID, WORKWEEK, DAYNO, HRSSTART, HRSEND) VALUES (2, 1, 1, '18:00', '23:59')"),
                 QStringLiteral("INSERT INTO ZYNUSERS (EMPID, FULLNAME, WORKWEEK, ENABLED) VALUES ('E1', 'Employee E1', 1, 1)"),
                 QStringLiteral("INSERT INTO ACCCUSTOMER (ACCOUNTNR, NAME, RATEID) VALUES ('C1', 'First Customer', 'G1')"),
                 QStringLiteral("INSERT INTO ACTIVITY (ACTIVITYCODE, ACTDESCRIPTION, TAXCODE) VALUES ('A1', 'Consulting', 1)"),
                 QStringLiteral("INSERT INTO ACTIVITYRATE (ID, RATEID, ACTIVITYCODE, RATE, OTRATE, CHARGEUNIT) "
                                "VALUES (1, 'G1', 'A1', 100, 150, 0.25)"),
                 QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN "
                                "WHILE (I < %1) DO BEGIN "
                                "INSERT INTO BILLING (ID, EMPID, ACCOUNTNR, RATEID, RATETYPE, BILLTYPE, BILLABLE, BILLNO, WORKDATE, "
                                "TIMESTART, TIMEEND, HOURS, QTY, RATE, BILLED) VALUES (GEN_ID(GEN_BILLING, 1), 'E1', 'C1', 'A1', 1, 1, 1, "
                                "'TB000001', DATEADD(-(:I / 25) DAY TO DATE '%2'), '09:00', '10:00', 1, 1, 100, "
                                "IIF(:I < %3, 0, 1)); "
                                "I = I + 1; END END")
                     .arg(kEntries)
                     .arg(kLastDay.toString(Qt::ISODate))
                     .arg(kUnbilled)})
            platform::firebird::ExecuteImmediate(db, sql);
    }

    testing_support::TempDatabase company = testing_support::TempDatabase::Company();
    TfbData data;
    maker::ScriptedTaskMessages messages; // no question may stop a run
};

EntryCompany& company()
{
    static EntryCompany c;
    return c;
}

// A new entry of E1 as the window starts it, typed in full.
EntryRecord newEntry(int i)
{
    EntryRecord e;
    const QTime start = QTime(8, 0).addSecs(60 * 15 * (i % 28));
    e.ID = company().data.zynDB.GenId(QStringLiteral("GEN_BILLING"));
    e.EMPID = "E1";
    e.ACCOUNTNR = "C1";
    e.RATEID = "A1";
    e.RATETYPE = 1;
    e.WORKDATE = kLastDay;
    e.TIMESTART = start;
    e.TIMEEND = start.addSecs(50 * 60);
    e.BILLNO = "TB000001";
    e.BILLABLE = 1;
    e.BILLED = false;
    e.OTRATE = false;
    e.MINCHARGE = false;
    e.BILLSEP = false;
    e.SHOWBILL = false;
    e.READYTOBILL = false;
    e.BILLTYPE = 1;
    e.notes = QStringLiteral("worked");
    return e;
}

void BM_SaveNewEntry(benchmark::State& state)
{
    company();
    EntryPosting posting(QStringLiteral("E1"));
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        EntryRecord e = newEntry(i++);
        state.ResumeTiming();
        if (posting.Save(e) != EntryPosting::SaveResult::Saved)
            state.SkipWithError("entry not saved");
    }
}
BENCHMARK(BM_SaveNewEntry)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);

// Editing the entry shown and saving it again: the stamp is checked against the stored row.
void BM_SaveChangedEntry(benchmark::State& state)
{
    company();
    EntryPosting posting(QStringLiteral("E1"));
    EntryRecord e = newEntry(0);
    posting.Save(e);
    int i = 0;
    for (auto _ : state) {
        e.TIMEEND = QTime(9, 0).addSecs(60 * (i++ % 120));
        e.RATE = 0.0;
        if (posting.Save(e) != EntryPosting::SaveResult::Saved)
            state.SkipWithError("entry not saved");
    }
}
BENCHMARK(BM_SaveChangedEntry)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);

void BM_OpenWindowData(benchmark::State& state)
{
    company();
    for (auto _ : state) {
        TSEntry rules(QStringLiteral("E1"), QStringLiteral("Employee E1"));
        rules.LoadEmployee();
        const QList<DayListRow> rows = rules.DayList();
        benchmark::DoNotOptimize(rules.RateCodes(1));
        benchmark::DoNotOptimize(ReadEntry(rows.value(0).id));
        state.counters["rows"] = static_cast<double>(rows.size());
    }
    Query all(company().data.zynDB, company().data.TransRead, QStringLiteral("SELECT COUNT(*) FROM BILLING WHERE EMPID = 'E1'"));
    all.ExecQuery();
    state.counters["entries"] = all.Fields(0).AsDouble();
}
BENCHMARK(BM_OpenWindowData)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

} // namespace

BENCHMARK_MAIN();
