/*
 * Checks the PHP page that BuildAndroidFeed makes from the database and that WriteAndroidFeed puts
 * on disk. The fixture seeds awkward rows. The tests compare the page byte for byte with a golden
 * file, then cut each list out of it, undo the PHP quoting and parse the JSON to get back the
 * stored values. The seeded rows are shared by the golden file, the expected row counts and the
 * array positions, so a change to one of them has to be carried through all three.
 */
#include "EntryFixture.h"

#include "desktop/timecapture/AndroidFeed.h"
#include "testing/TestPaths.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace desktop;

namespace {

// The feed is built for this fixed day instead of the clock's, which keeps the golden file stable.
// The tax codes and holidays seeded in SetUp are placed around it.
const QDate kToday{2026, 3, 2};
const QString kGolden = "/desktop/timecapture/tests/data/androidfeed.php";

// The fixture's company with what the feed must treat with care: quotes, backslashes, control
// characters and accents in values; a NULL BLOCKED; blocked, completed, expired and past rows.
class AndroidFeedTest : public EntryFixture {
protected:
    void SetUp() override
    {
        // Has to run first, because the updates below change rows that it creates.
        EntryFixture::SetUp();
        // The employee list is expected to trim this name, while the padded ADDRESS1 of customer
        // Q1 further down must keep its spaces.
        run("UPDATE ZYNUSERS SET FULLNAME = '  Employee E1  ' WHERE EMPID = 'E1'");
        insert("ZYNUSERS", {{"EMPID", "OFF"}, {"FULLNAME", "Disabled"}, {"ENABLED", 0}});
        run("UPDATE ACTIVITY SET ACTDESCRIPTION = 'O''Brien \\ \"fees\"' WHERE ACTIVITYCODE = 'A1'");
        run("UPDATE ACTIVITY SET BLOCKED = NULL WHERE ACTIVITYCODE = 'A3'");
        // Leaves list 103 without rows. Its "Admin" key must still be served, with an empty array.
        run("UPDATE ADMINCODE SET BLOCKED = 1");
        insert("ACCCUSTOMER", {{"ACCOUNTNR", "Q1"}, {"NAME", QString::fromUtf8("Café \"Q\"\tline\nnext")}, {"BLOCKED", 0},
                               {"ADDRESS1", " 1 Main Rd "}, {"EMAIL", "q@example.org"}, {"RATEID", "G1"}});
        insert("RATECODE", {{"RATEID", "G1"}, {"DESCRIPTION", "Group one"}, {"BLOCKED", 0}});
        // Of G1 and G2 only one is expected in list 406: a BLOCKED that is NULL keeps a row out
        // just as 1 does.
        insert("RATECODE", {{"RATEID", "G2"}, {"DESCRIPTION", "Unknown state"}, {"BLOCKED", QVariant()}});
        run("UPDATE ACTIVITYRATE SET BLOCKED = NULL WHERE ACTIVITYCODE = 'A3'");
        insert("EMPLOYEERATE", {{"ID", 1}, {"USERID", 1}, {"RATETYPE", 1}, {"RATEID", "A1"}, {"RATEVALUE", 120.5}, {"OTRATE", 0}, {"DEFAULTQTY", 0}});
        insert("PROJECTS", {{"ID", 1}, {"ACCOUNTNR", "C1"}, {"PROJECTCODE", "P1"}, {"PROJECTTITLE", "Audit"}, {"STARTDATE", QDate(2026, 1, 5)},
                            {"EXPEND", QDate(2026, 6, 30)}, {"COMPLETE", 0}});
        insert("PROJECTS", {{"ID", 2}, {"ACCOUNTNR", "C1"}, {"PROJECTCODE", "P2"}, {"PROJECTTITLE", "Done"}, {"COMPLETE", 1}});
        insert("PROJECTSTAGE", {{"ID", 1}, {"PROJECTID", 1}, {"STAGECODE", "S1"}, {"STAGETITLE", "Plan"}, {"COMPLETE", 0}});
        insert("ACCTAXCODES", {{"TAXCODE", 1}, {"TAXDESCR", "Standard"}, {"TAXRATE", 15.0}, {"TAXSTART", QDate(2018, 4, 1)}, {"TAXEND", QDate(2099, 12, 31)}});
        // Together with code 3 this fixes the boundary: an end date of 1 March is over on 2 March,
        // but a code that ends on 2 March itself is still served.
        insert("ACCTAXCODES", {{"TAXCODE", 2}, {"TAXDESCR", "Ended yesterday"}, {"TAXRATE", 14.0}, {"TAXSTART", QDate(2010, 1, 1)}, {"TAXEND", QDate(2026, 3, 1)}});
        insert("ACCTAXCODES", {{"TAXCODE", 3}, {"TAXDESCR", "Ends today"}, {"TAXRATE", 0.0}, {"TAXSTART", QDate(2010, 1, 1)}, {"TAXEND", kToday}});
        insert("CUSTOMERRATE", {{"ID", 1}, {"ACCOUNTNR", "C1"}, {"EMPID", -1}, {"RATETYPE", 1}, {"RATEID", "A1"}, {"RATEVALUE", 110.0},
                                {"DEFAULTQTY", 0.5}, {"HRMIN", 0}, {"HRMAX", 10}, {"OTRATE", 0}, {"DEFAULTBILL", 1}});
        insert("CALENDAR", {{"ID", 1}, {"CALDATE", QDate(2025, 12, 25)}, {"HOLIDAYINFO", "Last year"}, {"YEARNO", 2025}});
        insert("CALENDAR", {{"ID", 2}, {"CALDATE", QDate(2026, 4, 27)}, {"HOLIDAYINFO", "Freedom Day"}, {"YEARNO", 2026}});
    }

    // The JSON text that the page echoes for ?id=<id>, as PHP reads its single-quoted text.
    static QJsonObject served(const QString& page, const QString& id)
    {
        // The lazy capture stops at the first quote followed by the closing "; " and the echo
        // line, so an escaped quote inside a value does not cut the text short. The id goes into
        // the pattern as it is, which suits plain digits.
        const QRegularExpression block(" Case \"" + id + "\": \r\n \\$string = '(.*?)'; \r\necho \\$string;\r\nbreak; \r\n",
                                       QRegularExpression::DotMatchesEverythingOption);
        const QRegularExpressionMatch m = block.match(page);
        // Does not stop the test. Without a match the text stays empty, the parse check fails as
        // well and the caller gets an empty object.
        EXPECT_TRUE(m.hasMatch()) << id.toStdString();
        QString text;
        const QString php = m.captured(1);
        for (int i = 0; i < php.size(); ++i) {
            if (php[i] == '\\' && i + 1 < php.size() && (php[i + 1] == '\\' || php[i + 1] == '\''))
                ++i;
            text += php[i];
        }
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << id.toStdString() << ": " << error.errorString().toStdString();
        return doc.object();
    }
};

} // namespace

TEST(AndroidFeedEscapes, JsonThenPhp)
{
    const struct {
        QString value, json, php;
    } cases[] = {
        {"plain", "plain", "plain"},
        {"O'Brien", "O'Brien", "O\\'Brien"},
        {"a\\b", "a\\\\b", "a\\\\\\\\b"},
        {"say \"hi\"", "say \\\"hi\\\"", "say \\\\\"hi\\\\\""},
        {"one\r\ntwo\tend", "one\\r\\ntwo\\tend", "one\\\\r\\\\ntwo\\\\tend"},
        {QString(QChar(1)), "\\u0001", "\\\\u0001"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JsonEscape(c.value), c.json) << c.value.toStdString();
        // JSON escaping must come first because PHP is the outer layer. The other way round,
        // O'Brien would become O\'Brien and then O\\'Brien, where PHP reads an escaped backslash
        // and ends the string at the quote.
        EXPECT_EQ(PhpEscapeQuotes(JsonEscape(c.value)), c.php) << c.value.toStdString();
    }
}

TEST_F(AndroidFeedTest, PageMatchesTheGoldenFile)
{
    const QByteArray page = BuildAndroidFeed(kToday);
    const QString goldenPath = testing_support::SourceDir() + kGolden;
    // Opened without text mode, so the golden file must itself hold the CRLF line ends.
    QFile golden(goldenPath);
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << goldenPath.toStdString();
    EXPECT_EQ(page, golden.readAll());
    EXPECT_TRUE(page.startsWith("<?php\r\nif (isset($_GET['id'])){\r\n$id = $_GET['id'];\r\n}\r\nswitch ($id ) { \r\n"));
    EXPECT_TRUE(page.endsWith("break; \r\n}\r\n?>\r\n"));
    // Equal counts mean that no line feed stands alone, so the one in Q1's name has to appear in
    // its escaped form.
    EXPECT_EQ(page.count("\n"), page.count("\r\n"));
}

TEST_F(AndroidFeedTest, EveryListParsesBackToTheStoredValues)
{
    const QString page = QString::fromUtf8(BuildAndroidFeed(kToday));
    const struct {
        const char* id;
        const char* list;
        int rows;
    } lists[] = {{"1", "employee", 2},        {"101", "Activity", 2},   {"102", "Expense", 1},  {"103", "Admin", 0},
                 {"400", "customers", 3},     {"401", "activityrate", 2}, {"402", "expenserate", 1}, {"403", "employeerate", 1},
                 {"404", "projects", 1},      {"405", "projectstage", 1}, {"406", "ratecode", 1}, {"407", "taxcode", 2},
                 {"408", "customerrate", 1},  {"409", "calendar", 1}};
    for (const auto& l : lists) {
        const QJsonObject list = served(page, l.id);
        // Each page answers with an object of exactly one key, spelled with the upper and lower
        // case given in the table.
        EXPECT_EQ(list.keys(), QStringList({l.list})) << l.id;
        EXPECT_EQ(list.value(l.list).toArray().size(), l.rows) << l.id;
    }
    const QJsonArray employees = served(page, "1").value("employee").toArray();
    EXPECT_EQ(employees[0].toObject(), QJsonObject({{"code", "E1"}, {"name", "Employee E1"}}));
    EXPECT_EQ(served(page, "101").value("Activity").toArray()[0].toObject().value("name").toString(), "O'Brien \\ \"fees\"");
    // Q1 is found by its position, third of the three customers, so another seeded customer could
    // move it.
    const QJsonObject customer = served(page, "400").value("customers").toArray()[2].toObject();
    EXPECT_EQ(customer.value("accountnr").toString(), "Q1");
    EXPECT_EQ(customer.value("name").toString(), QString::fromUtf8("Café \"Q\"\tline\nnext"));
    EXPECT_EQ(customer.value("address1").toString(), " 1 Main Rd ");
    EXPECT_EQ(customer.keys().size(), 14);
    const QJsonArray tax = served(page, "407").value("taxcode").toArray();
    EXPECT_EQ(tax[0].toObject().value("taxend").toString(), "2099-12-31");
    EXPECT_EQ(tax[1].toObject().value("taxdescr").toString(), "Ends today");
    EXPECT_EQ(served(page, "409").value("calendar").toArray()[0].toObject().value("holidayinfo").toString(), "Freedom Day");
}

TEST_F(AndroidFeedTest, OldPageStaysWhenTheNewOneCannotBeMade)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("android.php");
    WriteAndroidFeed(path, kToday);
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), BuildAndroidFeed(kToday));
    // Closed before the next write, since Windows may refuse to replace a file that is still open.
    written.close();

    // Generating again replaces it without asking.
    run("UPDATE ACTIVITY SET ACTDESCRIPTION = 'Changed' WHERE ACTIVITYCODE = 'A2'");
    WriteAndroidFeed(path, kToday);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray current = written.readAll();
    written.close();
    EXPECT_TRUE(current.contains("\"name\":\"Changed\""));

    // A database failure part-way leaves the previous page whole, and no stray file beside it.
    run("DROP TABLE CALENDAR");
    // The query for list 409 can no longer succeed, so the write has to throw.
    EXPECT_ANY_THROW(WriteAndroidFeed(path, kToday));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // Compared with the bytes read earlier, because building a fresh page would now fail too.
    EXPECT_EQ(written.readAll(), current);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"android.php"}));
}
