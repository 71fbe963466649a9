/*
 * Runs the connection, the statement and the link against SQLite databases reached through ODBC.
 * The fixture builds a new database in a temporary folder before each of its tests, while drivers
 * and data sources are registered through one shared sandbox. Tests of the link collect its output
 * in a memory sink and its errors in an event handler; others drive the connection and the
 * statement directly. Plain tests without the fixture cover text formatting and the error for a
 * missing connection.
 */
#include "platform/odbc/ODBCLink.h"

#include "maker/zynTaskDialog.h"
#include "testing/odbc/OdbcSandbox.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace platform::odbc;
using testing_support::OdbcSandbox;

namespace {

// Keeps what the link writes for comparison. The counter tells a sink that was never touched from
// one that was emptied and not refilled.
struct MemorySink : TODBCRowSink {
    QStringList captions;
    QList<QStringList> rows;
    int cleared = 0;
    void Clear() override
    {
        ++cleared;
        captions.clear();
        rows.clear();
    }
    void SetColumns(const QStringList& c) override { captions = c; }
    void AddRow(const QStringList& values) override { rows << values; }
};

// "keyword=value" texts, each ended by a NUL.
QByteArray Attributes(const QList<QByteArray>& parts)
{
    QByteArray out;
    // Appending a char rather than a C string makes the NUL part of the bytes: "A=1" and "B"
    // become six bytes.
    for (const QByteArray& p : parts)
        out += p + '\0';
    return out;
}

class ODBCLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        OdbcSandbox::Instance();
        // A fatal failure here or in MakeDatabase makes googletest skip the test body, so no test
        // runs on a half-built database.
        ASSERT_TRUE(m_dir.isValid());
        m_file = m_dir.filePath(QStringLiteral("clients.db"));
        MakeDatabase(m_file);
    }

    // Two tables, one with blanks and a quote in its name.
    static void MakeDatabase(const QString& file)
    {
        TODBCConnection c;
        // An empty result means that the connection failed; the diagnostic and the sandbox folder
        // go into the message to help find out why.
        ASSERT_FALSE(c.DriverConnect(OdbcSandbox::SQLiteConnectString(file)).isEmpty()) << c.LastDiagnostic().message.toStdString() << " in " << OdbcSandbox::Instance().Folder().toStdString();
        TODBCStatement st(&c);
        // A doubled quote inside a quoted SQL name stands for one quote, so the second table is
        // called Odd "Name. The balances are inserted as 12.5 then -3, so sorting by them reverses
        // the insertion order.
        for (const char* sql : {"CREATE TABLE \"Customer List\" (CODE VARCHAR(10), NAME VARCHAR(40), BALANCE DOUBLE)",
                                "INSERT INTO \"Customer List\" VALUES ('A1', 'Acme', 12.5)",
                                "INSERT INTO \"Customer List\" VALUES ('B2', 'O''Brien & Co', -3)",
                                "CREATE TABLE \"Odd \"\"Name\" (X INTEGER)",
                                "INSERT INTO \"Odd \"\"Name\" VALUES (7)"})
            st.ExecDirect(QString::fromUtf8(sql));
    }

    QTemporaryDir m_dir;
    QString m_file;
};

TEST(ODBCConnectValue, BracesOnlyWhatCouldEndOrAddAnAttribute)
{
    const struct {
        const char* value;
        const char* written;
    } cases[] = {{"plain", "plain"},           {"/data/my file.db", "/data/my file.db"}, {"a;PWD=x", "{a;PWD=x}"},
                 {"{x}", "{{x}}}"},            {" pass ", "{ pass }"},                   {"pa}ss", "pa}ss"},
                 {"p;a}ss", "{p;a}}ss}"}};
    // A ";" or a leading "{" calls for braces, as do blanks at the ends, while a "}" alone does
    // not. Inside braces each "}" is doubled, so "p;a}ss" becomes "{p;a}}ss}".
    for (const auto& k : cases)
        EXPECT_EQ(ConnectValue(k.value), k.written) << k.value;
}

TEST_F(ODBCLinkTest, FileUsageIsReadFromTheInstalledDriver)
{
    auto& sandbox = OdbcSandbox::Instance();
    sandbox.RegisterSQLiteDriver("ZYN Server", 0);
    sandbox.RegisterSQLiteDriver("ZYN PerTable", 1);
    sandbox.RegisterSQLiteDriver("ZYN Unstated", -1);
    TODBCConnection c;
    const struct {
        const char* driver;
        int usage;
    } cases[] = {{"ZYN Server", 0}, {"ZYN PerTable", 1}, {"zyn sqlite3", 2}, {"ZYN Unstated", -1}, {"No Such Driver", -1}};
    // The numbers tell how a driver treats files: 0 not at all, 1 one per table, 2 one per
    // database. -1 is expected both for a driver registered with -1 and for a name that isn't
    // installed.
    for (const auto& k : cases)
        EXPECT_EQ(c.DriverFileUsage(k.driver), k.usage) << k.driver;
}

TEST_F(ODBCLinkTest, ConnectDriverFollowsTheFileUsage)
{
    auto& sandbox = OdbcSandbox::Instance();
    sandbox.RegisterSQLiteDriver("ZYN Server", 0);
    sandbox.RegisterSQLiteDriver("ZYN PerTable", 1);

    // One file per database: the path is the file, every table is listed.
    TODBCConnection perDatabase;
    // The SQLite driver takes its file from "Database", not from the link's default "DBQ".
    perDatabase.SetDatabaseKeyword("Database");
    perDatabase.ConnectDriver(OdbcSandbox::SQLiteDriver(), m_file);
    EXPECT_TRUE(perDatabase.Connected());
    EXPECT_EQ(perDatabase.Path(), m_file);
    EXPECT_EQ(perDatabase.Names(), QStringList({"Customer List", "Odd \"Name"}));

    // One file per table: the folder fails to open, the file itself is tried next and listed.
    TODBCConnection perTable;
    perTable.SetDatabaseKeyword("Database");
    perTable.ConnectDriver("ZYN PerTable", m_file);
    EXPECT_TRUE(perTable.Connected());
    // The given path is split: the file name becomes the table and its folder becomes the path.
    EXPECT_EQ(perTable.TableFileName(), "clients.db");
    EXPECT_EQ(perTable.Path(), m_dir.path());
    EXPECT_EQ(perTable.Names(), QStringList({"clients.db"}));

    // A server driver is not connected through a file.
    TODBCConnection server;
    // The refusal is quiet: an exception here would fail the test before the checks below.
    server.ConnectDriver("ZYN Server", m_file);
    EXPECT_FALSE(server.Connected());
    EXPECT_TRUE(server.Names().isEmpty());
}

TEST_F(ODBCLinkTest, AFileNameCannotAddAttributes)
{
    // Blanks are fine; a ";" goes in braces, which the SQLite driver does not read: it refuses
    // the name instead of opening another file with the attribute after the ";".
    const QString blanks = m_dir.filePath(QStringLiteral("my clients.db"));
    QFile::copy(m_file, blanks);
    TODBCConnection c;
    c.SetDatabaseKeyword("Database");
    c.ConnectDriver(OdbcSandbox::SQLiteDriver(), blanks);
    EXPECT_TRUE(c.Connected());
    EXPECT_EQ(c.Names().size(), 2);

    // Written without braces, this name would end at "a.db" and add a NoCreat attribute of its
    // own.
    const QString odd = m_dir.filePath(QStringLiteral("a.db;NoCreat=0"));
    TODBCConnection d;
    d.SetDatabaseKeyword("Database");
    d.ConnectDriver(OdbcSandbox::SQLiteDriver(), odd);
    EXPECT_FALSE(d.Connected());
    // The folder listing shows that the refused name created no file, neither "a.db" nor one with
    // the full odd name.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList({"clients.db", "my clients.db"}));
}

TEST_F(ODBCLinkTest, DataSourcesAreWrittenToTheUsersEntries)
{
    const QByteArray bytes = Attributes({"DSN=ZYN Clients", "Description=Test clients", "Database=" + QFile::encodeName(m_file), "SAVEDSN"});
    // The order of these calls matters. Configuring must fail before the entry exists, the two
    // refused adds must leave nothing behind or the good add would fail, and only then can a
    // second add be refused and configuring succeed.
    EXPECT_FALSE(TODBCLink::ConfigureDataSource(OdbcSandbox::SQLiteDriver(), bytes)) << "nothing to configure yet";
    EXPECT_FALSE(TODBCLink::AddDataSource("No Such Driver", bytes));
    EXPECT_FALSE(TODBCLink::AddDataSource(OdbcSandbox::SQLiteDriver(), Attributes({"Description=no name"})));
    ASSERT_TRUE(TODBCLink::AddDataSource(OdbcSandbox::SQLiteDriver(), bytes));
    EXPECT_FALSE(TODBCLink::AddDataSource(OdbcSandbox::SQLiteDriver(), bytes)) << "it exists now";
    EXPECT_TRUE(TODBCLink::ConfigureDataSource(OdbcSandbox::SQLiteDriver(), bytes));

    QFile user(OdbcSandbox::Instance().Folder() + "/user-odbc.ini");
    ASSERT_TRUE(user.open(QIODevice::ReadOnly));
    const QString ini = QString::fromUtf8(user.readAll());
    EXPECT_TRUE(ini.contains("[ZYN Clients]"));
    EXPECT_TRUE(ini.contains("Description")) << ini.toStdString();
    EXPECT_FALSE(ini.contains("SAVEDSN"));

    TODBCConnection c;
    // No file is passed, so the tables can only be found through the Database key written to the
    // entry above.
    c.ConnectDataSource("ZYN Clients", QString());
    ASSERT_TRUE(c.Connected());
    EXPECT_EQ(c.Names(), QStringList({"Customer List", "Odd \"Name"}));
}

TEST_F(ODBCLinkTest, AValueWithALineBreakAddsNoKeysOfItsOwn)
{
    EXPECT_TRUE(TODBCLink::DriverInstalled(OdbcSandbox::SQLiteDriver()));
    EXPECT_TRUE(TODBCLink::DriverInstalled(OdbcSandbox::SQLiteDriver().toLower()));
    EXPECT_FALSE(TODBCLink::DriverInstalled("No Such Driver"));
    // A line feed and a carriage return are tried separately, since either one alone must be
    // refused.
    for (const QByteArray& value : {QByteArray("x.db\nDriver=/tmp/evil.so"), QByteArray("x.db\rDriver=/tmp/evil.so")}) {
        const QByteArray bytes = Attributes({"DSN=ZYN Broken", "Database=" + value});
        EXPECT_FALSE(TODBCLink::AddDataSource(OdbcSandbox::SQLiteDriver(), bytes));
    }
    // Reading the file itself would also reveal a section written before the refusal, which the
    // returned false could not show.
    QFile user(OdbcSandbox::Instance().Folder() + "/user-odbc.ini");
    ASSERT_TRUE(user.open(QIODevice::ReadOnly));
    const QString ini = QString::fromUtf8(user.readAll());
    EXPECT_FALSE(ini.contains("evil")) << ini.toStdString();
    EXPECT_FALSE(ini.contains("ZYN Broken")) << ini.toStdString();
}

TEST_F(ODBCLinkTest, ListColumnsFillsTheFields)
{
    TODBCLink link;
    // The connection is given the link's own collection, so listing columns with true fills
    // link.Fields() without running the link.
    TODBCConnection c(&link.Fields());
    c.SetDatabaseKeyword("Database");
    c.ConnectDriver(OdbcSandbox::SQLiteDriver(), m_file);
    c.ListColumns("Customer List", true);
    EXPECT_EQ(c.Names(), QStringList({"CODE", "NAME", "BALANCE"}));
    ASSERT_EQ(link.Fields().Count(), 3);
    EXPECT_EQ(link.Fields()[1].FieldName, "NAME");
    EXPECT_EQ(link.Fields()[1].Size, 40);
    // Only a difference is checked, because the type codes themselves come from the driver.
    EXPECT_NE(link.Fields()[0].DatatypeIdx, link.Fields()[2].DatatypeIdx);
}

TEST_F(ODBCLinkTest, ReadsTheTableThroughTheChosenFields)
{
    MemorySink sink;
    TODBCLink link;
    link.SetDriver(OdbcSandbox::SQLiteDriver());
    link.SetDatabaseKeyword("Database");
    link.SetDatabasefile(m_file);
    link.SetTable("Customer List");
    link.SetSink(&sink);
    link.SetShowFields(true);
    // The reference points into a vector, so it is used up before the next Add, which may move the
    // items. The fields come after SetDriver and SetTable because both clear the collection.
    TODBCField& name = link.Fields().Add();
    name.FieldName = "NAME";
    name.DisplayName = "Customer";
    link.Fields().Add().FieldName = "CODE";
    link.Fields().Add().FieldName = "MISSING";
    link.SetActive(true);

    // One caption for each case: a display name, the column name in its place, and an empty text
    // for a field that the result lacks.
    EXPECT_EQ(sink.captions, QStringList({"Customer", "CODE", ""}));
    ASSERT_EQ(sink.rows.size(), 2);
    // Values follow the order of the fields, not of the table, so NAME comes before CODE.
    EXPECT_EQ(sink.rows[1], QStringList({"O'Brien & Co", "B2", ""}));
    EXPECT_EQ(link.CurrentState(), TODBCLink::Idle);

    // A new table starts over: inactive, no fields; reading fills them from the table.
    link.SetTable("Odd \"Name");
    EXPECT_FALSE(link.Active());
    EXPECT_EQ(link.Fields().Count(), 0);
    link.SetActive(true);
    EXPECT_EQ(sink.captions, QStringList({"X"}));
    EXPECT_EQ(sink.rows, QList<QStringList>({{"7"}}));
}

TEST_F(ODBCLinkTest, AStatementShowsEveryResultColumnInOrder)
{
    MemorySink sink;
    TODBCLink link;
    link.SetDriver(OdbcSandbox::SQLiteDriver());
    link.SetDatabaseKeyword("Database");
    link.SetDatabasefile(m_file);
    link.SetTable("Customer List");
    link.SetSink(&sink);
    // This one field must not narrow the result: with a statement set, both selected columns are
    // shown.
    link.Fields().Add().FieldName = "CODE";
    // Neither line has a blank at the join, so the link has to supply one between NAME and FROM.
    link.SetSQL({"SELECT BALANCE, NAME", "FROM \"Customer List\" ORDER BY BALANCE"});
    link.Execute();
    EXPECT_EQ(sink.captions, QStringList({"", ""})) << "no captions without ShowFields";
    ASSERT_EQ(sink.rows.size(), 2);
    // Ascending order puts the balance of -3 first, ahead of 12.5.
    EXPECT_EQ(sink.rows[0][1], "O'Brien & Co");
    EXPECT_EQ(sink.rows[1][0].toDouble(), 12.5);
}

TEST_F(ODBCLinkTest, ABadStatementIsReportedInTheLinksFormat)
{
    // Collects the message boxes that the link would show, so the test can read their text and
    // icon.
    maker::ScriptedTaskMessages messages;
    MemorySink sink;
    TODBCLink link;
    link.SetDriver(OdbcSandbox::SQLiteDriver());
    link.SetDatabaseKeyword("Database");
    link.SetDatabasefile(m_file);
    link.SetTable("Customer List");
    link.SetSink(&sink);
    link.SetShowErrors(true);
    QStringList events;
    link.SetOnODBCError([&](TODBCLink* sender, const QString& state, const QString& message, int) {
        EXPECT_EQ(sender, &link);
        // State and message are joined with "|" so that the state can be cut out again for the
        // comparison below.
        events << state + "|" + message;
    });
    link.SetSQL({"SELECT NOPE FROM \"Customer List\""});
    try {
        link.Execute();
        // Reached only when Execute returns normally; the event and message checks after the catch
        // rely on the exception path.
        FAIL() << "a bad statement must raise";
    } catch (const EODBCError& e) {
        EXPECT_EQ(e.message(), "SQLExecDirect failed");
        EXPECT_TRUE(e.Diagnostic().message.contains("NOPE")) << e.Diagnostic().message.toStdString();
    }
    // The exception left Execute midway, and the state must still have gone back.
    EXPECT_EQ(link.CurrentState(), TODBCLink::Idle);
    ASSERT_EQ(events.size(), 1);
    ASSERT_EQ(messages.asked().size(), 1);
    const QString text = messages.asked()[0].content;
    EXPECT_TRUE(text.startsWith("ODBC error in state : " + events[0].section('|', 0, 0) + "\rError code : "));
    // The code has at least four digits through padding and at most eight, as it is a 32-bit
    // number in hex.
    EXPECT_TRUE(text.contains(QRegularExpression("\rError code : [0-9A-F]{4,8}\rError message : .*NOPE")))
        << text.toStdString();
    EXPECT_EQ(messages.asked()[0].icon, maker::tiError);
    EXPECT_EQ(sink.cleared, 0) << "the target is left as it was";
}

TEST_F(ODBCLinkTest, AFailedConnectionLeavesTheTargetAlone)
{
    MemorySink sink;
    // This row is there to be lost: clearing the sink would remove it.
    sink.rows << QStringList{"kept"};
    TODBCLink link;
    QStringList events;
    link.SetOnODBCError([&](TODBCLink*, const QString& state, const QString&, int) { events << state; });
    link.SetDataSource("No Such Source");
    link.SetDatabasefile(m_file);
    link.SetTable("Customer List");
    link.SetSink(&sink);
    // Unlike a bad statement, a failed connection raises nothing here. The handler hears of it
    // once and the read ends before the sink is touched.
    link.SetActive(true);
    EXPECT_EQ(sink.rows, QList<QStringList>({{"kept"}}));
    EXPECT_EQ(events.size(), 1);
}

TEST_F(ODBCLinkTest, ValuesAreBoundAndReadBackByType)
{
    TODBCConnection c;
    ASSERT_FALSE(c.DriverConnect(OdbcSandbox::SQLiteConnectString(m_file)).isEmpty());
    TODBCStatement st(&c);
    // E and EB refuse NULL, so the insert itself fails if an empty value is bound as NULL.
    st.ExecDirect("CREATE TABLE T (I INTEGER, D DOUBLE, S VARCHAR(20), DT DATE, TS TIMESTAMP, B BLOB, N VARCHAR(5), "
                  "E VARCHAR(5) NOT NULL, EB BLOB NOT NULL)");
    st.Prepare("INSERT INTO T VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    const QDateTime stamp(QDate(2024, 2, 29), QTime(13, 45, 10));
    // An empty text and an empty byte string are values, not NULL.
    const QVariantList values{qint64(1) << 40, 1234.5, QString("it's; \"x\" é"), QDate(2024, 2, 29), stamp,
                              QByteArray("\0\1\2", 3), QVariant(), QString(""), QByteArray("")};
    // Parameters are numbered from 1, whereas Value counts result columns from 0.
    for (int i = 0; i < values.size(); ++i)
        st.BindParameter(i + 1, values[i]);
    st.Execute();
    EXPECT_EQ(st.RowCount(), 1);

    st.ExecDirect("SELECT I, D, S, DT, TS, B, N, E, EB FROM T");
    ASSERT_TRUE(st.Fetch());
    for (int i = 0; i < values.size(); ++i) {
        EXPECT_EQ(st.Value(i).isNull(), values[i].isNull()) << i;
        // The first seven, the null at index 6 included, must come back equal to what was bound;
        // the two empty ones need only be non-null and empty as text.
        if (i < 7)
            EXPECT_EQ(st.Value(i), values[i]) << i;
        else
            EXPECT_TRUE(st.Value(i).toString().isEmpty()) << i;
    }
    // The column is called S, so this also checks that names are found without regard to case.
    EXPECT_EQ(st.NamedValue("s").toString(), values[2].toString());
    EXPECT_FALSE(st.Fetch());
    EXPECT_EQ(c.QuoteIdentifier("Odd \"Name"), "\"Odd \"\"Name\"");
}

TEST(ODBCLinkErrors, TheLinksOwnTexts)
{
    try {
        // The constructor itself must throw, or FAIL ends the test.
        TODBCStatement st(nullptr);
        FAIL();
    } catch (const EODBCError& e) {
        EXPECT_EQ(e.message(), "ODBC connection is not assigned");
    }
    EXPECT_EQ(TODBCLink::Version(), "0.4.0.0");
    // 0x1A has two hex digits and is padded to four.
    EXPECT_EQ(ODBCErrorText({"42S02", 0x1A, "no such table"}),
              "ODBC error in state : 42S02\rError code : 001A\rError message : no such table");
}

} // namespace
