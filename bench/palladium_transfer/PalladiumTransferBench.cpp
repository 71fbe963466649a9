// 1,000 bills of 5 entries each (two tax codes) transferred to Palladium end to end, as the transfer
// window runs it: the list loaded, every document posted through the run's one object of the loaded
// Palladium server (journal with sales, tax and debtor lines, stock tracking, invoice, tax record,
// customer transaction, each document its own Palladium transaction), its totals read back and the
// document marked posted in the company database, each in a transaction of its own. PostOnly posts
// the same 1,000 documents with PalladiumPostDocument alone on one object (no list, no totals read
// back, nothing marked), which shows what the one Palladium transaction per document costs.
//
// The floors, on the same ODBC connection to the same ledger and the same company database: the
// statements a document's posting runs on the ledger (the lock, the existence and master look-ups, the
// new keys, the inserts and balance updates, the identities read back, the totals read back) and on the
// company database (its rows held, its entries read, the document marked posted with its totals),
// prepared once and run bare, all 1,000 documents in one transaction on each side
// (BareStatementsOneTransaction) and each document committed on its own on both sides as the transfer
// commits it (BareStatementsCommitPerDocument). Both end by checking that they wrote as many rows to
// every ledger table as the transfer writes and marked every document posted.
#include "desktop/billing/BillingDocuments.h"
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
#include "platform/odbc/ODBCConnection.h"
#include "testing/firebird/TempDatabase.h"
#include "testing/odbc/OdbcSandbox.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <map>
#include <memory>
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

    // The entry rows of documents marked posted.
    int PostedRows()
    {
        platform::firebird::Transaction tr(data.zynDB, platform::firebird::TransactionKind::Read);
        platform::firebird::Query q(data.zynDB, tr, QStringLiteral("SELECT COUNT(*) FROM BILLINGDOCS WHERE POSTED = 1"));
        q.ExecQuery();
        return q.Fields(0).AsInteger();
    }

    // Every document unposted again and the ledger emptied.
    void Reset()
    {
        Execute("UPDATE BILLINGDOCS SET POSTED = 0, INVOICENR = NULL, GOODSTOTAL = NULL, VATAMOUNT = NULL");
        for (const char* table : kLedgerTables)
            palladium->Exec(QStringLiteral("DELETE FROM ") + table);
    }

    QString SettingsFile() const { return home.filePath("vozurev.ini"); }
    QString LedgerFile() const { return palladium->DatabaseFile(); }
    // The rows of every ledger table, "table:count".
    QStringList LedgerRows() const
    {
        QStringList counts;
        for (const char* table : kLedgerTables)
            counts << QStringLiteral("%1:%2").arg(QLatin1String(table)).arg(
                          palladium->Value(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt());
        return counts;
    }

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


// The statements of one document's posting, as the server runs them on the ledger, run bare on one
// connection with statements prepared once (the driver may still compile them at each execution,
// as it does for the server).
class BareLedger {
public:
    explicit BareLedger(const QString& file)
    {
        if (m_connection.DriverConnect(testing_support::OdbcSandbox::SQLiteConnectString(file) +
                                       QStringLiteral(";Timeout=30000"))
                .isEmpty())
            throw std::runtime_error("the ledger cannot be opened");
        m_connection.SetQueryTimeout(30);
        m_connection.SetAutoCommit(false);
    }

    void Commit() { m_connection.Commit(); }

    // One document of 5 entries of 150.00: the first at the zero rate, four at 15 %.
    void PostDocument(int d)
    {
        const QString bill = QStringLiteral("BI%1").arg(d, 6, 10, QLatin1Char('0'));
        const QDateTime date(QDate(2026, 3, 31), QTime(0, 0));
        Run("UPDATE tblLastIDs SET lngInvNumber = lngInvNumber WHERE ? IS NOT NULL", {30000});
        // already in the ledger?
        Select("SELECT decSubTotal FROM tblInvoiceDoc WHERE strInvDocID = ?", {bill});
        Select("SELECT decVAT FROM tblInvoiceDoc WHERE strInvDocID = ?", {bill});
        // what the document needs of the ledger
        Select("SELECT intGLNumber FROM tblAccounts WHERE intGLNumber = ?", {QStringLiteral("1000")});
        Select("SELECT strPartNumber FROM tblInv WHERE strPartNumber = ? AND intType = ?", {QStringLiteral("FEES"), 5});
        Select("SELECT strCurrency FROM tblCurrency WHERE bitHome = 1", {});
        Select("SELECT intGLNumber FROM tblAccounts WHERE bitLinkAR = 1", {});
        Select("SELECT intGLNumber FROM tblAccounts WHERE intGLNumber = ?", {QStringLiteral("8400")});
        for (const char* code : {"00", "01"}) {
            Select("SELECT strTaxName FROM tblTaxCodeExt WHERE strTaxCode = ?", {QString::fromLatin1(code)});
            Select("SELECT decRate FROM tblTaxCodeExt WHERE strTaxCode = ?", {QString::fromLatin1(code)});
            Select("SELECT bitRefundable FROM tblTaxCodeExt WHERE strTaxCode = ?", {QString::fromLatin1(code)});
        }
        Select("SELECT d.intSalesAcct FROM tblTaxDef d INNER JOIN tblTaxCodeExt e ON e.strTaxName = d.strTaxName "
               "WHERE e.strTaxCode = ?",
               {QStringLiteral("01")});
        Select("SELECT intGLNumber FROM tblAccounts WHERE intGLNumber = ?", {QStringLiteral("9500")});
        Select("SELECT strTerm FROM tblCustomers WHERE strCustName = ?", {QStringLiteral("ACME")});
        for (int i = 0; i < 2; ++i)
            Select("SELECT t.intNetDue, t.intNetCalcBy, t.intSettleDays FROM tblCustomers c INNER JOIN tblTerms t "
                   "ON t.strTerm = c.strTerm WHERE c.strCustName = ?",
                   {QStringLiteral("ACME")});
        // journal: sales, tax and debtor lines, the balances and the current earnings
        const int journal = NewKey("tblJournal", "lngJourID");
        Insert("tblJournal", {journal});
        int line = 1;
        for (int e = 0; e < 5; ++e) {
            const bool taxed = e > 0;
            JournalLine(journal, line++, 1000, -150.0);
            Run("UPDATE tblAccounts SET decBalance = decBalance + ? WHERE bitLinkCEarnings = 1", {-150.0});
            if (taxed)
                JournalLine(journal, line++, 9500, -22.5);
            JournalLine(journal, line++, 8400, taxed ? 172.5 : 150.0);
        }
        // stock tracking with a line per entry
        const int tracking = NewKey("tblInvTracking", "lngInvTrackID");
        Insert("tblInvTracking", {tracking});
        for (int e = 1; e <= 5; ++e)
            InsertLine("tblInvTrackingDT", {tracking, QStringLiteral("FEES"), e});
        // the invoice and its lines
        Select("SELECT strCurrency FROM tblCustomers WHERE strCustName = ?", {QStringLiteral("ACME")});
        Select("SELECT strCurrSymbol FROM tblCurrencyDict WHERE strCurrency = ?", {QStringLiteral("ZAR")});
        Insert("tblInvoiceDoc", {bill, tracking, journal});
        for (int e = 1; e <= 5; ++e)
            Insert("tblInvoiceDocDt", {bill, e});
        // the tax record with a line per entry
        const int tax = NewKey("tblTax", "lngTaxID");
        Insert("tblTax", {tax});
        for (int e = 1; e <= 5; ++e)
            InsertLine("tblTaxDT", {tax, e});
        // the customer transaction with its detail, and the customer's balances
        const int transaction = NewKey("tblCustTrans", "lngCustTrID");
        Insert("tblCustTrans", {transaction, QStringLiteral("ACME")});
        Run("UPDATE tblCustomers SET decBalDue = decBalDue + ?, decYTDPurch = decYTDPurch + ?, decBalDueF = decBalDueF + ?, "
            "decYTDPurchF = decYTDPurchF + ? WHERE strCustName = ?",
            {840.0, 840.0, 0.0, 0.0, QStringLiteral("ACME")});
        InsertLine("tblCustTransDT", {date, transaction});
        m_lastBill = bill;
    }

    // The totals read back after the document's commit.
    void ReadTotals()
    {
        Select("SELECT decSubTotal FROM tblInvoiceDoc WHERE strInvDocID = ?", {m_lastBill});
        Select("SELECT decVAT FROM tblInvoiceDoc WHERE strInvDocID = ?", {m_lastBill});
    }

private:
    platform::odbc::TODBCStatement& Prepared(const QString& sql)
    {
        auto found = m_statements.find(sql);
        if (found == m_statements.end()) {
            auto statement = std::make_unique<platform::odbc::TODBCStatement>(&m_connection);
            statement->Prepare(sql);
            found = m_statements.emplace(sql, std::move(statement)).first;
        }
        return *found->second;
    }

    platform::odbc::TODBCStatement& Run(const QString& sql, const QVariantList& values)
    {
        platform::odbc::TODBCStatement& st = Prepared(sql);
        for (int i = 0; i < values.size(); ++i)
            st.BindParameter(i + 1, values[i]);
        st.Execute();
        return st;
    }

    QVariant Select(const QString& sql, const QVariantList& values)
    {
        platform::odbc::TODBCStatement& st = Run(sql, values);
        const QVariant value = st.Fetch() ? st.Value(0) : QVariant();
        st.CloseCursor();
        return value;
    }

    int NewKey(const QString& table, const QString& key)
    {
        return Select(QStringLiteral("SELECT MAX(%1) FROM %2").arg(key, table), {}).toInt() + 1;
    }

    void JournalLine(int journal, int line, int gl, double amount)
    {
        Insert("tblJournalEnt", {journal, line, gl, amount});
        Run("UPDATE tblAccounts SET decBalance = decBalance + ?, decBalanceF = decBalanceF + ? WHERE intGLNumber = ?",
            {amount, 0.0, gl});
    }

    // Every column of the table bound (the leading ones given, the others a value of their type).
    void Insert(const QString& table, const QVariantList& leading)
    {
        auto found = m_columns.find(table);
        if (found == m_columns.end()) {
            platform::odbc::TODBCStatement info(&m_connection);
            info.ExecDirect(QStringLiteral("PRAGMA table_info(%1)").arg(table));
            Columns c;
            while (info.Fetch()) {
                const QString name = info.Value(1).toString();
                const QString type = info.Value(2).toString().toUpper();
                if (name.compare(QLatin1String("lngID"), Qt::CaseInsensitive) == 0)
                    continue;
                c.names << name;
                c.values << (type.startsWith("TIMESTAMP") ? QVariant(QDateTime(QDate(2026, 3, 31), QTime(0, 0)))
                             : type.startsWith("VARCHAR") ? QVariant(QStringLiteral("text"))
                             : type.startsWith("BLOB")    ? QVariant(QByteArray(1968, 'x'))
                                                          : QVariant(1.0));
            }
            found = m_columns.emplace(table, c).first;
        }
        const Columns& c = found->second;
        QVariantList values = c.values;
        for (int i = 0; i < leading.size(); ++i)
            values[i] = leading[i];
        Run(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(table, c.names.join(", "), QStringList(c.names.size(), QStringLiteral("?")).join(", ")),
            values);
    }

    // A line and the identity of the row it added.
    void InsertLine(const QString& table, const QVariantList& leading)
    {
        Insert(table, leading);
        Select(QStringLiteral("SELECT last_insert_rowid()"), {});
    }

    struct Columns {
        QStringList names;
        QVariantList values;
    };
    platform::odbc::TODBCConnection m_connection;
    std::map<QString, std::unique_ptr<platform::odbc::TODBCStatement>> m_statements;
    std::map<QString, Columns> m_columns;
    QString m_lastBill;
};

// A document's work on the company database, as the transfer does it: its rows held before anything
// goes to the ledger, its entries read, and, once the ledger holds it, the document marked posted with
// its totals; in the transaction the caller starts and commits.
class BareCompany {
public:
    explicit BareCompany(platform::firebird::Database& db)
        : m_transaction(db, platform::firebird::TransactionKind::Write),
          m_hold(db, m_transaction, QStringLiteral("UPDATE BILLINGDOCS SET POSTED = 0 WHERE BILLNO = :BILLNO AND POSTED = 0")),
          m_entries(db, m_transaction, QStringLiteral(
              "SELECT B.BILLNO, A.ACCOUNTNR, A.TAXCODE, A.QTY, A.RATE, B.BILLDISCOUNT, A.BILLTYPE, A.CONTRACTTIME, "
              "B.INVOICETYPE, B.NEWTOTAL FROM BILLING A, BILLINGDOCS B WHERE A.ID = B.BILLID AND B.BILLNO = :BILLNO "
              "AND (A.BILLTYPE = 1 OR A.BILLTYPE = 2 OR A.BILLTYPE = 4) AND COALESCE(B.NOTTRANSFER, 0) = 0 ORDER BY A.TAXCODE")),
          m_posted(db, m_transaction, QStringLiteral("UPDATE BILLINGDOCS SET INVOICENR = :INVOICENR, GOODSTOTAL = :GOODSTOTAL, "
                                          "VATAMOUNT = :VATAMOUNT, POSTED=1 WHERE BILLNO = :BILLNO"))
    {
    }

    void Start() { m_transaction.StartWithLockTimeout(kBillingLockTimeout); }
    void Commit() { m_transaction.Commit(); }

    // Holds the document and reads its entries; the number of entries read.
    int Read(const QString& bill)
    {
        m_hold.SetParam(QStringLiteral("BILLNO"), bill);
        m_hold.ExecQuery();
        m_entries.SetParam(QStringLiteral("BILLNO"), bill);
        int rows = 0;
        for (m_entries.ExecQuery(); !m_entries.Eof(); m_entries.Next())
            ++rows;
        m_entries.Close();
        return rows;
    }

    void MarkPosted(const QString& bill, const QString& invoice)
    {
        m_posted.SetParam(QStringLiteral("INVOICENR"), invoice);
        m_posted.SetParam(QStringLiteral("GOODSTOTAL"), 750.0);
        m_posted.SetParam(QStringLiteral("VATAMOUNT"), 90.0);
        m_posted.SetParam(QStringLiteral("BILLNO"), bill);
        m_posted.ExecQuery();
    }

private:
    platform::firebird::Transaction m_transaction;
    platform::firebird::Query m_hold, m_entries, m_posted;
};

// The rows every ledger table holds after the transfer of the 1,000 documents.
QStringList TransferredRows(int documents)
{
    const QList<int> perDocument{1, 14, 1, 5, 1, 5, 1, 5, 1, 1};
    QStringList counts;
    for (int t = 0; t < perDocument.size(); ++t)
        counts << QStringLiteral("%1:%2").arg(QLatin1String(kLedgerTables[t])).arg(perDocument[t] * documents);
    return counts;
}

void BareStatements(benchmark::State& state, bool commitPerDocument)
{
    Workspace w;
    for (auto _ : state) {
        state.PauseTiming();
        w.Reset();
        state.ResumeTiming();
        BareLedger ledger(w.LedgerFile());
        BareCompany company(w.data.zynDB);
        company.Start();
        for (int d = 1; d <= kDocuments; ++d) {
            const QString bill = QStringLiteral("BI%1").arg(d, 6, 10, QLatin1Char('0'));
            if (company.Read(bill) != kEntries) {
                state.SkipWithError("a document's entries were not read");
                return;
            }
            ledger.PostDocument(d);
            if (commitPerDocument) {
                ledger.Commit();
                ledger.ReadTotals();
            }
            company.MarkPosted(bill, bill);
            if (commitPerDocument) {
                company.Commit();
                company.Start();
            }
        }
        ledger.Commit();
        company.Commit();
        if (w.LedgerRows() != TransferredRows(kDocuments) || w.PostedRows() != kDocuments * kEntries) {
            state.SkipWithError(qPrintable(QStringLiteral("the bare statements wrote other rows: %1, %2 posted")
                                               .arg(w.LedgerRows().join(' '))
                                               .arg(w.PostedRows())));
            break;
        }
    }
    state.counters["documents/s"] =
        benchmark::Counter(double(kDocuments) * double(state.iterations()), benchmark::Counter::kIsRate);
}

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
        if (w.LedgerRows() != TransferredRows(kDocuments)) {
            state.SkipWithError(qPrintable("the transfer wrote other rows: " + w.LedgerRows().join(' ')));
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

BENCHMARK_CAPTURE(BareStatements, OneTransaction, false)
    ->Name("BareStatementsOneTransaction")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();
BENCHMARK_CAPTURE(BareStatements, CommitPerDocument, true)
    ->Name("BareStatementsCommitPerDocument")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();
BENCHMARK(PostOnly)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(TransferThousandDocuments)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
