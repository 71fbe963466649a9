/*
 * Runs the calls of Reader against a real three-row table in a temporary database. The fixture
 * builds the table for each test and holds one Reader over a read transaction that it does not
 * start. The tests check two things side by side: what a call returns, with missing rows and NULLs
 * told apart, and whether the transaction is running afterwards. The rule behind the second is
 * that a call ends the transaction it started itself, also on failure, and leaves one that was
 * already running to its caller. The last test follows the counters of the statement cache to see
 * that repeated reads share one prepared statement.
 */
#include "platform/firebird/Database.h"
#include "platform/firebird/FbError.h"
#include "platform/firebird/Reader.h"
#include "platform/firebird/Script.h"
#include "platform/firebird/StatementCache.h"
#include "testing/firebird/TempDatabase.h"

#include <gtest/gtest.h>

using namespace platform::firebird;
using testing_support::TempDatabase;

namespace {

class ReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        temp.connect(db);
        ExecuteImmediate(db, "CREATE TABLE ITEMS (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40), AMOUNT NUMERIC(18,2))");
        ExecuteImmediate(db, "INSERT INTO ITEMS (ID, NAME, AMOUNT) VALUES (1, 'one', 1.25)");
        // The NULL amount stands in a row that exists, so that the tests can tell it from the
        // missing row they ask for as ID 9.
        ExecuteImmediate(db, "INSERT INTO ITEMS (ID, NAME, AMOUNT) VALUES (2, 'two', NULL)");
        ExecuteImmediate(db, "INSERT INTO ITEMS (ID, NAME, AMOUNT) VALUES (3, 'three', 3)");
    }

    // The order of the members matters: they are destroyed in reverse, so the reader and its
    // transaction go before the connection, and the connection before the temporary database. The
    // transaction is made while db is still unconnected; SetUp connects it afterwards.
    TempDatabase temp = TempDatabase::Empty();
    Database db;
    Transaction read{db, TransactionKind::Read};
    Reader reads{db, read};
};

} // namespace

TEST_F(ReaderTest, ValueFirstRowsAndAny)
{
    const QString byId = "SELECT NAME, AMOUNT FROM ITEMS WHERE ID = :ID";
    EXPECT_EQ(reads.Value(byId, {{"ID", 1}}).AsString(), "one");
    EXPECT_TRUE(reads.Value(byId, {{"ID", 9}}).IsNull()); // no row reads as NULL

    // First tells a missing row from a NULL column
    auto amount = [&](int id) {
        // The function is called even when there is no row, so it has to ask Eof before it touches
        // a field.
        return reads.First("SELECT AMOUNT FROM ITEMS WHERE ID = :ID", {{"ID", id}}, [](const Query& q) {
            return q.Eof() ? QStringLiteral("no row") : q.Fields(0).IsNull() ? QStringLiteral("null") : q.Fields(0).AsString();
        });
    };
    EXPECT_EQ(amount(1), "1.25");
    EXPECT_EQ(amount(2), "null");
    EXPECT_EQ(amount(9), "no row");

    QStringList names;
    reads.Rows("SELECT NAME FROM ITEMS WHERE ID >= :FROM_ID ORDER BY ID DESC", {{"FROM_ID", 2}},
               [&](const Query& row) { names << row.FieldByName("NAME").AsString(); });
    EXPECT_EQ(names, QStringList({"three", "two"}));
    int none = 0;
    reads.Rows("SELECT NAME FROM ITEMS WHERE ID > 100", {}, [&](const Query&) { ++none; });
    EXPECT_EQ(none, 0);

    EXPECT_TRUE(reads.Any("SELECT ID FROM ITEMS WHERE NAME = :NAME", {{"NAME", "two"}}));
    EXPECT_FALSE(reads.Any("SELECT ID FROM ITEMS WHERE NAME = :NAME", {{"NAME", "four"}}));
}

TEST_F(ReaderTest, FirstRowGivesTheFirstRowAloneAndFetchesNoFurther)
{
    // the select's first row in its own order, NULLs kept; no row gives an empty table with the names
    const QString from = "SELECT ID, NAME, AMOUNT FROM ITEMS WHERE ID >= :FROM_ID ORDER BY ID DESC";
    const ReadTable last = reads.FirstRow(from, {{"FROM_ID", 1}});
    ASSERT_EQ(last.size(), 1);
    // IDs 3, 2 and 1 all match, and the descending order puts 3 first.
    EXPECT_EQ(last.field(0, "NAME").AsString(), "three");
    const ReadTable nulls = reads.FirstRow("SELECT ID, NAME, AMOUNT FROM ITEMS WHERE ID = 2");
    ASSERT_EQ(nulls.size(), 1);
    EXPECT_TRUE(nulls.field(0, "AMOUNT").IsNull());
    EXPECT_EQ(nulls.field(0, "NAME").AsString(), "two");
    const ReadTable none = reads.FirstRow(from, {{"FROM_ID", 9}});
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none.names(), QStringList({"ID", "NAME", "AMOUNT"}));
    EXPECT_FALSE(read.InTransaction());

    // the second row would fail as it is fetched: All fails, FirstRow never reaches it
    const QString failsOnSecond = "SELECT ID, 1 / (ID - 2) AS Q FROM ITEMS ORDER BY ID";
    // 1 / (ID - 2) gives -1 for ID 1 and divides by zero for ID 2.
    EXPECT_THROW(reads.All(failsOnSecond), FbError);
    const ReadTable first = reads.FirstRow(failsOnSecond);
    ASSERT_EQ(first.size(), 1);
    EXPECT_EQ(first.field(0, "Q").AsInteger(), -1);
    EXPECT_FALSE(read.InTransaction());

    // inside a running transaction the cursor left open is closed: the same select runs again at once
    read.Start();
    // From the second round on, the select meets whatever the round before left behind.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(reads.FirstRow(failsOnSecond).field(0, "ID").AsInteger(), 1);
    EXPECT_TRUE(read.InTransaction());
    read.Commit();
}

TEST_F(ReaderTest, AReadEndsTheTransactionItStartedAndLeavesARunningOneRunning)
{
    // not running: started for the read and committed again
    ASSERT_FALSE(read.InTransaction());
    EXPECT_EQ(reads.Value("SELECT COUNT(*) FROM ITEMS").AsInteger(), 3);
    EXPECT_FALSE(read.InTransaction());
    QStringList walked;
    reads.Rows("SELECT NAME FROM ITEMS ORDER BY ID", {}, [&](const Query& row) { walked << row.Fields(0).AsString(); });
    EXPECT_EQ(walked.size(), 3);
    EXPECT_FALSE(read.InTransaction());

    // running: left running, and the caller's own rows not yet committed are seen
    Transaction write(db, TransactionKind::Write);
    write.Start();
    Query insert(db, write, "INSERT INTO ITEMS (ID, NAME) VALUES (4, 'four')");
    insert.ExecQuery();
    Reader ownRows(db, write);
    EXPECT_EQ(ownRows.Value("SELECT NAME FROM ITEMS WHERE ID = 4").AsString(), "four");
    EXPECT_TRUE(write.InTransaction());
    // This Reader works in the other transaction, so the row inserted under `write` reads as
    // missing.
    EXPECT_TRUE(reads.Value("SELECT NAME FROM ITEMS WHERE ID = 4").IsNull()); // not committed yet
    write.Rollback();
}

TEST_F(ReaderTest, AFailedReadRollsBackWhatItStartedAndLeavesTheCallersTransaction)
{
    // The second case both names a parameter the text lacks and leaves :ID without a value; the
    // third leaves only :NAME unset.
    const struct {
        const char* what;
        QString sql;
        QVariantMap params;
    } failures[] = {
        {"bad statement", "SELECT NOSUCH FROM ITEMS", {}},
        {"unknown parameter", "SELECT NAME FROM ITEMS WHERE ID = :ID", {{"OTHER", 1}}},
        {"missing value", "SELECT NAME FROM ITEMS WHERE ID = :ID AND NAME = :NAME", {{"ID", 1}}},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.what);
        EXPECT_THROW(reads.Value(f.sql, f.params), FbError);
        EXPECT_FALSE(read.InTransaction());

        read.Start();
        EXPECT_THROW(reads.Value(f.sql, f.params), FbError);
        EXPECT_TRUE(read.InTransaction()); // the caller's: the caller ends it
        // Ends the transaction so that the next round again begins with none running.
        read.Commit();
    }
    // a failure inside the caller's work rolls back too
    EXPECT_THROW(reads.Rows("SELECT NAME FROM ITEMS", {}, [](const Query&) { throw std::runtime_error("stop"); }),
                 std::runtime_error);
    EXPECT_FALSE(read.InTransaction());
}

TEST_F(ReaderTest, TogetherKeepsOneTransactionForManyReadsAndTheStatementsAreKept)
{
    const QString byId = "SELECT NAME FROM ITEMS WHERE ID = :ID";
    // The counters run on for the whole connection, so the test compares differences.
    const auto before = db.statements().stats();
    const QStringList names = reads.Together([&] {
        QStringList list;
        for (int id = 1; id <= 3; ++id) {
            list << reads.Value(byId, {{"ID", id}}).AsString();
            // On its own, each Value would have ended its transaction by now.
            EXPECT_TRUE(read.InTransaction());
        }
        return list;
    });
    EXPECT_EQ(names, QStringList({"one", "two", "three"}));
    EXPECT_FALSE(read.InTransaction());
    EXPECT_EQ(db.statements().stats().prepared, before.prepared + 1);
    // ID 1 prepares the statement, IDs 2 and 3 reuse it.
    EXPECT_EQ(db.statements().stats().reused, before.reused + 2);
}
