// What a table's columns hold, as the database describes them, and a dataset that refuses what does
// not fit before anything is sent, naming the field; a duplicate key names the record that has it.
#include "platform/firebird/ColumnRules.h"
#include "platform/firebird/Database.h"
#include "platform/firebird/Dataset.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Reader.h"
#include "platform/firebird/Script.h"
#include "platform/firebird/Transaction.h"
#include "testing/firebird/TempDatabase.h"

#include <gtest/gtest.h>

using namespace platform::firebird;
using testing_support::TempDatabase;

namespace {

// The columns cover the limits one by one: CODE is a short required key, AMOUNT and SHARE differ
// in decimals, COUNTER, SMALL and ID in storage size. FLAG, GROUPNO and ID are all NOT NULL, but a
// default fills the first and the trigger the last, so only GROUPNO has to be given. Widths and
// scales here are repeated in the refusals expected below and must change together with them.
const char* kSchema = R"(
CREATE GENERATOR GEN_CODES;
CREATE DOMAIN MONEYVALUE AS NUMERIC(18,2);
CREATE DOMAIN NOID AS BIGINT;
CREATE TABLE CODES (
  CODE    VARCHAR(8) NOT NULL,
  TITLE   VARCHAR(20),
  AMOUNT  MONEYVALUE,
  SHARE   NUMERIC(18,3),
  COUNTER INTEGER,
  SMALL   SMALLINT,
  FLAG    SMALLINT DEFAULT 0 NOT NULL,
  GROUPNO INTEGER NOT NULL,
  SEQ     INTEGER,
  ID      NOID NOT NULL,
  NOTES   BLOB SUB_TYPE 1,
  CONSTRAINT PK_CODES PRIMARY KEY (CODE)
);
CREATE UNIQUE INDEX IDX_CODES_GROUP ON CODES (GROUPNO, SEQ);
SET TERM ^ ;
CREATE TRIGGER CODES_BI FOR CODES ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
  IF (NEW.ID IS NULL) THEN NEW.ID = GEN_ID(GEN_CODES, 1);
END^
SET TERM ; ^
COMMIT;
)";

// Gives each test its own database with an open dataset on CODES. The order of the members
// matters: they are built from top to bottom, and the transactions and the dataset take `db` in
// their constructors, so it has to stand before them; they are also destroyed before it.
class ColumnRulesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        temp.connect(db);
        RunScript(db, QString::fromUtf8(kSchema));
        codes.SelectSQL = QStringLiteral("SELECT * FROM CODES ORDER BY CODE");
        codes.TableName = QStringLiteral("CODES");
        codes.KeyFields = {QStringLiteral("CODE")};
        // The refusals expected from posts use these labels, as "Title" for TITLE.
        for (const auto& [column, label] : {std::pair{"CODE", "Code"}, {"TITLE", "Title"}, {"AMOUNT", "Amount"},
                                            {"GROUPNO", "Group"}, {"SEQ", "Position"}})
            codes.SetDisplayLabel(column, label);
        codes.Open();
    }

    // Counts through `read`, so a row that a post sent counts only once it is committed. The
    // default condition holds for every row and keeps the WHERE clause valid.
    int count(const QString& where = QStringLiteral("1 = 1"))
    {
        return Reader(db, read).Value(QStringLiteral("SELECT COUNT(*) FROM CODES WHERE ") + where).AsInteger();
    }

    // Leaves the dataset in insert, so the caller decides when to post and can still change
    // fields. ID is left unset for the trigger to fill, and a `seq` not given is stored as null.
    void append(const QString& code, const QString& title, int group, const QVariant& seq = QVariant())
    {
        codes.Append();
        codes.SetField("CODE", code);
        codes.SetField("TITLE", title);
        codes.SetField("GROUPNO", group);
        codes.SetField("SEQ", seq);
    }

    TempDatabase temp = TempDatabase::Empty();
    Database db;
    Transaction read{db, TransactionKind::Read};
    Transaction write{db, TransactionKind::Write};
    Dataset codes{db, read, write};
};

// Asks the rules directly, without a dataset or a post. The limits of the decimal columns come
// from 15 digits in all: with two decimals 13 are left before the point, 9999999999999.99, and
// with three 12 are left, 999999999999.999.
TEST_F(ColumnRulesTest, EachColumnRefusesWhatDoesNotFitNamingTheField)
{
    const TableRules rules = TableRules::Read(db, read, "CODES");
    // TITLE, SHARE, SMALL, GROUPNO and ID have no label here, so their refusals must fall back to
    // the column's name.
    const ColumnLabels labels{{"CODE", "Code"}, {"AMOUNT", "Amount"}, {"COUNTER", "Counter"}};
    const struct {
        const char* column;
        QVariant value;
        QString refusal; // empty: it fits
    } cases[] = {
        {"CODE", "ABCDEFGH", ""},
        {"CODE", "ABCDEFGHI", "The text for \"Code\" is too long: at most 8 characters fit, and it has 9."},
        {"CODE", QString(300, 'x'), "The text for \"Code\" is too long: at most 8 characters fit, and it has 300."},
        {"CODE", "", "\"Code\" must be filled in."},
        {"CODE", "   ", "\"Code\" must be filled in."},
        {"CODE", QVariant(), "\"Code\" must be filled in."},
        {"TITLE", QString(20, QChar(0x00E9)), ""}, // characters, not bytes
        {"TITLE", QString(21, 'x'), "The text for \"TITLE\" is too long: at most 20 characters fit, and it has 21."},
        // numbers with decimals: no more digits than a double keeps exactly, whatever the column declares
        {"AMOUNT", 9999999999999.99, ""},
        {"AMOUNT", -9999999999999.99, ""},
        {"AMOUNT", "9999999999999.99", ""},
        {"AMOUNT", 10000000000000.0, "The value for \"Amount\" is too large: at most 9999999999999.99 fits."},
        {"AMOUNT", 9999999999999999.99, "The value for \"Amount\" is too large: at most 9999999999999.99 fits."},
        {"AMOUNT", 99999999999999999.0, "The value for \"Amount\" is too large: at most 9999999999999.99 fits."},
        {"AMOUNT", -99999999999999999.0, "The value for \"Amount\" is too small: at least -9999999999999.99 fits."},
        {"SHARE", 999999999999.999, ""},
        {"SHARE", 999999999999999.999, "The value for \"SHARE\" is too large: at most 999999999999.999 fits."},
        // whole numbers: what their storage holds
        {"ID", 1000000000000001LL, ""},
        {"ID", 9223372036854775807LL, ""},
        {"ID", 1e19, "The value for \"ID\" is too large: at most 9223372036854775807 fits."},
        {"COUNTER", 2147483647, ""},
        {"COUNTER", 2147483648.0, "The value for \"Counter\" is too large: at most 2147483647 fits."},
        {"SMALL", 32768, "The value for \"SMALL\" is too large: at most 32767 fits."},
        {"GROUPNO", QVariant(), "\"GROUPNO\" must be filled in."},
        {"FLAG", QVariant(), ""},  // its default fills it
        {"ID", QVariant(), ""},    // its trigger fills it
        {"NOTES", QString(100000, 'n'), ""},
    };
    // The value is cut to 30 characters in the failure text, because some cases hold 300 or
    // 100000.
    for (const auto& c : cases)
        EXPECT_EQ(rules.Refusal(c.column, c.value, labels), c.refusal) << c.column << " " << c.value.toString().left(30).toStdString();
    EXPECT_EQ(rules.primaryKey(), QStringList{"CODE"});
}

// Follows one record through a refused insert, its correction, and then a refused and corrected
// update. A refusal must cost the user nothing typed and leave no transaction open.
TEST_F(ColumnRulesTest, APostThatDoesNotFitIsRefusedBeforeItIsSentAndStaysInEdit)
{
    // The title has 21 characters, one more than TITLE takes; code and group are fine, so TITLE
    // alone can be the cause.
    append("A", QString(21, 't'), 1);
    try {
        codes.Post();
        FAIL() << "a title one longer than its column was written";
    } catch (const FieldRefusal& refusal) {
        EXPECT_EQ(refusal.message(), "The text for \"Title\" is too long: at most 20 characters fit, and it has 21.");
        EXPECT_EQ(refusal.column(), "TITLE");
    }
    // An open write transaction here would mean that the check came only after the post had begun
    // to talk to the server.
    EXPECT_FALSE(write.InTransaction()) << "nothing was sent";
    EXPECT_EQ(codes.state(), Dataset::State::Insert);
    EXPECT_EQ(codes.FieldByName("TITLE").AsString(), QString(21, 't'));
    EXPECT_EQ(count(), 0);

    // No new Append: the refused record is still in insert, so correcting the one field is enough
    // for the next post.
    codes.SetField("TITLE", QString(20, 't'));
    codes.Post();
    EXPECT_EQ(count(), 1);

    // an update is checked only in what it changes
    codes.Edit();
    // 1e17 is far above the 9999999999999.99 that AMOUNT takes. The edit stays open after the
    // refusal, so the next SetField needs no second Edit.
    codes.SetField("AMOUNT", 1e17);
    EXPECT_THROW(codes.Post(), FieldRefusal);
    codes.SetField("AMOUNT", 12.5);
    codes.Post();
    EXPECT_EQ(count("AMOUNT = 12.5"), 1);
}

// The largest value a number column takes comes back as it was given, to the last decimal; one
// more is refused before anything is sent.
TEST_F(ColumnRulesTest, TheLargestNumberIsStoredAsGivenAndOneMoreIsRefused)
{
    const TableRules rules = TableRules::Read(db, read, "CODES");
    const struct {
        const char* column;
        QString largest, tooLarge;
    } cases[] = {
        {"AMOUNT", "9999999999999.99", "10000000000000.00"},
        {"SHARE", "999999999999.999", "1000000000000.000"},
    };
    int group = 0;
    for (const auto& c : cases) {
        // Stops the test before the pointer is used, should the column be unknown to the rules.
        ASSERT_NE(rules.column(c.column), nullptr);
        EXPECT_EQ(rules.column(c.column)->largestText, c.largest);
        for (const QString& sign : {QString(), QStringLiteral("-")}) {
            // Two columns with two signs give N1 to N4, each in its own group, so neither the
            // primary key nor the unique index on group and position gets in the way.
            const QString code = QStringLiteral("N%1").arg(++group);
            append(code, QString(), group);
            codes.SetField(c.column, (sign + c.tooLarge).toDouble());
            EXPECT_THROW(codes.Post(), FieldRefusal) << c.column;
            codes.SetField(c.column, (sign + c.largest).toDouble()); // as an editor carries what was typed
            codes.Post();
            // The database turns the number into text itself, so the stored decimals are compared
            // without passing through a double.
            EXPECT_EQ(Reader(db, read)
                          .Value(QStringLiteral("SELECT CAST(%1 AS VARCHAR(40)) FROM CODES WHERE CODE = :C").arg(c.column),
                                 {{QStringLiteral("C"), code}})
                          .AsString(),
                      sign + c.largest);
            // Reads the rows again, so that the value checked next is the stored one and not the
            // one just set; Locate then returns to the record, whose position may have changed.
            codes.Refresh();
            ASSERT_TRUE(codes.Locate({QStringLiteral("CODE")}, {code}));
            EXPECT_EQ(QString::number(codes.FieldByName(c.column).AsDouble(), 'f', rules.column(c.column)->scale), sign + c.largest)
                << "read back as stored";
        }
    }
}

// A key the program takes from a generator is a whole number and keeps every digit, also past the
// 15 that an amount keeps.
TEST_F(ColumnRulesTest, AGeneratedKeyPastFifteenDigitsIsStoredExactly)
{
    // Fifteen nines: the next two values are 1000000000000000 and 1000000000000001, with 16
    // digits, which an amount's limit would refuse.
    RunScript(db, QStringLiteral("SET GENERATOR GEN_CODES TO 999999999999999;"));
    for (const QString& code : {QStringLiteral("A"), QStringLiteral("B")}) {
        // The two rows need different groups, since both have a null position.
        append(code, QString(), code == QLatin1String("A") ? 1 : 2);
        codes.SetField("ID", Reader(db, read).Value(QStringLiteral("SELECT GEN_ID(GEN_CODES, 1) FROM RDB$DATABASE")).Value());
        codes.Post();
    }
    // LIST joins the keys as text inside the database, so a changed last digit would show.
    EXPECT_EQ(Reader(db, read).Value(QStringLiteral("SELECT LIST(ID, ',') FROM (SELECT ID FROM CODES ORDER BY ID)")).AsString(),
              "1000000000000000,1000000000000001");
}

TEST_F(ColumnRulesTest, ADuplicateKeyNamesTheRecordThatHasIt)
{
    append("A", "First", 1, 2);
    codes.Post();
    // The first case collides on the primary key in an unused group, the second on the unique
    // index with an unused code. Each message gives the colliding fields first and then describes
    // the other record by fields not yet named.
    const struct {
        QString code;
        int group;
        QVariant seq;
        QString refusal;
    } cases[] = {
        {"A", 9, QVariant(), "Code \"A\" is already used by the record with Title \"First\"."},
        {"B", 1, 2, "Group \"1\", Position \"2\" is already used by the record with Code A, Title \"First\"."},
    };
    for (const auto& c : cases) {
        append(c.code, "Second", c.group, c.seq);
        try {
            codes.Post();
            ADD_FAILURE() << "a duplicate was written: " << c.code.toStdString();
        } catch (const FieldRefusal& refusal) {
            EXPECT_EQ(refusal.message(), c.refusal);
        }
        EXPECT_EQ(codes.state(), Dataset::State::Insert);
        // Drops the refused insert, which would otherwise still be pending when the next case
        // appends.
        codes.Cancel();
    }
    EXPECT_EQ(count(), 1);

    // changing another row's key into one that is taken names the record too; its own key does not count
    append("B", "Second", 2);
    codes.Post();
    // Only the title changes here, so B must not be reported as a duplicate of itself. The edit
    // after it changes the key to A's and has to be refused.
    codes.Edit();
    codes.SetField("TITLE", "Second row");
    codes.Post();
    codes.Edit();
    codes.SetField("CODE", "A");
    try {
        codes.Post();
        ADD_FAILURE() << "a key changed into a taken one was written";
    } catch (const FieldRefusal& refusal) {
        EXPECT_EQ(refusal.message(), "Code \"A\" is already used by the record with Title \"First\".");
    }
    // Read from the database: the refused change left B's code as it was.
    EXPECT_EQ(count("CODE = 'B'"), 1);
}

// The dataset was opened before the other connection's row existed, so the description of that row
// has to come from the database.
TEST_F(ColumnRulesTest, ADuplicateOfAnotherWorkstationsRecordNamesItByWhatItHolds)
{
    Database other;
    temp.connect(other);
    Transaction theirs(other, TransactionKind::Write);
    theirs.Start();
    // TITLE and SEQ stay null, which leaves the group as the only labelled value besides the code
    // to describe the record with.
    Query q(other, theirs, "INSERT INTO CODES (CODE, GROUPNO) VALUES ('C', 5)");
    q.ExecQuery();

    theirs.Commit(); // another workstation saved it meanwhile
    append("C", "Mine", 6);
    try {
        codes.Post();
        ADD_FAILURE() << "a duplicate of a committed row was written";
    } catch (const FieldRefusal& refusal) {
        EXPECT_EQ(refusal.message(), "Code \"C\" is already used by the record with Group 5.");
    }
}

} // namespace
