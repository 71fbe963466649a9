// The data layer against the engine's own floor: attaching, 10,000 rows written in one transaction,
// 100,000 rows written through one
// prepared and bound INSERT in one transaction and read back, beside the same rows made by one
// EXECUTE BLOCK loop and read by a plain select inside isql-fb, and beside isql-fb running a
// script of 100,000 INSERT statements.
#include "platform/firebird/Database.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Script.h"
#include "platform/firebird/Transaction.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace platform::firebird;

namespace {

// The three bulk-write benches share this count, so their items per second can be set side by
// side.
constexpr int kRows = 100000;
const QString kUser = QStringLiteral("SYSDBA");
const QString kPassword = QStringLiteral("masterkey");

// A fresh database with the bench table, forced writes off as for any bulk load.
struct BenchDatabase {
    // dir must stay declared before path, whose initialiser reads it, as members are initialised
    // in declaration order. Its destructor removes the directory with the database, so the benches
    // declare their BenchDatabase before the Database that attaches to it.
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("bench.fdb"));
    BenchDatabase()
    {
        Database db;
        Database::CreateOptions options;
        options.forcedWrites = false;
        db.Create(path, kUser, kPassword, options);
        // No key or index is declared, so the inserts carry no index upkeep.
        ExecuteImmediate(db, QStringLiteral("CREATE TABLE ROWS_T (ID INTEGER NOT NULL, NAME VARCHAR(40), AMOUNT NUMERIC(18,2), ON_DAY DATE)"));
    }
};

// Feeds the script to isql-fb through standard input and blocks until it ends, for ten minutes at
// most. A process that cannot start, runs out of time or returns a nonzero code leads to an
// exception with its standard error text. What it prints to standard output is not looked at.
void runIsql(const QString& database, const QByteArray& script)
{
    QProcess isql;
    isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-user"), kUser, QStringLiteral("-password"), kPassword, database});
    isql.write(script);
    // End of input is what makes isql-fb quit; with the channel left open it would wait for more
    // until the timeout.
    isql.closeWriteChannel();
    if (!isql.waitForFinished(600000) || isql.exitCode() != 0)
        throw std::runtime_error(("isql-fb failed: " + isql.readAllStandardError()).toStdString());
}

void BM_Attach(benchmark::State& state)
{
    BenchDatabase bench;
    for (auto _ : state) {
        Database db;
        db.Connect(bench.path, kUser, kPassword);
        db.Disconnect();
    }
}
// Wall time, because CPU time of this process would leave out waiting for the disk.
BENCHMARK(BM_Attach)->Unit(benchmark::kMillisecond)->UseRealTime();

// 10,000 rows through one prepared and bound INSERT, in one transaction, committed.
void BM_Insert10k(benchmark::State& state)
{
    constexpr int kInserts = 10000;
    BenchDatabase bench;
    Database db;
    db.Connect(bench.path, kUser, kPassword);
    const QDate day(2026, 1, 1);
    // Runs on across iterations: the second pass writes ids 10000 to 19999. Committed rows stay,
    // so the table grows while the bench runs.
    int id = 0;
    for (auto _ : state) {
        Transaction tr(db, TransactionKind::Write);
        Query insert(db, tr, QStringLiteral("INSERT INTO ROWS_T (ID, NAME, AMOUNT, ON_DAY) VALUES (:ID, :NAME, :AMOUNT, :ON_DAY)"));
        for (int i = 0; i < kInserts; ++i, ++id) {
            insert.SetParam(QStringLiteral("ID"), id);
            insert.SetParam(QStringLiteral("NAME"), QStringLiteral("Row %1").arg(id));
            insert.SetParam(QStringLiteral("AMOUNT"), id * 0.25);
            insert.SetParam(QStringLiteral("ON_DAY"), day.addDays(id % 365));
            insert.ExecQuery();
        }
        tr.Commit();
    }
    state.SetItemsProcessed(state.iterations() * kInserts);
}
BENCHMARK(BM_Insert10k)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BoundInsertAndReadBack(benchmark::State& state)
{
    for (auto _ : state) {
        // Creating the database and attaching are kept out of the time. Each iteration gets its
        // own database, so every pass writes into an empty table.
        state.PauseTiming();
        BenchDatabase bench;
        Database db;
        db.Connect(bench.path, kUser, kPassword);
        state.ResumeTiming();

        Transaction tr(db, TransactionKind::Write);
        Query insert(db, tr, QStringLiteral("INSERT INTO ROWS_T (ID, NAME, AMOUNT, ON_DAY) VALUES (:ID, :NAME, :AMOUNT, :ON_DAY)"));
        const QDate day(2026, 1, 1);
        for (int i = 0; i < kRows; ++i) {
            insert.SetParam(QStringLiteral("ID"), i);
            insert.SetParam(QStringLiteral("NAME"), QStringLiteral("Row %1").arg(i));
            insert.SetParam(QStringLiteral("AMOUNT"), i * 0.25);
            insert.SetParam(QStringLiteral("ON_DAY"), day.addDays(i % 365));
            insert.ExecQuery();
        }
        tr.Commit();
        Query select(db, tr, QStringLiteral("SELECT ID, NAME, AMOUNT, ON_DAY FROM ROWS_T"));
        qint64 sum = 0;
        // Adding the id and the name length makes the loop use both values of every row. The ids
        // alone add up to 4,999,950,000, which is too large for 32 bits, hence qint64.
        for (select.ExecQuery(); !select.Eof(); select.Next())
            sum += select.Fields(0).AsInt64() + select.Fields(1).AsString().size();
        tr.Commit();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_BoundInsertAndReadBack)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_EngineFloor_ExecuteBlockInIsql(benchmark::State& state)
{
    // SET TERM makes ^ the terminator, so the semicolons inside the block do not end the statement
    // early; it is set back before COMMIT. The one %1 becomes the row count, giving WHILE (I <
    // 100000).
    const QByteArray script = QStringLiteral(
        "SET TERM ^ ;\n"
        "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN\n"
        "  WHILE (I < %1) DO BEGIN\n"
        "    INSERT INTO ROWS_T (ID, NAME, AMOUNT, ON_DAY) VALUES (:I, 'Row ' || :I, :I * 0.25, DATE '2026-01-01' + MOD(:I, 365));\n"
        "    I = I + 1;\n"
        "  END\n"
        "END^\n"
        "SET TERM ; ^\n"
        "COMMIT;\n"
        "SET LIST OFF;\n"
        "SELECT ID, NAME, AMOUNT, ON_DAY FROM ROWS_T;\n")
                                   .arg(kRows)
                                   .toLatin1();
    for (auto _ : state) {
        state.PauseTiming();
        BenchDatabase bench;
        state.ResumeTiming();
        // The time includes starting isql-fb, its attach and the printing of all selected rows as
        // text.
        runIsql(bench.path, script);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_EngineFloor_ExecuteBlockInIsql)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_IsqlScriptOfInserts(benchmark::State& state)
{
    QByteArray script;
    // With five-digit ids a line comes to just under 100 bytes, so the array need not grow while
    // it is filled.
    script.reserve(kRows * 100);
    const QDate day(2026, 1, 1);
    // The script is built once, outside the timed loop. The first arg fills both places of %1: i =
    // 3 gives VALUES (3, 'Row 3', 0.75, '2026-01-04'). There is no select, so reading back is not
    // part of this figure.
    for (int i = 0; i < kRows; ++i)
        script += QStringLiteral("INSERT INTO ROWS_T (ID, NAME, AMOUNT, ON_DAY) VALUES (%1, 'Row %1', %2, '%3');\n")
                      .arg(i)
                      .arg(i * 0.25)
                      .arg(day.addDays(i % 365).toString(Qt::ISODate))
                      .toLatin1();
    script += "COMMIT;\n";
    for (auto _ : state) {
        state.PauseTiming();
        BenchDatabase bench;
        state.ResumeTiming();
        runIsql(bench.path, script);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_IsqlScriptOfInserts)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

// No QCoreApplication is created; runIsql manages without an event loop because it uses the
// blocking waitForFinished.
BENCHMARK_MAIN();
