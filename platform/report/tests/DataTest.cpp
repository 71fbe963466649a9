#include "ReportTestSupport.h"

#include "platform/firebird/Database.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Transaction.h"
#include "platform/report/FirebirdQueries.h"
#include "platform/report/Report.h"
#include "platform/report/ReportError.h"
#include "testing/firebird/TempDatabase.h"

using namespace platform::report;
using namespace platform::report::testing;

namespace {

QByteArray VirtualTemplate(const QByteArray& links, const QByteArray& sql)
{
    return "<zreport name=\"v\"><data><virtualquery name=\"vqTotals\">" + links + "<sql>" + sql +
           "</sql></virtualquery></data><page><data dataset=\"vqTotals\"><row height=\"5\">"
           "<text width=\"100\" height=\"5\">[vqTotals.K]=[vqTotals.V]</text></row></data></page></zreport>";
}

QString Rows(Report& report)
{
    if (!report.Prepare())
        return QStringLiteral("cancelled");
    return report.PreparedPages().IsEmpty() ? QString() : report.PreparedPages().PageTexts(0).join(QLatin1Char('|'));
}

} // namespace

TEST(VirtualQuery, JoinsAndFiltersTheReportsOwnRows)
{
    MemoryTable sales = SalesTable(2);
    struct Case {
        const char* name;
        QByteArray links;
        QByteArray sql;
        const char* expected;
    };
    const Case cases[] = {
        {"source named in another case", "<link>DBSALES||T1</link>",
         "SELECT ACCOUNT AS K, SUM(AMOUNT) AS V FROM T1 GROUP BY ACCOUNT ORDER BY ACCOUNT", "A100=1760.75|B200=1700|C300=2"},
        {"a schema of its own", "<link>dbSales|hist|T1</link>",
         "SELECT 'n' AS K, COUNT(*) AS V FROM hist.T1 WHERE SOLD &gt;= '2024-03-04'", "n=4"},
        {"two sources joined", "<link>dbSales||S</link><link>dbRates||R</link>",
         "SELECT S.ITEM AS K, S.AMOUNT * R.FACTOR AS V FROM S JOIN R ON R.ACCOUNT = S.ACCOUNT ORDER BY S.ITEM",
         "Audit=4000|Credit=-600"},
        {"a link without table stops the query", "<link>dbSales|</link>", "SELECT 1 AS K, 2 AS V", ""},
        {"a source that does not exist gives an empty table", "<link>dbNothing||T1</link>",
         "SELECT COUNT(*) AS K, 0 AS V FROM T1", "0=0"},
        {"an SQL error shows no rows", "<link>dbSales||T1</link>", "SELECT NOPE FROM T1", ""},
    };
    MemoryTable rates({QStringLiteral("ACCOUNT"), QStringLiteral("FACTOR")});
    rates.AppendRow({QStringLiteral("B200"), 2});
    for (const Case& c : cases) {
        Report report;
        report.RegisterDataset(QStringLiteral("dbSales"), &sales);
        report.RegisterDataset(QStringLiteral("dbRates"), &rates);
        report.LoadFromText(VirtualTemplate(c.links, c.sql), QStringLiteral("v"));
        EXPECT_EQ(Rows(report).toStdString(), c.expected) << c.name;
    }
}

TEST(VirtualQuery, ChangedSqlIsRunOnTheNextPreparation)
{
    MemoryTable sales = SalesTable(0);
    Report report;
    report.RegisterDataset(QStringLiteral("dbSales"), &sales);
    report.LoadFromText(VirtualTemplate("<link>dbSales||T1</link>", "SELECT 'all' AS K, COUNT(*) AS V FROM T1"),
                        QStringLiteral("v"));
    EXPECT_EQ(Rows(report).toStdString(), "all=5");
    report.Definition().virtualQueries[0].sql = QStringLiteral("SELECT 'neg' AS K, COUNT(*) AS V FROM T1 WHERE AMOUNT < 0");
    EXPECT_EQ(Rows(report).toStdString(), "neg=1");
}

// Template queries run on the program's Firebird connection with their parameters bound.
class FirebirdTemplateQuery : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_file.connect(m_db);
        platform::firebird::Transaction ddl(m_db, platform::firebird::TransactionKind::Write);
        platform::firebird::Query(m_db, ddl, QStringLiteral("CREATE TABLE DOCS (BILLNO VARCHAR(8), ACCOUNT VARCHAR(20), "
                                                             "AMOUNT NUMERIC(15,2), BILLDATE DATE)")).ExecQuery();
        ddl.Commit();
        platform::firebird::Query insert(m_db, m_write, QStringLiteral("INSERT INTO DOCS VALUES (:B, :A, :M, :D)"));
        const QVariantList rows[] = {{QStringLiteral("BI000001"), QStringLiteral("A100"), 100.0, QDate(2024, 1, 5)},
                                     {QStringLiteral("BI000002"), QStringLiteral("A100"), 250.5, QDate(2024, 2, 5)},
                                     {QStringLiteral("BI000003"), QStringLiteral("B200"), 75.0, QDate(2024, 2, 9)}};
        for (const QVariantList& r : rows) {
            insert.SetParam(QStringLiteral("B"), r[0]);
            insert.SetParam(QStringLiteral("A"), r[1]);
            insert.SetParam(QStringLiteral("M"), r[2]);
            insert.SetParam(QStringLiteral("D"), r[3]);
            insert.ExecQuery();
        }
        m_write.Commit();
    }

    testing_support::TempDatabase m_file = testing_support::TempDatabase::Empty();
    platform::firebird::Database m_db;
    platform::firebird::Transaction m_write{m_db, platform::firebird::TransactionKind::Write};
};

TEST_F(FirebirdTemplateQuery, BindsValuesAndExpressionsAsParameters)
{
    FirebirdQueryProvider provider(m_db);
    Report report;
    report.SetQueryProvider(QStringLiteral("firebird"), &provider);
    report.LoadFromText(R"(<zreport name="q"><data>
        <database name="zynDB" kind="firebird"/>
        <query name="qryDocs" database="zynDB">
          <sql>SELECT BILLNO, AMOUNT, BILLDATE FROM DOCS WHERE ACCOUNT = :ACC AND BILLDATE &gt;= :FROMDATE ORDER BY BILLNO</sql>
          <param name="ACC" type="text" value="A100"/>
          <param name="FromDate" type="date" expression="StartDate"/>
        </query></data>
        <page><data dataset="qryDocs"><row height="5"><text width="100" height="5">[qryDocs.BILLNO] [qryDocs.AMOUNT] [qryDocs.BILLDATE]</text></row></data></page></zreport>)",
                        QStringLiteral("q"));
    report.SetVariable(QStringLiteral("StartDate"), QStringLiteral("EncodeDate(2024, 1, 1)"));
    EXPECT_EQ(Rows(report).toStdString(), "BI000001 100 05/01/2024|BI000002 250.5 05/02/2024");

    // The runner's way: a value as text, the expression cleared.
    QueryParam& from = report.Definition().queries[0].params[1];
    from.value = QStringLiteral("2024-02-01");
    from.expression.clear();
    EXPECT_EQ(Rows(report).toStdString(), "BI000002 250.5 05/02/2024");

    // A value meant to change the statement stays a value.
    report.Definition().queries[0].params[0].value = QStringLiteral("A100' OR '1'='1");
    EXPECT_EQ(Rows(report).toStdString(), "");

    from.value = QStringLiteral("not a date");
    EXPECT_THROW(report.Prepare(), ReportError);
}

TEST_F(FirebirdTemplateQuery, DetailQueryOpensAgainForEveryMasterRow)
{
    FirebirdQueryProvider provider(m_db);
    MemoryTable accounts({QStringLiteral("ACCOUNT")});
    accounts.AppendRow({QStringLiteral("B200")});
    accounts.AppendRow({QStringLiteral("A100")});
    Report report;
    report.SetQueryProvider(QStringLiteral("firebird"), &provider);
    report.RegisterDataset(QStringLiteral("dbAccounts"), &accounts);
    report.LoadFromText(R"(<zreport name="q"><data>
        <query name="qryDocs" master="dbAccounts"><sql>SELECT BILLNO FROM DOCS WHERE ACCOUNT = :ACC ORDER BY BILLNO</sql>
          <param name="ACC" expression="dbAccounts.ACCOUNT"/></query></data>
        <page><data dataset="dbAccounts"><row height="5"><text width="50" height="5">[dbAccounts.ACCOUNT]</text></row>
          <detail dataset="qryDocs"><row height="5"><text left="10" width="50" height="5">[qryDocs.BILLNO]</text></row></detail>
        </data></page></zreport>)",
                        QStringLiteral("q"));
    EXPECT_EQ(Rows(report).toStdString(), "B200|BI000003|A100|BI000001|BI000002");
}

TEST_F(FirebirdTemplateQuery, RefusesMissingConnectionsAndParameters)
{
    const QByteArray xml = R"(<zreport name="q"><data><query name="qryDocs"><sql>SELECT BILLNO FROM DOCS WHERE ACCOUNT = :ACC</sql></query></data>
        <page><data dataset="qryDocs"><row height="5"/></data></page></zreport>)";
    Report report;
    report.LoadFromText(xml, QStringLiteral("q"));
    try {
        report.Prepare();
        ADD_FAILURE() << "prepared without a connection";
    } catch (const ReportError& e) {
        EXPECT_NE(e.message().indexOf(QLatin1String("needs a firebird connection")), -1) << e.what();
    }
    FirebirdQueryProvider provider(m_db);
    report.SetQueryProvider(QStringLiteral("firebird"), &provider);
    try {
        report.Prepare();
        ADD_FAILURE() << "prepared without the parameter";
    } catch (const ReportError& e) {
        EXPECT_NE(e.message().indexOf(QLatin1String("parameter :ACC, which the template does not define")), -1) << e.what();
    }
    report.Definition().queries[0].sql = QStringLiteral("SELECT NOPE FROM DOCS");
    EXPECT_THROW(report.Prepare(), ReportError);
}

// A template's query runs with the rights of whoever runs the report, so it must not be able to
// write, whatever it tries: the statement fails and the database stays as it was. A statement run
// on a connection of its own to the same database (ON EXTERNAL, as the runner's user or another)
// is refused too; those come first, before any attempt of the report's own transaction could hold
// the rows they write.
TEST_F(FirebirdTemplateQuery, AQueryCannotWriteOrGrantAnything)
{
    const QString external = QStringLiteral("EXECUTE BLOCK RETURNS (N INTEGER) AS BEGIN EXECUTE STATEMENT '%1' ON EXTERNAL '%2'%3 "
                                            "WITH %4 TRANSACTION; N = 1; SUSPEND; END");
    const QString path = m_file.path();
    const QStringList attempts = {
        external.arg("UPDATE DOCS SET AMOUNT = 0", path, "", "AUTONOMOUS"),
        external.arg("UPDATE DOCS SET AMOUNT = 0", path, "", "COMMON"),
        external.arg("UPDATE DOCS SET AMOUNT = 0", path, " AS USER 'SYSDBA' PASSWORD 'masterkey'", "AUTONOMOUS"),
        external.arg("GRANT RDB$ADMIN TO MALLORY", path, "", "AUTONOMOUS"),
        "UPDATE DOCS SET AMOUNT = 0",
        "CREATE TABLE PLANTED (A INTEGER)",
        "GRANT RDB$ADMIN TO MALLORY",
        "EXECUTE BLOCK RETURNS (N INTEGER) AS BEGIN UPDATE DOCS SET AMOUNT = 0; N = 1; SUSPEND; END",
        "EXECUTE BLOCK RETURNS (N INTEGER) AS BEGIN IN AUTONOMOUS TRANSACTION DO UPDATE DOCS SET AMOUNT = 0; "
        "N = 1; SUSPEND; END",
        "EXECUTE BLOCK RETURNS (N INTEGER) AS BEGIN EXECUTE STATEMENT 'UPDATE DOCS SET AMOUNT = 0' "
        "WITH AUTONOMOUS TRANSACTION; N = 1; SUSPEND; END",
        "EXECUTE BLOCK RETURNS (N INTEGER) AS BEGIN EXECUTE STATEMENT 'GRANT RDB$ADMIN TO MALLORY' "
        "WITH AUTONOMOUS TRANSACTION; N = 1; SUSPEND; END",
        "EXECUTE BLOCK RETURNS (N INTEGER) AS BEGIN EXECUTE STATEMENT 'CREATE TABLE PLANTED (A INTEGER)' "
        "WITH AUTONOMOUS TRANSACTION; N = 1; SUSPEND; END",
    };
    FirebirdQueryProvider provider(m_db);
    Report report;
    report.SetQueryProvider(QStringLiteral("firebird"), &provider);
    report.LoadFromText(R"(<zreport name="q"><data><query name="qryDocs"><sql>SELECT 1 FROM RDB$DATABASE</sql></query></data>
        <page><data dataset="qryDocs"><row height="5"/></data></page></zreport>)",
                        QStringLiteral("q"));
    for (const QString& sql : attempts) {
        SCOPED_TRACE(sql.toStdString());
        report.Definition().queries[0].sql = sql;
        EXPECT_THROW(report.Prepare(), ReportError);
    }

    const auto count = [this](const char* sql) {
        platform::firebird::Transaction tr(m_db, platform::firebird::TransactionKind::Read);
        platform::firebird::Query q(m_db, tr, QString::fromLatin1(sql));
        q.ExecQuery();
        return q.Fields(0).AsInteger();
    };
    EXPECT_EQ(count("SELECT COUNT(*) FROM DOCS WHERE AMOUNT = 0"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'PLANTED'"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM RDB$USER_PRIVILEGES WHERE RDB$USER = 'MALLORY'"), 0);

    report.LoadFromText(R"(<zreport name="q"><data><query name="qryDocs"><sql>SELECT BILLNO FROM DOCS ORDER BY BILLNO</sql></query></data>
        <page><data dataset="qryDocs"><row height="5"><text width="50" height="5">[qryDocs.BILLNO]</text></row></data></page></zreport>)",
                        QStringLiteral("q"));
    EXPECT_EQ(Rows(report).toStdString(), "BI000001|BI000002|BI000003") << "reading goes on after the refusals";
}

// Only a select that reads runs. Whatever else a statement is, it is refused before it runs, naming
// the report and the dataset; a select's words are read outside its literals, quoted names and
// comments.
TEST_F(FirebirdTemplateQuery, OnlyASelectThatReadsRuns)
{
    {
        platform::firebird::Transaction ddl(m_db, platform::firebird::TransactionKind::Write);
        platform::firebird::Query(m_db, ddl, QStringLiteral("CREATE SEQUENCE G_DOCS")).ExecQuery();
        ddl.Commit();
    }
    const QString notSelect = QStringLiteral("it is not a select (it begins with \"%1\")");
    const QString generator = QStringLiteral("it draws a generator value (%1)");
    const struct {
        QString sql;
        QString refusal; // empty: it runs and gives `rows`
        const char* rows;
    } cases[] = {
        {"SELECT BILLNO FROM DOCS ORDER BY BILLNO", {}, "BI000001|BI000002|BI000003"},
        {"  -- the first\n /* of them */ select BILLNO FROM DOCS WHERE BILLNO = 'BI000001'", {}, "BI000001"},
        {"WITH D AS (SELECT BILLNO FROM DOCS WHERE ACCOUNT = 'B200') SELECT BILLNO FROM D", {}, "BI000003"},
        {"SELECT 'GEN_ID(G_DOCS, 1)' || \"BILLNO\" AS BILLNO FROM DOCS WHERE BILLNO = 'BI000002'", {}, "GEN_ID(G_DOCS, 1)BI000002"},
        {"SELECT q'{it's NEXT VALUE FOR G_DOCS}' AS BILLNO FROM RDB$DATABASE", {}, "it's NEXT VALUE FOR G_DOCS"},
        {"SELECT GEN_ID(G_DOCS, 1) AS BILLNO FROM RDB$DATABASE", generator.arg("GEN_ID"), ""},
        {"SELECT gen_id /* step */ (G_DOCS, -5) AS BILLNO FROM RDB$DATABASE", generator.arg("GEN_ID"), ""},
        {"SELECT NEXT VALUE FOR G_DOCS AS BILLNO FROM RDB$DATABASE", generator.arg("NEXT VALUE FOR"), ""},
        {"SELECT q'{'}' AS BILLNO, GEN_ID(G_DOCS, 1) AS N FROM RDB$DATABASE", generator.arg("GEN_ID"), ""},
        {"EXECUTE BLOCK RETURNS (BILLNO VARCHAR(8)) AS BEGIN BILLNO = 'x'; SUSPEND; END", notSelect.arg("EXECUTE BLOCK"), ""},
        {"EXECUTE BLOCK RETURNS (N INTEGER) AS BEGIN EXECUTE STATEMENT 'SELECT COUNT(*) FROM DOCS' ON EXTERNAL 'x' INTO N; "
         "SUSPEND; END",
         notSelect.arg("EXECUTE BLOCK"), ""},
        {"execute procedure SOMETHING", notSelect.arg("EXECUTE PROCEDURE"), ""},
        {"/* SELECT */ DELETE FROM DOCS", notSelect.arg("DELETE FROM"), ""},
        {"UPDATE OR INSERT INTO DOCS (BILLNO) VALUES ('X') MATCHING (BILLNO)", notSelect.arg("UPDATE OR"), ""},
        {"ALTER USER SYSDBA PASSWORD 'taken'", notSelect.arg("ALTER USER"), ""},
        {"SET TRANSACTION", notSelect.arg("SET TRANSACTION"), ""},
        {"-- SELECT BILLNO FROM DOCS", QStringLiteral("it holds no statement"), ""},
    };
    FirebirdQueryProvider provider(m_db);
    Report report;
    report.SetQueryProvider(QStringLiteral("firebird"), &provider);
    report.LoadFromText(R"(<zreport name="Docs"><data><query name="qryDocs"><sql>SELECT 1 FROM RDB$DATABASE</sql></query></data>
        <page><data dataset="qryDocs"><row height="5"><text width="100" height="5">[qryDocs.BILLNO]</text></row></data></page></zreport>)",
                        QStringLiteral("q"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql.toStdString());
        EXPECT_EQ(ReadingQueryRefusal(c.sql), c.refusal);
        report.Definition().queries[0].sql = c.sql;
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(Rows(report).toStdString(), c.rows);
            continue;
        }
        try {
            report.Prepare();
            ADD_FAILURE() << "ran";
        } catch (const ReportError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("The report \"Docs\" is not run. The dataset \"qryDocs\" is refused: a "
                                                  "report's query may only read, and %1.")
                                       .arg(c.refusal));
        }
    }
    EXPECT_EQ(m_db.GenId(QStringLiteral("G_DOCS"), 0), 0) << "no generator value was drawn";
}
