// Closed files are kept ready for the next open. Whatever another client does to a file while it
// is closed here (keys, owner name, the file replaced) is seen by the next open, be the file
// written a moment before or long ago; a closed file
// holds nothing that stops another client; transactions that begin on a kept file still commit all
// or nothing; a child process never works through the files of its parent.
#include "BtrieveTestSupport.h"
#include "ProbeProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

using namespace btrtest;
namespace fx = platform::btrieve::fixture;

namespace {

constexpr int RecLen = 12;

QByteArray Row(const char* code, int32_t n) { return Record(RecLen).text(0, 8, code).number(8, n); }
QByteArray Code(const char* code) { return Record(8).text(0, 8, code); }

// The file specification of operation 14: record length, page size, key count, then the keys.
QByteArray CreateSpec(int recordLength, const fx::Key& key)
{
    QByteArray spec(16, '\0');
    spec[0] = char(recordLength);
    spec[3] = 0x10; // 4096-byte pages
    spec[4] = 1;
    return spec + fx::KeySpecs(key);
}

int32_t StatField(Client& c, int at)
{
    c.data = QByteArray(512, '\0');
    if (c.call(op::Stat, -1) != 0)
        return -1;
    return at == 0 ? NumberAt<int16_t>(c.data, 0) : NumberAt<int32_t>(c.data, at);
}

// With true, the file was last written (by this process) a few seconds before the test: a file kept
// here is then trusted unchanged while its times stay, and those of another client's writes must
// not be missed.
class KeptFile : public ::testing::TestWithParam<bool> {
protected:
    static constexpr int Settled = 4; // one file for each test
    // The file of the next test that needs one written seconds before; the first such test writes
    // them all and waits.
    static QString SettledFile()
    {
        if (!settled) {
            settled = new QTemporaryDir;
            for (int i = 0; i < Settled; ++i)
                Write(settled->filePath(QStringLiteral("kept%1.dat").arg(i)));
            // Times are trusted two seconds after the last write: the wait is for the clock alone.
            std::this_thread::sleep_for(std::chrono::milliseconds(2100));
            taken = 0;
        }
        return taken < Settled ? settled->filePath(QStringLiteral("kept%1.dat").arg(taken++)) : QString();
    }
    static void TearDownTestSuite()
    {
        delete settled;
        settled = nullptr;
    }
    static void Write(const QString& file)
    {
        fx::CreateDataFile(file, {RecLen, {{{{0, 8}}}}});
        fx::FillRecords(file, {Row("OLD", 1), Row("NEW", 2)});
    }
    void SetUp() override
    {
        if (GetParam()) {
            path = SettledFile();
            ASSERT_FALSE(path.isEmpty()) << "more tests than files written before";
        } else {
            path = dir.filePath("accmasd.dat");
            Write(path);
        }
        ASSERT_EQ(c.open(path), 0);
        ASSERT_EQ(c.get(op::GetEqual, 0, Code("OLD")), 0);
        ASSERT_EQ(c.close(), 0);
    }

    static inline QTemporaryDir* settled = nullptr;
    static inline int taken = 0;
    QTemporaryDir dir;
    QString path;
    Client c;
    ProbeProcess other;
};

TEST_P(KeptFile, KeysAddedByAnotherClientMeanwhileAreSeen)
{
    ASSERT_EQ(other.open(0, path).status, 0);
    const QByteArray key = fx::KeySpecs({{{8, 4, keytype::Integer}}, true});
    ASSERT_EQ(other.call(op::CreateIndex, 0, 0, {}, key, key.size()).status, 0)
        << "a file closed here does not stop another client from changing its keys";
    ASSERT_EQ(other.call(op::Close, 0, 0, {}, {}, 0).status, 0);

    ASSERT_EQ(c.open(path), 0);
    ASSERT_EQ(c.get(op::GetLast, 1), 0) << "the key added meanwhile";
    EXPECT_EQ(c.data, Row("NEW", 2));
    c.close();

    ASSERT_EQ(other.open(0, path).status, 0);
    ASSERT_EQ(other.call(op::DropIndex, 0, 1, {}, {}, 0).status, 0);
    ASSERT_EQ(other.call(op::Close, 0, 0, {}, {}, 0).status, 0);
    ASSERT_EQ(c.open(path), 0);
    EXPECT_EQ(c.get(op::GetLast, 1), status::InvalidKeyNumber) << "the key dropped meanwhile";
}

TEST_P(KeptFile, AnOwnerNameSetMeanwhileIsAsked)
{
    ASSERT_EQ(other.open(0, path).status, 0);
    ASSERT_EQ(other.call(op::SetOwner, 0, 0, "SECRET" + QByteArray(1, '\0'), "SECRET" + QByteArray(1, '\0'), 7).status, 0);
    ASSERT_EQ(other.call(op::Close, 0, 0, {}, {}, 0).status, 0);

    EXPECT_EQ(c.open(path), status::InvalidOwner);
    ASSERT_EQ(c.open(path, "SECRET"), 0);
    EXPECT_EQ(c.get(op::GetEqual, 0, Code("NEW")), 0);
}

TEST_P(KeptFile, AFileReplacedMeanwhileIsReadAnew)
{
    const QByteArray spec = CreateSpec(20, {{{0, 6}}});
    ASSERT_EQ(other.call(op::Create, 0, 0, QFile::encodeName(path) + '\0', spec, spec.size()).status, 0)
        << "a file closed here can be replaced";

    ASSERT_EQ(c.open(path), 0);
    EXPECT_EQ(StatField(c, 0), 20) << "the new file's record length";
    EXPECT_EQ(StatField(c, 6), 0) << "the new file's records";
    EXPECT_EQ(c.insert(Record(20).text(0, 6, "FRESH")), 0);
    EXPECT_EQ(c.insert(Row("OLD", 1)), status::DataBufferTooShort) << "records of the old length";
}

TEST_P(KeptFile, AFileOpenHereIsNotReplaced)
{
    ASSERT_EQ(c.open(path), 0);
    const QByteArray spec = CreateSpec(20, {{{0, 6}}});
    EXPECT_EQ(other.call(op::Create, 0, 0, QFile::encodeName(path) + '\0', spec, spec.size()).status, status::FileInUse);
    const QByteArray key = fx::KeySpecs({{{8, 4, keytype::Integer}}, true});
    ASSERT_EQ(other.open(0, path).status, 0);
    EXPECT_EQ(other.call(op::CreateIndex, 0, 0, {}, key, key.size()).status, status::FileInUse);
}

INSTANTIATE_TEST_SUITE_P(Written, KeptFile, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "SecondsAgo" : "JustNow"; });

// Transactions over more files than one connection attaches at once, one after the other, each
// beginning on a different file.
TEST(KeptFiles, TransactionsOverChangingSetsOfFilesCommitAllOrNothing)
{
    QTemporaryDir dir;
    constexpr int Files = 14;
    std::vector<QString> paths;
    std::vector<Client> clients(Files);
    for (int i = 0; i < Files; ++i) {
        paths.push_back(dir.filePath(QStringLiteral("file%1.dat").arg(i)));
        fx::CreateDataFile(paths.back(), {RecLen, {{{{0, 8}}}}});
        ASSERT_EQ(clients[size_t(i)].open(paths.back()), 0);
    }
    auto has = [&](int file, const char* code) {
        return clients[size_t(file)].get(op::GetEqual, 0, Code(code)) == 0;
    };
    auto run = [&](const std::vector<int>& files, const char* code, bool commit) {
        Client& first = clients[size_t(files.front())];
        ASSERT_EQ(first.simple(op::BeginTransaction), 0);
        for (int f : files)
            ASSERT_EQ(clients[size_t(f)].insert(Row(code, f)), 0) << code << " file " << f;
        ASSERT_EQ(first.simple(commit ? op::EndTransaction : op::AbortTransaction), 0);
    };

    run({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, "T1", true);
    run({0, 11, 12, 1}, "T2", false);
    run({0, 11, 12, 13, 1}, "T3", true);
    run({13, 0, 5}, "T4", true);
    run({5, 13, 0}, "T5", false);
    for (int f = 0; f < Files; ++f) {
        EXPECT_EQ(has(f, "T1"), f <= 10) << f;
        EXPECT_FALSE(has(f, "T2")) << f;
        EXPECT_EQ(has(f, "T3"), f <= 1 || f >= 11) << f;
        EXPECT_EQ(has(f, "T4"), f == 13 || f == 0 || f == 5) << f;
        EXPECT_FALSE(has(f, "T5")) << f;
    }

    // Another process sees the committed state.
    ProbeProcess other;
    ASSERT_EQ(other.open(0, paths[12]).status, 0);
    EXPECT_EQ(other.call(op::GetEqual, 0, 0, Code("T3"), {}, RecLen).status, 0);
    EXPECT_EQ(other.call(op::GetEqual, 0, 0, Code("T2"), {}, RecLen).status, status::KeyNotFound);
}

TEST(KeptFiles, AChildProcessLeavesItsParentsFilesAndLocksAlone)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("accuser.dat");
    fx::CreateDataFile(path, {RecLen, {{{{0, 8}}}}});
    fx::FillRecords(path, {Row("USER", 1)});
    SetLockWaitTimeout(0);
    Client parent;
    ASSERT_EQ(parent.open(path), 0);
    ASSERT_EQ(parent.get(op::GetEqual + op::SingleNoWait, 0, Code("USER")), 0);

    const pid_t child = fork();
    if (child == 0) {
        // Exit codes: 0 as it should be, else which step went wrong.
        Client c;
        int code = 0;
        std::memcpy(c.pos, parent.pos, sizeof c.pos);
        if (c.get(op::GetFirst, 0) != status::FileNotOpen)
            code = 1; // the parent's position block
        else if (c.open(path) != 0)
            code = 2;
        else if (c.get(op::GetEqual + op::SingleNoWait, 0, Code("USER")) != status::RecordInUse)
            code = 3; // the parent's record lock
        else if (c.close() != 0)
            code = 4;
        _exit(code);
    }
    ASSERT_GT(child, 0);
    int exit = 0;
    ASSERT_EQ(waitpid(child, &exit, 0), child);
    ASSERT_TRUE(WIFEXITED(exit));
    EXPECT_EQ(WEXITSTATUS(exit), 0);

    // The parent goes on with its lock and its file.
    ProbeProcess other;
    ASSERT_EQ(other.open(0, path).status, 0);
    EXPECT_EQ(other.call(op::GetEqual + op::SingleNoWait, 0, 0, Code("USER"), {}, RecLen).status, status::RecordInUse);
    parent.data = Row("USER", 5);
    EXPECT_EQ(parent.call(op::Update, 0), 0);
    SetLockWaitTimeout(10000);
}

} // namespace
