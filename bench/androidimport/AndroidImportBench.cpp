// The Android timesheet import of a device file holding 10,000 rows (weekday entries of one employee
// inside working hours, one customer, one activity rated per quarter hour): load, tick all and
// transfer them, one transaction for the whole transfer. Beside it, the floor set by the database:
// the same rows and their notes inserted bare with one prepared statement each, their keys taken from
// the generator as one block, in one transaction.
#include "desktop/core/FBDefaultLibrary.h"
#include "desktop/core/ufbData.h"
#include "desktop/timecapture/AndroidImport.h"

#include "maker/zynTaskDialog.h"
#include "platform/firebird/Database.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Script.h"
#include "platform/firebird/Transaction.h"
#include "platform/sqlite/SqliteFile.h"
#include "testing/firebird/TempDatabase.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTime>
#include <benchmark/benchmark.h>

using namespace desktop;
using platform::firebird::Query;
using platform::firebird::Transaction;
using platform::firebird::TransactionKind;

namespace {

constexpr int kRows = 10000;
const QDate kFirstMonday(2026, 1, 5);

QDate workDate(int i) { return kFirstMonday.addDays((i / 40) * 7 + (i / 8) % 5); }
QTime startTime(int i) { return QTime(8, 0).addSecs(3600 * (i % 8)); }

class ImportCompany {
public:
    ImportCompany()
    {
        FBServerAddress.clear();
        FBAdminUser = testing_support::TempDatabase::user();
        FBAdminPassword = testing_support::TempDatabase::password();
        company.connect(data.zynDB);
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
                                "VALUES (1, 'G1', 'A1', 100, 150, 0.25)")})
            platform::firebird::ExecuteImmediate(data.zynDB, sql);
        writeDeviceFile();
    }

    // The device file as the application leaves it, kept as a template for every run.
    void writeDeviceFile()
    {
        platform::sqlite::SqliteFile file(templatePath(), platform::sqlite::SqliteFile::Create);
        file.Exec(QStringLiteral("CREATE TABLE Timesheet (ID INTEGER PRIMARY KEY, Accountnr TEXT, WorkDate TEXT, EmpID TEXT, JobNr TEXT, "
                                 "ratetype TEXT, rateCode TEXT, BillType TEXT, TimeStart TEXT, TimeEnd TEXT, Hours TEXT, "
                                 "HoursNoCharge TEXT, worknotes TEXT, SentTs TEXT)"));
        platform::sqlite::SqliteTransaction tr(file);
        platform::sqlite::SqliteStatement insert(file, QStringLiteral("INSERT INTO Timesheet VALUES (?, 'C1', ?, 'E1', 'J1', '1', 'A1', "
                                                                      "'1', ?, ?, '1.00', '0', ?, '0')"));
        for (int i = 0; i < kRows; ++i) {
            insert.Bind({i + 1, workDate(i).toString(Qt::ISODate), startTime(i).toString(QStringLiteral("HH:mm")),
                         startTime(i).addSecs(3600).toString(QStringLiteral("HH:mm")), QStringLiteral("device entry %1").arg(i)});
            insert.Run();
        }
        tr.Commit();
    }

    QString templatePath() const { return folder.filePath(QStringLiteral("template.db")); }

    // A fresh copy of the device file.
    QString freshCopy()
    {
        const QString path = folder.filePath(QStringLiteral("tbdata_%1.db").arg(++copies));
        QFile::copy(templatePath(), path);
        return path;
    }

    QTemporaryDir folder;
    testing_support::TempDatabase company = testing_support::TempDatabase::Company();
    TfbData data;
    maker::ScriptedTaskMessages messages; // no question may stop a run
    int copies = 0;
};

ImportCompany& company()
{
    static ImportCompany c;
    return c;
}

void BM_ImportDeviceRows(benchmark::State& state)
{
    company();
    for (auto _ : state) {
        state.PauseTiming();
        const QString path = company().freshCopy();
        state.ResumeTiming();
        std::vector<DeviceTimesheetRow> rows = LoadDeviceTimesheets(path);
        for (DeviceTimesheetRow& r : rows)
            r.transfer = true;
        const TransferOutcome out = AndroidImport().Transfer(path, rows);
        if (out.transferred != kRows)
            state.SkipWithError("not every row was transferred");
    }
    state.counters["rows"] = kRows;
}
BENCHMARK(BM_ImportDeviceRows)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_InsertSameRowsBare(benchmark::State& state)
{
    company();
    auto& db = company().data.zynDB;
    for (auto _ : state) {
        Transaction tr(db, TransactionKind::Write);
        tr.Start();
        Query entry(db, tr, QStringLiteral("INSERT INTO BILLING (ID, ACCOUNTNR, EMPID, RATEID, WORKDATE, BILLTYPE, RATETYPE, REFERENCE, "
                                           "TIMESTART, TIMEEND, HOURS, HOURSNOCHARGE, QTY, OTRATE, RATE, BILLNO, TAXCODE, BILLSEP, "
                                           "TERMSPAYMENT, MINCHARGE) VALUES (:ID, 'C1', 'E1', 'A1', :WORKDATE, 1, 1, 'J1', :TIMESTART, "
                                           ":TIMEEND, 1, 0, 1, 0, 100, :BILLNO, 1, 0, 0, 0)"));
        Query notes(db, tr, QStringLiteral("INSERT INTO BILLINGNOTES (ID, NOTES) VALUES (:ID, :NOTES)"));
        const qint64 firstId = db.GenId(QStringLiteral("GEN_BILLING"), tr, kRows) - kRows + 1;
        for (int i = 0; i < kRows; ++i) {
            const qint64 id = firstId + i;
            entry.SetParam(QStringLiteral("ID"), id);
            entry.SetParam(QStringLiteral("WORKDATE"), workDate(i));
            entry.SetParam(QStringLiteral("TIMESTART"), startTime(i));
            entry.SetParam(QStringLiteral("TIMEEND"), startTime(i).addSecs(3600));
            entry.SetParam(QStringLiteral("BILLNO"), QStringLiteral("TB%1").arg(i, 6, 10, QLatin1Char('0')));
            entry.ExecQuery();
            notes.SetParam(QStringLiteral("ID"), id);
            notes.SetParam(QStringLiteral("NOTES"), QStringLiteral("device entry %1").arg(i));
            notes.ExecQuery();
        }
        tr.Commit();
    }
    state.counters["rows"] = kRows;
}
BENCHMARK(BM_InsertSameRowsBare)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace

BENCHMARK_MAIN();
