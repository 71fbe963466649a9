// 1,000 bills of 5 entries each (two tax codes) transferred to Palladium end to end, as the transfer
// window runs it: the list loaded, every document posted through the run's one object of the loaded
// Palladium server (journal with sales, tax and debtor lines, stock tracking, invoice, tax record,
// customer transaction, each document its own Palladium transaction), its totals read back and the
// document marked posted in the company database, each in a transaction of its own. PostOnly posts
// the same 1,000 documents with PalladiumPostDocument alone on one object (no list, no totals read
// back, nothing marked), which shows what the one Palladium transaction per document costs.
// Compare with bench/palladium: the server alone, 1,000 documents of 5 lines, in one transaction
// (PostThroughServer) and each in its own (PostThroughServerPerDocument).
#include "desktop/billing/PalladiumPosting.h"
#include "desktop/billing/PalladiumTransfer.h"
#include "desktop/core/FBDefaultLibrary.h"
#include "desktop/core/StoredSecret.h"
#include "desktop/core/ufbData.h"

#include "ledger_palladium/fixture/PalladiumFixture.h"
#include "maker/RegionalSettings.h"
#include "maker/zynTaskDialog.h"
#include "platform/com/Interfaces.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Script.h"
#include "platform/firebird/Transaction.h"
#include "platform/ini/IniFile.h"
#include "testing/firebird/TempDatabase.h"
#include "testing/odbc/OdbcSandbox.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <stdexcept>

using namespace desktop;

namespace {

constexpr int kDocuments = 1000;
constexpr int kEntries = 5;

const char* const kLedgerTables[] = {"tblJournal", "tblJournalEnt", "tblInvTracking", "tblInvTrackingDT",
                                     "tblInvoiceDoc", "tblInvoiceDocDt", "tblTax", "tblTaxDT",
                                     "tblCustTrans", "tblCustTransDT"};

class Workspace {
public:
    Workspace()
    {
        qputenv("XDG_DATA_HOME", home.filePath("data").toLocal8Bit());
        maker::SetDecimalSeparator('.');
        maker::SetShortDateFormat(QStringLiteral("dd/MM/yyyy"));
        LoginUserID = QStringLiteral("MARY");
        void* library = dlopen(ZYN_PALLADIUM_SERVER, RTLD_NOW | RTLD_LOCAL);
        if (!library || reinterpret_cast<platform::com::DllRegisterServerFn>(dlsym(library, "DllRegisterServer"))() !=
                            platform::com::S_OK)
            throw std::runtime_error("the Palladium server cannot be registered");
        palladium = std::make_unique<palladium_testing::PalladiumFixture>(home.path());
        platform::ini::IniFile ini(home.filePath("data/ZYN Tolvan/ZYN719/zyntbpalladium.ini"));
        ini.WriteString("Palladium", "Driver", testing_support::OdbcSandbox::SQLiteDriver());
        ini.WriteString("Palladium", "TaxObjectFile", palladium->TaxObjectFile());
        ini.UpdateFile();

        FBServerAddress.clear();
        FBAdminUser = testing_support::TempDatabase::user();
        FBAdminPassword = testing_support::TempDatabase::password();
        company.connect(data.zynDB);
        Execute("INSERT INTO SYSTEMOPT (ID, WARNJOBNR, ACCOUNTSLINK, ACCOUNTSSERVER, ACCOUNTSDB, ACCOUNTUSER, ACCOUNTPWD) "
                "VALUES (1, 0, 2, 'localhost', :DB, :U, :P)",
                {{"DB", palladium->DatabaseFile()}, {"U", StoreSecret("zyn")}, {"P", StoreSecret("secret")}});
        Execute("INSERT INTO ACCTAXCODES (TAXCODE, EXTCODE, TAXDESCR, TAXRATE) VALUES (1, '01', 'VAT', 15)");
        Execute("INSERT INTO ACCTAXCODES (TAXCODE, EXTCODE, TAXDESCR, TAXRATE) VALUES (2, '00', 'Zero', 0)");
        Execute("INSERT INTO ACCCUSTOMER (ACCOUNTNR, NAME, ADDRESS1) VALUES ('ACME', 'Acme Attorneys', '1 Long Street')");
        platform::firebird::ExecuteImmediate(data.zynDB, QStringLiteral("EXECUTE BLOCK AS DECLARE D INTEGER = 0; DECLARE I INTEGER; DECLARE ID INTEGER; BEGIN "
                               "WHILE (D < %1) DO BEGIN I = 0; WHILE (I < %2) DO BEGIN "
                               "INSERT INTO BILLING (ID, EMPID, ACCOUNTNR, RATEID, RATETYPE, BILLTYPE, BILLABLE, BILLNO, "
                               "WORKDATE, QTY, RATE, TAXCODE, BILLED, CONTRACTTIME) VALUES (GEN_ID(GEN_BILLING, 1), 'E1', "
                               "'ACME', 'A1', 1, 1, 1, 'TB000001', DATE '2026-03-02', 1.5, 100, IIF(:I = 0, 2, 1), 1, 0) "
                               "RETURNING ID INTO :ID; "
                               "INSERT INTO BILLINGDOCS (BILLID, BILLNO, BILLDATE, DOCTYPE, POSTED, NOTTRANSFER) VALUES "
                               "(:ID, 'BI' || LPAD(:D + 1, 6, '0'), DATE '2026-03-31', 103, 0, 0); "
                               "I = I + 1; END D = D + 1; END END")
                    .arg(kDocuments)
                    .arg(kEntries));
    }

    // Every document unposted again and the ledger emptied.
    void Reset()
    {
        Execute("UPDATE BILLINGDOCS SET POSTED = 0, INVOICENR = NULL, GOODSTOTAL = NULL, VATAMOUNT = NULL");
        for (const char* table : kLedgerTables)
            palladium->Exec(QStringLiteral("DELETE FROM ") + table);
    }

    QString SettingsFile() const { return home.filePath("vozurev.ini"); }

    TfbData data;

private:
    void Execute(const QString& sql, const QVariantMap& params = {})
    {
        platform::firebird::Transaction tr(data.zynDB, platform::firebird::TransactionKind::Write);
        platform::firebird::Query q(data.zynDB, tr, sql);
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            q.SetParam(it.key(), it.value());
        q.ExecQuery();
        tr.Commit();
    }

    QTemporaryDir home;
    std::unique_ptr<palladium_testing::PalladiumFixture> palladium;
    testing_support::TempDatabase company = testing_support::TempDatabase::Company();
};

void TransferThousandDocuments(benchmark::State& state)
{
    Workspace w;
    maker::ScriptedTaskMessages messages;
    for (auto _ : state) {
        state.PauseTiming();
        w.Reset();
        messages.answer(maker::mrYes);
        state.ResumeTiming();
        PalladiumTransfer transfer(w.data, w.SettingsFile());
        transfer.documentDate = QDate(2026, 3, 31);
        transfer.glCode = QStringLiteral("1000");
        transfer.itemCode = QStringLiteral("FEES");
        transfer.narrative = QStringLiteral("Fees");
        transfer.LoadDocuments();
        if (transfer.documents.size() != kDocuments || transfer.Run() != PalladiumTransfer::Outcome::Completed) {
            state.SkipWithError(messages.asked().isEmpty() ? "no documents" : qPrintable(messages.asked().last().content));
            break;
        }
    }
    state.counters["documents/s"] =
        benchmark::Counter(double(kDocuments) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void PostOnly(benchmark::State& state)
{
    Workspace w;
    maker::ScriptedTaskMessages messages;
    QList<QList<PalladiumEntry>> documents;
    {
        platform::firebird::Transaction tr(w.data.zynDB, platform::firebird::TransactionKind::Read);
        for (int d = 1; d <= kDocuments; ++d)
            documents.append(ReadPalladiumEntries(tr, QStringLiteral("BI%1").arg(d, 6, 10, QLatin1Char('0'))));
    }
    for (auto _ : state) {
        state.PauseTiming();
        w.Reset();
        state.ResumeTiming();
        const auto ledger = OpenPalladiumForPosting();
        const QStringList accounts = ledger ? PalladiumCustomerAccounts(*ledger.get()) : QStringList();
        for (const QList<PalladiumEntry>& entries : documents) {
            if (!ledger || PalladiumPostDocument(*ledger.get(), accounts, entries, QStringLiteral("1000"),
                                                 QStringLiteral("FEE INVOICE"), QDate(2026, 3, 31), kDocInvoice,
                                                 QStringLiteral("FEES"), QStringLiteral("Fees"))
                                   .outcome != PalladiumPosted::Outcome::Posted) {
                state.SkipWithError(qPrintable(messages.asked().last().content));
                return;
            }
        }
    }
    state.counters["documents/s"] =
        benchmark::Counter(double(kDocuments) * double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(PostOnly)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(TransferThousandDocuments)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
