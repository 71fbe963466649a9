// A bill run of 500 accounts with 10,000 unbilled entries (20 each, in two documents per account:
// a separately billed activity and the rest, each entry with its note), run on a fresh copy of the company database each time:
//  - BareStatements: the statements the run must execute, in one transaction: per account its entries,
//    per document the counter, per entry the document row and the billed mark, and for the entries that
//    have a project (half of them) the project's actuals;
//  - DatabasePart: the bill run itself with layouts that print nothing (documents read, not drawn);
//  - IndividualPdfs: the whole run, every document to its own PDF, with the summary list.
#include "desktop/billing/BillRun.h"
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

// Measures a bill run over a seeded company against the bare SQL of such a run. BillingCompany
// builds the database once, and open() gives each iteration its own copy together with the folders
// for PDFs and layouts. runBills drives the real BillRun for two of the benchmarks, which differ
// only in destination and layouts, while BM_BareStatements issues its statements itself. Copying,
// counting and disconnecting happen with the timer paused, and the counters let a reader check
// that the variants billed the same entries.
constexpr int kAccounts = 500;
// Of the 20 entries, the 5 whose index divides by 4 are billed separately and the other 15
// together, and the 10 with an even index have a project. Over 500 accounts that makes 1,000
// documents and 5,000 project updates.
constexpr int kEntriesPerAccount = 20;

// The environment variable wins when it is set, even to an empty text; the path built into the
// program serves only when it is missing.
QString sourceDir() { return qEnvironmentVariable("ZYN_SOURCE_DIR", QStringLiteral(ZYN_SOURCE_DIR_DEFAULT)); }

// The company database with the accounts and entries, made once and copied for every run.
class BillingCompany {
public:
    // Runs the seed statements in their listed order, so the activities and the tax code exist
    // before the entries that use them.
    BillingCompany()
    {
        FBServerAddress.clear();
        FBAdminUser = testing_support::TempDatabase::user();
        FBAdminPassword = testing_support::TempDatabase::password();
        platform::firebird::Database db;
        company.connect(db);
        // Traced for A = 7: customer C0007 and project 8. Its entry I = 4 gets activity A2,
        // BILLSEP 1, March 5 and project 8; I = 5 gets A1, BILLSEP 0, March 6 and project 0,
        // meaning none. The four padded digits keep account numbers distinct for up to 10,000
        // accounts.
        for (const QString& sql :
             {QStringLiteral("INSERT INTO SYSTEMOPT (ID, WARNJOBNR) VALUES (1, 0)"),
              QStringLiteral("INSERT INTO ZYNUSERS (EMPID, FULLNAME, ENABLED) VALUES ('E1', 'Employee E1', 1)"),
              QStringLiteral("INSERT INTO ACTIVITY (ACTIVITYCODE, ACTDESCRIPTION, TAXCODE) VALUES ('A1', 'Consulting', 1)"),
              QStringLiteral("INSERT INTO ACTIVITY (ACTIVITYCODE, ACTDESCRIPTION, TAXCODE) VALUES ('A2', 'Drafting', 1)"),
              QStringLiteral("INSERT INTO ACCTAXCODES (TAXCODE, TAXDESCR, TAXRATE) VALUES (1, 'VAT', 15)"),
              QStringLiteral("EXECUTE BLOCK AS DECLARE A INTEGER = 0; DECLARE I INTEGER; DECLARE ID INTEGER; BEGIN "
                             "WHILE (A < %1) DO BEGIN "
                             "INSERT INTO ACCCUSTOMER (ACCOUNTNR, NAME, ADDRESS1) VALUES ('C' || LPAD(:A, 4, '0'), "
                             "'Customer ' || :A, :A || ' Main Road'); "
                             "INSERT INTO PROJECTS (ID, ACCOUNTNR, PROJECTCODE, PROJECTTITLE) VALUES (:A + 1, "
                             "'C' || LPAD(:A, 4, '0'), 'P', 'Project ' || :A); "
                             "I = 0; WHILE (I < %2) DO BEGIN "
                             "INSERT INTO BILLING (ID, EMPID, ACCOUNTNR, RATEID, RATETYPE, BILLTYPE, BILLABLE, BILLNO, WORKDATE, "
                             "QTY, RATE, TAXCODE, BILLED, READYTOBILL, BILLSEP, PROJECTID, BRFDESCR) VALUES (GEN_ID(GEN_BILLING, 1), "
                             "'E1', 'C' || LPAD(:A, 4, '0'), IIF(MOD(:I, 4) = 0, 'A2', 'A1'), 1, 1, 1, 'TB000001', "
                             "DATEADD(:I DAY TO DATE '2026-03-01'), 1.5, 100, 1, 0, 1, IIF(MOD(:I, 4) = 0, 1, 0), "
                             "IIF(MOD(:I, 2) = 0, :A + 1, 0), 'Work item ' || :I) RETURNING ID INTO :ID; "
                             "INSERT INTO BILLINGNOTES (ID, NOTES) VALUES (:ID, 'What was done for item ' || :I); "
                             "I = I + 1; END A = A + 1; END END")
                  .arg(kAccounts)
                  .arg(kEntriesPerAccount)})
            platform::firebird::ExecuteImmediate(db, sql);
        // Ends the seeding connection before open() copies the file.
        db.Disconnect();
    }

    // A fresh copy of the prepared database, connected as the data module's database.
    void open(TfbData& data, const QString& pdfFolder, const QString& reportFolder)
    {
        const QString copy = work.filePath(QStringLiteral("run.fdb"));
        // QFile::copy does not replace an existing file, so the copy of the previous run is
        // removed first; that run must have disconnected by then.
        QFile::remove(copy);
        QFile::copy(company.path(), copy);
        data.zynDB.Connect(copy, testing_support::TempDatabase::user(), testing_support::TempDatabase::password());
        Transaction tr(data.zynDB, TransactionKind::Write);
        // The statement has no WHERE because SYSTEMOPT holds just the one seeded row.
        Query q(data.zynDB, tr, QStringLiteral("UPDATE SYSTEMOPT SET PDFFOLDER = :PDF, SHAREDREPORT = :REPORTS"));
        q.SetParam(QStringLiteral("PDF"), pdfFolder);
        q.SetParam(QStringLiteral("REPORTS"), reportFolder);
        q.ExecQuery();
        tr.Commit();
        desktop::AcceptSharedReportFolder(reportFolder); // as its System Settings window would
    }

    testing_support::TempDatabase company = testing_support::TempDatabase::Company();
    QTemporaryDir work;
};

// The seeding happens at the first call, which lies inside a paused part of the first benchmark to
// run.
BillingCompany& company()
{
    static BillingCompany c;
    return c;
}

// The seed leaves BILLINGDOCS empty and a billed entry gets one row there, so the row count is the
// number of entries billed: 10,000 for a complete run. Only committed rows are seen, as it reads
// in its own transaction.
int billedEntries(TfbData& data)
{
    Transaction tr(data.zynDB, TransactionKind::Read);
    Query q(data.zynDB, tr, QStringLiteral("SELECT COUNT(*) FROM BILLINGDOCS"));
    q.ExecQuery();
    return q.Fields(0).AsInteger();
}

// The whole run on a fresh copy; layouts from reportFolder (an empty one prints nothing).
void runBills(benchmark::State& state, int destination, bool realLayouts)
{
    // Both folders are new for each call, so the files counted below do not include those of an
    // earlier repetition.
    QTemporaryDir pdfs, noLayouts;
    const QString reports = realLayouts ? sourceDir() + QStringLiteral("/templates/") : noLayouts.path() + QStringLiteral("/");
    platform::report::Report report;
    platform::report::PdfExport pdf;
    platform::report::OutputUi ui;
    for (auto _ : state) {
        state.PauseTiming();
        TfbData data;
        company().open(data, pdfs.path() + QStringLiteral("/"), reports);
        maker::ScriptedTaskMessages messages;
        // The answers are queued before the run, in the order in which the questions are expected
        // to come.
        messages.answer(maker::mrYes).answer(maker::mrYes).answer(maker::mrNo).answer(maker::mrNo);
        BillRun run(data);
        run.destination = destination;
        // Lies after the last seeded work date, March 20.
        run.billDate = QDate(2026, 3, 31);
        state.ResumeTiming();
        run.Load();
        if (!run.Create({report, pdf, ui, {}}))
            state.SkipWithError("the run was not committed");
        state.PauseTiming();
        const QFileInfoList files = QDir(pdfs.path()).entryInfoList(QDir::Files);
        qint64 bytes = 0;
        for (const QFileInfo& file : files)
            bytes += file.size();
        state.counters["documents"] = files.size();
        // The check for an empty list avoids a division by zero when the run has written no file.
        state.counters["kB per file"] = files.isEmpty() ? 0.0 : double(bytes) / 1024.0 / files.size();
        state.counters["entries"] = billedEntries(data);
        state.counters["pages"] = report.PreparedPages().PageCount(); // the summary list's
        data.zynDB.Disconnect();
        state.ResumeTiming();
    }
}

// The two runs share all other settings, so the time between them is the cost of laying out and
// writing the documents.
void BM_DatabasePart(benchmark::State& state) { runBills(state, bdWindow, false); }
void BM_IndividualPdfs(benchmark::State& state) { runBills(state, bdPdfIndividual, true); }

// The statements the run cannot do without, in one transaction, prepared once.
void BM_BareStatements(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        TfbData data;
        // These folders only fill the two settings; none of the statements below uses them.
        company().open(data, QDir::tempPath() + QStringLiteral("/"), QDir::tempPath() + QStringLiteral("/"));
        auto& db = data.zynDB;
        state.ResumeTiming();
        Transaction tr(db, TransactionKind::Write);
        int document = 0, projectUpdates = 0;
        { // the statements end before the transaction does
        // Grouping yields each account once, and the join drops entries whose customer does not
        // exist.
        Query accounts(db, tr, QStringLiteral("SELECT B.ACCOUNTNR FROM BILLING B JOIN ACCCUSTOMER C ON C.ACCOUNTNR = B.ACCOUNTNR "
                                              "WHERE B.BILLED <> 1 AND B.READYTOBILL = 1 GROUP BY B.ACCOUNTNR"));
        // BILLSEP must come first in the order: the loop below opens a new document whenever it
        // changes, so mixed rows would split an account into too many documents.
        Query entries(db, tr, QStringLiteral("SELECT ID, BILLSEP, PROJECTID, QTY, RATE FROM BILLING WHERE ACCOUNTNR = :A "
                                             "AND BILLED <> 1 AND READYTOBILL = 1 ORDER BY BILLSEP, BILLTYPE, RATEID"));
        Query counter(db, tr, QStringLiteral("UPDATE SYSTEMOPT SET BILLINGNO = :NR"));
        Query row(db, tr, QStringLiteral("INSERT INTO BILLINGDOCS (BILLID, BILLDATE, BILLNO, DOCTYPE, BILLDISCOUNT, BILLINFO) "
                                         "VALUES (:ID, '2026-03-31', :NR, 103, 0, '')"));
        Query billed(db, tr, QStringLiteral("UPDATE BILLING SET BILLED = 1 WHERE ID = :ID"));
        // COALESCE is needed because null plus a number stays null in SQL. Ten entries per project
        // bring it to 15 hours and a value of 1,500.
        Query project(db, tr, QStringLiteral("UPDATE PROJECTS SET ACTUALHRS = COALESCE(ACTUALHRS, 0) + :HRS, "
                                             "ACTUALVALUE = COALESCE(ACTUALVALUE, 0) + :VAL WHERE ID = :PID"));
        QStringList list;
        for (accounts.ExecQuery(); !accounts.Eof(); accounts.Next())
            list << accounts.Fields(0).AsString();
        // The accounts are held in a list and the select is closed before the loop sets BILLED,
        // which the select filters on.
        accounts.Close();
        for (const QString& account : list) {
            entries.SetParam(QStringLiteral("A"), account);
            struct Row {
                qint64 id;
                int billSep;
                qint64 projectId;
                double qty, rate;
            };
            // All rows of the account are read before the first of them is updated, for the same
            // reason.
            QList<Row> rows;
            for (entries.ExecQuery(); !entries.Eof(); entries.Next())
                rows.append({entries.Fields(0).AsInt64(), entries.Fields(1).AsInteger(), entries.Fields(2).AsInt64(),
                             entries.Fields(3).AsDouble(), entries.Fields(4).AsDouble()});
            // Starts at a value no seeded BILLSEP has, so the first row always opens a document.
            // Being reset for each account, it also keeps two accounts from sharing a number.
            int sep = -1;
            QString number;
            for (const auto& [id, billSep, projectId, qty, rate] : rows) {
                if (billSep != sep) {
                    sep = billSep;
                    // Pads to six digits: the first account gets BI000001 and BI000002, the second
                    // begins with BI000003, and the last document is BI001000. The counter is
                    // written once per document, not per entry.
                    number = QStringLiteral("BI%1").arg(++document, 6, 10, QLatin1Char('0'));
                    counter.SetParam(QStringLiteral("NR"), number);
                    counter.ExecQuery();
                }
                row.SetParam(QStringLiteral("ID"), id);
                row.SetParam(QStringLiteral("NR"), number);
                row.ExecQuery();
                billed.SetParam(QStringLiteral("ID"), id);
                billed.ExecQuery();
                // Entries without a project carry 0 and are finished here, as their document row
                // and billed mark are already written.
                if (projectId <= 0)
                    continue;
                project.SetParam(QStringLiteral("HRS"), qty);
                project.SetParam(QStringLiteral("VAL"), qty * rate);
                project.SetParam(QStringLiteral("PID"), projectId);
                project.ExecQuery();
                ++projectUpdates;
            }
        }
        }
        tr.Commit();
        state.PauseTiming();
        // A full run shows 1,000 documents, 5,000 project updates and 10,000 entries; other
        // figures mean that the seed or a filter has changed.
        state.counters["documents"] = document;
        state.counters["project_updates"] = projectUpdates;
        state.counters["entries"] = billedEntries(data);
        db.Disconnect();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_BareStatements)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3);
BENCHMARK(BM_DatabasePart)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3);
// Two repetitions here against three for the others, each a separate call with a single iteration.
BENCHMARK(BM_IndividualPdfs)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(2);

int main(int argc, char** argv)
{
    // Has to precede the QApplication, which chooses its platform on construction; no display is
    // needed then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QTemporaryDir settings; // the workstation's settings file, with the report folder it follows
    qputenv("XDG_DATA_HOME", settings.path().toUtf8());
    // Constructed before the benchmarks run, since the reports need it, and after the settings
    // folder, which therefore outlives it.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
