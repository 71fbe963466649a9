// Rating 10,000 timesheet entries as the posting pipeline rates them: call-out and out-of-hours
// rules, contract bands, then the rate lookup with default quantity, charge unit, minimum charge,
// terms, bill type and tax code. Customers with own rates, employees with own rates, rate groups,
// contracts and out-of-hours bands are mixed.
//
// BM_RateEntries/rows:<rows>/index:<0|1>: the month holds <rows> billed entries: the same 2,000 of the
// rated customers at every size, the rest of 1,000 other customers, so the figures show what other
// customers' entries cost the rating (nothing, once the used hours reach one account's month
// directly); index:0 on a database without the index of one account's entries by work date
// (IDX_BILLING12), as databases made before it are.
//
// BM_RatingAgainstFloor: five rounds, each rating the entries and then running three floors of the
// recorded look-ups (each statement with its values); the first two run inside the engine in one PSQL
// block that takes them from a table in the order they ran:
// - the exact floor: the very look-ups a rating runs today, one save at a time (each fact read once
//   per save);
// - the plain floor: the look-ups of a rating without a save around it, every routine reading its
//   facts as it asks them (the rating as it stood when its speed was first measured against a floor).
// - the client floor: the exact floor's look-ups through the client's interfaces alone, each entry's
//   in a read transaction of its own (what any client program that rates save by save pays).
// ratio_exact, ratio_plain and ratio_client are the medians of the rounds' product / floor;
// us_per_entry and the floors' figures are the medians of the rounds too; load_before and load_after
// the one-minute load average around the rounds.
//
// The data layer's statement calls (execute, fetch, free) are wrapped at link time and timed, so the
// figures separate the bare queries that the look-ups run from the rating's own work; the wrapping
// also records the look-ups for the floor.
#include "bench/support/Rounds.h"
#include "desktop/core/ContractRating.h"
#include "desktop/core/OutOfHours.h"
#include "desktop/core/Rating.h"
#include "desktop/core/RatingScope.h"
#include "desktop/core/ufbData.h"

#include "platform/firebird/FbApi.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Reader.h"
#include "platform/firebird/Script.h"
#include "platform/firebird/StatementCache.h"
#include "platform/firebird/Transaction.h"
#include "testing/firebird/TempDatabase.h"

#include <QHash>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>

using namespace desktop;
using platform::firebird::Query;
using platform::firebird::Transaction;
using platform::firebird::TransactionKind;

// ---- time spent inside the data layer's statement calls, and the look-ups recorded for the floor ---

namespace {
std::chrono::nanoseconds g_dbTime{0};
long g_executes = 0;

struct DbClock {
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    ~DbClock() { g_dbTime += std::chrono::steady_clock::now() - start; }
};

// One statement as the rating ran it: its text, its values by name, and the types of its columns.
struct Shape {
    QString sql;
    QStringList params;             // distinct, in the order of the text
    std::vector<int> paramTypes;    // QMetaType ids; Void while only NULL was seen
    std::vector<int> columnTypes;   // likewise
};
struct Recording {
    bool on = false;
    std::vector<Shape> shapes;
    QHash<QString, int> shapeOf;
    std::vector<std::pair<int, QVariantList>> lookups; // shape and values, in the order they ran
    std::vector<size_t> entryStarts;                    // the first look-up of each entry rated
    long rows = 0;                                      // rows the look-ups gave
    QHash<const Query*, QHash<QString, QVariant>> bound;
};
Recording g_recording;

void noteType(int& seen, const QVariant& value)
{
    if (!value.isNull() && seen == QMetaType::Void)
        seen = value.typeId();
}

void recordExecute(const Query* q)
{
    Recording& r = g_recording;
    auto it = r.shapeOf.constFind(q->SQL());
    if (it == r.shapeOf.cend()) {
        Shape s;
        s.sql = q->SQL();
        for (const QString& name : q->ParamNames())
            if (!s.params.contains(name))
                s.params << name;
        s.paramTypes.assign(size_t(s.params.size()), QMetaType::Void);
        r.shapes.push_back(s);
        it = r.shapeOf.insert(q->SQL(), int(r.shapes.size() - 1));
    }
    Shape& s = r.shapes[size_t(*it)];
    const QHash<QString, QVariant> bound = r.bound.value(q);
    QVariantList values;
    for (int i = 0; i < s.params.size(); ++i) {
        values << bound.value(s.params[i]);
        noteType(s.paramTypes[size_t(i)], values.last());
    }
    r.lookups.push_back({*it, values});
}

void recordRow(const Query* q)
{
    if (q->Eof())
        return;
    ++g_recording.rows;
    Shape& s = g_recording.shapes[size_t(g_recording.shapeOf.value(q->SQL()))];
    s.columnTypes.resize(size_t(q->FieldCount()), QMetaType::Void);
    for (int c = 0; c < q->FieldCount(); ++c)
        noteType(s.columnTypes[size_t(c)], q->Row()[size_t(c)]);
}
} // namespace

extern "C" {
void __real__ZN8platform8firebird5Query9ExecQueryEv(Query* self);
void __real__ZN8platform8firebird5Query4NextEv(Query* self);
void __real__ZN8platform8firebird5QueryD1Ev(Query* self);
void __real__ZN8platform8firebird5Query8SetParamERK7QStringRK8QVariant(Query* self, const QString& name, const QVariant& value);

void __wrap__ZN8platform8firebird5Query9ExecQueryEv(Query* self)
{
    ++g_executes;
    if (g_recording.on)
        recordExecute(self);
    {
        DbClock clock;
        __real__ZN8platform8firebird5Query9ExecQueryEv(self);
    }
    if (g_recording.on && self->IsSelect())
        recordRow(self);
}
void __wrap__ZN8platform8firebird5Query4NextEv(Query* self)
{
    {
        DbClock clock;
        __real__ZN8platform8firebird5Query4NextEv(self);
    }
    if (g_recording.on)
        recordRow(self);
}
void __wrap__ZN8platform8firebird5QueryD1Ev(Query* self)
{
    if (g_recording.on)
        g_recording.bound.remove(self);
    DbClock clock;
    __real__ZN8platform8firebird5QueryD1Ev(self);
}
void __wrap__ZN8platform8firebird5Query8SetParamERK7QStringRK8QVariant(Query* self, const QString& name, const QVariant& value)
{
    if (g_recording.on)
        g_recording.bound[self].insert(name.toUpper(), value);
    __real__ZN8platform8firebird5Query8SetParamERK7QStringRK8QVariant(self, name, value);
}
}

namespace {

constexpr int kEntries = 10000;
constexpr int kEmployees = 20;
constexpr int kCustomers = 100;
constexpr int kActivities = 20;
constexpr int kRatedCustomersRows = 2000; // the rated customers' billed rows in the month
const QDate kMonthStart(2026, 3, 1);

// A small deterministic generator, so that every run rates the same entries.
struct Lcg {
    quint32 state = 12345;
    int next(int bound)
    {
        state = state * 1664525u + 1013904223u;
        return static_cast<int>((state >> 8) % static_cast<quint32>(bound));
    }
};

QString emp(int i) { return QStringLiteral("E%1").arg(i, 2, 10, QLatin1Char('0')); }
QString account(int i) { return QStringLiteral("C%1").arg(i, 3, 10, QLatin1Char('0')); }
QString activity(int i) { return QStringLiteral("A%1").arg(i, 2, 10, QLatin1Char('0')); }

struct Entry {
    QString emp, account, code;
    QDate date;
    double start, end;
};

// The company: customers 0..29 have customer rates, 30..49 contracts, the rest only their rate group;
// employees 0..9 have own rates; one work week with out-of-hours bands before 07:00 and after 18:00
// and Saturdays and Sundays off; 2,000 billed rows of these customers already in the month, and
// monthRows - 2,000 of other customers.
class RatingCompany {
public:
    explicit RatingCompany(int monthRows = kRatedCustomersRows, bool accountMonthIndex = true)
    {
        company.connect(data.zynDB);
        if (!accountMonthIndex)
            platform::firebird::ExecuteImmediate(data.zynDB, QStringLiteral("DROP INDEX IDX_BILLING12"));
        Transaction tr(data.zynDB, TransactionKind::Write);
        auto run = [&](const QString& sql, const QVariantList& values) {
            Query q(data.zynDB, tr, sql);
            for (int i = 0; i < values.size(); ++i)
                q.SetParam(QStringLiteral("P%1").arg(i), values[i]);
            q.ExecQuery();
        };
        QString week = QStringLiteral("INSERT INTO WORKWEEK (ID, DESCRIPTION, WORKHOURS");
        QString values = QStringLiteral(") VALUES (1, 'Week', 40");
        for (int d = 1; d <= 7; ++d) {
            week += QStringLiteral(", DAY0%1, DAY0%1START, DAY0%1END").arg(d);
            values += QStringLiteral(", %1, '08:00', '17:00'").arg(d <= 5 ? 1 : 0);
        }
        run(week + values + QLatin1Char(')'), {});
        for (int d = 1; d <= 5; ++d) {
            run(QStringLiteral("INSERT INTO WORKOUTHOURS (WORKWEEK, DAYNO, HRSSTART, HRSEND) VALUES (1, :P0, '00:00', '07:00')"), {d});
            run(QStringLiteral("INSERT INTO WORKOUTHOURS (WORKWEEK, DAYNO, HRSSTART, HRSEND) VALUES (1, :P0, '18:00', '23:59')"), {d});
        }
        run(QStringLiteral("INSERT INTO TERMCODES (ID, TERMTYPE, TERMDAYS, TERMPERCENT) VALUES (1, 1, 30, 2.5)"), {});
        for (int e = 0; e < kEmployees; ++e)
            run(QStringLiteral("INSERT INTO ZYNUSERS (EMPID, FULLNAME, WORKWEEK) VALUES (:P0, :P0, 1)"), {emp(e)});
        for (int a = 0; a < kActivities; ++a) {
            run(QStringLiteral("INSERT INTO ACTIVITY (ACTIVITYCODE, BILLTYPE, TAXCODE, CALLOUT) VALUES (:P0, 1, 1, :P1)"),
                {activity(a), a == 0 ? 1 : 0});
            for (int g = 0; g < 5; ++g)
                run(QStringLiteral("INSERT INTO ACTIVITYRATE (RATEID, ACTIVITYCODE, RATE, OTRATE, CHARGEUNIT, MINCHARGE, TERMCODE)"
                                   " VALUES (:P0, :P1, :P2, :P3, :P4, :P5, :P6)"),
                    {QStringLiteral("G%1").arg(g), activity(a), 500.0 + a, 750.0 + a, a % 2 ? 0.25 : 0.0, a % 3 ? 0.5 : 0.0,
                     a % 4 ? QVariant() : QVariant(1)});
        }
        for (int c = 0; c < kCustomers; ++c)
            run(QStringLiteral("INSERT INTO ACCCUSTOMER (ACCOUNTNR, NAME, RATEID, TERMCODE, NOOTHRS) VALUES (:P0, :P0, :P1, :P2, :P3)"),
                {account(c), QStringLiteral("G%1").arg(c % 5), c % 7 ? QVariant() : QVariant(1), c % 11 == 0 ? 1 : 0});
        for (int c = 0; c < 30; ++c)
            for (int a = 0; a < kActivities; a += 2)
                run(QStringLiteral("INSERT INTO CUSTOMERRATE (ACCOUNTNR, EMPID, RATETYPE, RATEID, RATEVALUE, OTRATE)"
                                   " SELECT :P0, ID, 1, :P1, :P2, 0 FROM ZYNUSERS WHERE EMPID = :P3"),
                    {account(c), activity(a), 600.0 + c, emp(c % kEmployees)});
        for (int e = 0; e < 10; ++e)
            for (int a = 1; a < kActivities; a += 2)
                run(QStringLiteral("INSERT INTO EMPLOYEERATE (USERID, RATETYPE, RATEID, RATEVALUE, OTRATE)"
                                   " SELECT ID, 1, :P0, :P1, 0 FROM ZYNUSERS WHERE EMPID = :P2"),
                    {activity(a), 550.0 + e, emp(e)});
        for (int c = 30; c < 50; ++c) {
            run(QStringLiteral("INSERT INTO CUSTCONTRACT (ACCOUNTNR, EMPID, BILLABLE, BILLHIGH, RATEDEFAULT, RATEOVERHRS,"
                               " CONTRACTSTART, CONTRACTEND, BLOCKED) VALUES (:P0, NULL, 0, 40, 400, 650, '2026-01-01', '2026-12-31', 0)"),
                {account(c)});
            run(QStringLiteral("INSERT INTO CUSTCONTRACT (ACCOUNTNR, EMPID, BILLABLE, BILLHIGH, RATEDEFAULT, RATEOVERHRS,"
                               " CONTRACTSTART, CONTRACTEND, BLOCKED) VALUES (:P0, :P1, 41, 80, 380, 620, '2026-01-01', '2026-12-31', 0)"),
                {account(c), emp(c % kEmployees)});
        }
        Lcg random;
        for (int i = 0; i < kRatedCustomersRows; ++i)
            run(QStringLiteral("INSERT INTO BILLING (ACCOUNTNR, EMPID, RATEID, WORKDATE, BILLTYPE, RATETYPE, QTY, HOURS)"
                               " VALUES (:P0, :P1, :P2, :P3, 1, 1, :P4, :P4)"),
                {account(random.next(kCustomers)), emp(random.next(kEmployees)), activity(random.next(kActivities)),
                 kMonthStart.addDays(random.next(31)), 0.5 * (1 + random.next(8))});
        tr.Commit();
        // Other customers' entries of the month, spread over its days, employees and codes.
        platform::firebird::ExecuteImmediate(
            data.zynDB, QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
                                       "INSERT INTO BILLING (ACCOUNTNR, EMPID, RATEID, WORKDATE, BILLTYPE, RATETYPE, QTY, HOURS) "
                                       "VALUES ('O' || LPAD(MOD(:I, 1000), 4, '0'), 'E' || LPAD(MOD(:I, %2), 2, '0'), "
                                       "'A' || LPAD(MOD(:I * 7, %3), 2, '0'), DATEADD(MOD(:I * 13, 31) DAY TO DATE '%4'), "
                                       "1, 1, 1.5, 1.5); I = I + 1; END END")
                            .arg(monthRows - kRatedCustomersRows)
                            .arg(kEmployees)
                            .arg(kActivities)
                            .arg(kMonthStart.toString(Qt::ISODate)));

        Lcg pick{777};
        for (int i = 0; i < kEntries; ++i) {
            const double start = (6 * 60 + 15 * pick.next(48)) / 1440.0; // 06:00 .. 17:45
            entries.push_back({emp(pick.next(kEmployees)), account(pick.next(kCustomers)), activity(pick.next(kActivities)),
                               kMonthStart.addDays(pick.next(31)), start, start + (30 + 15 * pick.next(16)) / 1440.0});
        }
    }

    testing_support::TempDatabase company = testing_support::TempDatabase::Company();
    TfbData data;
    std::vector<Entry> entries;
};

// One entry as the posting pipeline rates it, in one rating scope as a save does (or without one, each
// routine reading as it asks); gives its amount after terms.
[[gnu::noinline]] double rateEntry(const Entry& e, bool asASave = true)
{
    std::optional<RatingScope> save;
    if (asASave)
        save.emplace();
    bool outOfHours = false;
    if (!IsCallOutActivity(e.code)) {
        OutOfHoursSpans spans;
        if (CheckOutOfHours(e.emp, e.account, e.date, e.start, e.end, spans))
            outOfHours = spans.wholeDay || IsWithinOutOfHoursBand(e.emp, e.date, e.start, e.end);
    }
    const double hours = (e.end - e.start) * 24.0;
    ContractAnswer contract;
    double rate = 0;
    if (ApplyCustomerContract(0, e.account, e.emp, e.date, e.code, hours, contract) && contract.fittingHours > 0)
        rate = contract.defaultRate;
    else
        rate = GetActivityRate(e.code, e.emp, e.account, outOfHours);
    double qty = hours;
    if (qty == 0)
        qty = GetDefaultQty(e.code, e.emp, e.account, kRateActivity);
    if (const double rounded = RoundToChargeUnit(e.code, e.account, qty))
        qty = rounded;
    qty = std::max(qty, GetMinCharge(e.code, e.account));
    benchmark::DoNotOptimize(GetDefaultBillType(e.account, e.code, kRateActivity));
    benchmark::DoNotOptimize(GetCodeTaxCode(kRateActivity, e.code));
    return CalcTermsPayment(e.code, e.account, qty * rate);
}

// Rates every entry; gives the microseconds per entry and fills the counters of the data layer's share.
double rateAll(const RatingCompany& company, benchmark::State& state)
{
    g_dbTime = std::chrono::nanoseconds{0};
    g_executes = 0;
    const auto start = std::chrono::steady_clock::now();
    double total = 0;
    for (const Entry& e : company.entries)
        total += rateEntry(e);
    benchmark::DoNotOptimize(total);
    const double all = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    const double db = std::chrono::duration<double, std::micro>(g_dbTime).count();
    state.counters["query_us_per_entry"] = db / kEntries;
    state.counters["own_us_per_entry"] = (all - db) / kEntries;
    state.counters["queries_per_entry"] = static_cast<double>(g_executes) / kEntries;
    return all / kEntries;
}

void BM_RateEntries(benchmark::State& state)
{
    RatingCompany company(int(state.range(0)), state.range(1) != 0);
    for (auto _ : state) {
        state.counters["load_before"] = bench::LoadAverage();
        state.counters["us_per_entry"] = rateAll(company, state);
        state.counters["entries"] = kEntries;
    }
}
BENCHMARK(BM_RateEntries)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime()
    ->ArgNames({"rows", "index"})
    ->ArgsProduct({{2000, 10000, 50000}, {1, 0}});

// What the saves' own read transactions cost the rating: the same entries rated, each in its own
// scope as before, with the read transaction started once around them all (the scope then leaves it
// running), so that no save starts or commits one. Not how the program rates (a save sees what was
// committed before it either way, but a transaction left running between saves is not the rule):
// us_per_entry here less BM_RateEntries/2000's is the share of the per-save transaction.
void BM_RateEntriesInOneTransaction(benchmark::State& state)
{
    RatingCompany company;
    for (auto _ : state) {
        state.counters["load_before"] = bench::LoadAverage();
        company.data.TransRead.Start();
        state.counters["us_per_entry"] = rateAll(company, state);
        company.data.TransRead.Commit();
    }
}
BENCHMARK(BM_RateEntriesInOneTransaction)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// ---- the floor: the recorded look-ups run inside the engine ---------------------------------------

QString psqlType(int typeId)
{
    switch (typeId) {
    case QMetaType::Int:
    case QMetaType::Bool:
        return QStringLiteral("INTEGER");
    case QMetaType::LongLong:
        return QStringLiteral("BIGINT");
    case QMetaType::Double:
        return QStringLiteral("DOUBLE PRECISION");
    case QMetaType::QDate:
        return QStringLiteral("DATE");
    case QMetaType::QTime:
        return QStringLiteral("TIME");
    case QMetaType::QDateTime:
        return QStringLiteral("TIMESTAMP");
    default:
        return QStringLiteral("VARCHAR(200)");
    }
}

QVariant asText(const QVariant& value)
{
    if (value.isNull())
        return {};
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().toString(Qt::ISODate);
    if (value.typeId() == QMetaType::Double)
        return QString::number(value.toDouble(), 'g', 17);
    return value.toString();
}

// A floor: the PSQL block that runs the recorded look-ups, how many there were, and the recording.
struct Floor {
    QString block;
    size_t lookups = 0;
    Recording recorded;
};

// Rates the entries once with the look-ups recorded (as saves, or without a save around them), stores
// their values in the table and gives the PSQL block that runs them in the order they ran; the block
// fails unless they give the same rows.
Floor recordFloor(RatingCompany& company, bool asSaves, const QString& table)
{
    g_recording = Recording{};
    g_recording.on = true;
    for (const Entry& e : company.entries) {
        g_recording.entryStarts.push_back(g_recording.lookups.size());
        rateEntry(e, asSaves);
    }
    g_recording.on = false;
    const Recording& r = g_recording;

    int valueColumns = 1;
    for (const Shape& s : r.shapes)
        valueColumns = std::max(valueColumns, int(s.params.size()));
    QString columns, slotList, slotVars, declarations, branches;
    for (int v = 1; v <= valueColumns; ++v) {
        columns += QStringLiteral(", V%1 VARCHAR(200)").arg(v);
        slotList += QStringLiteral(", V%1").arg(v);
        slotVars += QStringLiteral(", :V%1").arg(v);
        declarations += QStringLiteral("DECLARE V%1 VARCHAR(200); ").arg(v);
    }
    platform::firebird::ExecuteImmediate(company.data.zynDB,
                                         QStringLiteral("CREATE TABLE %1 (SHAPE INTEGER%2)").arg(table, columns));
    {
        Transaction tr(company.data.zynDB, TransactionKind::Write);
        QString marks;
        for (int v = 1; v <= valueColumns; ++v)
            marks += QStringLiteral(", :V%1").arg(v);
        Query insert(company.data.zynDB, tr, QStringLiteral("INSERT INTO %1 (SHAPE%2) VALUES (:SHAPE%3)").arg(table, slotList, marks));
        for (const auto& [shape, values] : r.lookups) {
            insert.SetParam(QStringLiteral("SHAPE"), shape);
            for (int v = 1; v <= valueColumns; ++v)
                insert.SetParam(QStringLiteral("V%1").arg(v), v <= values.size() ? asText(values[v - 1]) : QVariant());
            insert.ExecQuery();
        }
        tr.Commit();
    }
    for (size_t k = 0; k < r.shapes.size(); ++k) {
        const Shape& s = r.shapes[k];
        QStringList order;
        const QString marked = platform::firebird::ParseParams(s.sql, &order);
        QString sql;
        int next = 0;
        for (const QChar c : marked) // the parsed text has "?" only where a value goes
            sql += c == QLatin1Char('?') ? QStringLiteral(":S%1_%2").arg(k).arg(order[next++]) : QString(c);
        QString assign, into;
        for (int p = 0; p < s.params.size(); ++p) {
            declarations += QStringLiteral("DECLARE S%1_%2 %3; ").arg(k).arg(s.params[p], psqlType(s.paramTypes[size_t(p)]));
            assign += QStringLiteral("S%1_%2 = V%3; ").arg(k).arg(s.params[p]).arg(p + 1);
        }
        for (size_t c = 0; c < s.columnTypes.size(); ++c) {
            declarations += QStringLiteral("DECLARE S%1_O%2 %3; ").arg(k).arg(c).arg(psqlType(s.columnTypes[c]));
            into += QStringLiteral("%1:S%2_O%3").arg(c ? QStringLiteral(", ") : QString()).arg(k).arg(c);
        }
        if (s.columnTypes.empty()) { // no row was ever given: the output is only counted
            declarations += QStringLiteral("DECLARE S%1_ONE INTEGER; ").arg(k);
            sql = QStringLiteral("SELECT 1 FROM (%1)").arg(sql);
            into = QStringLiteral(":S%1_ONE").arg(k);
        }
        branches += QStringLiteral("%1IF (SHAPE = %2) THEN BEGIN %3FOR %4 INTO %5 DO N = N + 1; END ")
                        .arg(k ? QStringLiteral("ELSE ") : QString())
                        .arg(k)
                        .arg(assign, sql, into);
    }
    // The table is read in the order it was written (no ORDER BY: a fresh table is walked so).
    const QString block = QStringLiteral("EXECUTE BLOCK AS DECLARE N INTEGER = 0; DECLARE SHAPE INTEGER; %1 BEGIN "
                                         "FOR SELECT SHAPE%2 FROM %3 INTO :SHAPE%4 DO BEGIN %5 END "
                                         "IF (N <> %6) THEN N = 1 / 0; END") // the same rows as the rating read, or the block fails
                              .arg(declarations, slotList, table, slotVars, branches)
                              .arg(r.rows);
    return {block, r.lookups.size(), r};
}

// Runs a floor; gives the microseconds per entry.
double runFloor(RatingCompany& company, const Floor& floor)
{
    const auto start = std::chrono::steady_clock::now();
    platform::firebird::ExecuteImmediate(company.data.zynDB, floor.block);
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / kEntries;
}

// ---- the client floor: the recorded look-ups through the client's interfaces alone ----------------

// The exact floor's look-ups as any client program must run them: each statement prepared once, with
// its values passed as text (the engine converts them, as the block's variables do); each run fills
// the input message, opens the cursor, fetches every row and closes it; each entry's look-ups in a
// read transaction of their own, started and committed as a save does. No data layer, no rating.
class ClientFloor {
public:
    ClientFloor(RatingCompany& company, const Floor& floor) : m_company(company), m_floor(floor)
    {
        using namespace platform::firebird;
        Transaction& tr = company.data.TransRead;
        tr.Start();
        fbCall([&](auto* st) {
            for (const Shape& shape : floor.recorded.shapes) {
                Prepared p;
                QStringList order;
                const QByteArray sql = ParseParams(shape.sql, &order).toUtf8();
                p.statement.reset(company.data.zynDB.attachment()->prepare(st, tr.handle(), 0, sql.constData(), 3,
                                                                           Firebird::IStatement::PREPARE_PREFETCH_METADATA));
                FbRef<Firebird::IMessageMetadata> in(p.statement->getInputMetadata(st));
                FbRef<Firebird::IMetadataBuilder> text(in->getBuilder(st));
                for (unsigned i = 0; i < in->getCount(st); ++i) {
                    text->setType(st, i, SQL_VARYING);
                    text->setScale(st, i, 0);
                    text->setLength(st, i, kTextLength);
                }
                p.in.reset(text->getMetadata(st));
                p.out.reset(p.statement->getOutputMetadata(st));
                p.input.resize(p.in->getMessageLength(st));
                p.output.resize(p.out->getMessageLength(st));
                for (unsigned i = 0; i < p.in->getCount(st); ++i) {
                    const int value = int(shape.params.indexOf(order[int(i)]));
                    if (value < 0)
                        throw std::runtime_error("a look-up's value was not recorded");
                    p.places.push_back({p.in->getOffset(st, i), p.in->getNullOffset(st, i), value});
                }
                m_prepared.push_back(std::move(p));
            }
            return 0;
        });
        tr.Commit();
        // The values as the text each look-up passes, made before the runs are timed.
        for (const auto& [shape, values] : floor.recorded.lookups) {
            std::vector<std::optional<QByteArray>> texts;
            for (const QVariant& v : values) {
                texts.push_back(v.isNull() ? std::nullopt : std::optional(asText(v).toString().toUtf8()));
                if (texts.back() && texts.back()->size() > kTextLength)
                    throw std::runtime_error("a look-up's value is longer than the floor passes");
            }
            m_texts.push_back(std::move(texts));
        }
    }

    // Runs the look-ups; gives the microseconds per entry, or a negative figure when they did not
    // give the rows the rating read.
    double Run()
    {
        using namespace platform::firebird;
        Transaction& tr = m_company.data.TransRead;
        const Recording& r = m_floor.recorded;
        long rows = 0;
        const auto start = std::chrono::steady_clock::now();
        fbCall([&](auto* st) {
            for (size_t e = 0; e < r.entryStarts.size(); ++e) {
                const size_t end = e + 1 < r.entryStarts.size() ? r.entryStarts[e + 1] : r.lookups.size();
                tr.Start();
                for (size_t k = r.entryStarts[e]; k < end; ++k)
                    rows += RunLookup(st, m_prepared[size_t(r.lookups[k].first)], m_texts[k], tr.handle());
                tr.Commit();
            }
            return 0;
        });
        const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        return rows == r.rows ? us / double(r.entryStarts.size()) : -1;
    }

private:
    static constexpr unsigned kTextLength = 800; // bytes of each value passed as text

    struct Place {
        unsigned offset, nullOffset;
        int value; // index into the look-up's values
    };
    struct Prepared {
        platform::firebird::FbRef<Firebird::IStatement> statement;
        platform::firebird::FbRef<Firebird::IMessageMetadata> in, out;
        std::vector<unsigned char> input, output;
        std::vector<Place> places;
    };

    template <typename S>
    static long RunLookup(S* st, Prepared& p, const std::vector<std::optional<QByteArray>>& texts, Firebird::ITransaction* tr)
    {
        for (const Place& place : p.places) {
            const std::optional<QByteArray>& text = texts[size_t(place.value)];
            *reinterpret_cast<short*>(p.input.data() + place.nullOffset) = text ? 0 : -1;
            if (text) {
                const auto length = static_cast<unsigned short>(text->size());
                std::memcpy(p.input.data() + place.offset, &length, sizeof length);
                std::memcpy(p.input.data() + place.offset + sizeof length, text->constData(), length);
            }
        }
        Firebird::IResultSet* cursor = p.statement->openCursor(st, tr, p.in.get(), p.input.data(), p.out.get(), 0);
        long rows = 0;
        while (cursor->fetchNext(st, p.output.data()) == Firebird::IStatus::RESULT_OK)
            ++rows;
        cursor->close(st);
        return rows;
    }

    RatingCompany& m_company;
    const Floor& m_floor;
    std::vector<Prepared> m_prepared;
    std::vector<std::vector<std::optional<QByteArray>>> m_texts;
};

void BM_RatingAgainstFloor(benchmark::State& state)
{
    RatingCompany company(int(state.range(0)));
    const Floor exact = recordFloor(company, true, QStringLiteral("RATING_LOOKUPS_EXACT"));
    const Floor plain = recordFloor(company, false, QStringLiteral("RATING_LOOKUPS_PLAIN"));
    ClientFloor client(company, exact);
    std::vector<double> product, exactFloor, plainFloor, clientFloor, exactRatio, plainRatio, clientRatio;
    const double loadBefore = bench::LoadAverage();
    for (auto _ : state) {
        product.push_back(rateAll(company, state));
        exactFloor.push_back(runFloor(company, exact));
        plainFloor.push_back(runFloor(company, plain));
        clientFloor.push_back(client.Run());
        if (clientFloor.back() <= 0) {
            state.SkipWithError("the client floor's look-ups did not give the rows the rating read");
            return;
        }
        exactRatio.push_back(product.back() / exactFloor.back());
        plainRatio.push_back(product.back() / plainFloor.back());
        clientRatio.push_back(product.back() / clientFloor.back());
    }
    state.counters["us_per_entry"] = bench::Median(product);
    state.counters["exact_floor_us"] = bench::Median(exactFloor);
    state.counters["plain_floor_us"] = bench::Median(plainFloor);
    state.counters["ratio_exact"] = bench::Median(exactRatio);
    state.counters["ratio_plain"] = bench::Median(plainRatio);
    state.counters["client_floor_us"] = bench::Median(clientFloor);
    state.counters["ratio_client"] = bench::Median(clientRatio);
    state.counters["lookups_exact"] = double(exact.lookups) / kEntries;
    state.counters["lookups_plain"] = double(plain.lookups) / kEntries;
    state.counters["load_before"] = loadBefore;
    state.counters["load_after"] = bench::LoadAverage();
}
BENCHMARK(BM_RatingAgainstFloor)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime()->Arg(2000);

// ---- one look-up, three ways ----------------------------------------------------------------------

// One bare indexed look-up (bind, execute, fetch, free) as each rating step runs it, with its
// statement from the connection's statement cache.
void runBareLookup(benchmark::State& state, bool preparedEachTime)
{
    RatingCompany company;
    Transaction& tr = company.data.TransRead;
    int i = 0;
    for (auto _ : state) {
        if (preparedEachTime)
            company.data.zynDB.statements().Clear();
        Query q(company.data.zynDB, tr,
                QStringLiteral("SELECT FIRST 1 RATEVALUE FROM CUSTOMERRATE WHERE ACCOUNTNR = :ACCOUNT AND RATETYPE = 1"
                               " AND RATEID = :CODE AND RATEVALUE <> 0 ORDER BY ID"));
        q.SetParam(QStringLiteral("ACCOUNT"), account(i % 30));
        q.SetParam(QStringLiteral("CODE"), activity(2 * (i % 10)));
        q.ExecQuery();
        benchmark::DoNotOptimize(q.Fields(0).AsDouble());
        ++i;
    }
}

void BM_BareLookup(benchmark::State& state) { runBareLookup(state, false); }
BENCHMARK(BM_BareLookup)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same look-up prepared anew each time, as every look-up was before statements were kept.
void BM_BareLookupPreparedEachTime(benchmark::State& state) { runBareLookup(state, true); }
BENCHMARK(BM_BareLookupPreparedEachTime)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The same look-up through the client's own interfaces alone, as the least any program pays for it:
// prepared once, its input message built once; each run fills the message, opens the cursor, fetches
// the row and closes the cursor.
void BM_ClientLookup(benchmark::State& state)
{
    using namespace platform::firebird;
    RatingCompany company;
    Transaction& tr = company.data.TransRead;
    tr.Start();
    fbCall([&](auto* st) {
        FbRef<Firebird::IStatement> statement(company.data.zynDB.attachment()->prepare(
            st, tr.handle(), 0,
            "SELECT FIRST 1 RATEVALUE FROM CUSTOMERRATE WHERE ACCOUNTNR = ? AND RATETYPE = 1 AND RATEID = ? AND RATEVALUE <> 0 ORDER BY ID",
            3, Firebird::IStatement::PREPARE_PREFETCH_METADATA));
        FbRef<Firebird::IMessageMetadata> in(statement->getInputMetadata(st));
        FbRef<Firebird::IMessageMetadata> out(statement->getOutputMetadata(st));
        std::vector<unsigned char> input(in->getMessageLength(st)), output(out->getMessageLength(st));
        const unsigned places[2] = {in->getOffset(st, 0), in->getOffset(st, 1)};
        const unsigned nulls[2] = {in->getNullOffset(st, 0), in->getNullOffset(st, 1)};
        int i = 0;
        for (auto _ : state) {
            const QByteArray values[2] = {account(i % 30).toLatin1(), activity(2 * (i % 10)).toLatin1()};
            for (int v = 0; v < 2; ++v) {
                const auto length = static_cast<unsigned short>(values[v].size());
                std::memcpy(input.data() + places[v], &length, sizeof length);
                std::memcpy(input.data() + places[v] + sizeof length, values[v].constData(), length);
                *reinterpret_cast<short*>(input.data() + nulls[v]) = 0;
            }
            Firebird::IResultSet* cursor = statement->openCursor(st, tr.handle(), in.get(), input.data(), out.get(), 0);
            benchmark::DoNotOptimize(cursor->fetchNext(st, output.data()));
            cursor->close(st);
            ++i;
        }
        return 0;
    });
    tr.Commit();
}
BENCHMARK(BM_ClientLookup)->Unit(benchmark::kMicrosecond)->UseRealTime();

// What a save's read transaction costs, started and committed with nothing run in it: arg 0 in the
// read kind the rating runs in, arg 3 read-only (also read committed with record versions). Each
// start takes a new transaction number, which the engine writes to the database's header page in
// shared mode, whatever the kind.
void BM_SaveTransaction(benchmark::State& state)
{
    RatingCompany company;
    Transaction tr(company.data.zynDB, TransactionKind(state.range(0)));
    for (auto _ : state) {
        tr.Start();
        tr.Commit();
    }
}
BENCHMARK(BM_SaveTransaction)->Unit(benchmark::kMicrosecond)->UseRealTime()->Arg(int(TransactionKind::Read))->Arg(int(TransactionKind::ReadOnly));

// The same look-up run inside the engine, 10,000 times in one PSQL block with the keys of the
// look-ups above; us_per_lookup is one look-up's share (the block is prepared once).
void BM_InEngineLookup(benchmark::State& state)
{
    RatingCompany company;
    constexpr int kLookups = 10000;
    const QString block =
        QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE FOUND INTEGER = 0; DECLARE V DOUBLE PRECISION; BEGIN "
                       "WHILE (I < %1) DO BEGIN V = NULL; "
                       "SELECT FIRST 1 RATEVALUE FROM CUSTOMERRATE WHERE ACCOUNTNR = 'C' || LPAD(MOD(:I, 30), 3, '0')"
                       " AND RATETYPE = 1 AND RATEID = 'A' || LPAD(2 * MOD(:I, 10), 2, '0') AND RATEVALUE <> 0 ORDER BY ID INTO :V; "
                       "IF (V IS NOT NULL) THEN FOUND = FOUND + 1; I = I + 1; END "
                       "IF (FOUND <> %1) THEN FOUND = 1 / 0; END") // every look-up finds its rate, or the block fails
            .arg(kLookups);
    double perLookup = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        platform::firebird::ExecuteImmediate(company.data.zynDB, block);
        perLookup = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / kLookups;
    }
    state.counters["us_per_lookup"] = perLookup; // the last run's
}
BENCHMARK(BM_InEngineLookup)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The same look-up through the read helper, as the core routines run it (transaction already running).
void BM_ReaderLookup(benchmark::State& state)
{
    RatingCompany company;
    platform::firebird::Reader reads(company.data.zynDB, company.data.TransRead);
    company.data.TransRead.StartIfNeeded();
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(reads.Value(QStringLiteral("SELECT FIRST 1 RATEVALUE FROM CUSTOMERRATE WHERE ACCOUNTNR = :ACCOUNT"
                                                            " AND RATETYPE = 1 AND RATEID = :CODE AND RATEVALUE <> 0 ORDER BY ID"),
                                             {{QStringLiteral("ACCOUNT"), account(i % 30)}, {QStringLiteral("CODE"), activity(2 * (i % 10))}})
                                     .AsDouble());
        ++i;
    }
}
BENCHMARK(BM_ReaderLookup)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
