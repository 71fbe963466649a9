/*
 * Checks the attribute string for the report data source and what registering it leaves in the
 * sandbox's ODBC file. Results are read back from the text of that file, independently of the
 * registration code, and warnings are caught by a scripted message object created before Register
 * is called. The sandbox outlives each test, so the entry is removed after every one; otherwise a
 * later first connect would find an entry already there.
 */
#include "desktop/core/ReportDataSource.h"

#include "maker/zynTaskDialog.h"
#include "testing/odbc/OdbcSandbox.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace desktop;
using testing_support::OdbcSandbox;

namespace {

// The user's data-source entries of this test process.
QString UserDataSources()
{
    // An unreadable or absent file gives an empty string, so checks that something is not
    // contained also hold when nothing was ever written.
    QFile file(OdbcSandbox::Instance().Folder() + QStringLiteral("/user-odbc.ini"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The value of a key of the "ZYN719_FB" entry; empty when there is none.
QString EntryValue(const QString& key)
{
    // Each section header switches the search on or off, so a key of the same name in another
    // section is not taken. The value is everything after the first equals sign, so one that
    // contains further equals signs stays whole.
    const QStringList lines = UserDataSources().split(u'\n');
    bool inEntry = false;
    for (const QString& line : lines) {
        if (line.startsWith(u'['))
            inEntry = line.trimmed() == QStringLiteral("[ZYN719_FB]");
        else if (inEntry && line.section(u'=', 0, 0).trimmed() == key)
            return line.section(u'=', 1).trimmed();
    }
    return {};
}

// Each test starts without the data source: the sandbox lives as long as the test program.
class ReportDataSource : public ::testing::Test {
protected:
    void TearDown() override { OdbcSandbox::Instance().RemoveDataSource(kReportDataSourceName); }
};

// The space and the ampersand in the database path must come through unchanged and unquoted.
const ReportDataSourceConnection kConnection{QStringLiteral("/usr/lib/x86_64-linux-gnu/libfbclient.so.2"),
                                             QStringLiteral("srv-01:/data/Smith & Co.fdb"), QStringLiteral("ANNA")};

} // namespace

TEST_F(ReportDataSource, AttributesHoldNoPassword)
{
    // Attributes are separated by zero bytes. The empty last part shows that SAVEDSN is followed
    // by one too; QByteArray's own terminator then supplies the second zero that ends such a list.
    const QList<QByteArray> parts = ReportDataSourceAttributes(kConnection).split('\0');
    const QList<QByteArray> expected = {"DSN=ZYN719_FB",
                                        "Description=ZYN719 FB External Report Link",
                                        "Client=/usr/lib/x86_64-linux-gnu/libfbclient.so.2",
                                        "DBNAME=srv-01:/data/Smith & Co.fdb",
                                        "Dialect=3",
                                        "USER=ANNA",
                                        "SAVEDSN",
                                        ""};
    EXPECT_EQ(parts, expected);
}

TEST_F(ReportDataSource, AddedAtTheFirstConnectAndConfiguredAtTheNext)
{
    // The SQLite driver stands in for the Firebird one under the Firebird driver's description.
    OdbcSandbox::Instance().RegisterSQLiteDriver(kFirebirdOdbcDriver);
    maker::ScriptedTaskMessages messages;
    ReportDataSourceRegistration registration;
    registration.Register(kConnection);
    EXPECT_EQ(EntryValue("Driver"), kFirebirdOdbcDriver);
    EXPECT_EQ(EntryValue("DBNAME"), kConnection.database);
    EXPECT_EQ(EntryValue("Client"), kConnection.clientLibrary);
    EXPECT_EQ(EntryValue("Dialect"), "3");
    EXPECT_EQ(EntryValue("USER"), "ANNA");
    EXPECT_EQ(EntryValue("Description"), "ZYN719 FB External Report Link");

    ReportDataSourceConnection other = kConnection;
    other.database = QStringLiteral("/data/Jones.fdb");
    other.user = QStringLiteral("BEN");
    // Same data source name with other values: the existing keys must change in place, which the
    // section count of 1 below confirms.
    registration.Register(other);
    EXPECT_EQ(EntryValue("DBNAME"), "/data/Jones.fdb");
    EXPECT_EQ(EntryValue("USER"), "BEN");
    EXPECT_EQ(UserDataSources().count(QStringLiteral("[ZYN719_FB]")), 1);
    // SAVEDSN is passed as an attribute but must not turn up as a key in the stored entry.
    EXPECT_FALSE(UserDataSources().contains(QStringLiteral("SAVEDSN")));
    EXPECT_FALSE(UserDataSources().contains(QStringLiteral("PWD"), Qt::CaseInsensitive));
    EXPECT_TRUE(messages.asked().isEmpty());
}

TEST_F(ReportDataSource, AMissingDriverIsReportedOnceAndWritesNothing)
{
    // Called for its effect alone, so that the sandbox exists before Register runs.
    OdbcSandbox::Instance();
    maker::ScriptedTaskMessages messages;
    // A name that no test registers, because the shared sandbox may still hold the driver
    // registered by another test.
    ReportDataSourceRegistration registration(QStringLiteral("ZYN Firebird driver not installed"));
    for (int connect = 0; connect < 3; ++connect)
        registration.Register(kConnection);
    // Has to be an ASSERT: first() below needs a non-empty list.
    ASSERT_EQ(messages.asked().size(), 1);
    const maker::TaskMessage& told = messages.asked().first();
    EXPECT_TRUE(told.content.contains(QStringLiteral("\"ZYN Firebird driver not installed\" is not installed"))) << told.content.toStdString();
    EXPECT_TRUE(told.content.contains(QStringLiteral("ZYN719_FB")));
    EXPECT_EQ(told.icon, maker::tiWarning);
    EXPECT_FALSE(UserDataSources().contains(QStringLiteral("ZYN719_FB")));
}

TEST_F(ReportDataSource, AnEntryThatCannotBeWrittenIsReported)
{
    // With the driver present, the failure can only come from the value, and the message differs
    // from the one for a missing driver.
    OdbcSandbox::Instance().RegisterSQLiteDriver(kFirebirdOdbcDriver);
    maker::ScriptedTaskMessages messages;
    ReportDataSourceConnection broken = kConnection;
    // Written as it stands, the line break would end the DBNAME line and start a second Driver
    // line in the entry.
    broken.database = QStringLiteral("/data/x.fdb\nDriver=/tmp/evil.so"); // would add a key of its own
    ReportDataSourceRegistration registration;
    registration.Register(broken);
    ASSERT_EQ(messages.asked().size(), 1);
    EXPECT_EQ(messages.asked().first().content, QStringLiteral("ERROR Creating External reporting ODBC for external report writer"));
    EXPECT_FALSE(UserDataSources().contains(QStringLiteral("evil")));
}
