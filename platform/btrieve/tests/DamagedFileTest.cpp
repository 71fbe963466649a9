// Damaged data files: every call answers a status, none ends the program, and the records that
// are whole stay readable.
#include "BtrieveTestSupport.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

using namespace btrtest;
namespace fx = platform::btrieve::fixture;

namespace {

constexpr int RecLen = 32;

// The three fields fill the 32 bytes exactly: an 8-byte code, a 4-byte number at 8 and 20 bytes of
// filler from 12.
QByteArray Row(const char* code, int32_t n) { return Record(RecLen).text(0, 8, code).number(8, n).text(12, 20, "x"); }

// Runs SQL on the storage of a data file behind the record manager's back, as a damaged disk or
// another tool would change it.
void Tamper(const QString& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    // Copied before the free below gives the text back; the pointer stays null when the SQL
    // succeeds.
    const std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    // Checked only after the close, since a failing assertion returns at once and would leave the
    // database open.
    ASSERT_EQ(rc, SQLITE_OK) << message;
}

class DamagedRecord : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        path = Path(dir, "codes.dat");
        fx::Key code{{{0, 8, keytype::String}}, false, true};
        // Key 1 takes duplicates and may be changed, so the later update of CHARLIE from 3 to 4 is
        // not refused for its key.
        fx::Key number{{{8, 4, keytype::Integer}}, true, true};
        fx::CreateDataFile(path, {RecLen, {code, number}});
        // The order matters: BRAVO is written second and so has the id 2 that the damage is aimed
        // at.
        fx::FillRecords(path, {Row("ALPHA", 1), Row("BRAVO", 2), Row("CHARLIE", 3)});
    }
    // The stored record of BRAVO becomes the parameter's blob; its keys stay indexed as they were.
    void DamageBravo() { Tamper(path, std::string("UPDATE records SET data = ") + GetParam() + " WHERE id = 2"); }

    QTemporaryDir dir;
    QString path;
    Client c;
};

// Cut before the second key (the fault that once ended the program), cut to nothing, longer than
// the file's fixed length.
INSTANTIATE_TEST_SUITE_P(Lengths, DamagedRecord,
                         ::testing::Values("substr(data, 1, 4)", "x''", "data || x'00'"));

TEST_P(DamagedRecord, ReadsAnswerAnIoErrorAndWholeRecordsStayReadable)
{
    DamageBravo();
    ASSERT_EQ(c.open(path), 0);
    EXPECT_EQ(c.get(op::GetEqual, 0, "BRAVO   "), status::IoError);
    // The number 2 of BRAVO in little-endian bytes, so the same record is reached through the
    // other key.
    EXPECT_EQ(c.get(op::GetEqual, 1, QByteArray::fromHex("02000000")), status::IoError);
    // With room for 512 bytes even the lengthened record of 33 would fit, so the status cannot
    // come from a short buffer.
    EXPECT_EQ(c.get(op::GetEqual, 0, "BRAVO   ", 512), status::IoError);
    EXPECT_EQ(c.get(op::GetEqual + op::SingleNoWait, 0, "BRAVO   "), status::IoError) << "with a lock";

    ASSERT_EQ(c.get(op::GetFirst, 1), 0);
    EXPECT_EQ(c.data, Row("ALPHA", 1));
    EXPECT_EQ(c.get(op::GetNext, 1), status::IoError) << "a walk stops at the damaged record";
    ASSERT_EQ(c.get(op::GetLast, 0), 0);
    EXPECT_EQ(c.data, Row("CHARLIE", 3));
    EXPECT_EQ(c.get(op::GetPrevious, 0), status::IoError);
    // This value sorts after ALPHA and before BRAVO, so the first record at or above it is the
    // damaged one.
    EXPECT_EQ(c.get(op::GetGreaterOrEqual, 0, "B       "), status::IoError);

    ASSERT_EQ(c.get(op::StepFirst, 0), 0);
    EXPECT_EQ(c.get(op::StepNext, 0), status::IoError);
    // The buffer starts with the 4-byte address, here 2 for BRAVO, and is filled up to the record
    // length.
    c.data = QByteArray::fromHex("02000000") + QByteArray(RecLen - 4, '\0');
    EXPECT_EQ(c.call(op::GetDirect, 0), status::IoError);

    EXPECT_EQ(c.get(op::GetEqual, 0, "CHARLIE "), 0) << "the file goes on answering";
    EXPECT_EQ(c.update(Row("CHARLIE", 4)), 0);
    EXPECT_EQ(c.insert(Row("DELTA", 5)), 0);
}

TEST_P(DamagedRecord, ChangesOfTheDamagedRecordAndNewKeysAreRefused)
{
    ASSERT_EQ(c.open(path), 0);
    ASSERT_EQ(c.get(op::GetEqual, 0, "BRAVO   "), 0);
    DamageBravo();
    EXPECT_EQ(c.update(Row("BRAVO", 7)), status::IoError) << "read whole, damaged since";

    // Each row has the same filler at 12, so duplicates are allowed here; otherwise equal values
    // could be the reason for the refusal.
    c.data = fx::KeySpecs({{{12, 4, keytype::String}}, true});
    EXPECT_EQ(c.call(op::CreateIndex, 0), status::IoError) << "no key can be made over a damaged record";
    c.data = QByteArray(4521, '\0');
    ASSERT_EQ(c.call(op::Stat, -1), 0);
    EXPECT_EQ(NumberAt<int16_t>(c.data, 4), 2) << "the file keeps its two keys";
    EXPECT_EQ(c.get(op::GetEqual, 0, "ALPHA   "), 0);
}

TEST(DamagedSpecification, OpenOrTheFirstReadAnswersAStatus)
{
    const struct {
        const char* name;
        const char* sql;
        // The read status is compared only where the open succeeds; in the other rows its 0 is not
        // looked at.
        int16_t open, read;
    } cases[] = {
        {"record length shorter than a key", "UPDATE btrieve_file SET record_length = 6", status::NotABtrieveFile, 0},
        {"key specification cut short", "UPDATE btrieve_key SET segments = substr(segments, 1, 9)", status::NotABtrieveFile, 0},
        {"no specification row", "DELETE FROM btrieve_file", status::NotABtrieveFile, 0},
        {"no records table", "DROP TABLE records", status::Success, status::IoError},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        QTemporaryDir dir;
        const QString path = Path(dir, "codes.dat");
        // The only key covers bytes 8 to 11, so a record length of 6 ends before the key begins.
        fx::CreateDataFile(path, {RecLen, {{{{8, 4, keytype::Integer}}, true, true}}});
        fx::FillRecords(path, {Row("ALPHA", 1)});
        Tamper(path, k.sql);
        Client c;
        ASSERT_EQ(c.open(path), k.open);
        if (k.open == status::Success)
            EXPECT_EQ(c.get(op::GetFirst, 0), k.read);
    }
}

} // namespace
