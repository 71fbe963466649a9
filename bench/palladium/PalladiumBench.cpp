// 1,000 documents of 5 lines posted in one run on the SQLite fixture: through the loaded server
// (journal with 5 entries, stock tracking, invoice header with its next number, 5 invoice lines,
// tax header and line, customer transaction and detail, with the balance updates), and as the bare
// inserts and updates of the same rows on one connection with prepared statements. Through the
// server twice: all documents in one transaction, and each document in a transaction of its own
// on the one object (as a transfer run commits them; every commit waits for the disk).
#include "ledger/Izyntbpalladium.h"
#include "ledger/LedgerObjects.h"
#include "ledger_palladium/fixture/PalladiumFixture.h"

#include "maker/AnsiText.h"
#include "maker/RegionalSettings.h"
#include "platform/com/Variant.h"
#include "platform/ini/IniFile.h"
#include "platform/odbc/ODBCConnection.h"
#include "testing/odbc/OdbcSandbox.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <map>
#include <stdexcept>

namespace {

using namespace platform::com;
using platform::odbc::TODBCConnection;
using platform::odbc::TODBCStatement;

constexpr int Documents = 1000;
// The amounts in PostDocument are written out for this count: 5 lines of 20 make the 100 in the
// invoice, tax and customer texts, and 15 tax makes the 115. Another count needs those texts and
// the bare balance updates changed with it.
constexpr int Lines = 5;

void Check(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(what);
}

// The members' order matters: fixture is destroyed before home, so the temporary directory still
// exists while the fixture is being freed. The separator and date format are set to match the
// texts PostDocument sends, such as 15/03/2024.
struct Workspace {
    QTemporaryDir home;
    std::unique_ptr<palladium_testing::PalladiumFixture> fixture;
    Workspace()
    {
        qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
        maker::SetDecimalSeparator('.');
        maker::SetShortDateFormat(QStringLiteral("dd/MM/yyyy"));
        fixture = std::make_unique<palladium_testing::PalladiumFixture>(home.path());
    }
};

// The server loaded and registered with the installation's settings.
void RegisterServer(const Workspace& w)
{
    // The path lies below the directory Workspace put in XDG_DATA_HOME, so a Workspace must exist
    // first. The settings are written out before the library is loaded and registered.
    platform::ini::IniFile ini(w.home.filePath(QStringLiteral("ZYN Tolvan/ZYN719/zyntbpalladium.ini")));
    ini.WriteString("Palladium", "Driver", testing_support::OdbcSandbox::SQLiteDriver());
    ini.WriteString("Palladium", "TaxObjectFile", w.fixture->TaxObjectFile());
    ini.UpdateFile();
    // RTLD_NOW resolves the library's symbols here, so an unresolved one fails at the Check below
    // instead of in the middle of a timed run. The handle is not closed, so the library stays
    // loaded after this function returns.
    void* library = dlopen(ZYN_PALLADIUM_SERVER, RTLD_NOW | RTLD_LOCAL);
    Check(library, "the server does not load");
    Check(reinterpret_cast<DllRegisterServerFn>(dlsym(library, "DllRegisterServer"))() == S_OK, "registration");
}

// The rows of one document of 5 lines, inside the transaction the caller started.
void PostDocument(ledger::Izyntbpalladium& s)
{
    // One key variable takes the result of call after call, so each key has to be put into the
    // next text before another call overwrites it. The journal's key is needed again for the
    // tracking, the header and the tax record, and is therefore kept in j.
    VARIANT_BOOL ok = VARIANT_FALSE;
    std::int32_t key = 0;
    const auto line = [](const QString& text) { return Variant(text); };
    const Variant journal = line("mary|15/03/2024|15/03/2024|2|1|BI|Bill|ACME|0");
    s.Get_palJournal(&journal.value(), &key);
    const QString j = QString::number(key);
    for (int l = 1; l <= Lines; ++l) {
        const Variant entry = line(j + "|" + QString::number(l) + "|1000|-20|0|20|Fees|0|0|0|ZAR|1|0");
        s.Get_palJournalDetail(&entry.value(), &ok);
    }
    const Variant tracking = line("BI|15/03/2024|15/03/2024|mary|Bill|" + j);
    s.Get_palInvTracking(&tracking.value(), &key);
    const Variant header = line("x|" + QString::number(key) + "|" + j +
                                "|15/03/2024|15/03/2024|mary|ACME|Acme|Acme|Ref|100|15|115|n|30 Days");
    const Variant noNumber;
    // No number is handed in: the empty variant goes in its place, and the number is read back
    // with Get_palDocumentNo. The invoice lines, the tax header and the customer transaction all
    // carry it, so they can only follow the header.
    s.palInvoiceHeader(&header.value(), &noNumber.value(), VARIANT_FALSE, &ok);
    Check(ok == VARIANT_TRUE, "header");
    Variant doc;
    s.Get_palDocumentNo(doc.get());
    for (int l = 1; l <= Lines; ++l) {
        const Variant detail = line(doc.toText() + "|" + QString::number(l) + "|FEES|Fees|20|3|01|ZAR|1");
        s.palInvoiceDetail(&detail.value(), &ok);
    }
    const Variant tax = line("15/03/2024|15/03/2024|mary|" + doc.toText() + "|" + j + "|ACME|" + doc.toText() +
                             "|100|15|115|2|1|ZAR|0|0|0|0|1");
    s.Get_palTaxHeader(&tax.value(), &key);
    const Variant taxLine = line(QString::number(key) + "|1|01|VAT|0|15|1|1|100|15|0|ZAR|0|0|0|0");
    s.Get_palTaxHeaderDT(&taxLine.value(), &key);
    // The last date is 30 days after the document's, 15/03/2024 to 14/04/2024, in line with the 30
    // Days in the header text.
    const Variant trans = line("ACME|15/03/2024|15/03/2024|mary|" + doc.toText() +
                               "|||1|115|0|ZAR|0|1|0|0|0|0|0|25/03/2024|14/04/2024");
    s.Get_palCustTrans(&trans.value(), &key);
    const Variant transLine = line("15/03/2024|" + QString::number(key) + "|115|1|115|0|0|0|0");
    s.Get_palCustTransDT(&transLine.value(), &key);
    Check(key > 0, "customer transaction detail");
}

void Start(ledger::Izyntbpalladium& s)
{
    // Preset to false, so a call that leaves the flag untouched counts as failed.
    VARIANT_BOOL ok = VARIANT_FALSE;
    s.palStartTransaction(&ok);
    Check(ok == VARIANT_TRUE, "start");
}

void Commit(ledger::Izyntbpalladium& s)
{
    VARIANT_BOOL ok = VARIANT_FALSE;
    s.palCommitTransaction(&ok);
    Check(ok == VARIANT_TRUE, "commit");
}

// perDocument: each document its own transaction, committed on its own, on the one object (as a
// transfer run posts them); otherwise all 1,000 in one transaction.
void PostThroughServer(benchmark::State& state, bool perDocument)
{
    Workspace w;
    RegisterServer(w);
    // Kept in a variable of its own because Set_sqlCompanyDB gets a pointer into these bytes,
    // which must stay valid through the iterations.
    const QByteArray file = maker::ToAnsi(w.fixture->DatabaseFile());
    for (auto _ : state) {
        // A new object for every iteration, created within the timed part. The ledger is not
        // emptied in between, so later iterations add to the rows of the earlier ones.
        auto server = ledger::CreateLedgerObject<ledger::Izyntbpalladium>(ledger::CLSID_zyntbpalladium,
                                                                          ledger::IID_Izyntbpalladium);
        ledger::Izyntbpalladium& s = *server.get();
        s.Set_sqlServer("localhost");
        s.Set_sqlCompanyDB(file.constData());
        if (!perDocument)
            Start(s);
        for (int d = 0; d < Documents; ++d) {
            if (perDocument)
                Start(s);
            PostDocument(s);
            if (perDocument)
                Commit(s);
        }
        if (!perDocument)
            Commit(s);
    }
    // The rate divides all documents posted by the measured time: 3 iterations give 3,000
    // documents, so 6 seconds would show 500.
    state.counters["documents/s"] = benchmark::Counter(double(Documents) * double(state.iterations()), benchmark::Counter::kIsRate);
}

// The same rows as bare statements: every column of each table bound (a journal date for the
// dates, a text, a number), the keys counted in memory, the balance and number updates.
class BarePoster {
public:
    explicit BarePoster(TODBCConnection& c) : m_connection(c) {}

    // The leading values take the first columns in table order, lngID not counted, and the
    // defaults fill the rest: {k, l, 1000, -20.0} sets the first four columns of tblJournalEnt.
    // The table's columns are read and its statement prepared at the first insert only.
    void Insert(const QString& table, const QVariantList& leading)
    {
        auto found = m_inserts.find(table);
        if (found == m_inserts.end()) {
            TODBCStatement info(&m_connection);
            info.ExecDirect(QStringLiteral("PRAGMA table_info(%1)").arg(table));
            QStringList columns;
            std::vector<QVariant> defaults;
            while (info.Fetch()) {
                const QString name = info.Value(1).toString();
                const QString type = info.Value(2).toString().toUpper();
                // The key column is left out of the statement, so the database assigns it, and the
                // positions of the leading values are counted without it.
                if (name.compare(QLatin1String("lngID"), Qt::CaseInsensitive) == 0)
                    continue;
                columns << name;
                defaults.push_back(type.startsWith("TIMESTAMP") ? QVariant(QDateTime(QDate(2024, 3, 15), QTime(0, 0)))
                                   : type.startsWith("VARCHAR")  ? QVariant(QStringLiteral("text"))
                                   : type.startsWith("BLOB")     ? QVariant(QByteArray(1968, 'x'))
                                                                 : QVariant(1.0));
            }
            auto st = std::make_unique<TODBCStatement>(&m_connection);
            st->Prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(table, columns.join(", "), QStringList(columns.size(), "?").join(", ")));
            found = m_inserts.emplace(table, Insertion{std::move(st), defaults}).first;
        }
        Insertion& ins = found->second;
        // Parameters count from 1, columns from 0. Every parameter is bound again for each row, so
        // no value of the previous row remains.
        for (size_t i = 0; i < ins.defaults.size(); ++i)
            ins.statement->BindParameter(int(i) + 1, int(i) < leading.size() ? leading[int(i)] : ins.defaults[i]);
        ins.statement->Execute();
    }

    // Statements are kept by their SQL text, so the same text is prepared once. The values must
    // come in the order of its question marks.
    void Update(const QString& sql, const QVariantList& values)
    {
        auto found = m_updates.find(sql);
        if (found == m_updates.end()) {
            auto st = std::make_unique<TODBCStatement>(&m_connection);
            st->Prepare(sql);
            found = m_updates.emplace(sql, std::move(st)).first;
        }
        for (int i = 0; i < values.size(); ++i)
            found->second->BindParameter(i + 1, values[i]);
        found->second->Execute();
    }

private:
    struct Insertion {
        std::unique_ptr<TODBCStatement> statement;
        std::vector<QVariant> defaults;
    };
    // Only a reference, and the statements below are made on it: the connection must outlive the
    // poster.
    TODBCConnection& m_connection;
    std::map<QString, Insertion> m_inserts;
    std::map<QString, std::unique_ptr<TODBCStatement>> m_updates;
};

void PostBareStatements(benchmark::State& state)
{
    Workspace w;
    // Both counters stand outside the loop, so keys and document numbers go on rising from one
    // iteration to the next and do not repeat: the first iteration ends at key 101000, the second
    // starts at 101001.
    int key = 100000;
    int number = 1000000;
    for (auto _ : state) {
        TODBCConnection c;
        Check(!c.DriverConnect(testing_support::OdbcSandbox::SQLiteConnectString(w.fixture->DatabaseFile())).isEmpty(),
              "connect");
        c.SetAutoCommit(false);
        {
            // The inner block ends the poster, and with it the prepared statements, before the
            // commit and before the connection goes.
            BarePoster p(c);
            for (int d = 0; d < Documents; ++d) {
                // One number serves as journal, tracking, tax and customer transaction key, since
                // each is stored in a table of its own. The first document gets 100001 and the
                // text IN-001000001.
                const int k = ++key;
                const QString doc = QStringLiteral("IN-%1").arg(++number, 9, 10, QLatin1Char('0'));
                p.Insert("tblJournal", {k});
                for (int l = 1; l <= Lines; ++l) {
                    p.Insert("tblJournalEnt", {k, l, 1000, -20.0});
                    p.Update("UPDATE tblAccounts SET decBalance = decBalance + ?, decBalanceF = decBalanceF + ? "
                             "WHERE intGLNumber = ?",
                             {-20.0, 0.0, 1000});
                }
                p.Insert("tblInvTracking", {k});
                p.Update("UPDATE tblLastIDs SET lngInvNumber = ?", {number});
                p.Insert("tblInvoiceDoc", {doc, k, k});
                for (int l = 1; l <= Lines; ++l)
                    p.Insert("tblInvoiceDocDt", {doc, l});
                p.Insert("tblTax", {k});
                p.Insert("tblTaxDT", {k});
                p.Insert("tblCustTrans", {k, QStringLiteral("ACME")});
                // The customer's balance rises by the document's total with tax, 100 + 15 = 115.
                p.Update("UPDATE tblCustomers SET decBalDue = decBalDue + ?, decYTDPurch = decYTDPurch + ?, "
                         "decBalDueF = decBalDueF + ?, decYTDPurchF = decYTDPurchF + ? WHERE strCustName = ?",
                         {115.0, 115.0, 0.0, 0.0, QStringLiteral("ACME")});
                p.Insert("tblCustTransDT", {QDateTime(QDate(2024, 3, 15), QTime(0, 0)), k});
            }
        }
        // The only commit of the iteration, as in PostThroughServer with all documents in one
        // transaction.
        c.Commit();
    }
    state.counters["documents/s"] = benchmark::Counter(double(Documents) * double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(PostThroughServer, OneTransaction, false)->Name("PostThroughServer")->Unit(benchmark::kMillisecond)->Iterations(3);
// Measured by the wall clock, because the wait for the disk at each commit uses hardly any
// processor time and would otherwise be missing from the rate. The other two benchmarks take their
// rate from processor time, so compare documents/s across them with that in mind.
BENCHMARK_CAPTURE(PostThroughServer, TransactionPerDocument, true)
    ->Name("PostThroughServerPerDocument")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK(PostBareStatements)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
