// 100,000 inserts in one transaction, 100,000 get-equal by key and a full get-next walk, through
// BTRCALL and through SQLite directly (a table with the record and an indexed key column).
// BM_InsertAgainstBare: 9 rounds, each the 100,000 inserts through BTRCALL, through SQLite directly,
// and through SQLite directly into a table of the data file's own shape (a version column, the key
// with its duplicate number, the unique index on both), so that each ratio compares runs made under
// the same load; ratio and ratio_same_shape are the medians of the rounds' ratios of BTRCALL to the
// two, the *_ms figures the medians of the times, load_before and load_after the one-minute load
// average around the rounds. Each run's file is made, and removed, outside its time.
#include "bench/support/Rounds.h"
#include "platform/btrieve/BtrCall.h"
#include "platform/btrieve/Statuses.h"
#include "platform/btrieve/fixture/DataFileBuilder.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

using namespace platform::btrieve;
namespace fx = platform::btrieve::fixture;

constexpr int Records = 100000;
constexpr int RecLen = 100;

void KeyText(int n, char* out) { std::snprintf(out, 9, "K%07d", n); }

// Record n: its 8-character code first, then filler.
void MakeRecord(int n, char* record)
{
    std::memset(record, 'r', RecLen);
    KeyText(n, record);
}

std::vector<int> Shuffled()
{
    std::vector<int> order(Records);
    for (int i = 0; i < Records; ++i)
        order[size_t(i)] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937(42));
    return order;
}

void Check(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(what);
}

struct BtrieveFile {
    char pos[128] = {};
    char key[255] = {};
    char data[RecLen] = {};

    int16_t call(uint16_t operation, uint32_t length = RecLen, int keyNumber = 0)
    {
        return ZynBtrCall(operation, pos, data, &length, key, 255, int8_t(keyNumber));
    }
    void open(const QString& path)
    {
        std::memset(key, 0, sizeof key);
        const QByteArray name = QFile::encodeName(path);
        std::memcpy(key, name.constData(), size_t(name.size()));
        Check(call(op::Open, 1) == 0, "open");
    }
};

QString CreateBtrieve(const QTemporaryDir& dir)
{
    const QString path = dir.filePath("bench.dat");
    fx::CreateDataFile(path, {RecLen, {{{{0, 8}}}}});
    return path;
}

void InsertBtrieve(const QString& path)
{
    BtrieveFile f;
    f.open(path);
    Check(f.call(op::BeginTransaction + op::ConcurrentBias, 0) == 0, "begin");
    for (int i : Shuffled()) {
        MakeRecord(i, f.data);
        Check(f.call(op::Insert, RecLen, -1) == 0, "insert");
    }
    Check(f.call(op::EndTransaction, 0) == 0, "end");
    f.call(op::Close);
}

struct SqliteFile {
    sqlite3* db = nullptr;
    explicit SqliteFile(const QString& path)
    {
        Check(sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK, "sqlite open");
    }
    ~SqliteFile() { sqlite3_close(db); }
    sqlite3_stmt* prepare(const char* sql)
    {
        sqlite3_stmt* s = nullptr;
        Check(sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK, sql);
        return s;
    }
};

// The bare table: the record and an indexed key column.
constexpr const char* BareTable = "CREATE TABLE records(id INTEGER PRIMARY KEY, data BLOB NOT NULL, k BLOB);"
                                  "CREATE UNIQUE INDEX records_k ON records(k)";
constexpr const char* BareInsert = "INSERT INTO records(data,k) VALUES(?1,?2)";
// The data file's own shape: a record version, and the key with its duplicate number, indexed together.
constexpr const char* SameShapeTable = "CREATE TABLE records(id INTEGER PRIMARY KEY, ver INTEGER NOT NULL, data BLOB NOT NULL,"
                                       " k0 BLOB, s0 INTEGER); CREATE UNIQUE INDEX records_k0 ON records(k0, s0)";
constexpr const char* SameShapeInsert = "INSERT INTO main.records(ver,data,k0,s0) VALUES(1,?1,?2,0)";

QString CreateSqlite(const QTemporaryDir& dir, const char* schema = BareTable)
{
    const QString path = dir.filePath("bench.sqlite");
    SqliteFile f(path);
    sqlite3_exec(f.db, schema, nullptr, nullptr, nullptr);
    return path;
}

// Every record inserted in one transaction: the record, and its first 8 bytes as the key.
void InsertSqlite(const QString& path, const char* insert = BareInsert)
{
    SqliteFile f(path);
    sqlite3_exec(f.db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* s = f.prepare(insert);
    char record[RecLen];
    for (int i : Shuffled()) {
        MakeRecord(i, record);
        sqlite3_bind_blob(s, 1, record, RecLen, SQLITE_STATIC);
        sqlite3_bind_blob(s, 2, record, 8, SQLITE_STATIC);
        Check(sqlite3_step(s) == SQLITE_DONE, "insert");
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    Check(sqlite3_exec(f.db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK, "commit");
}

// Milliseconds of `insert` into a file `create` makes in a folder of its own (not timed).
template <typename Create, typename Insert>
double TimedInserts(Create create, Insert insert)
{
    QTemporaryDir dir;
    const QString path = create(dir);
    const auto start = std::chrono::steady_clock::now();
    insert(path);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_Insert100k_Btrieve(benchmark::State& state)
{
    for (auto _ : state)
        state.SetIterationTime(TimedInserts(CreateBtrieve, InsertBtrieve) / 1000.0);
}

void BM_Insert100k_Sqlite(benchmark::State& state)
{
    for (auto _ : state)
        state.SetIterationTime(TimedInserts([](const QTemporaryDir& dir) { return CreateSqlite(dir); },
                                            [](const QString& path) { InsertSqlite(path); }) / 1000.0);
}

void BM_GetEqual100k_Btrieve(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = CreateBtrieve(dir);
    InsertBtrieve(path);
    BtrieveFile f;
    f.open(path);
    const std::vector<int> order = Shuffled();
    for (auto _ : state) {
        for (int i : order) {
            KeyText(i, f.key);
            Check(f.call(op::GetEqual) == 0, "get equal");
        }
    }
    f.call(op::Close);
}

void BM_GetEqual100k_Sqlite(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = CreateSqlite(dir);
    InsertSqlite(path);
    SqliteFile f(path);
    sqlite3_stmt* s = f.prepare("SELECT data FROM records WHERE k=?1");
    const std::vector<int> order = Shuffled();
    char key[9], record[RecLen];
    for (auto _ : state) {
        for (int i : order) {
            KeyText(i, key);
            sqlite3_bind_blob(s, 1, key, 8, SQLITE_STATIC);
            Check(sqlite3_step(s) == SQLITE_ROW, "select");
            std::memcpy(record, sqlite3_column_blob(s, 0), RecLen);
            sqlite3_reset(s);
        }
    }
    benchmark::DoNotOptimize(record);
    sqlite3_finalize(s);
}

void BM_Walk_Btrieve(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = CreateBtrieve(dir);
    InsertBtrieve(path);
    BtrieveFile f;
    f.open(path);
    for (auto _ : state) {
        int n = 0;
        for (int16_t st = f.call(op::GetFirst); st == 0; st = f.call(op::GetNext))
            ++n;
        Check(n == Records, "walk");
    }
    f.call(op::Close);
}

void BM_Walk_Sqlite(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = CreateSqlite(dir);
    InsertSqlite(path);
    SqliteFile f(path);
    sqlite3_stmt* s = f.prepare("SELECT data FROM records ORDER BY k");
    char record[RecLen];
    for (auto _ : state) {
        int n = 0;
        while (sqlite3_step(s) == SQLITE_ROW) {
            std::memcpy(record, sqlite3_column_blob(s, 0), RecLen);
            ++n;
        }
        sqlite3_reset(s);
        Check(n == Records, "walk");
    }
    benchmark::DoNotOptimize(record);
    sqlite3_finalize(s);
}

void BM_InsertAgainstBare(benchmark::State& state)
{
    std::vector<double> btrieve, sqlite, sameShape, ratios, sameShapeRatios;
    const double loadBefore = bench::LoadAverage();
    for (auto _ : state) {
        btrieve.push_back(TimedInserts(CreateBtrieve, InsertBtrieve));
        sqlite.push_back(TimedInserts([](const QTemporaryDir& dir) { return CreateSqlite(dir); },
                                      [](const QString& path) { InsertSqlite(path); }));
        sameShape.push_back(TimedInserts([](const QTemporaryDir& dir) { return CreateSqlite(dir, SameShapeTable); },
                                         [](const QString& path) { InsertSqlite(path, SameShapeInsert); }));
        ratios.push_back(btrieve.back() / sqlite.back());
        sameShapeRatios.push_back(btrieve.back() / sameShape.back());
    }
    state.counters["same_shape_ms"] = bench::Median(sameShape);
    state.counters["ratio_same_shape"] = bench::Median(sameShapeRatios);
    state.counters["btrieve_ms"] = bench::Median(btrieve);
    state.counters["sqlite_ms"] = bench::Median(sqlite);
    state.counters["ratio"] = bench::Median(ratios);
    state.counters["load_before"] = loadBefore;
    state.counters["load_after"] = bench::LoadAverage();
}

BENCHMARK(BM_Insert100k_Btrieve)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_Insert100k_Sqlite)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_GetEqual100k_Btrieve)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GetEqual100k_Sqlite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Walk_Btrieve)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Walk_Sqlite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_InsertAgainstBare)->Unit(benchmark::kMillisecond)->Iterations(9);

} // namespace

BENCHMARK_MAIN();
