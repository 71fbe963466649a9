/*
 * Checks opening, binding, reading back, transactions and error texts against real database files.
 * Each test works in a temporary directory of its own, where device.db is absent until the test
 * opens it with Create, and stored values are read back as text through the fixture.
 */
#include "platform/sqlite/SqliteFile.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace platform::sqlite;

namespace {

class SqliteFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path() const { return dir.filePath("device.db"); }

    // Returns the first column of each row. The marker keeps a NULL apart from an empty text,
    // since Text gives an empty string for both.
    QStringList texts(SqliteFile& file, const QString& sql)
    {
        SqliteStatement q(file, sql);
        QStringList out;
        while (q.Next())
            out << (q.IsNull(0) ? QString("<null>") : q.Text(0));
        return out;
    }
};

} // namespace

TEST_F(SqliteFileTest, MissingFileIsRefusedAndNotCreated)
{
    for (SqliteFile::Mode mode : {SqliteFile::OpenExisting, SqliteFile::ReadOnly}) {
        try {
            SqliteFile file(path(), mode);
            FAIL() << "opened a missing file";
        } catch (const SqliteError& e) {
            EXPECT_TRUE(e.message().contains("does not exist")) << e.what();
        }
        EXPECT_FALSE(QFile::exists(path()));
    }
}

TEST_F(SqliteFileTest, BoundValuesComeBackUnchanged)
{
    SqliteFile file(path(), SqliteFile::Create);
    file.Exec("CREATE TABLE T (A TEXT, B INTEGER, C REAL)");
    SqliteStatement insert(file, "INSERT INTO T VALUES (?, ?, ?)");
    // Quotes and a backslash would show any pasting of values into the SQL; 1 << 40 is
    // 1099511627776 and needs more than 32 bits; true is stored as 1.
    for (const QVariantList& row : {QVariantList{"O'Brien \\ \"x\"", 7, 1.5}, QVariantList{QVariant(), qint64(1) << 40, -0.25},
                                    QVariantList{QString::fromUtf8("Zoë"), true, 0.0}}) {
        insert.Bind(row);
        insert.Run();
    }
    EXPECT_EQ(texts(file, "SELECT A FROM T"), QStringList({"O'Brien \\ \"x\"", "<null>", QString::fromUtf8("Zoë")}));
    EXPECT_EQ(texts(file, "SELECT B FROM T"), QStringList({"7", "1099511627776", "1"}));
    EXPECT_EQ(texts(file, "SELECT C FROM T"), QStringList({"1.5", "-0.25", "0.0"}));
    EXPECT_TRUE(file.HasTable("t"));
    EXPECT_FALSE(file.HasTable("U"));
}

TEST_F(SqliteFileTest, TransactionRollsBackUnlessCommitted)
{
    SqliteFile file(path(), SqliteFile::Create);
    file.Exec("CREATE TABLE T (A TEXT)");
    {
        // Without Commit the end of the scope rolls the insert back. The next BEGIN would fail if
        // this transaction were still open.
        SqliteTransaction tr(file);
        file.Exec("INSERT INTO T VALUES ('lost')");
    }
    {
        SqliteTransaction tr(file);
        file.Exec("INSERT INTO T VALUES ('kept')");
        tr.Commit();
    }
    EXPECT_EQ(texts(file, "SELECT A FROM T"), QStringList({"kept"}));
}

TEST_F(SqliteFileTest, ErrorsCarryTheLibraryText)
{
    SqliteFile file(path(), SqliteFile::Create);
    try {
        // Preparing already looks the table up, so the constructor throws and no step is needed.
        SqliteStatement q(file, "SELECT * FROM Timesheet");
        FAIL();
    } catch (const SqliteError& e) {
        EXPECT_TRUE(e.message().contains("no such table: Timesheet")) << e.what();
    }
}
