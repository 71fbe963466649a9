// 1,000 bills of four fee lines each, transferred end to end into a data version 8 Pastel company:
// the list loaded, every document checked against the ledger, written (header, comment line, four
// lines, line numbers, totals, the two total reads) and marked posted in its own transaction. The
// same documents as the server's own benchmark (bench_pastel_documents) writes through its interface.
#include "desktop/billing/PastelTransfer.h"
#include "desktop/core/FBDefaultLibrary.h"
#include "desktop/core/ufbData.h"

#include "ledger_pastel/core/testing/CompanyBuilder.h"
#include "maker/zynTaskDialog.h"
#include "platform/com/Interfaces.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Script.h"
#include "platform/firebird/Transaction.h"
#include "testing/firebird/TempDatabase.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <stdexcept>

using namespace desktop;
using platform::firebird::Query;
using platform::firebird::Transaction;
using platform::firebird::TransactionKind;
namespace doc = pastel::testing::documents;

namespace {

// Measures a whole billing transfer, then proves from the database that it did its work. A
// template billing database is filled once; before each run it is copied, a ledger company is
// built, and the copy is pointed at that company's folder. Only loading and transferring the
// documents is meant to be timed, so preparation and the final count sit between a pause and a
// resume of the timer. A run counts as good when the transfer reports success and every bill is
// found posted with the expected totals.
constexpr int kDocuments = 1000;
// The line rates are 100 times the line number, so four lines give 100 + 200 + 300 + 400 = 1000 in
// goods and, at 15%, 150 in tax. The query in postedDocuments holds both sums as constants and
// must change with this count.
constexpr int kLines = 4;

// The company database with 1,000 unposted bills of HOME01 (made once, copied for every run) and the
// Pastel server registered in a home of its own.
class TransferCompany {
public:
    TransferCompany()
    {
        qputenv("XDG_DATA_HOME", home.filePath("data").toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", home.filePath("config").toLocal8Bit());
        void* library = dlopen(ZYN_PASTEL_SERVER, RTLD_NOW | RTLD_LOCAL);
        // A null handle must not reach dlsym, which on Linux would take it as a request to search
        // the libraries already loaded.
        auto registerServer = library ? reinterpret_cast<platform::com::DllRegisterServerFn>(dlsym(library, "DllRegisterServer"))
                                      : nullptr;
        if (!registerServer || registerServer() != platform::com::S_OK)
            throw std::runtime_error("the Pastel server did not register");

        FBServerAddress.clear();
        FBAdminUser = testing_support::TempDatabase::user();
        FBAdminPassword = testing_support::TempDatabase::password();
        platform::firebird::Database db;
        company.connect(db);
        // The block's outer loop makes the bills and its inner loop their lines. Each BILLING row
        // hands its generated ID to the matching BILLINGDOCS row, and the lines of a bill share a
        // number: D = 0 gives BI000001 on four rows, D = 999 gives BI001000. That makes 4,000 rows
        // in each of the two tables.
        for (const QString& sql :
             {QStringLiteral("INSERT INTO SYSTEMOPT (ID, WARNJOBNR, ACCOUNTSLINK, GLTAXADJ, TAXCODE) VALUES (1, 0, 1, '9500000', 1)"),
              QStringLiteral("INSERT INTO ACCCUSTOMER (ACCOUNTNR, NAME) VALUES ('HOME01', 'Home Customer')"),
              QStringLiteral("INSERT INTO ACCTAXCODES (TAXCODE, TAXDESCR, TAXRATE) VALUES (1, 'VAT', 15)"),
              QStringLiteral("EXECUTE BLOCK AS DECLARE D INTEGER = 0; DECLARE I INTEGER; DECLARE ID INTEGER; BEGIN "
                             "WHILE (D < %1) DO BEGIN I = 1; WHILE (I <= %2) DO BEGIN "
                             "INSERT INTO BILLING (ID, EMPID, ACCOUNTNR, RATEID, RATETYPE, BILLTYPE, BILLABLE, WORKDATE, QTY, "
                             "RATE, TAXCODE, BILLED) VALUES (GEN_ID(GEN_BILLING, 1), 'E1', 'HOME01', 'A1', 1, 1, 1, "
                             "DATE '2021-06-01', 1, 100 * :I, 1, 1) RETURNING ID INTO :ID; "
                             "INSERT INTO BILLINGDOCS (BILLID, BILLNO, BILLDATE, DOCTYPE, POSTED, NOTTRANSFER, BILLDISCOUNT) "
                             "VALUES (:ID, 'BI' || LPAD(:D + 1, 6, '0'), DATE '2021-06-10', 103, 0, 0, 0); "
                             "I = I + 1; END D = D + 1; END END")
                  .arg(kDocuments)
                  .arg(kLines)})
            platform::firebird::ExecuteImmediate(db, sql);
        // The template is later copied as a plain file, so this connection is closed first and
        // cannot change it during a copy.
        db.Disconnect();
    }

    // A fresh Pastel company and a fresh copy of the billing database, linked to each other.
    void open(TfbData& data)
    {
        const QString folder = home.filePath(QStringLiteral("pastel")) + QStringLiteral("/");
        pastel::testing::CompanyBuilder builder(folder, 8);
        builder.AddStandardRecords();
        builder.AddDocumentRecords();
        builder.Write();
        const QString copy = home.filePath(QStringLiteral("run.fdb"));
        // QFile::copy does not overwrite, so the copy of the run before has to go first. That run
        // has disconnected from it by then.
        QFile::remove(copy);
        QFile::copy(company.path(), copy);
        data.zynDB.Connect(copy, testing_support::TempDatabase::user(), testing_support::TempDatabase::password());
        // The folder is known only at run time, so the link is written into the copy and not the
        // template. It is committed here so that transactions started later by the transfer see
        // it.
        Transaction tr(data.zynDB, TransactionKind::Write);
        Query q(data.zynDB, tr, QStringLiteral("UPDATE SYSTEMOPT SET ACCOUNTSDB = :F"));
        q.SetParam(QStringLiteral("F"), folder);
        q.ExecQuery();
        tr.Commit();
    }

    // Members are initialised before the constructor's body, so the directory already exists when
    // the environment variables are pointed into it.
    QTemporaryDir home;
    testing_support::TempDatabase company = testing_support::TempDatabase::Company();
};

TransferCompany& theCompany()
{
    static TransferCompany c;
    return c;
}

// Counts bills, not rows: each bill has four BILLINGDOCS rows, so without DISTINCT a full run
// would give 4,000 instead of 1,000. The transaction is opened after the transfer, so it sees what
// that committed.
int postedDocuments(TfbData& data)
{
    Transaction tr(data.zynDB, TransactionKind::Read);
    Query q(data.zynDB, tr,
            QStringLiteral("SELECT COUNT(DISTINCT BILLNO) FROM BILLINGDOCS WHERE POSTED = 1 AND GOODSTOTAL = 1000 AND VATAMOUNT = 150"));
    q.ExecQuery();
    return q.Fields(0).AsInteger();
}

void BM_TransferEndToEnd(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        TfbData data;
        theCompany().open(data);
        maker::ScriptedTaskMessages messages;
        // The answer is queued before the transfer starts, so that a question it asks does not
        // wait for a user.
        messages.answer(maker::mrYes);
        PastelTransferOptions options;
        options.documentDate = doc::InPeriod4;
        options.glCode = QStringLiteral("1000000");
        PastelTransfer transfer(data, options);
        state.ResumeTiming();
        // The list is loaded in the argument, inside the timed part. The call names no database,
        // so data has to be open before it.
        if (!transfer.Create(LoadTransferDocuments()))
            state.SkipWithError("the transfer did not go through");
        state.PauseTiming();
        const int posted = postedDocuments(data);
        if (posted != kDocuments)
            state.SkipWithError("not every document was posted with Pastel's totals");
        state.counters["documents"] = posted;
        data.zynDB.Disconnect();
        // The benchmark library expects a running timer when the loop ends, so the pause must be
        // undone even though no measured work follows.
        state.ResumeTiming();
    }
}

} // namespace

// Wall time is reported because the thread's CPU time would leave out waits for the disk or for
// other processes.
BENCHMARK(BM_TransferEndToEnd)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// A main of its own is needed so that the Qt application object exists before a benchmark runs and
// outlives them all.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
