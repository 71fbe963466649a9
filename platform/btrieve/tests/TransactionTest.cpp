// Transactions across files and locks between processes: the second client is btrieve_probe.
#include "BtrieveTestSupport.h"
#include "ProbeProcess.h"

#include <gtest/gtest.h>

using namespace btrtest;
namespace fx = platform::btrieve::fixture;

namespace {

// Runs Client positions in the test process against a ProbeProcess with a session of its own, and
// checks status codes and record contents after each step. TwoFiles gives a test two fresh files
// holding one OLD record each; Row and Code build records and their keys, and Count reads the
// record total back. Order matters throughout: Update and Delete act on the record the same
// position read last, and a transaction begun through one Client takes in the writes of the other
// Clients in the process.
constexpr int RecLen = 12;

// Eight bytes of code, which the files use as key 0, then a 32-bit number at offset 8: 8 + 4 =
// RecLen.
QByteArray Row(const char* code, int32_t n) { return Record(RecLen).text(0, 8, code).number(8, n); }
QByteArray Code(const char* code) { return Record(8).text(0, 8, code); }

// Opens a position of its own, so the positions a test is holding stay where they are. A failed
// open gives -1, which no expected count can equal.
int32_t Count(const QString& path)
{
    Client c;
    if (c.open(path) != 0)
        return -1;
    c.data = QByteArray(512, '\0');
    c.call(op::Stat, -1);
    // The Stat answer starts with three 16-bit fields, so the 32-bit record count lies at offset
    // 6.
    const int32_t n = NumberAt<int32_t>(c.data, 6);
    c.close();
    return n;
}

class TwoFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (QString* p : {&headers, &lines}) {
            *p = dir.filePath(p == &headers ? "accHisth.dat" : "accHistl.dat");
            // One key over bytes 0 to 7. With the OLD record filled in next, each file's count
            // starts at 1, and the totals the tests expect include it.
            fx::CreateDataFile(*p, {RecLen, {{{{0, 8}}}}});
            fx::FillRecords(*p, {Row("OLD", 1)});
        }
        // Some tests shorten the wait to 100 ms. It is set here and again in TearDown so that one
        // test's short wait does not reach the next.
        SetLockWaitTimeout(10000);
    }
    void TearDown() override { SetLockWaitTimeout(10000); }

    // The files live in this directory, which is deleted with the fixture, so each test starts
    // from new ones.
    QTemporaryDir dir;
    QString headers, lines;
};

TEST_F(TwoFiles, TransactionCommitsBothFilesTogetherAndAbortLeavesNeither)
{
    Client h, l;
    ASSERT_EQ(h.open(headers), 0);
    ASSERT_EQ(l.open(lines), 0);
    ProbeProcess other;
    ASSERT_EQ(other.open(0, headers).status, 0);

    // Begun through h but ended through l below: the transaction belongs to the process's session,
    // not to the position that started it.
    ASSERT_EQ(h.simple(op::BeginTransaction + op::ConcurrentBias), 0);
    ASSERT_EQ(h.insert(Row("IN000001", 1)), 0);
    ASSERT_EQ(l.insert(Row("LINE1", 1)), 0);
    ASSERT_EQ(h.insert(Row("IN000002", 2)), 0) << "a file written earlier in the transaction";
    EXPECT_EQ(l.get(op::GetEqual, 0, Code("LINE1")), 0) << "the transaction reads its own writes";
    EXPECT_EQ(other.call(op::GetEqual, 0, 0, Code("IN000001"), {}, 64).status, status::KeyNotFound)
        << "others do not see it before the end";
    ASSERT_EQ(l.simple(op::EndTransaction), 0);
    EXPECT_EQ(other.call(op::GetEqual, 0, 0, Code("IN000001"), {}, 64).status, 0);
    // Headers: OLD, IN000001 and IN000002 make 3. Lines: OLD and LINE1 make 2.
    EXPECT_EQ(Count(headers), 3);
    EXPECT_EQ(Count(lines), 2);

    ASSERT_EQ(h.simple(op::BeginTransaction + op::ConcurrentBias), 0);
    ASSERT_EQ(h.insert(Row("IN000003", 3)), 0);
    ASSERT_EQ(l.insert(Row("LINE2", 2)), 0);
    ASSERT_EQ(l.get(op::GetEqual, 0, Code("LINE1")), 0);
    // Deletes LINE1, the record the read just before made current. One insert and one delete leave
    // the total of lines at 2 even without a rollback, so the count alone proves nothing there;
    // the two lookups after the abort do.
    ASSERT_EQ(l.simple(op::Delete), 0);
    ASSERT_EQ(h.simple(op::AbortTransaction), 0);
    EXPECT_EQ(Count(headers), 3);
    EXPECT_EQ(Count(lines), 2);
    EXPECT_EQ(l.get(op::GetEqual, 0, Code("LINE1")), 0);
    EXPECT_EQ(l.get(op::GetEqual, 0, Code("LINE2")), status::KeyNotFound);
}

TEST_F(TwoFiles, OneTransactionHoldsElevenFilesAtMost)
{
    // All twelve files are opened before the transaction begins, which shows that the limit counts
    // files written in it, not open ones.
    std::vector<Client> clients(12);
    for (int i = 0; i < 12; ++i) {
        const QString p = dir.filePath(QStringLiteral("f%1.dat").arg(i));
        fx::CreateDataFile(p, {RecLen, {{{{0, 8}}}}});
        ASSERT_EQ(clients[size_t(i)].open(p), 0);
    }
    ASSERT_EQ(clients[0].simple(op::BeginTransaction), 0);
    for (int i = 0; i < 11; ++i)
        ASSERT_EQ(clients[size_t(i)].insert(Row("A", i)), 0) << i;
    // Files 0 to 10 have taken the eleven places. The refusal does not spoil the transaction: it
    // still commits, and the same insert then succeeds outside it.
    EXPECT_EQ(clients[11].insert(Row("A", 11)), status::TooManyTransactionFiles);
    ASSERT_EQ(clients[0].simple(op::EndTransaction), 0);
    EXPECT_EQ(clients[11].insert(Row("A", 11)), 0);
}

TEST_F(TwoFiles, WriterKilledInTheMiddleOfATransactionLeavesThePreviousState)
{
    {
        // The writer never reaches EndTransaction. Everything it did must be gone once the process
        // is killed, before this process opens the files.
        ProbeProcess writer;
        ASSERT_EQ(writer.open(0, headers).status, 0);
        ASSERT_EQ(writer.open(1, lines).status, 0);
        ASSERT_EQ(writer.call(op::BeginTransaction + op::ConcurrentBias, 0, 0, {}, {}, 0).status, 0);
        // Even numbers go to block 0 (headers) and odd ones to block 1 (lines), so each file gets
        // 1000 uncommitted inserts before the kill.
        for (int i = 0; i < 2000; ++i) {
            const QByteArray code = "N" + QByteArray::number(i);
            ASSERT_EQ(writer.call(op::Insert, i % 2, 0, {}, Row(code.constData(), i), RecLen).status, 0);
        }
        // The first eight bytes of the row are its key. This read makes OLD current for the delete
        // that follows, so the rollback has to restore a removed record as well as drop added
        // ones.
        ASSERT_EQ(writer.call(op::GetEqual, 0, 0, Row("OLD", 1).left(8), {}, 64).status, 0);
        ASSERT_EQ(writer.call(op::Delete, 0, 0, {}, {}, 0).status, 0);
        writer.kill();
    }
    EXPECT_EQ(Count(headers), 1);
    EXPECT_EQ(Count(lines), 1);
    Client h;
    ASSERT_EQ(h.open(headers), 0);
    EXPECT_EQ(h.get(op::GetEqual, 0, Code("OLD")), 0);
    // Reading OLD shows the old contents are back; only a write shows that the dead process no
    // longer holds the file.
    EXPECT_EQ(h.insert(Row("NEW", 2)), 0) << "the killed writer's gate went with it";
}

TEST_F(TwoFiles, RecordLockOfAnotherProcessGives84UntilUnlocked)
{
    fx::FillRecords(headers, {Row("SECOND", 2)});
    ProbeProcess other;
    ASSERT_EQ(other.open(0, headers).status, 0);
    // The probe now holds a single-record lock on OLD, and keeps it while this process tries every
    // way past it.
    ASSERT_EQ(other.call(op::GetEqual + op::SingleNoWait, 0, 0, Code("OLD"), {}, 64).status, 0);

    Client c;
    ASSERT_EQ(c.open(headers), 0);
    EXPECT_EQ(c.get(op::GetEqual + op::SingleNoWait, 0, Code("OLD")), status::RecordInUse);
    EXPECT_EQ(c.get(op::GetEqual + op::MultipleNoWait, 0, Code("OLD")), status::RecordInUse);
    // The wait lock below is expected to fail, so it would otherwise take the fixture's full ten
    // seconds.
    SetLockWaitTimeout(100);
    EXPECT_EQ(c.get(op::GetEqual + op::SingleWait, 0, Code("OLD")), status::RecordInUse) << "a wait lock gives up";
    EXPECT_EQ(c.get(op::GetEqual + op::SingleNoWait, 0, Code("SECOND")), 0) << "other records stay free";
    // The lock on SECOND just before moved the position there. This plain read brings it back to
    // OLD, so that the update and delete hit the locked record.
    ASSERT_EQ(c.get(op::GetEqual, 0, Code("OLD")), 0) << "reading without a lock is allowed";
    EXPECT_EQ(c.update(Row("OLD", 5)), status::RecordInUse);
    EXPECT_EQ(c.simple(op::Delete), status::RecordInUse);

    ASSERT_EQ(other.call(op::Unlock, 0, 0, {}, {}, 4).status, 0);
    EXPECT_EQ(c.get(op::GetEqual + op::SingleNoWait, 0, Code("OLD")), 0);
    EXPECT_EQ(c.update(Row("OLD", 5)), 0);

    // Multiple locks hold until the probe lets them all go; a killed holder frees them too.
    ASSERT_EQ(other.call(op::GetFirst + op::MultipleNoWait, 0, 0, {}, {}, 64).status, 0);
    ASSERT_EQ(other.call(op::GetNext + op::MultipleNoWait, 0, 0, {}, {}, 64).status, 0);
    EXPECT_EQ(c.get(op::GetEqual + op::SingleNoWait, 0, Code("SECOND")), status::RecordInUse);
    // Key number -2 releases all the multiple locks of the position at once, where the earlier
    // unlock of the single lock passed 0.
    ASSERT_EQ(other.call(op::Unlock, 0, -2, {}, {}, 4).status, 0);
    EXPECT_EQ(c.get(op::GetEqual + op::SingleNoWait, 0, Code("SECOND")), 0);
    // c lets go of SECOND, so the last part starts with no lock of its own in the way.
    ASSERT_EQ(c.simple(op::Unlock), 0);
    ASSERT_EQ(other.call(op::GetEqual + op::SingleNoWait, 0, 0, Code("OLD"), {}, 64).status, 0);
    other.kill();
    EXPECT_EQ(c.get(op::GetEqual + op::SingleNoWait, 0, Code("OLD")), 0);
}

TEST_F(TwoFiles, FileWrittenByAnotherTransactionGives85AndOpenFileKeepsItsKeys)
{
    ProbeProcess other;
    ASSERT_EQ(other.open(0, headers).status, 0);
    ASSERT_EQ(other.call(op::BeginTransaction + op::ConcurrentBias, 0, 0, {}, {}, 0).status, 0);
    // The uncommitted insert is what holds the file: from here until the abort no other session
    // may write to it.
    ASSERT_EQ(other.call(op::Insert, 0, 0, {}, Row("THEIRS", 1), RecLen).status, 0);

    Client c;
    ASSERT_EQ(c.open(headers), 0);
    // c's insert waits for the other transaction before it gives up, so the wait is kept short.
    SetLockWaitTimeout(100);
    EXPECT_EQ(c.insert(Row("MINE", 1)), status::FileInUse);
    EXPECT_EQ(c.get(op::GetEqual, 0, Code("OLD")), 0) << "reading goes on";
    // Describes a second key over the number at offset 8. Adding it changes the file's structure,
    // which is refused while the probe has it open.
    c.data = fx::KeySpecs({{{8, 4, keytype::Integer}}, true});
    EXPECT_EQ(c.call(op::CreateIndex, 0), status::FileInUse) << "another client has the file open";

    ASSERT_EQ(other.call(op::AbortTransaction, 0, 0, {}, {}, 0).status, 0);
    EXPECT_EQ(c.insert(Row("MINE", 1)), 0);
    // OLD and MINE; THEIRS went with the abort.
    EXPECT_EQ(Count(headers), 2);
}

TEST_F(TwoFiles, UpdateOfARecordChangedByAnotherProcessGives80)
{
    Client c;
    ASSERT_EQ(c.open(headers), 0);
    // c reads OLD with number 1 and takes no lock, so nothing stops the probe from changing it to
    // 42. The update must notice that its record is no longer the one read, or 42 would be
    // silently overwritten by 7.
    ASSERT_EQ(c.get(op::GetEqual, 0, Code("OLD")), 0);
    ProbeProcess other;
    ASSERT_EQ(other.open(0, headers).status, 0);
    ASSERT_EQ(other.call(op::GetEqual, 0, 0, Code("OLD"), {}, 64).status, 0);
    ASSERT_EQ(other.call(op::Update, 0, 0, {}, Row("OLD", 42), RecLen).status, 0);
    EXPECT_EQ(c.update(Row("OLD", 7)), status::Conflict);
    ASSERT_EQ(c.get(op::GetEqual, 0, Code("OLD")), 0);
    EXPECT_EQ(NumberAt<int32_t>(c.data, 8), 42);
    // Reading again gives c the present version, and the same update now goes through.
    EXPECT_EQ(c.update(Row("OLD", 7)), 0);
}

// A failed load must throw and leave the call entry as it was, still pointing at the built-in
// ZynBtrCall.
TEST(ClientLibrary, AMissingLibraryLeavesOurRecordManager)
{
    EXPECT_THROW(UseClientLibrary("/nonexistent/libbtrieve-client.so"), std::runtime_error);
    EXPECT_EQ(BtrCallEntry(), &ZynBtrCall);
}

} // namespace

namespace {

TEST_F(TwoFiles, WalkSeesWhatOthersChangedMeanwhile)
{
    // With the fixture's OLD the key order is B, D, F, H, OLD.
    fx::FillRecords(headers, {Row("B", 2), Row("D", 4), Row("F", 6), Row("H", 8)});
    Client c, mine;
    ASSERT_EQ(c.open(headers), 0);
    ASSERT_EQ(mine.open(headers), 0);
    ProbeProcess other;
    ASSERT_EQ(other.open(0, headers).status, 0);

    // Steps once and gives the first letter of the key. Any nonzero status reads as "end".
    auto next = [&] { return c.get(op::GetNext, 0) == 0 ? QByteArray(c.data.constData(), 1) : QByteArray("end"); };
    ASSERT_EQ(c.get(op::GetFirst, 0), 0);
    EXPECT_EQ(next(), "D");
    // c stands on D, so E lands just ahead of it and must be the next record, not the F that
    // followed D before.
    ASSERT_EQ(other.call(op::Insert, 0, 0, {}, Row("E", 5), RecLen).status, 0);
    EXPECT_EQ(next(), "E") << "another process inserted after the place";
    ASSERT_EQ(other.call(op::GetEqual, 0, 0, Code("F"), {}, 64).status, 0);
    ASSERT_EQ(other.call(op::Delete, 0, 0, {}, {}, 0).status, 0);
    ASSERT_EQ(mine.get(op::GetEqual, 0, Code("H")), 0);
    ASSERT_EQ(mine.update(Row("H", 80)), 0);
    EXPECT_EQ(next(), "H") << "F went away";
    EXPECT_EQ(NumberAt<int32_t>(c.data, 8), 80) << "another position of this process changed it";
    // The O is the fixture's OLD record, last in key order.
    EXPECT_EQ(next(), "O");
    EXPECT_EQ(next(), "end");
}

TEST_F(TwoFiles, LooksOnAKeyAgainSeeWhatAnyoneChangedMeanwhile)
{
    fx::FillRecords(headers, {Row("B", 2), Row("D", 4), Row("F", 6)});
    Client c, mine;
    ASSERT_EQ(c.open(headers), 0);
    ASSERT_EQ(mine.open(headers), 0);
    ProbeProcess other;
    ASSERT_EQ(other.open(0, headers).status, 0);

    // Each look is made twice before and after a change: the second answer may come from what the
    // first found, never once the file has changed.
    auto found = [&](uint16_t operation, const char* code) {
        const int16_t status = c.get(operation, 0, code ? Code(code) : QByteArray());
        return status != 0 ? QByteArray::number(status) : QByteArray(c.data.constData(), 1) + QByteArray::number(NumberAt<int32_t>(c.data, 8));
    };
    auto look = [&](uint16_t operation, const char* code, const char* expected, const char* what) {
        for (int time = 0; time < 2; ++time)
            EXPECT_EQ(found(operation, code), expected) << what << ", look " << time + 1;
    };
    auto otherChanges = [&](const char* code, int32_t n) {
        ASSERT_EQ(other.call(op::GetEqual, 0, 0, Code(code), {}, 64).status, 0);
        ASSERT_EQ(other.call(op::Update, 0, 0, {}, Row(code, n), RecLen).status, 0);
    };

    look(op::GetEqual, "D", "D4", "as filled");
    look(op::GetEqual, "C", "4", "not there");
    look(op::GetFirst, nullptr, "B2", "as filled");
    look(op::GetLast, nullptr, "O1", "as filled");
    otherChanges("D", 40);
    look(op::GetEqual, "D", "D40", "another process changed it");
    ASSERT_EQ(other.call(op::Insert, 0, 0, {}, Row("C", 3), RecLen).status, 0);
    look(op::GetEqual, "C", "C3", "another process inserted it");
    // "BB" sorts between B and C, so greater-or-equal finds C and less-or-equal finds B, until B
    // is deleted and A is the nearest lower key.
    look(op::GetGreaterOrEqual, "BB", "C3", "another process inserted it");
    ASSERT_EQ(other.call(op::Insert, 0, 0, {}, Row("A", 1), RecLen).status, 0);
    look(op::GetFirst, nullptr, "A1", "another process inserted a first one");
    look(op::GetLessOrEqual, "BB", "B2", "a lower one");
    ASSERT_EQ(other.call(op::GetEqual, 0, 0, Code("B"), {}, 64).status, 0);
    ASSERT_EQ(other.call(op::Delete, 0, 0, {}, {}, 0).status, 0);
    look(op::GetLessOrEqual, "BB", "A1", "another process deleted the lower one");
    look(op::GetLess, "C", "A1", "another process deleted the lower one");
    ASSERT_EQ(mine.get(op::GetEqual, 0, Code("F")), 0);
    ASSERT_EQ(mine.update(Row("F", 60)), 0);
    look(op::GetGreater, "E", "F60", "another position of this process changed it");

    ASSERT_EQ(c.simple(op::BeginTransaction), 0);
    // Inserted through mine, yet part of the transaction c began, since both belong to this
    // process. The abort must therefore also discard what c's looks found meanwhile.
    ASSERT_EQ(mine.insert(Row("E", 5)), 0);
    look(op::GetEqual, "E", "E5", "this transaction's own insert");
    ASSERT_EQ(c.simple(op::AbortTransaction), 0);
    look(op::GetEqual, "E", "4", "the insert was rolled back");
    // With E still there this would give E5, so the order of keys is checked as well as the single
    // key.
    look(op::GetGreater, "D", "F60", "the insert was rolled back");
}

} // namespace

namespace {

// Document numbering as the ledger does it: the user record read under a no-wait lock inside a
// transaction, advanced, unlocked, and committed with the document.
TEST(Numbering, TwoWorkstationsNeverTakeTheSameNumber)
{
    QTemporaryDir dir;
    const QString users = dir.filePath("accuser.dat");
    // A 16-byte user record: id in byte 0, which is the whole key, the next document number in
    // bytes 1 to 8 and a 32-bit number at 12.
    auto user = [](uint8_t id, const char* next) { return Record(16).number(0, id).text(1, 8, next).number(12, int32_t(0)); };
    fx::CreateDataFile(users, {16, {{{{0, 1, keytype::UnsignedBinary}}}}});
    fx::FillRecords(users, {user(3, "IN000041")});
    const QByteArray key3(1, char(3));

    ProbeProcess first;
    ASSERT_EQ(first.open(0, users).status, 0);
    ASSERT_EQ(first.call(op::BeginTransaction + op::ConcurrentBias, 0, 0, {}, {}, 0).status, 0);
    ASSERT_EQ(first.call(op::GetEqual + op::SingleNoWait, 0, 0, key3, {}, 16).status, 0);

    Client second;
    ASSERT_EQ(second.open(users), 0);
    EXPECT_EQ(second.get(op::GetEqual + op::SingleNoWait, 0, key3, 16), status::RecordInUse);

    ASSERT_EQ(first.call(op::Update, 0, 0, {}, user(3, "IN000042"), 16).status, 0);
    // Unlocking before the commit lets the second workstation lock and read the record, but it
    // still sees IN000041 and cannot write, because the file stays held by the open transaction.
    ASSERT_EQ(first.call(op::Unlock, 0, 0, {}, {}, 4).status, 0);
    ASSERT_EQ(second.get(op::GetEqual + op::SingleNoWait, 0, key3, 16), 0);
    EXPECT_EQ(second.data.mid(1, 8), "IN000041") << "the first one's change is not committed";
    SetLockWaitTimeout(100);
    EXPECT_EQ(second.update(user(3, "IN000042")), status::FileInUse) << "the file is written in a transaction";

    ASSERT_EQ(first.call(op::EndTransaction, 0, 0, {}, {}, 0).status, 0);
    // The second read the record before the commit, so its copy is stale. Accepting the update
    // would hand out IN000042 twice; it has to read again and go on to IN000043.
    EXPECT_EQ(second.update(user(3, "IN000042")), status::Conflict) << "the number was taken meanwhile";
    ASSERT_EQ(second.get(op::GetEqual + op::SingleNoWait, 0, key3, 16), 0);
    EXPECT_EQ(second.data.mid(1, 8), "IN000042");
    EXPECT_EQ(second.update(user(3, "IN000043")), 0);
    // This test has no fixture to put the wait back.
    SetLockWaitTimeout(10000);
}

} // namespace
