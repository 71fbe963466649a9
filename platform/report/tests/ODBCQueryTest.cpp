/*
 * Runs a report template whose query reads a SQLite file through a registered ODBC data source,
 * and checks the page texts and the error messages. SetUp fills the table over a direct connection
 * and then registers the file, Load puts a statement into a fixed template, and Rows prepares the
 * report and joins the texts of its first page. Load comes first; a test may then change the
 * loaded definition, and the next Prepare works from the changed one.
 */
#include "platform/odbc/ODBCLink.h"
#include "platform/report/ODBCQueries.h"
#include "platform/report/Report.h"
#include "platform/report/ReportError.h"
#include "testing/odbc/OdbcSandbox.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace platform::report;
using platform::odbc::TODBCConnection;
using platform::odbc::TODBCStatement;
using testing_support::OdbcSandbox;

namespace {

// Template queries over an ODBC data source: a SQLite file registered as a user data source.
class ODBCTemplateQuery : public ::testing::Test {
protected:
    void SetUp() override
    {
        OdbcSandbox::Instance();
        ASSERT_TRUE(m_dir.isValid());
        const QString file = m_dir.filePath(QStringLiteral("docs.db"));
        {
            TODBCConnection c;
            ASSERT_FALSE(c.DriverConnect(OdbcSandbox::SQLiteConnectString(file)).isEmpty());
            TODBCStatement st(&c);
            st.ExecDirect(QStringLiteral("CREATE TABLE DOCS (BILLNO VARCHAR(8), ACCOUNT VARCHAR(20), AMOUNT DOUBLE, BILLDATE DATE)"));
            st.ExecDirect(QStringLiteral("INSERT INTO DOCS VALUES ('BI000001', 'A100', 100, '2024-01-05'), "
                                         "('BI000002', 'A100', 250.5, '2024-02-05'), ('BI000003', 'B200', 75, '2024-02-09')"));
        }
        // An ODBC attribute list is a run of key=value pairs, each ended by a zero byte. The zeros
        // are appended as characters because a string literal would be cut at the first one.
        QByteArray attributes = "DSN=ZYN Report Docs";
        attributes += '\0';
        attributes += "Database=" + QFile::encodeName(file);
        attributes += '\0';
        using platform::odbc::TODBCLink;
        // The source name is the same for each test while the temporary file is not, so when
        // adding fails, the existing entry is pointed at the new file.
        ASSERT_TRUE(TODBCLink::AddDataSource(OdbcSandbox::SQLiteDriver(), attributes) ||
                    TODBCLink::ConfigureDataSource(OdbcSandbox::SQLiteDriver(), attributes));
        m_report.SetQueryProvider(QStringLiteral("odbc"), &m_provider);
    }

    // The statement lands inside XML, so callers write >= as &gt;=. FromDate gets its value from
    // the StartDate variable set at the end, which holds an expression, not a date.
    void Load(const QString& sql)
    {
        m_report.LoadFromText(QStringLiteral(R"(<zreport name="q"><data>
        <database name="docsDB" kind="odbc" server="ZYN Report Docs"/>
        <query name="qryDocs" database="docsDB">
          <sql>%1</sql>
          <param name="ACC" type="text" value="A100"/>
          <param name="FromDate" type="date" expression="StartDate"/>
        </query></data>
        <page><data dataset="qryDocs"><row height="5"><text width="100" height="5">[qryDocs.BILLNO] [qryDocs.AMOUNT] [qryDocs.BILLDATE]</text></row></data></page></zreport>)")
                                  .arg(sql)
                                  .toUtf8(),
                              QStringLiteral("q"));
        m_report.SetVariable(QStringLiteral("StartDate"), QStringLiteral("EncodeDate(2024, 1, 1)"));
    }

    QString Rows()
    {
        m_report.Prepare();
        return m_report.PreparedPages().IsEmpty() ? QString() : m_report.PreparedPages().PageTexts(0).join('|');
    }

    QTemporaryDir m_dir;
    ODBCQueryProvider m_provider;
    Report m_report;
};

TEST_F(ODBCTemplateQuery, ReadsTheDataSourceWithBoundParameters)
{
    Load(QStringLiteral("SELECT BILLNO, AMOUNT, BILLDATE FROM DOCS WHERE ACCOUNT = :ACC AND BILLDATE &gt;= :FROMDATE ORDER BY BILLNO"));
    EXPECT_EQ(Rows().toStdString(), "BI000001 100 05/01/2024|BI000002 250.5 05/02/2024");

    // The second parameter is FromDate. Its expression is cleared so that the fixed value counts;
    // 1 February drops BI000001 of 5 January and keeps BI000002.
    QueryParam& from = m_report.Definition().queries[0].params[1];
    from.value = QStringLiteral("2024-02-01");
    from.expression.clear();
    EXPECT_EQ(Rows().toStdString(), "BI000002 250.5 05/02/2024");

    // A value meant to change the statement stays a value.
    m_report.Definition().queries[0].params[0].value = QStringLiteral("A100' OR '1'='1");
    // No account equals the whole string, so nothing matches. Pasted into the statement, the OR
    // would have brought rows back.
    EXPECT_EQ(Rows().toStdString(), "");
}

TEST_F(ODBCTemplateQuery, FailuresNameTheQueryAndTheDriversMessage)
{
    Load(QStringLiteral("SELECT NOPE FROM DOCS WHERE ACCOUNT = :ACC AND BILLDATE &gt;= :FROMDATE"));
    try {
        m_report.Prepare();
        FAIL() << "a bad statement must stop the report";
    } catch (const ReportError& e) {
        EXPECT_TRUE(e.message().startsWith("The report \"q\" is not run. The query qryDocs failed: ")) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("NOPE")) << e.message().toStdString();
    }

    // The template declares no parameter called OTHER, so Prepare has to throw.
    Load(QStringLiteral("SELECT BILLNO FROM DOCS WHERE ACCOUNT = :OTHER"));
    EXPECT_THROW(m_report.Prepare(), ReportError);

    // This statement is valid and needs no parameters, which leaves the changed server name as the
    // cause of the failure.
    Load(QStringLiteral("SELECT BILLNO, AMOUNT, BILLDATE FROM DOCS"));
    m_report.Definition().databases[0].server = QStringLiteral("No Such Source");
    try {
        m_report.Prepare();
        FAIL() << "an unknown data source must stop the report";
    } catch (const ReportError& e) {
        EXPECT_TRUE(e.message().contains("could not connect to the data source \"No Such Source\"")) << e.message().toStdString();
    }
}

} // namespace
