/*
 * Runs the data layer against real scratch databases and checks what the server stores, returns or
 * refuses. Most tests share a fixture that connects and loads a small schema; splitting a script,
 * connecting to a missing file and creating a database are tested without it. A query is bound to
 * a connection and a transaction, gets its parameters, is executed and then read from its first
 * row. No transaction is started by hand here: using it is enough, also again after a commit or
 * rollback. The dataset tests add editing on top, with one transaction for reading and one for
 * posting.
 */
#include "platform/firebird/Database.h"
#include "platform/firebird/Dataset.h"
#include "platform/firebird/FbError.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Script.h"
#include "platform/firebird/Transaction.h"
#include "testing/firebird/TempDatabase.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace platform::firebird;
using testing_support::TempDatabase;

namespace {

// The script is itself a test of the splitter: it has a semicolon in a comment and trigger bodies
// full of them between the SET TERM lines. The `:n` in ITEMS_BU is a variable of the trigger and
// not a parameter to bind. UPDATEDON is written by that trigger alone, so a value in it proves
// that the trigger ran.
const char* kSchema = R"(
/* a small schema: a table with a key trigger and a stamp trigger */
CREATE GENERATOR GEN_ITEMS;
CREATE TABLE ITEMS (
  ID INTEGER NOT NULL PRIMARY KEY,
  NAME VARCHAR(40),
  AMOUNT NUMERIC(18,2),
  QTY DOUBLE PRECISION,
  ON_DAY DATE,
  AT_TIME TIME,
  STAMP TIMESTAMP,
  NOTES BLOB SUB_TYPE 1,
  RAW BLOB SUB_TYPE 0,
  FLAG SMALLINT,
  UPDATEDON TIMESTAMP
);
-- comment line with a ; inside
SET TERM ^ ;
CREATE TRIGGER ITEMS_BI FOR ITEMS ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
  IF (NEW.ID IS NULL) THEN NEW.ID = GEN_ID(GEN_ITEMS, 1);
END^
CREATE TRIGGER ITEMS_BU FOR ITEMS ACTIVE BEFORE UPDATE POSITION 0 AS
DECLARE VARIABLE n INTEGER;
BEGIN
  SELECT COUNT(*) FROM RDB$DATABASE INTO :n;
  NEW.UPDATEDON = 'NOW';
END^
SET TERM ; ^
COMMIT;
)";

// Each test gets its own database, so keys start from a new generator and no rows are left over
// from another test. `db` stands after `temp` so that it is destroyed first, while the database it
// is connected to still exists.
class DataLayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        temp.connect(db);
        RunScript(db, QString::fromUtf8(kSchema));
    }

    // Inserts without a key and returns the one the trigger took from the generator. The row stays
    // uncommitted: the caller commits or rolls back. The parameter is set as "name" for `:NAME`,
    // so names have to match regardless of case.
    qint64 insertItem(Transaction& tr, const QString& name)
    {
        Query q(db, tr, "INSERT INTO ITEMS (NAME) VALUES (:NAME) RETURNING ID");
        q.SetParam("name", name);
        q.ExecQuery();
        return q.FieldByName("ID").AsInt64();
    }

    // The count is what `tr` may see: its own pending rows, but not those of others.
    int countItems(Transaction& tr)
    {
        Query q(db, tr, "SELECT COUNT(*) AS N FROM ITEMS");
        q.ExecQuery();
        return q.FieldByName("N").AsInteger();
    }

    TempDatabase temp = TempDatabase::Empty();
    Database db;
};

} // namespace

// The same read transaction stays open through all three counts, so the change from 0 to 1 comes
// from the other's commit and not from a new start.
TEST_F(DataLayer, CommittedRowsAreSeenByOtherTransactionsAndRolledBackOnesAreNot)
{
    Transaction write(db, TransactionKind::Write);
    Transaction read(db, TransactionKind::Read);
    insertItem(write, "pending");
    EXPECT_EQ(countItems(read), 0); // read committed: the other's pending row is invisible
    write.Commit();
    EXPECT_EQ(countItems(read), 1); // ...and visible once committed, in the same read transaction
    insertItem(write, "undone");
    write.Rollback();
    EXPECT_EQ(countItems(read), 1);
    read.Commit();
}

TEST_F(DataLayer, ReadTransactionDoesNotWaitForALockedRow)
{
    Transaction writer(db, TransactionKind::Write);
    const qint64 id = insertItem(writer, "row");
    writer.Commit();
    // This update is left uncommitted on purpose: it keeps the row locked while the second
    // transaction tries to write it.
    Query upd(db, writer, "UPDATE ITEMS SET NAME = :NAME WHERE ID = :ID");
    upd.SetParam("NAME", "first");
    upd.SetParam("ID", id);
    upd.ExecQuery();
    Transaction reader(db, TransactionKind::Read); // write, nowait, rec_version
    Query other(db, reader, "UPDATE ITEMS SET NAME = :NAME WHERE ID = :ID");
    other.SetParam("NAME", "second");
    other.SetParam("ID", id);
    try {
        other.ExecQuery();
        FAIL() << "the nowait transaction waited or overwrote";
    } catch (const FbError& e) {
        // The server may word the conflict in more than one way, so either word will do.
        EXPECT_TRUE(e.message().contains("deadlock") || e.message().contains("conflict")) << e.what();
    }
    // the pending change is not visible to the read transaction: it reads the last committed version
    Query sel(db, reader, "SELECT NAME FROM ITEMS WHERE ID = :ID");
    // The failed update leaves `reader` usable, and it still reads "row", not the pending "first".
    sel.SetParam("ID", id);
    sel.ExecQuery();
    EXPECT_EQ(sel.FieldByName("NAME").AsString(), "row");
}

TEST_F(DataLayer, BoundValuesRoundTripEveryKind)
{
    Transaction tr(db, TransactionKind::Write);
    // The quote, semicolon and dashes would break a statement built by pasting text together; the
    // accents and the euro sign test the conversion to the database's character set and back.
    const QString name = QString::fromUtf8("O'Brien; DROP TABLE ITEMS; -- «café» 5€");
    const QDateTime stamp(QDate(2024, 2, 29), QTime(23, 59, 58, 120));
    // Over 70000 characters, more than the 65535 bytes that one blob segment can hold, so the text
    // has to be written and read in several pieces.
    const QString notes = QString("line 1\r\nline 2 ") + QString(70000, QChar('x'));
    // The length is given because the first byte is zero, which would otherwise end the text at
    // once. Twelve counts the eleven bytes written here and the literal's closing zero, so the
    // value also ends in a zero byte.
    const QByteArray raw("\x00\x01\xff\xfe binary", 12);
    Query ins(db, tr,
              "INSERT INTO ITEMS (NAME, AMOUNT, QTY, ON_DAY, AT_TIME, STAMP, NOTES, RAW, FLAG) "
              "VALUES (:NAME, :AMOUNT, :QTY, :ON_DAY, :AT_TIME, :STAMP, :NOTES, :RAW, :FLAG) RETURNING ID");
    ins.SetParam("NAME", name);
    // One decimal more than the column keeps: it has to come back as 1234.57.
    ins.SetParam("AMOUNT", 1234.565);
    ins.SetParam("QTY", 0.25);
    ins.SetParam("ON_DAY", QDate(1999, 12, 31));
    ins.SetParam("AT_TIME", QTime(7, 30));
    ins.SetParam("STAMP", stamp);
    ins.SetParam("NOTES", notes);
    ins.SetParam("RAW", raw);
    ins.SetParam("FLAG", true);
    ins.ExecQuery();
    const qint64 id = ins.FieldByName("ID").AsInt64();
    EXPECT_GT(id, 0);

    // The name is bound in the condition too, so it must compare equal on the server as well as
    // read back equal.
    Query sel(db, tr, "SELECT * FROM ITEMS WHERE ID = :ID AND NAME = :NAME");
    sel.SetParam("ID", id);
    sel.SetParam("NAME", name);
    sel.ExecQuery();
    ASSERT_FALSE(sel.Eof());
    EXPECT_EQ(sel.FieldByName("name").AsString(), name);
    EXPECT_DOUBLE_EQ(sel.FieldByName("AMOUNT").AsDouble(), 1234.57);
    EXPECT_DOUBLE_EQ(sel.FieldByName("QTY").AsDouble(), 0.25);
    EXPECT_EQ(sel.FieldByName("ON_DAY").AsDate(), QDate(1999, 12, 31));
    EXPECT_EQ(sel.FieldByName("AT_TIME").AsTime(), QTime(7, 30));
    EXPECT_EQ(sel.FieldByName("STAMP").AsDateTime(), stamp);
    EXPECT_EQ(sel.FieldByName("NOTES").AsString(), notes);
    EXPECT_EQ(sel.FieldByName("RAW").AsBytes(), raw);
    EXPECT_EQ(sel.FieldByName("FLAG").AsInteger(), 1);
    sel.Next();
    EXPECT_TRUE(sel.Eof());
    tr.Commit();
}

TEST_F(DataLayer, ScaledNumbersReadAsTheNearestDoubleOfTheirDecimal)
{
    // A NUMERIC value must come back as the same double the decimal text gives: exact comparisons
    // and half-cent rounding of stored amounts depend on it.
    Transaction tr(db, TransactionKind::Write);
    const struct {
        const char* literal;
        double expected;
    } cases[] = {{"0.35", 0.35}, {"0.07", 0.07}, {"0.41", 0.41}, {"-0.57", -0.57}, {"1234.57", 1234.57}, {"100", 100.0}};
    // Each value is read at two scales and storage sizes: 0.35 is held as 35 in the first column
    // and as 350 in the second, and both must give the same double.
    for (const auto& c : cases) {
        Query q(db, tr, QStringLiteral("SELECT CAST(%1 AS NUMERIC(18,2)) AS AMOUNT, CAST(%1 AS NUMERIC(9,3)) AS SMALLER "
                                       "FROM RDB$DATABASE").arg(QLatin1String(c.literal)));
        q.ExecQuery();
        // Compares exactly; EXPECT_DOUBLE_EQ would let a neighbouring double pass.
        EXPECT_EQ(q.FieldByName("AMOUNT").AsDouble(), c.expected) << c.literal;
        EXPECT_EQ(q.FieldByName("SMALLER").AsDouble(), c.expected) << c.literal;
    }
    tr.Commit();
}

TEST_F(DataLayer, NullsAndMissingRowsReadAsNeutralValues)
{
    Transaction tr(db, TransactionKind::Write);
    Query ins(db, tr, "INSERT INTO ITEMS (NAME, AMOUNT, ON_DAY) VALUES (:NAME, :AMOUNT, :ON_DAY) RETURNING ID");
    // An empty QVariant binds null.
    ins.SetParam("NAME", QVariant());
    ins.SetParam("AMOUNT", QVariant());
    ins.SetParam("ON_DAY", QVariant());
    ins.ExecQuery();
    const qint64 id = ins.FieldByName("ID").AsInt64();

    Query sel(db, tr, "SELECT NAME, AMOUNT, ON_DAY FROM ITEMS WHERE ID = :ID");
    sel.SetParam("ID", id);
    sel.ExecQuery();
    // The neutral values look like real ones, an empty text or 0, so only IsNull tells a null from
    // them.
    EXPECT_TRUE(sel.FieldByName("NAME").IsNull());
    EXPECT_EQ(sel.FieldByName("NAME").AsString(), "");
    EXPECT_EQ(sel.FieldByName("AMOUNT").AsDouble(), 0.0);
    EXPECT_FALSE(sel.FieldByName("ON_DAY").AsDate().isValid());

    // Runs the same query again with another key. Without a row its fields still read as neutral
    // values, while a name that is not in the result throws.
    sel.SetParam("ID", id + 1000); // no such row
    sel.ExecQuery();
    EXPECT_TRUE(sel.Eof());
    EXPECT_EQ(sel.FieldByName("NAME").AsString(), "");
    EXPECT_EQ(sel.FieldByName("AMOUNT").AsInteger(), 0);
    EXPECT_THROW(sel.FieldByName("NO_SUCH_FIELD"), FbError);
}

TEST_F(DataLayer, RepeatedParameterAndPlaceholderLookalikes)
{
    Transaction tr(db, TransactionKind::Write);
    insertItem(tr, "a:b");
    // Only the two `:V` are parameters; the names in the literal, the block comment and the line
    // comment are plain text. One SetParam must fill both places: the row counts only if NAME
    // equals the value and the value equals 'a:b'.
    Query q(db, tr, "SELECT COUNT(*) AS N FROM ITEMS WHERE NAME = ':NOTAPARAM' OR (NAME = :V AND :V = 'a:b') /* :X */ -- :Y\n");
    EXPECT_EQ(q.ParamNames(), QStringList({"V", "V"}));
    q.SetParam("v", "a:b");
    q.ExecQuery();
    EXPECT_EQ(q.FieldByName("N").AsInteger(), 1);
    EXPECT_THROW(q.SetParam("X", 1), FbError);
}

TEST_F(DataLayer, ScriptTriggersRunAndStampChangesOnUpdate)
{
    Transaction tr(db, TransactionKind::Write);
    const qint64 id = insertItem(tr, "x");
    Query upd(db, tr, "UPDATE ITEMS SET NAME = 'y' WHERE ID = :ID");
    upd.SetParam("ID", id);
    upd.ExecQuery();
    EXPECT_EQ(upd.RowsAffected(), 1);
    Query sel(db, tr, "SELECT UPDATEDON FROM ITEMS WHERE ID = :ID");
    sel.SetParam("ID", id);
    sel.ExecQuery();
    EXPECT_TRUE(sel.FieldByName("UPDATEDON").AsDateTime().isValid());
    tr.Commit();
    // A step of 0 reads the generator without moving it, so it still stands at the key of the one
    // row inserted. The next call uses the default step and gets one more.
    EXPECT_EQ(db.GenId("GEN_ITEMS", 0), id);
    EXPECT_EQ(db.GenId("GEN_ITEMS"), id + 1);
    // The generator's name cannot be bound as a parameter, so text that is more than a name has to
    // be refused.
    EXPECT_THROW(db.GenId("GEN_ITEMS; DROP TABLE ITEMS"), FbError);
}

// SET SQL DIALECT and SET TERM steer the script and are not returned, which leaves four
// statements. The terminator is cut off each; with `!!` in force the semicolons in the procedure
// stay, as does the one inside a literal. COMMIT is returned like any other statement.
TEST(ScriptSplitting, TerminatorsCommentsAndLiterals)
{
    const QStringList s = SplitScript(
        "SET SQL DIALECT 3;\n/* header; */\nCREATE TABLE A (X VARCHAR(5) DEFAULT ';');\n"
        "SET TERM !! ;\nCREATE PROCEDURE P AS BEGIN EXIT; END!!\nSET TERM ; !!\n"
        "INSERT INTO A VALUES ('it''s; fine'); -- trailing\nCOMMIT;");
    ASSERT_EQ(s.size(), 4);
    EXPECT_EQ(s[0], "CREATE TABLE A (X VARCHAR(5) DEFAULT ';')");
    EXPECT_EQ(s[1], "CREATE PROCEDURE P AS BEGIN EXIT; END");
    EXPECT_EQ(s[2], "INSERT INTO A VALUES ('it''s; fine')");
    EXPECT_EQ(s[3], "COMMIT");
}

TEST_F(DataLayer, BadStatementsGiveTheServerMessage)
{
    Transaction tr(db, TransactionKind::Write);
    struct Case {
        const char* sql;
        const char* expected;
    };
    // The name in the last case has 54 characters for a column of 40. Its expected text is cut
    // short to match both "truncated" and "truncation".
    const Case cases[] = {
        {"SELECT * FROM NO_SUCH_TABLE", "NO_SUCH_TABLE"},
        {"SELEKT 1 FROM RDB$DATABASE", "Token unknown"},
        {"INSERT INTO ITEMS (ID, NAME) VALUES (1, 'a very long name that does not fit in forty characters')", "truncat"},
    };
    for (const Case& c : cases) {
        try {
            // Built inside the try block, so an error counts whether it comes from creating the
            // query or from executing it.
            Query q(db, tr, c.sql);
            q.ExecQuery();
            ADD_FAILURE() << c.sql;
        } catch (const FbError& e) {
            EXPECT_TRUE(e.message().contains(c.expected, Qt::CaseInsensitive)) << c.sql << " -> " << e.what();
        }
    }
    // The second of the three statements is broken, and RunScript must report that instead of
    // passing over it.
    EXPECT_THROW(RunScript(db, "CREATE TABLE OK1 (A INTEGER);\nCREATE TABLE BAD (;\nCREATE TABLE OK2 (A INTEGER);"), FbError);
}

// The Ł has no place in the code page while the ë has. The error must name the letter, and no row
// with a replacement character may be left behind.
TEST_F(DataLayer, TextOutsideTheCodePageIsRefusedNotMangled)
{
    Transaction tr(db, TransactionKind::Write);
    Query q(db, tr, "INSERT INTO ITEMS (NAME) VALUES (:NAME)");
    q.SetParam("NAME", QString::fromUtf8("Zoë Łukasz"));
    try {
        q.ExecQuery();
        FAIL() << "stored";
    } catch (const std::exception& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QString::fromUtf8("Ł"))) << e.what();
    }
    EXPECT_EQ(countItems(tr), 0);
}

TEST(DatabaseConnect, MissingFileSaysSo)
{
    QTemporaryDir dir;
    Database db;
    try {
        // Only the user and password come from TempDatabase; the path lies in an empty directory.
        db.Connect(dir.filePath("nothere.fdb"), TempDatabase::user(), TempDatabase::password());
        FAIL();
    } catch (const FbError& e) {
        EXPECT_TRUE(e.message().contains("nothere.fdb")) << e.what();
        EXPECT_TRUE(e.message().contains("No such file", Qt::CaseInsensitive) || e.message().contains("I/O error")) << e.what();
    }
    EXPECT_FALSE(db.Connected());
}

// Follows one row from insert to delete, with the hooks recording their calls. A hook that throws
// stops the operation and leaves the row as it was.
TEST_F(DataLayer, DatasetPostsInsertsUpdatesAndDeletesByKeyWithHooks)
{
    Transaction read(db, TransactionKind::Read);
    Transaction write(db, TransactionKind::Write);
    Dataset ds(db, read, write);
    // With FLAG bound to null the second condition is true, so every row is selected. The
    // parameter is used twice and set once.
    ds.SelectSQL = "SELECT ID, NAME, AMOUNT, FLAG FROM ITEMS WHERE FLAG = :FLAG OR :FLAG IS NULL ORDER BY ID";
    ds.TableName = "ITEMS";
    ds.KeyFields = {"ID"};
    QStringList calls;
    ds.OnNewRecord = [&](Dataset& d) {
        calls << "new";
        d.SetField("FLAG", 1);
    };
    ds.BeforePost = [&](Dataset& d) {
        calls << "before";
        if (d.FieldByName("NAME").AsString().isEmpty())
            throw std::runtime_error("Name is required");
    };
    ds.AfterPost = [&](Dataset&) { calls << "after"; };
    ds.SetParam("FLAG", QVariant());
    ds.Open();
    EXPECT_TRUE(ds.IsEmpty());

    ds.Append();
    EXPECT_THROW(ds.Post(), std::runtime_error); // refused: the row stays in insert
    EXPECT_EQ(ds.state(), Dataset::State::Insert);
    ds.SetField("NAME", "first");
    ds.SetField("AMOUNT", 10.5);
    ds.Post();
    // Append gives "new", the refused post "before", and the second post "before" and "after":
    // AfterPost does not run for a post that was refused.
    EXPECT_EQ(calls, QStringList({"new", "before", "before", "after"}));
    EXPECT_GT(ds.FieldByName("ID").AsInt64(), 0); // the key the trigger gave

    // another workstation changes AMOUNT meanwhile; our post of NAME alone must not overwrite it
    const qint64 id = ds.FieldByName("ID").AsInt64();
    {
        // The block commits and ends this transaction before the dataset posts, so its post meets
        // no lock. The dataset still holds 10.5 for AMOUNT, and writing all its fields back would
        // undo the 99.
        Transaction other(db, TransactionKind::Write);
        Query q(db, other, "UPDATE ITEMS SET AMOUNT = 99 WHERE ID = :ID");
        q.SetParam("ID", id);
        q.ExecQuery();
        other.Commit();
    }
    ds.Edit();
    ds.SetField("NAME", "renamed");
    ds.Post();
    Transaction check(db, TransactionKind::Read);
    Query q(db, check, "SELECT NAME, AMOUNT FROM ITEMS WHERE ID = :ID");
    q.SetParam("ID", id);
    q.ExecQuery();
    EXPECT_EQ(q.FieldByName("NAME").AsString(), "renamed");
    EXPECT_DOUBLE_EQ(q.FieldByName("AMOUNT").AsDouble(), 99.0);
    check.Commit();

    // The refused delete must leave the row in the dataset; setting the hook to null then lets the
    // same delete through.
    ds.BeforeDelete = [](Dataset&) { throw std::runtime_error("in use"); };
    EXPECT_THROW(ds.Delete(), std::runtime_error);
    EXPECT_EQ(ds.RecordCount(), 1);
    ds.BeforeDelete = nullptr;
    ds.Delete();
    EXPECT_TRUE(ds.IsEmpty());
    // Reads from the database again, so an empty result shows that the row is gone there and not
    // just from the dataset's memory.
    ds.Refresh();
    EXPECT_TRUE(ds.IsEmpty());
}

TEST_F(DataLayer, FailedPostKeepsTheEditAndRollsBack)
{
    Transaction read(db, TransactionKind::Read);
    Transaction write(db, TransactionKind::Write);
    Dataset ds(db, read, write);
    ds.SelectSQL = "SELECT ID, NAME FROM ITEMS";
    ds.TableName = "ITEMS";
    ds.KeyFields = {"ID"};
    ds.Open();
    ds.Append();
    // 60 characters for a column of 40. This dataset has no hooks, so the refusal comes from the
    // post itself.
    ds.SetField("NAME", QString(60, 'n')); // too long for the column
    EXPECT_THROW(ds.Post(), FbError);
    EXPECT_EQ(ds.state(), Dataset::State::Insert);
    EXPECT_EQ(ds.FieldByName("NAME").AsString(), QString(60, 'n'));
    // The write transaction must not stay open after a failure, or it could hold locks while the
    // user corrects the field.
    EXPECT_FALSE(write.InTransaction());
    // The record is still in insert, so it is posted again without another Append, and one row
    // results.
    ds.SetField("NAME", "fits");
    ds.Post();
    EXPECT_EQ(ds.RecordCount(), 1);
}

TEST(DatabaseCreate, ForcedWritesCanBeSwitchedAfterALoad)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("load.fdb");
    Database::CreateOptions options;
    options.forcedWrites = false;
    {
        // The block closes the creating connection before the file is opened again.
        Database db;
        db.Create(path, TempDatabase::user(), TempDatabase::password(), options);
    }
    // Opens a new connection for each reading, so the value comes from the database as it stands,
    // and leaves none open while SetForcedWrites works on the file by its path.
    auto forcedWrites = [&] {
        Database db;
        db.Connect(path, TempDatabase::user(), TempDatabase::password());
        Transaction tr(db, TransactionKind::Read);
        Query q(db, tr, "SELECT MON$FORCED_WRITES FROM MON$DATABASE");
        q.ExecQuery();
        return q.Fields(0).AsInteger();
    };
    EXPECT_EQ(forcedWrites(), 0);
    Database::SetForcedWrites(path, TempDatabase::user(), TempDatabase::password(), true);
    EXPECT_EQ(forcedWrites(), 1);
}
