/*
 * Checks how a Database keeps prepared statements for later queries of the same text, on a
 * five-row table in a temporary database. The tests note the counters for prepared, reused and
 * kept statements, run queries and compare the differences, while the rows read back show that
 * sharing a statement mixes up neither values nor columns. A statement belongs to its Query while
 * that lives and goes back to the cache when the Query is destroyed, so the inner scopes decide
 * when the counters move. Other tests take away what a statement depends on, such as the
 * connection, the transaction, the table's columns or the code page, and check that nothing
 * outdated is used again.
 */
#include "platform/firebird/Database.h"
#include "platform/firebird/FbError.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Script.h"
#include "platform/firebird/StatementCache.h"
#include "platform/firebird/Transaction.h"
#include "testing/firebird/TempDatabase.h"

#include "maker/AnsiText.h"
#include "maker/EZYNError.h"

#include <gtest/gtest.h>

using namespace platform::firebird;
using testing_support::TempDatabase;

namespace {

class StatementCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        temp.connect(db);
        ExecuteImmediate(db, "CREATE TABLE ITEMS (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(40), AMOUNT NUMERIC(18,2))");
        // These inserts go through Query and the cache too, so the counters are not at zero when a
        // test begins; hence the `before` copies. Row 5, for example, is "item 5" with the amount
        // 7.5.
        Transaction tr(db, TransactionKind::Write);
        for (int i = 1; i <= 5; ++i) {
            Query q(db, tr, "INSERT INTO ITEMS (ID, NAME, AMOUNT) VALUES (:ID, :NAME, :AMOUNT)");
            q.SetParam("ID", i);
            q.SetParam("NAME", QStringLiteral("item %1").arg(i));
            q.SetParam("AMOUNT", i * 1.5);
            q.ExecQuery();
        }
        tr.Commit();
    }

    // The Query ends with the call, so its statement is already back in the cache when the caller
    // looks at the counters. The id is a QVariant so that tests can bind an integer, a text or a
    // double to the same parameter.
    QString nameOf(Transaction& tr, const QVariant& id)
    {
        Query q(db, tr, "SELECT NAME FROM ITEMS WHERE ID = :ID");
        q.SetParam("ID", id);
        q.ExecQuery();
        return q.Eof() ? QStringLiteral("<none>") : q.Fields(0).AsString();
    }

    StatementCache::Stats stats() const { return db.statements().stats(); }

    TempDatabase temp = TempDatabase::Empty();
    Database db;
};

} // namespace

TEST_F(StatementCacheTest, ALookUpRunAgainIsPreparedOnceAndBindsEachRunsValues)
{
    Transaction tr(db, TransactionKind::Read);
    const auto before = stats();
    EXPECT_EQ(nameOf(tr, 1), "item 1");
    EXPECT_EQ(stats().prepared, before.prepared + 1);
    EXPECT_EQ(stats().kept, before.kept + 1);

    // the same statement serves other values, of other kinds, and a run without a row
    EXPECT_EQ(nameOf(tr, 3), "item 3");
    EXPECT_EQ(nameOf(tr, QStringLiteral("4")), "item 4");
    EXPECT_EQ(nameOf(tr, 99), "<none>");
    EXPECT_EQ(nameOf(tr, 2.0), "item 2");
    EXPECT_EQ(stats().prepared, before.prepared + 1);
    // The four runs are 3, "4", 99 and 2.0; the one that found no row counts as well.
    EXPECT_EQ(stats().reused, before.reused + 4);

    // rows are read afresh on every run: a committed change is seen at once
    Transaction write(db, TransactionKind::Write);
    Query update(db, write, "UPDATE ITEMS SET NAME = 'renamed' WHERE ID = 1");
    update.ExecQuery();
    write.Commit();
    // The test has neither ended nor restarted `tr` since the first look-up.
    EXPECT_EQ(nameOf(tr, 1), "renamed");
}

TEST_F(StatementCacheTest, ATextKeptEncodedIsEncodedAgainInAnotherCodePage)
{
    // "¹" is byte 0xB9 in windows-1252; windows-1250 has no such character (its 0xB9 is "ą").
    const QString sql = QString::fromUtf8("SELECT COUNT(*) FROM ITEMS WHERE NAME = '¹' AND ID = :ID");
    Transaction tr(db, TransactionKind::Read);
    auto count = [&] {
        Query q(db, tr, sql);
        q.SetParam("ID", 1);
        q.ExecQuery();
        return q.Fields(0).AsInteger();
    };
    EXPECT_EQ(count(), 0);
    // The second run takes the kept text, so the change of code page below meets an entry already
    // in the cache.
    EXPECT_EQ(count(), 0);
    maker::SetAnsiCodePage("windows-1250");
    EXPECT_THROW(count(), maker::EZYNError) << "the text kept in the bytes of the other code page";
    // The code page is not part of the fixture, so it has to be put back for the tests that run
    // after this one.
    maker::SetAnsiCodePage("windows-1252");
    EXPECT_EQ(count(), 0);
}

TEST_F(StatementCacheTest, TwoOpenQueriesOfOneTextEachHaveTheirOwnStatement)
{
    Transaction tr(db, TransactionKind::Read);
    const QString sql = "SELECT ID FROM ITEMS WHERE ID >= :FROM_ID ORDER BY ID";
    const auto before = stats();
    QStringList pairs;
    {
        Query outer(db, tr, sql);
        outer.SetParam("FROM_ID", 3);
        for (outer.ExecQuery(); !outer.Eof(); outer.Next()) {
            // The outer query is still walking its rows, so its statement cannot be lent to this
            // one.
            Query inner(db, tr, sql);
            inner.SetParam("FROM_ID", outer.Fields(0).AsInteger() + 1);
            for (inner.ExecQuery(); !inner.Eof(); inner.Next())
                pairs << QStringLiteral("%1-%2").arg(outer.Fields(0).AsInteger()).arg(inner.Fields(0).AsInteger());
        }
    }
    // Outer 3 pairs with 4 and 5, outer 4 with 5, and outer 5 looks from 6 on and finds nothing.
    EXPECT_EQ(pairs, QStringList({"3-4", "3-5", "4-5"}));
    // One statement for the outer query and one for the first inner query; the two later inner
    // queries reuse the latter.
    EXPECT_EQ(stats().prepared, before.prepared + 2);
    EXPECT_EQ(stats().kept, before.kept + 2);
}

TEST_F(StatementCacheTest, ReadAndWriteTransactionsKeepStatementsApart)
{
    Transaction read(db, TransactionKind::Read);
    Transaction write(db, TransactionKind::Write);
    const auto before = stats();
    nameOf(read, 1);
    nameOf(write, 1);
    // The text is the same both times, so the second preparation comes from the kind of
    // transaction alone.
    EXPECT_EQ(stats().prepared, before.prepared + 2);
    nameOf(read, 2);
    nameOf(write, 2);
    EXPECT_EQ(stats().prepared, before.prepared + 2);
    EXPECT_EQ(stats().kept, before.kept + 2);
}

TEST_F(StatementCacheTest, DisconnectDropsTheStatementsAndANewConnectionPreparesAgain)
{
    {
        Transaction tr(db, TransactionKind::Read);
        nameOf(tr, 1);
        tr.Commit();
    }
    // Without something kept here, the zero after the disconnect would prove nothing.
    EXPECT_GT(stats().kept, 0u);
    db.Disconnect();
    EXPECT_EQ(stats().kept, 0u);

    temp.connect(db);
    Transaction tr(db, TransactionKind::Read);
    const auto before = stats();
    EXPECT_EQ(nameOf(tr, 2), "item 2");
    // This text was prepared before the disconnect as well, yet the new connection has to prepare
    // it for itself.
    EXPECT_EQ(stats().prepared, before.prepared + 1);
}

TEST_F(StatementCacheTest, AQueryOpenAcrossADisconnectIsNotKeptForTheNextConnection)
{
    // Held by pointer so that the test can choose when the Query ends: after the old connection is
    // gone and the new one stands.
    auto tr = std::make_unique<Transaction>(db, TransactionKind::Read);
    auto q = std::make_unique<Query>(db, *tr, "SELECT NAME FROM ITEMS WHERE ID = :ID");
    q->SetParam("ID", 1);
    q->ExecQuery();
    tr->Rollback();
    db.Disconnect();
    temp.connect(db);
    q.reset(); // comes back after the cache was emptied: freed, not kept
    EXPECT_EQ(stats().kept, 0u);
    Transaction again(db, TransactionKind::Read);
    EXPECT_EQ(nameOf(again, 1), "item 1");
}

TEST_F(StatementCacheTest, DdlIsNotHeldUpByKeptStatementsAndSeesNoStaleColumns)
{
    auto readAll = [&] {
        Transaction tr(db, TransactionKind::Read);
        Query q(db, tr, "SELECT * FROM ITEMS WHERE ID = 1");
        q.ExecQuery();
        // The columns behind SELECT * are settled when the statement is prepared, so a statement
        // kept from before a table change would give itself away here by its names.
        const QStringList names = q.FieldNames();
        q.Close();
        tr.Commit();
        return names;
    };
    EXPECT_EQ(readAll(), QStringList({"ID", "NAME", "AMOUNT"}));
    EXPECT_GT(stats().kept, 0u);

    // through a script
    ExecuteImmediate(db, "ALTER TABLE ITEMS ADD NOTE VARCHAR(10)");
    EXPECT_EQ(readAll(), QStringList({"ID", "NAME", "AMOUNT", "NOTE"}));

    // through a Query
    {
        Transaction tr(db, TransactionKind::Write);
        Query ddl(db, tr, "ALTER TABLE ITEMS DROP NOTE");
        ddl.ExecQuery();
        tr.Commit();
    }
    EXPECT_EQ(readAll(), QStringList({"ID", "NAME", "AMOUNT"}));

    readAll();
    EXPECT_NO_THROW(ExecuteImmediate(db, "DROP TABLE ITEMS")); // no kept statement holds the table in use
}

TEST_F(StatementCacheTest, ALostConnectionDropsTheStatements)
{
    {
        Transaction tr(db, TransactionKind::Read);
        nameOf(tr, 1);
        tr.Commit();
    }
    ASSERT_GT(stats().kept, 0u);

    // another attachment ends this one, as an administrator or a server shutdown would
    Database other;
    temp.connect(other);
    {
        Transaction tr(db, TransactionKind::Read);
        Query id(db, tr, "SELECT CURRENT_CONNECTION FROM RDB$DATABASE");
        id.ExecQuery();
        // The number has to be asked for through `db` itself, as it names the connection that
        // asks.
        const qint64 ours = id.Fields(0).AsInt64();
        id.Close();
        tr.Commit();
        Transaction kill(other, TransactionKind::Write);
        Query end(other, kill, "DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = :ID");
        end.SetParam("ID", ours);
        end.ExecQuery();
        kill.Commit();
    }

    Transaction tr(db, TransactionKind::Read);
    try {
        nameOf(tr, 1);
        // FAIL leaves the test at once, so the checks below run only after the expected error.
        FAIL() << "the ended attachment still answered";
    } catch (const FbError& e) {
        EXPECT_TRUE(e.isConnectionLost()) << e.message().toStdString();
    }
    // Nobody called Disconnect: the failed call alone has emptied the cache.
    EXPECT_EQ(stats().kept, 0u);
}

TEST_F(StatementCacheTest, AStatementWhoseCursorDiedWithItsTransactionIsNotKept)
{
    Transaction tr(db, TransactionKind::Read);
    {
        // The Query outlives the commit, so by the time it gives its statement back the cursor has
        // already ended.
        Query q(db, tr, "SELECT NAME FROM ITEMS ORDER BY ID");
        q.ExecQuery();
        tr.Commit(); // the open cursor ends with the transaction
    }
    EXPECT_EQ(nameOf(tr, 5), "item 5");
    Query again(db, tr, "SELECT NAME FROM ITEMS ORDER BY ID");
    again.ExecQuery();
    // The same text as the interrupted query starts again at its first row.
    EXPECT_EQ(again.Fields(0).AsString(), "item 1");
}

TEST_F(StatementCacheTest, TheLeastRecentlyUsedGoFirstWhenTheCacheIsFull)
{
    Transaction tr(db, TransactionKind::Read);
    // Twenty more texts than fit: those numbered 0 to 19 are pushed out, along with anything older
    // from the fixture.
    const auto count = static_cast<int>(StatementCache::kCapacity) + 20;
    for (int i = 0; i < count; ++i) {
        // The number is written into the text instead of bound, which makes each round a statement
        // of its own.
        Query q(db, tr, QStringLiteral("SELECT %1 FROM RDB$DATABASE").arg(i));
        q.ExecQuery();
        EXPECT_EQ(q.Fields(0).AsInteger(), i);
    }
    EXPECT_EQ(stats().kept, StatementCache::kCapacity);
    const auto before = stats();
    { // the most recent is still there, the first is gone
        Query recent(db, tr, QStringLiteral("SELECT %1 FROM RDB$DATABASE").arg(count - 1));
        recent.ExecQuery();
    }
    EXPECT_EQ(stats().prepared, before.prepared);
    {
        Query first(db, tr, QStringLiteral("SELECT %1 FROM RDB$DATABASE").arg(0));
        first.ExecQuery();
    }
    EXPECT_EQ(stats().prepared, before.prepared + 1);
}

TEST_F(StatementCacheTest, OneQueryRunAgainBindsItsValuesOfThatRun)
{
    Transaction tr(db, TransactionKind::Read);
    // :LOW stands in two places and is set once. A NULL for :HIGH becomes 99, which means no upper
    // limit for these five rows.
    Query q(db, tr, "SELECT COUNT(*) FROM ITEMS WHERE ID >= :LOW AND ID <= COALESCE(CAST(:HIGH AS INTEGER), 99) AND :LOW > 0");
    const struct {
        QVariant low, high;
        int count;
    } runs[] = {{2, 3, 2}, {QStringLiteral("4"), QVariant(), 2}, {1, 5, 5}, {6, 1, 0}, {1, QStringLiteral("2"), 2}};
    // For example, "4" with a NULL limit counts IDs 4 and 5, while 6 to 1 counts none.
    for (const auto& r : runs) {
        q.SetParam("low", r.low); // a name in any case binds every place it stands
        q.SetParam("HIGH", r.high);
        q.ExecQuery();
        EXPECT_EQ(q.Fields(0).AsInteger(), r.count);
    }
    q.ClearParams();
    q.SetParam("LOW", 1);
    EXPECT_THROW(q.ExecQuery(), FbError) << "HIGH has had no value since the values were cleared";
    // A NULL that was set counts as a value, unlike one never set, so the query runs and counts
    // all five rows.
    q.SetParam("High", QVariant());
    q.ExecQuery();
    EXPECT_EQ(q.Fields(0).AsInteger(), 5);
}

TEST_F(StatementCacheTest, OneStatementTakesValuesOfChangingKindsLengthsAndNulls)
{
    Transaction tr(db, TransactionKind::Write);
    const QString insert = "INSERT INTO ITEMS (ID, NAME, AMOUNT) VALUES (:ID, :NAME, :AMOUNT)";
    // The rows alternate long and short texts, values and NULLs, so that a length or NULL mark
    // left over from the row before would show. The 40 characters of row 11 just fill the column.
    const struct {
        QVariant id, name, amount;
    } rows[] = {
        {10, QString("a"), 1.25},
        {11, QString(40, QLatin1Char('x')), QVariant()},
        {QStringLiteral("12"), QVariant(), QStringLiteral("3.5")},
        {13LL, QByteArray("bytes"), 7},
        {14, QString("b"), QVariant()},
    };
    for (const auto& r : rows) {
        // A new Query for each row, all with one text, so the rows pass through the same kept
        // statement.
        Query q(db, tr, insert);
        q.SetParam("ID", r.id);
        q.SetParam("NAME", r.name);
        q.SetParam("AMOUNT", r.amount);
        q.ExecQuery();
    }
    { // a text longer than the column is refused, not cut
        Query q(db, tr, insert);
        q.SetParam("ID", 15);
        q.SetParam("NAME", QString(41, QLatin1Char('y')));
        q.SetParam("AMOUNT", 1);
        EXPECT_THROW(q.ExecQuery(), FbError);
    }
    // Reads in the transaction that inserted, as nothing is committed. Starting at 10 leaves out
    // the fixture's rows, and ID 15 must not appear, since its insert failed.
    Query read(db, tr, "SELECT ID, NAME, AMOUNT FROM ITEMS WHERE ID >= 10 ORDER BY ID");
    QStringList seen;
    for (read.ExecQuery(); !read.Eof(); read.Next())
        seen << QStringLiteral("%1|%2|%3")
                    .arg(read.Fields(0).AsInteger())
                    .arg(read.Fields(1).IsNull() ? QStringLiteral("null") : read.Fields(1).AsString().left(3))
                    .arg(read.Fields(2).IsNull() ? QStringLiteral("null") : QString::number(read.Fields(2).AsDouble()));
    // Names are shortened to three characters for the comparison only, so "xxx" stands for the 40
    // in row 11.
    EXPECT_EQ(seen, QStringList({"10|a|1.25", "11|xxx|null", "12|null|3.5", "13|byt|7", "14|b|null"}));
    tr.Rollback();
}
