// The Android timesheet import of a device file holding 10,000 rows (weekday entries of one employee
// inside working hours, one customer, one activity rated per quarter hour): load, tick all and
// transfer them, one transaction for the whole transfer. Beside it, the floor set by the databases:
// the very rows one import wrote (every written entry column, the notes with their internal-notes
// text as stored, the device file's marks) inserted bare with one prepared statement each, their keys
// taken from the generator as one block, in one transaction, the marks in one device-file transaction.
// Every run of either checks that it left the same rows as the first import did.
// BM_ImportAgainstFloor: 9 rounds, each an import and then the floor, so that each ratio compares
// runs made under the same load; ratio is the median of the rounds' ratios, import_ms and floor_ms the
// medians of their times, load_before and load_after the one-minute load average around the rounds.
#include "bench/support/Rounds.h"
#include "desktop/core/BillingEntry.h"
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

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTime>
#include <benchmark/benchmark.h>
#include <chrono>
#include <vector>

using namespace desktop;
using platform::firebird::Query;
using platform::firebird::Transaction;
using platform::firebird::TransactionKind;

namespace {

constexpr int kRows = 10000;
const QDate kFirstMonday(2026, 1, 5);

QDate workDate(int i) { return kFirstMonday.addDays((i / 40) * 7 + (i / 8) % 5); }
QTime startTime(int i) { return QTime(8, 0).addSecs(3600 * (i % 8)); }

const QString kMarks = QStringLiteral("ZYNTRANSFERRED");

// The entry columns an import writes, its key first.
QStringList writtenColumns()
{
    QStringList names;
    for (const BillingColumn& c : BillingColumns())
        if (c.written)
            names << c.name;
    return names;
}

// What one run left: its entries with their notes, and the device file's marks. The checksum covers
// every written column and both notes, each entry's key as its place in the run's block, and the marks'
// row keys and entries; not the bill references' values (each run draws its own; their length is in).
struct RunRows {
    qint64 entries = 0;
    qint64 marks = 0;
    QByteArray checksum;
    bool operator==(const RunRows&) const = default;
};

void addValue(QCryptographicHash& hash, const QVariant& v)
{
    hash.addData(v.isNull() ? QByteArrayView("\x01null") : QByteArrayView(v.toString().toUtf8()));
    hash.addData(QByteArrayView("\x1f"));
}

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
        importFirst();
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

    // Loads the device file, ticks every row and transfers them; the number transferred.
    static int importAll(const QString& path)
    {
        std::vector<DeviceTimesheetRow> rows = LoadDeviceTimesheets(path);
        for (DeviceTimesheetRow& r : rows)
            r.transfer = true;
        return AndroidImport().Transfer(path, rows).transferred;
    }

    template <typename Each>
    void readRows(const QString& sql, qint64 last, Each each)
    {
        Transaction tr(data.zynDB, TransactionKind::Read);
        tr.Start();
        Query q(data.zynDB, tr, sql);
        if (q.ParamNames().contains(QStringLiteral("LAST")))
            q.SetParam(QStringLiteral("LAST"), last);
        for (q.ExecQuery(); !q.Eof(); q.Next())
            each(q);
        tr.Commit();
    }

    qint64 lastEntryId()
    {
        qint64 id = 0;
        readRows(QStringLiteral("SELECT COALESCE(MAX(ID), 0) FROM BILLING"), 0, [&](const Query& q) { id = q.Fields(0).AsInt64(); });
        return id;
    }

    // The rows a run left after the entry key `last`, and the marks in its device file.
    RunRows rowsAfter(qint64 last, const QString& devicePath)
    {
        RunRows run;
        QCryptographicHash hash(QCryptographicHash::Sha256);
        QStringList columns = writtenColumns().mid(1);
        columns.removeAll(QStringLiteral("BILLNO"));
        readRows(QStringLiteral("SELECT B.ID, CHAR_LENGTH(B.BILLNO), B.%1, N.ID, N.NOTES, N.WORKTXT, IIF(N.WORKTXT IS NULL, 1, 0) "
                                "FROM BILLING B LEFT JOIN BILLINGNOTES N ON N.ID = B.ID WHERE B.ID > :LAST ORDER BY B.ID")
                     .arg(columns.join(QStringLiteral(", B."))),
                 last, [&](const Query& q) {
                     const int notesId = 2 + int(columns.size());
                     ++run.entries;
                     addValue(hash, q.Fields(0).AsInt64() - last);
                     addValue(hash, q.Fields(notesId).Value().isNull() ? QVariant() : QVariant(q.Fields(notesId).AsInt64() - last));
                     for (int i = 1; i < q.FieldCount(); ++i)
                         if (i != notesId)
                             addValue(hash, q.Fields(i).Value());
                 });
        platform::sqlite::SqliteFile file(devicePath, platform::sqlite::SqliteFile::OpenExisting);
        platform::sqlite::SqliteStatement marks(file, QStringLiteral("SELECT ROWKEY, BILLINGID, LENGTH(TRANSFERREDON) FROM ") + kMarks +
                                                          QStringLiteral(" ORDER BY BILLINGID"));
        while (marks.Next()) {
            ++run.marks;
            addValue(hash, marks.Text(0));
            addValue(hash, marks.Text(1).toLongLong() - last);
            addValue(hash, marks.Text(2));
        }
        run.checksum = hash.result();
        return run;
    }

    // The first import: what every run must leave, and the values the floor writes.
    void importFirst()
    {
        const qint64 last = lastEntryId();
        const QString path = freshCopy();
        if (importAll(path) != kRows)
            throw std::runtime_error("the first import did not transfer every row");
        reference = rowsAfter(last, path);
        readRows(QStringLiteral("SELECT B.%1, N.NOTES, N.WORKTXT FROM BILLING B JOIN BILLINGNOTES N ON N.ID = B.ID "
                                "WHERE B.ID > :LAST ORDER BY B.ID")
                     .arg(writtenColumns().mid(1).join(QStringLiteral(", B."))),
                 last, [&](const Query& q) { written.push_back(q.Row()); });
        platform::sqlite::SqliteFile file(path, platform::sqlite::SqliteFile::OpenExisting);
        platform::sqlite::SqliteStatement marks(file, QStringLiteral("SELECT ROWKEY FROM ") + kMarks + QStringLiteral(" ORDER BY BILLINGID"));
        while (marks.Next())
            markKeys << marks.Text(0);
    }

    QTemporaryDir folder;
    testing_support::TempDatabase company = testing_support::TempDatabase::Company();
    TfbData data;
    maker::ScriptedTaskMessages messages; // no question may stop a run
    int copies = 0;
    RunRows reference;
    std::vector<std::vector<QVariant>> written; // per entry: the written columns after the key, then NOTES and WORKTXT
    QStringList markKeys;
};

ImportCompany& company()
{
    static ImportCompany c;
    return c;
}

// Runs `work` on a fresh device file; its milliseconds, or a negative figure when it did not leave
// the rows of the first import (the copy and the check are not timed).
template <typename Work>
double timedWork(Work work)
{
    ImportCompany& c = company();
    const qint64 last = c.lastEntryId();
    const QString path = c.freshCopy();
    const auto start = std::chrono::steady_clock::now();
    work(path);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return c.rowsAfter(last, path) == c.reference ? ms : -1;
}

// One timed pass of `work` for Google Benchmark's own timer.
template <typename Work>
void timedRun(benchmark::State& state, Work work)
{
    const double ms = timedWork(work);
    if (ms < 0) {
        state.SkipWithError("the run did not leave the rows of the first import");
        return;
    }
    state.SetIterationTime(ms / 1000.0);
    state.counters["entries"] = double(company().reference.entries);
    state.counters["marks"] = double(company().reference.marks);
}

void BM_ImportDeviceRows(benchmark::State& state)
{
    company();
    for (auto _ : state)
        timedRun(state, [](const QString& path) { ImportCompany::importAll(path); });
}
BENCHMARK(BM_ImportDeviceRows)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

// The floor: the first import's rows and marks written bare, with the import's transactions.
void insertSameRowsBare(const QString& path)
{
    ImportCompany& c = company();
    auto& db = c.data.zynDB;
    const QStringList columns = writtenColumns();
    QStringList params;
    for (const QString& n : columns)
        params << QLatin1Char(':') + n;
    platform::sqlite::SqliteFile file(path, platform::sqlite::SqliteFile::OpenExisting);
    platform::sqlite::SqliteTransaction marksTr(file);
    Transaction tr(db, TransactionKind::Write);
    tr.Start();
    const qint64 count = qint64(c.written.size());
    const qint64 firstId = db.GenId(QStringLiteral("GEN_BILLING"), tr, count) - count + 1;
    file.Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (ROWKEY TEXT PRIMARY KEY, BILLINGID INTEGER, TRANSFERREDON TEXT)").arg(kMarks));
    platform::sqlite::SqliteStatement mark(file, QStringLiteral("INSERT INTO %1 (ROWKEY, BILLINGID, TRANSFERREDON) VALUES (?, ?, ?)").arg(kMarks));
    const QString transferredOn = QDateTime::currentDateTime().toString(Qt::ISODate);
    Query entry(db, tr, QStringLiteral("INSERT INTO BILLING (%1) VALUES (%2)").arg(columns.join(QStringLiteral(", ")), params.join(QStringLiteral(", "))));
    Query notes(db, tr, QStringLiteral("INSERT INTO BILLINGNOTES (ID, NOTES, WORKTXT) VALUES (:ID, :NOTES, :WORKTXT)"));
    const QString notesName = QStringLiteral("NOTES");
    const QString workTextName = QStringLiteral("WORKTXT");
    for (qint64 i = 0; i < count; ++i) {
        const std::vector<QVariant>& row = c.written[size_t(i)];
        const qint64 id = firstId + i;
        entry.SetParam(columns[0], id);
        for (qsizetype k = 1; k < columns.size(); ++k)
            entry.SetParam(columns[k], row[size_t(k - 1)]);
        entry.ExecQuery();
        notes.SetParam(columns[0], id);
        notes.SetParam(notesName, row[size_t(columns.size() - 1)]);
        notes.SetParam(workTextName, row[size_t(columns.size())]);
        notes.ExecQuery();
        mark.Bind({c.markKeys[i], id, transferredOn});
        mark.Run();
    }
    tr.Commit();
    marksTr.Commit();
}

void BM_InsertSameRowsBare(benchmark::State& state)
{
    company();
    for (auto _ : state)
        timedRun(state, insertSameRowsBare);
}
BENCHMARK(BM_InsertSameRowsBare)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

void BM_ImportAgainstFloor(benchmark::State& state)
{
    company();
    std::vector<double> imports, floors, ratios;
    const double loadBefore = bench::LoadAverage();
    for (auto _ : state) {
        imports.push_back(timedWork([](const QString& path) { ImportCompany::importAll(path); }));
        floors.push_back(timedWork(insertSameRowsBare));
        if (imports.back() < 0 || floors.back() < 0) {
            state.SkipWithError("a run did not leave the rows of the first import");
            return;
        }
        ratios.push_back(imports.back() / floors.back());
    }
    state.counters["import_ms"] = bench::Median(imports);
    state.counters["floor_ms"] = bench::Median(floors);
    state.counters["ratio"] = bench::Median(ratios);
    state.counters["load_before"] = loadBefore;
    state.counters["load_after"] = bench::LoadAverage();
}
BENCHMARK(BM_ImportAgainstFloor)->Unit(benchmark::kMillisecond)->Iterations(9);

} // namespace

BENCHMARK_MAIN();
