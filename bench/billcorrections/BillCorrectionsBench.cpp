// The billing corrections on a fresh copy of one company database each time:
//  - Reversal: a bill of 1,000 lines (each entry with its note and project) credited whole, against
//    the bare statements of it in one transaction: per line the entry's undone mark, the credit row,
//    the reversed mark, the project actuals, the unbilled copy of the entry and of its note;
//  - Contract: a contract of 100 hours with bands to 5,000 and 20,000 hours over 10,000 entries of 1.5
//    hours, loaded, processed and committed, against the bare statements: one update per entry and
//    the inserts of the split entries.
#include "desktop/billing/BillReversal.h"
#include "desktop/billing/ContractProcess.h"
#include "desktop/core/CoreSettings.h"
#include "desktop/core/FBDefaultLibrary.h"
#include "desktop/core/ufbData.h"

#include "maker/zynTaskDialog.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Script.h"
#include "platform/firebird/Transaction.h"
#include "testing/firebird/TempDatabase.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace desktop;
using platform::firebird::Query;
using platform::firebird::Transaction;
using platform::firebird::TransactionKind;

namespace {

// Times two billing corrections of the application and, for each, the plain SQL doing comparable
// work, so that the pairs can be compared. One seeded company database is built on the first call
// of company(), and each iteration works on a new copy of it made by open(), so no run meets the
// changes of another. The benchmark functions stop the timer while they copy, count results and
// disconnect. main has to prepare the environment and the QApplication before any of them starts.
constexpr int kBillLines = 1000;
// At 1.5 hours each these make 15,000 hours, which pass the 100 hours of the contract and the band
// limit of 5,000 but stay below 20,000. Fewer than 3,334 entries would leave the second band
// unused.
constexpr int kContractEntries = 10000;
// The seeded contract entries fall on March 1 to 31, so this range takes in all of them, while the
// billed lines lie in February.
const QDate kFrom(2026, 3, 1);
const QDate kTo(2026, 3, 31);

// Owns the seeded database, the folder of the working copy and an empty report folder. The seed is
// written once and not touched again; the runs change only the copy.
class CorrectionsCompany {
public:
    CorrectionsCompany()
    {
        FBServerAddress.clear();
        FBAdminUser = testing_support::TempDatabase::user();
        FBAdminPassword = testing_support::TempDatabase::password();
        platform::firebird::Database db;
        company.connect(db);
        // The statements run in the listed order, so customers stand before the project and
        // contract that name them. Billed lines cycle through 28 days, each worth 1.5 x 100 = 150.
        // Contract entries go through the 31 days of March and move one hour later after each
        // round: I = 62 gives March 1, third slot, 10:00 to 11:30. After eight rounds the slots
        // repeat, so many entries share date and times and differ only in their key and text.
        for (const QString& sql :
             {QStringLiteral("INSERT INTO SYSTEMOPT (ID, WARNJOBNR) VALUES (1, 0)"),
              QStringLiteral("INSERT INTO ZYNUSERS (EMPID, FULLNAME, ENABLED) VALUES ('E1', 'Employee E1', 1)"),
              QStringLiteral("INSERT INTO ACTIVITY (ACTIVITYCODE, ACTDESCRIPTION, TAXCODE) VALUES ('A1', 'Consulting', 1)"),
              QStringLiteral("INSERT INTO ACCTAXCODES (TAXCODE, TAXDESCR, TAXRATE) VALUES (1, 'VAT', 15)"),
              QStringLiteral("INSERT INTO ACCCUSTOMER (ACCOUNTNR, NAME) VALUES ('C1', 'Billed Customer')"),
              QStringLiteral("INSERT INTO ACCCUSTOMER (ACCOUNTNR, NAME) VALUES ('C2', 'Contract Customer')"),
              QStringLiteral("INSERT INTO PROJECTS (ID, ACCOUNTNR, PROJECTCODE, PROJECTTITLE) VALUES (1, 'C1', 'P', 'Project')"),
              QStringLiteral("INSERT INTO CONTRACTHEADER (ID, ACCOUNTNO, CONTRACTTXT, FEE, HOURS, EXPIREDATE) VALUES "
                             "(1, 'C2', 'Support', 10000, 100, '2099-12-31')"),
              QStringLiteral("INSERT INTO CONTRACTLINES (ID, HEADERID, HRSSTART, HRSEND, RATETOUSE) VALUES (1, 1, 100, 5000, 120)"),
              QStringLiteral("INSERT INTO CONTRACTLINES (ID, HEADERID, HRSSTART, HRSEND, RATETOUSE) VALUES (2, 1, 5000, 20000, 90)"),
              QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE ID INTEGER; BEGIN WHILE (I < %1) DO BEGIN "
                             "INSERT INTO BILLING (ID, EMPID, ACCOUNTNR, RATEID, RATETYPE, BILLTYPE, BILLABLE, BILLNO, WORKDATE, "
                             "QTY, RATE, TAXCODE, BILLED, READYTOBILL, PROJECTID, PROJECTSTAGE, BRFDESCR) VALUES "
                             "(GEN_ID(GEN_BILLING, 1), 'E1', 'C1', 'A1', 1, 1, 1, 'TB000001', DATEADD(MOD(:I, 28) DAY TO DATE "
                             "'2026-02-01'), 1.5, 100, 1, 1, 1, 1, 0, 'Work item ' || :I) RETURNING ID INTO :ID; "
                             "INSERT INTO BILLINGNOTES (ID, NOTES, WORKTXT) VALUES (:ID, 'What was done for item ' || :I, 'Work'); "
                             "INSERT INTO BILLINGDOCS (BILLID, BILLNO, BILLDATE, DOCTYPE, BILLDISCOUNT, POSTED) VALUES "
                             "(:ID, 'BI000001', '2026-02-28', 103, 0, 1); "
                             "I = I + 1; END END")
                  .arg(kBillLines),
              QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
                             "INSERT INTO BILLING (ID, EMPID, ACCOUNTNR, RATEID, RATETYPE, BILLTYPE, BILLABLE, BILLNO, WORKDATE, "
                             "TIMESTART, TIMEEND, HOURS, HOURSNOCHARGE, QTY, RATE, TAXCODE, BILLED, BRFDESCR) VALUES "
                             "(GEN_ID(GEN_BILLING, 1), 'E1', 'C2', 'A1', 1, 1, 1, 'TB000002', DATEADD(MOD(:I, 31) DAY TO DATE "
                             "'2026-03-01'), DATEADD(MOD(:I / 31, 8) HOUR TO TIME '08:00'), "
                             "DATEADD(90 + 60 * MOD(:I / 31, 8) MINUTE TO TIME '08:00'), 1.5, 0, 1.5, 150, 1, 0, "
                             "'Support item ' || :I); "
                             "I = I + 1; END END")
                  .arg(kContractEntries)})
            platform::firebird::ExecuteImmediate(db, sql);
        // The connection ends here, so that open() later copies a file this object no longer
        // writes to.
        db.Disconnect();
    }

    // Replaces the working copy and connects data to it. The file name is the same each time, so
    // the previous run must have disconnected first, and the old file has to go because
    // QFile::copy does not overwrite an existing one.
    void open(TfbData& data)
    {
        const QString copy = work.filePath(QStringLiteral("run.fdb"));
        QFile::remove(copy);
        QFile::copy(company.path(), copy);
        data.zynDB.Connect(copy, testing_support::TempDatabase::user(), testing_support::TempDatabase::password());
        Transaction tr(data.zynDB, TransactionKind::Write);
        // No WHERE is needed, since the seed puts a single row into SYSTEMOPT. Both folders become
        // the empty one, and the change is committed before the timed part begins.
        Query q(data.zynDB, tr, QStringLiteral("UPDATE SYSTEMOPT SET PDFFOLDER = :F, SHAREDREPORT = :F"));
        q.SetParam(QStringLiteral("F"), noLayouts.path() + QStringLiteral("/"));
        q.ExecQuery();
        tr.Commit();
        desktop::AcceptSharedReportFolder(noLayouts.path()); // as its System Settings window would
    }

    testing_support::TempDatabase company = testing_support::TempDatabase::Company();
    QTemporaryDir work;
    QTemporaryDir noLayouts; // the documents are read, not drawn
};

// Built on first use inside main, after the environment is set. That first call comes from open()
// while the timer is paused, so the seeding is not measured.
CorrectionsCompany& company()
{
    static CorrectionsCompany c;
    return c;
}

// Runs a query whose first column is a number and returns it from the first row. It reads in a
// transaction of its own, so the callers commit their work before they count.
int count(TfbData& data, const QString& sql)
{
    Transaction tr(data.zynDB, TransactionKind::Read);
    Query q(data.zynDB, tr, sql);
    q.ExecQuery();
    return q.Fields(0).AsInteger();
}

// Reads the lines of the bill, moves the credit counter once, then runs six statements for each
// line: 6,000 for 1,000 lines. Creating the statements and committing are part of the measured
// time.
void BM_ReversalBareStatements(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        TfbData data;
        company().open(data);
        auto& db = data.zynDB;
        state.ResumeTiming();
        Transaction tr(db, TransactionKind::Write);
        {
            // Both keys are needed: D.ID finds the document row to mark as reversed, D.BILLID the
            // entry to undo and copy. COALESCE lets a row whose REVERSED is null count as not
            // reversed.
            Query lines(db, tr, QStringLiteral("SELECT D.ID, D.BILLID FROM BILLINGDOCS D JOIN BILLING B ON B.ID = D.BILLID "
                                               "WHERE D.BILLNO = 'BI000001' AND B.BILLED = 1 AND COALESCE(D.REVERSED, 0) = 0"));
            // The credit rows below carry CF000001 and the counter moves on to CF000002. It runs
            // once, as the whole bill becomes one credit document.
            Query counter(db, tr, QStringLiteral("UPDATE SYSTEMOPT SET CREDITNO = 'CF000002'"));
            Query undone(db, tr, QStringLiteral("UPDATE BILLING SET BILLUNDONE = 1, QTYWOFF = 0, RATEWOFF = 0 WHERE ID = :ID"));
            Query credit(db, tr, QStringLiteral("INSERT INTO BILLINGDOCS (BILLID, BILLDATE, BILLNO, DOCTYPE, BILLDISCOUNT, POSTED, "
                                                "NOTTRANSFER) VALUES (:ID, '2026-03-31', 'CF000001', 104, 0, 0, 0)"));
            Query reversed(db, tr, QStringLiteral("UPDATE BILLINGDOCS SET REVERSED = 1 WHERE ID = :ID"));
            // 1.5 and 150 are the hours and value of every seeded line; a change to QTY or RATE in
            // the seed has to be made here too.
            Query project(db, tr, QStringLiteral("UPDATE PROJECTS SET ACTUALHRS = ACTUALHRS - 1.5, ACTUALVALUE = ACTUALVALUE - 150 "
                                                 "WHERE ID = 1"));
            // BILLED and READYTOBILL become 0, so the copy is unbilled again. The insert names no
            // ID, and RETURNING hands back the new key, under which the note is then stored.
            Query copy(db, tr, QStringLiteral("INSERT INTO BILLING (EMPID, ACCOUNTNR, RATEID, RATETYPE, BILLTYPE, BILLABLE, BILLNO, "
                                              "WORKDATE, QTY, RATE, TAXCODE, BILLED, READYTOBILL, PROJECTID, PROJECTSTAGE, BRFDESCR) "
                                              "SELECT EMPID, ACCOUNTNR, RATEID, RATETYPE, BILLTYPE, BILLABLE, BILLNO, WORKDATE, QTY, "
                                              "RATE, TAXCODE, 0, 0, PROJECTID, PROJECTSTAGE, BRFDESCR FROM BILLING WHERE ID = :ID "
                                              "RETURNING ID"));
            Query note(db, tr, QStringLiteral("INSERT INTO BILLINGNOTES (ID, NOTES, WORKTXT) SELECT :NEWID, NOTES, WORKTXT "
                                              "FROM BILLINGNOTES WHERE ID = :ID"));
            // The keys are collected and the select closed before any update, because the loop
            // changes REVERSED, which the select filters on, and inserts into the tables it reads.
            QList<QPair<qint64, qint64>> rows;
            for (lines.ExecQuery(); !lines.Eof(); lines.Next())
                rows.append({lines.Fields(0).AsInt64(), lines.Fields(1).AsInt64()});
            lines.Close();
            counter.ExecQuery();
            for (const auto& [row, entry] : rows) {
                undone.SetParam(QStringLiteral("ID"), entry);
                undone.ExecQuery();
                credit.SetParam(QStringLiteral("ID"), entry);
                credit.ExecQuery();
                reversed.SetParam(QStringLiteral("ID"), row);
                reversed.ExecQuery();
                project.ExecQuery();
                copy.SetParam(QStringLiteral("ID"), entry);
                copy.ExecQuery();
                // The key must be taken from this execution of copy, before the next line runs it
                // again.
                note.SetParam(QStringLiteral("NEWID"), copy.Fields(0).AsInt64());
                note.SetParam(QStringLiteral("ID"), entry);
                note.ExecQuery();
            }
        }
        tr.Commit();
        state.PauseTiming();
        state.counters["credited"] = count(data, QStringLiteral("SELECT COUNT(*) FROM BILLINGDOCS WHERE DOCTYPE = 104"));
        // data leaves its scope only after the timer has resumed, so disconnecting here keeps that
        // work out of the measurement and frees the file for the next open().
        db.Disconnect();
        state.ResumeTiming();
    }
}

// Does the same correction through BillReversal. The report objects are made once outside the
// loop, and the answers to the questions are laid down before the timer resumes, so no dialog
// waits for a user.
void BM_Reversal(benchmark::State& state)
{
    platform::report::Report report;
    platform::report::PdfExport pdf;
    platform::report::OutputUi ui;
    for (auto _ : state) {
        state.PauseTiming();
        TfbData data;
        company().open(data);
        maker::ScriptedTaskMessages messages;
        messages.answer(maker::mrYes).answer(maker::mrYes).answer(maker::mrNo);
        BillReversal undo(data);
        undo.destination = bdWindow;
        state.ResumeTiming();
        undo.Load(QStringLiteral("BI000001"));
        // Every line is ticked, which matches the bare version, where the select takes the whole
        // bill.
        for (ReversalLine& line : undo.lines)
            line.undo = true;
        if (!undo.Undo({report, pdf, ui, {}}))
            state.SkipWithError("the reversal was not committed");
        state.PauseTiming();
        state.counters["credited"] = count(data, QStringLiteral("SELECT COUNT(*) FROM BILLINGDOCS WHERE DOCTYPE = 104"));
        data.zynDB.Disconnect();
        state.ResumeTiming();
    }
}

void BM_ContractBareStatements(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        TfbData data;
        company().open(data);
        auto& db = data.zynDB;
        state.ResumeTiming();
        Transaction tr(db, TransactionKind::Write);
        {
            // Hours are given to the bands in the order of work, so the sorting decides which
            // entries get which rate. ID settles the order of entries with equal date and times.
            Query entries(db, tr, QStringLiteral("SELECT ID, QTY FROM BILLING WHERE BILLED <> 1 AND BILLTYPE = 1 AND ACCOUNTNR = 'C2' "
                                                 "AND WORKDATE BETWEEN :F AND :T ORDER BY WORKDATE, TIMESTART, TIMEEND, ID"));
            Query update(db, tr, QStringLiteral("UPDATE BILLING SET QTY = :QTY, RATE = :RATE, HOURS = :QTY, TIMEEND = TIMEEND, "
                                                "CONTRACTTIME = :CT, TERMSPAYMENT = :TERMS WHERE ID = :ID"));
            Query split(db, tr, QStringLiteral("INSERT INTO BILLING (EMPID, ACCOUNTNR, RATEID, RATETYPE, BILLTYPE, BILLABLE, BILLNO, "
                                               "WORKDATE, TIMESTART, TIMEEND, HOURS, HOURSNOCHARGE, QTY, RATE, TAXCODE, BILLED, BRFDESCR) "
                                               "SELECT EMPID, ACCOUNTNR, RATEID, RATETYPE, BILLTYPE, BILLABLE, BILLNO, WORKDATE, TIMEEND, "
                                               "TIMEEND, 0.5, 0, 0.5, 150, TAXCODE, 0, BRFDESCR FROM BILLING WHERE ID = :ID"));
            entries.SetParam(QStringLiteral("F"), kFrom);
            entries.SetParam(QStringLiteral("T"), kTo);
            QList<qint64> ids;
            for (entries.ExecQuery(); !entries.Eof(); entries.Next())
                ids << entries.Fields(0).AsInt64();
            entries.Close();
            double hours = 0;
            for (qint64 id : ids) {
                hours += 1.5;
                // The running total includes the current entry. Entry 66 reaches 99 hours and is
                // fixed, entry 67 reaches 100.5 and gets 120, entry 3,333 reaches 4,999.5 and
                // still gets 120, entry 3,334 reaches 5,001 and gets 90. The fixed rate of 100
                // equals the fee of 10,000 over 100 hours. Sums of 1.5 are exact in a double, so
                // the comparisons do not drift.
                const bool fixed = hours <= 100;
                update.SetParam(QStringLiteral("QTY"), 1.5);
                update.SetParam(QStringLiteral("RATE"), fixed ? 100.0 : hours <= 5000 ? 120.0 : 90.0);
                update.SetParam(QStringLiteral("CT"), fixed ? 1 : 0);
                update.SetParam(QStringLiteral("TERMS"), fixed ? 150.0 : 0.0);
                update.SetParam(QStringLiteral("ID"), id);
                update.ExecQuery();
            }
            for (int i = 0; i < 2; ++i) { // the entries crossing 100 and 5,000 hours
                split.SetParam(QStringLiteral("ID"), ids[i]);
                split.ExecQuery();
            }
        }
        tr.Commit();
        state.PauseTiming();
        db.Disconnect();
        state.ResumeTiming();
    }
}

void BM_Contract(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        TfbData data;
        company().open(data);
        maker::ScriptedTaskMessages messages;
        messages.answer(maker::mrYes).answer(maker::mrYes);
        ContractProcess process(data);
        process.from = kFrom;
        process.to = kTo;
        state.ResumeTiming();
        // The seed holds one contract, so the first in the list is the wanted one. Fetching the
        // list is timed as well.
        process.contract = process.Contracts().value(0);
        process.Load();
        // The short circuit makes Commit run only after Process has returned true.
        if (!process.Process() || !process.Commit())
            state.SkipWithError("the processing was not committed");
        state.PauseTiming();
        // The seed has 10,000 entries for C2, so a higher figure shows the entries added by
        // splitting.
        state.counters["entries"] = count(data, QStringLiteral("SELECT COUNT(*) FROM BILLING WHERE ACCOUNTNR = 'C2'"));
        state.counters["fixed"] = count(data, QStringLiteral("SELECT COUNT(*) FROM BILLING WHERE ACCOUNTNR = 'C2' AND CONTRACTTIME = 1"));
        data.zynDB.Disconnect();
        state.ResumeTiming();
    }
}

} // namespace

// Each repetition calls the function anew for a single iteration. Real time is used because CPU
// time would leave out the waiting for disk and database.
BENCHMARK(BM_ReversalBareStatements)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3);
BENCHMARK(BM_Reversal)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3);
BENCHMARK(BM_ContractBareStatements)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3);
BENCHMARK(BM_Contract)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3);

int main(int argc, char** argv)
{
    // Qt picks its platform when the QApplication is constructed, so this must be set before it;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QTemporaryDir settings; // the workstation's settings file, with the report folder it follows
    qputenv("XDG_DATA_HOME", settings.path().toUtf8());
    // QApplication removes the arguments meant for Qt from argv before the benchmark library reads
    // the rest.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
