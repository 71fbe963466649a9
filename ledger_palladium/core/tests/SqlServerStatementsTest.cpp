// The statements only SQL Server runs, as the FreeTDS driver makes them from the server's texts:
// the driver connects (with the encryption the connection string requires) to a stand-in on
// loopback that records what arrives. What SQL Server itself would do with them is not shown here.
#include "ledger_palladium/core/PalladiumLedger.h"

#include "ledger_palladium/fixture/PalladiumFixture.h"
#include "maker/RegionalSettings.h"
#include "testing/tds/TdsStandIn.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace palladium;
using testing_support::TdsReply;
using testing_support::TdsRequest;
using testing_support::TdsStandIn;

namespace {

class SqlServerStatementsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        maker::SetDecimalSeparator('.');
        maker::SetShortDateFormat(QStringLiteral("dd/MM/yyyy"));
        ASSERT_TRUE(m_dir.isValid());
        m_fixture = std::make_unique<palladium_testing::PalladiumFixture>(m_dir.path());
        m_settings.driver = testing_support::RegisterFreeTdsDriver();
        m_settings.taxObjectFile = m_fixture->TaxObjectFile();
        m_settings.lockTimeoutSeconds = 5;
    }

    std::unique_ptr<PalladiumLedger> NewLedger(const TdsStandIn& server) const
    {
        auto ledger = std::make_unique<PalladiumLedger>(m_settings);
        ledger->sqlServer(QStringLiteral("127.0.0.1"));
        ledger->sqlPortNo(server.Port());
        ledger->sqlUsername(QStringLiteral("zyn"));
        ledger->sqlPassword(QStringLiteral("se;cret"));
        ledger->sqlCompanyDB(QStringLiteral("PALDB01"));
        return ledger;
    }

    // The first request whose statement holds `part`.
    static TdsRequest RequestHolding(const TdsStandIn& server, const QString& part)
    {
        for (const TdsRequest& r : server.Requests())
            if (r.text.contains(part))
                return r;
        return {};
    }

    QTemporaryDir m_dir;
    std::unique_ptr<palladium_testing::PalladiumFixture> m_fixture;
    ServerSettings m_settings;
};

TEST_F(SqlServerStatementsTest, TheLockTheIdentityReadAndTheDatabaseListAsFreeTdsSendsThem)
{
    TdsStandIn server([](const TdsRequest& r) {
        if (r.text.contains("sp_getapplock"))
            return TdsReply::Rows({"r"}, {{0}});
        if (r.text.contains("SCOPE_IDENTITY"))
            return TdsReply::Rows({""}, {{4711}});
        if (r.procedure == "sp_databases")
            return TdsReply::Rows({"DATABASE_NAME", "DATABASE_SIZE", "REMARKS"},
                                  {{QString("PALDB01"), 1024, QString()}, {QString("master"), 6, QString()},
                                   {QString("paldb02"), 2048, QString()}});
        return TdsReply::Done();
    });
    auto ledger = NewLedger(server);
    ASSERT_TRUE(ledger->palStartTransaction()) << ledger->sqlError().toStdString() << " "
                                               << server.Problems().join("; ").toStdString();
    // the lock: the driver numbers the one marker and declares it from the bound integer
    const TdsRequest lock = RequestHolding(server, "sp_getapplock");
    EXPECT_EQ(lock.kind, TdsRequest::Kind::Rpc);
    EXPECT_EQ(lock.text, "SET NOCOUNT ON; DECLARE @r int; EXEC @r = sp_getapplock @Resource = 'ZYN Palladium posting', "
                         "@LockMode = 'Exclusive', @LockOwner = 'Transaction', @LockTimeout = @P1; SELECT @r");
    EXPECT_EQ(lock.parameterTypes, "@P1 BIGINT");

    // a line's insert with the identity of its own row, in one batch
    EXPECT_EQ(ledger->palTaxHeaderDT("2|1|01|VAT|0|15|1|1|100|15|0|ZAR|0|0|0|0"), 4711) << ledger->sqlError().toStdString();
    const TdsRequest line = RequestHolding(server, "INSERT INTO tblTaxDT");
    QStringList markers;
    for (int i = 1; i <= 16; ++i)
        markers << QStringLiteral("@P%1").arg(i);
    EXPECT_EQ(line.text, "SET NOCOUNT ON; INSERT INTO tblTaxDT (lngTaxID, intLine, strTaxCode, strTaxName, intStatus, decRate, "
                         "bitRefundable, intType, decAmtSubTax, decTaxAmt, decTotOthTax, strCurrency, bitIsForeign, "
                         "decAmtSubTaxF, decTaxAmtF, decTotOthTaxF) VALUES (" + markers.join(", ") +
                             "); SELECT CAST(SCOPE_IDENTITY() AS INT)");
    EXPECT_EQ(line.parameterTypes.count("@P"), 16) << line.parameterTypes.toStdString();
    EXPECT_TRUE(ledger->palAbortTransaction());

    // the database list: the driver turns the call into the procedure itself
    EXPECT_EQ(ledger->palDBList(), "PALDB01,paldb02,") << ledger->sqlError().toStdString();
    bool called = false;
    for (const TdsRequest& r : server.Requests())
        called = called || (r.kind == TdsRequest::Kind::Rpc && r.procedure == "sp_databases");
    EXPECT_TRUE(called);
    EXPECT_EQ(server.Problems(), QStringList());
}

// A ledger that stops answering in the middle of a statement: the driver gives up after the query
// time-out, cancels the statement, and the member answers with its failure instead of hanging.
TEST_F(SqlServerStatementsTest, AStatementTheLedgerNeverAnswersFailsAfterTheQueryTimeout)
{
    m_settings.queryTimeoutSeconds = 1;
    TdsStandIn server([](const TdsRequest& r) {
        return r.text.contains("tblCurrency") ? TdsReply::NoAnswer() : TdsReply::Done();
    });
    auto ledger = NewLedger(server);
    EXPECT_EQ(ledger->palHomeCurrency(), "");
    EXPECT_TRUE(ledger->sqlError().contains("timeout", Qt::CaseInsensitive)) << ledger->sqlError().toStdString();
    bool cancelled = false;
    for (const TdsRequest& r : server.Requests())
        cancelled = cancelled || r.kind == TdsRequest::Kind::Attention;
    EXPECT_TRUE(cancelled) << "the driver cancels the statement it gave up on";
    EXPECT_EQ(server.Problems(), QStringList());
}

} // namespace
