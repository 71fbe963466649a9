/*
 * Checks the record manager call by call: key order by type, walks, refused calls, file
 * statistics, index changes, owner names, file creation and what an update rewrites. Most tests
 * write a data file with the fixture helpers, open it through a client and compare the status and
 * buffers after each call. A client keeps its place in the file between calls, so the order of
 * calls within a test matters: a next, update or delete works from what the calls before it left.
 * Records carry a serial or number that tells which one was returned.
 */
#include "BtrieveTestSupport.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace btrtest;
namespace fx = platform::btrieve::fixture;

namespace {

constexpr int RecLen = 16;
// The serial takes the last 4 of the 16 bytes, which leaves at most 12 for a key; the widest one
// used here has 8.
constexpr int SerialAt = 12;

// The field is made as wide as the bytes given, so no padding is added: a caller passes the key at
// the full length of its segment.
QByteArray KeyedRecord(const QByteArray& keyBytes, int32_t serial)
{
    Record r(RecLen);
    r.text(0, int(keyBytes.size()), keyBytes, '\0');
    r.number(SerialAt, serial);
    return r;
}

int32_t Serial(const QByteArray& record) { return NumberAt<int32_t>(record, SerialAt); }

// Gives the bytes as they lie in memory, so the width of the type must equal the length of the key
// segment: int16_t for 2 bytes, int32_t for 4.
template <typename T> QByteArray Bytes(T v) { return QByteArray(reinterpret_cast<const char*>(&v), sizeof v); }

// Stops at the first status other than 0 and does not tell the end of the file from an error; a
// walk that fails midway shows up as a list that is too short.
std::vector<int32_t> Walk(Client& c, uint16_t start, uint16_t step, int keyNumber)
{
    std::vector<int32_t> seen;
    for (int16_t st = c.get(start, keyNumber); st == 0; st = c.get(step, keyNumber))
        seen.push_back(Serial(c.data));
    return seen;
}

struct KeyOrderCase {
    const char* name;
    fx::Segment segment;
    bool duplicates;
    std::vector<QByteArray> values; // key bytes, in insertion order
    // For the values b, A, ab, a the order is 1, 3, 2, 0: A comes first, then a, ab and b.
    std::vector<int32_t> order;     // insertion indexes in key order
};

class KeyOrder : public ::testing::TestWithParam<KeyOrderCase> {};

TEST_P(KeyOrder, GetFirstNextAndLastPreviousFollowTheKeyType)
{
    const KeyOrderCase& tc = GetParam();
    QTemporaryDir dir;
    const QString path = Path(dir, "order.dat");
    fx::CreateDataFile(path, {RecLen, {{{tc.segment}, tc.duplicates}}});
    std::vector<QByteArray> records;
    // The serial is the insertion index, so the result of a walk can be compared with the expected
    // order directly.
    for (size_t i = 0; i < tc.values.size(); ++i)
        records.push_back(KeyedRecord(tc.values[i], int32_t(i)));
    fx::FillRecords(path, records);

    Client c;
    ASSERT_EQ(c.open(path), 0);
    EXPECT_EQ(Walk(c, op::GetFirst, op::GetNext, 0), tc.order);
    // Duplicates must come back reversed too. In the case-insensitive case A (1) and a (3) are
    // equal: forward gives 1, 3, 0, 2 and backward 2, 0, 3, 1.
    std::vector<int32_t> reversed(tc.order.rbegin(), tc.order.rend());
    EXPECT_EQ(Walk(c, op::GetLast, op::GetPrevious, 0), reversed);
    EXPECT_EQ(c.close(), 0);
}

// Reads up to the first zero and fills the rest of the width with zeros, which is why the value
// with text behind its zero is built without it.
QByteArray Z(const char* s, int width) { QByteArray b(s, int(strlen(s))); b.resize(width, '\0'); return b; }

// The values are chosen so that a comparison of the wrong kind gives another order. As
// little-endian bytes 256 is 00 01 and 255 is FF 00, so comparing byte by byte would put 256
// first, and reading 65535 as signed would put it before 0. The negative integers do the same for
// an unsigned comparison.
INSTANTIATE_TEST_SUITE_P(
    Types, KeyOrder,
    ::testing::Values(
        KeyOrderCase{"String", {0, 4, keytype::String}, false, {"b   ", "A   ", "ab  ", "a   "}, {1, 3, 2, 0}},
        KeyOrderCase{"StringDescending", {0, 2, keytype::String, true}, false, {"aa", "zz", "mm"}, {1, 2, 0}},
        KeyOrderCase{"StringCaseInsensitiveDuplicates", {0, 4, keytype::String, false, true}, true,
                     {"b   ", "A   ", "c   ", "a   "}, {1, 3, 0, 2}},
        KeyOrderCase{"Integer4", {0, 4, keytype::Integer}, false,
                     {Bytes<int32_t>(5), Bytes<int32_t>(-3), Bytes<int32_t>(0), Bytes<int32_t>(INT32_MIN),
                      Bytes<int32_t>(INT32_MAX), Bytes<int32_t>(-1)},
                     {3, 1, 5, 2, 0, 4}},
        KeyOrderCase{"Integer2Descending", {0, 2, keytype::Integer, true}, false,
                     {Bytes<int16_t>(1), Bytes<int16_t>(-7), Bytes<int16_t>(300), Bytes<int16_t>(0)}, {2, 0, 3, 1}},
        KeyOrderCase{"Integer1", {0, 1, keytype::Integer}, false,
                     {Bytes<int8_t>(-1), Bytes<int8_t>(1), Bytes<int8_t>(-128), Bytes<int8_t>(127)}, {2, 0, 1, 3}},
        KeyOrderCase{"UnsignedBinary2", {0, 2, keytype::UnsignedBinary}, false,
                     {Bytes<uint16_t>(256), Bytes<uint16_t>(1), Bytes<uint16_t>(65535), Bytes<uint16_t>(0),
                      Bytes<uint16_t>(255)},
                     {3, 1, 4, 0, 2}},
        KeyOrderCase{"ZString", {0, 6, keytype::ZString}, false,
                     {QByteArray("abc\0xy", 6), Z("ab", 6), Z("b", 6), Z("", 6), Z("abd", 6)}, {3, 1, 0, 4, 2}},
        KeyOrderCase{"Float8", {0, 8, keytype::Float}, false,
                     {Bytes(1.5), Bytes(-2.25), Bytes(0.0), Bytes(-1000.0), Bytes(3e10)}, {3, 1, 2, 0, 4}}),
    [](const auto& info) { return std::string(info.param.name); });

// A file whose key 0 is a 4-byte integer with duplicates, over the values below.
class Walks : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = Path(dir, "walk.dat");
        fx::CreateDataFile(path, {RecLen, {{{{0, 4, keytype::Integer}}, true}}});
        std::vector<QByteArray> records;
        for (size_t i = 0; i < values.size(); ++i)
            records.push_back(KeyedRecord(Bytes<int32_t>(values[i]), int32_t(i)));
        fx::FillRecords(path, records);
        for (size_t i = 0; i < values.size(); ++i)
            model.push_back({values[i], int32_t(i)});
        // A stable sort keeps equal keys in insertion order, as the file is expected to. The model
        // becomes 1, 3, 3, 3, 5, 7, 9 with the serials 1, 2, 3, 5, 0, 4, 6.
        std::stable_sort(model.begin(), model.end(), [](auto a, auto b) { return a.first < b.first; });
        ASSERT_EQ(c.open(path), 0);
    }

    // The end index is not included and must be reachable by the step, as the loop tests for
    // equality. Going back from the first record gives from and to both as -1, hence an empty
    // list.
    std::vector<int32_t> Serials(int from, int to, int stepBy)
    {
        std::vector<int32_t> out;
        for (int i = from; i != to; i += stepBy)
            out.push_back(model[size_t(i)].second);
        return out;
    }

    // The index in key order that a get should land on, or -1.
    int Expected(uint16_t operation, int32_t v)
    {
        const int n = int(model.size());
        // Among equal keys this finds the one inserted first, while the search below starts from
        // the end and finds the one inserted last.
        auto firstWhere = [&](auto pred) { for (int i = 0; i < n; ++i) if (pred(model[i].first)) return i; return -1; };
        auto lastWhere = [&](auto pred) { for (int i = n - 1; i >= 0; --i) if (pred(model[i].first)) return i; return -1; };
        switch (operation) {
        case op::GetEqual: return firstWhere([&](int k) { return k == v; });
        case op::GetGreater: return firstWhere([&](int k) { return k > v; });
        case op::GetGreaterOrEqual: return firstWhere([&](int k) { return k >= v; });
        case op::GetLess: return lastWhere([&](int k) { return k < v; });
        // An equal key wins, and of several the first: 3 lands on serial 2, not on 5. Only without
        // an equal key is the last smaller one taken, so 4 lands on serial 5.
        case op::GetLessOrEqual: {
            const int eq = firstWhere([&](int k) { return k == v; });
            return eq >= 0 ? eq : lastWhere([&](int k) { return k < v; });
        }
        // Both remaining operations ignore the value given.
        case op::GetFirst: return 0;
        default: return n - 1;
        }
    }

    QTemporaryDir dir;
    QString path;
    // The three 3s test the order among duplicates, and the missing 4 a search that falls between
    // two keys.
    std::vector<int32_t> values = {5, 1, 3, 3, 7, 3, 9};
    std::vector<std::pair<int32_t, int32_t>> model; // key, serial in key order
    Client c;
};

TEST_F(Walks, NextAndPreviousWalksFromEveryGet)
{
    const int n = int(model.size());
    for (uint16_t operation : {op::GetEqual, op::GetGreater, op::GetGreaterOrEqual, op::GetLess, op::GetLessOrEqual,
                               op::GetFirst, op::GetLast}) {
        // 0 and 10 lie outside the keys on either side, 4 falls in a gap, 1 and 9 are the ends and
        // 3 has duplicates.
        for (int32_t v : {0, 1, 3, 4, 9, 10}) {
            SCOPED_TRACE(testing::Message() << "operation " << operation << " value " << v);
            // For a get greater with value 3 this is index 4, serial 0: the walk forward then
            // gives 4, 6 and the one backward 5, 3, 2, 1.
            const int at = Expected(operation, v);
            const int16_t st = c.get(operation, 0, Bytes<int32_t>(v));
            if (at < 0) {
                // Only a get equal reports a missing key; the other searches have run past one end
                // of the index.
                EXPECT_EQ(st, operation == op::GetEqual ? status::KeyNotFound : status::EndOfFile);
                continue;
            }
            ASSERT_EQ(st, 0);
            EXPECT_EQ(Serial(c.data), model[size_t(at)].second);
            EXPECT_EQ(NumberAt<int32_t>(c.key, 0), model[size_t(at)].first) << "key buffer holds the record's key";

            std::vector<int32_t> forward;
            int16_t s;
            while ((s = c.get(op::GetNext, 0)) == 0)
                forward.push_back(Serial(c.data));
            EXPECT_EQ(s, status::EndOfFile);
            EXPECT_EQ(forward, Serials(at + 1, n, 1));
            // The failed next has left the place behind the last record and not on it, so one step
            // back gives the last record itself.
            ASSERT_EQ(c.get(op::GetPrevious, 0), 0) << "after the end a previous gives the last record";
            EXPECT_EQ(Serial(c.data), model.back().second);

            // The walk forward has moved the place, so the same get is made again before going the
            // other way.
            ASSERT_EQ(c.get(operation, 0, Bytes<int32_t>(v)), 0);
            std::vector<int32_t> backward;
            while ((s = c.get(op::GetPrevious, 0)) == 0)
                backward.push_back(Serial(c.data));
            EXPECT_EQ(s, status::EndOfFile);
            EXPECT_EQ(backward, Serials(at - 1, -1, -1));
            ASSERT_EQ(c.get(op::GetNext, 0), 0) << "before the start a next gives the first record";
            EXPECT_EQ(Serial(c.data), model.front().second);
        }
    }
}

TEST_F(Walks, PositionDirectAndStepKeepTheirPlaces)
{
    ASSERT_EQ(c.get(op::GetEqual, 0, Bytes<int32_t>(7)), 0);
    ASSERT_EQ(c.simple(op::GetPosition), 0);
    const QByteArray position = c.data;
    ASSERT_EQ(position.size(), 4);

    ASSERT_EQ(c.get(op::GetFirst, 0), 0);
    // The buffer serves both ways: the address goes in at its start and the record comes back over
    // it, so it needs room for a whole record.
    c.data = position + QByteArray(RecLen, '\0');
    ASSERT_EQ(c.call(op::GetDirect, 0), 0);
    EXPECT_EQ(Serial(c.data), 4);
    ASSERT_EQ(c.get(op::GetNext, 0), 0) << "get direct sets the place on the key";
    // The value 7 belongs to serial 4, and the next key, 9, to serial 6. Had the place stayed at
    // the first record, the answer would have been serial 2.
    EXPECT_EQ(Serial(c.data), 6);

    // The address is 127 in little-endian bytes, while the file has only seven records.
    c.data = QByteArray("\x7f\x00\x00\x00", 4) + QByteArray(RecLen, '\0');
    EXPECT_EQ(c.call(op::GetDirect, 0), status::InvalidRecordAddress);

    // Step operations go in the order the records were written.
    std::vector<int32_t> physical;
    for (int16_t st = c.get(op::StepFirst, 0); st == 0; st = c.get(op::StepNext, 0))
        physical.push_back(Serial(c.data));
    EXPECT_EQ(physical, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6}));
    ASSERT_EQ(c.get(op::StepFirst, 0), 0);
    ASSERT_EQ(c.get(op::GetNext, 0), 0) << "a get next after a step continues on the key from that record";
    // The step lands on serial 0, whose key is 5; the next key is 7, which is serial 4. In written
    // order serial 1 would have followed.
    EXPECT_EQ(Serial(c.data), 4);
}

TEST_F(Walks, DeleteKeepsThePlaceAndUpdateMovesADuplicateToTheEnd)
{
    ASSERT_EQ(c.get(op::GetEqual, 0, Bytes<int32_t>(3)), 0);
    EXPECT_EQ(Serial(c.data), 2);
    ASSERT_EQ(c.simple(op::Delete), 0);
    // After the delete there is no current record to delete again, yet the place in the key order
    // remains: the next get goes on with serial 3, the following 3.
    EXPECT_EQ(c.simple(op::Delete), status::InvalidPositioning);
    ASSERT_EQ(c.get(op::GetNext, 0), 0);
    EXPECT_EQ(Serial(c.data), 3);

    // Serial 3 moves away from 3 and back: it now follows serial 5 among the threes.
    ASSERT_EQ(c.update(KeyedRecord(Bytes<int32_t>(4), 3)), 0);
    // Found again under its new key, so that the second update starts from the record as it is now
    // stored.
    ASSERT_EQ(c.get(op::GetEqual, 0, Bytes<int32_t>(4)), 0);
    ASSERT_EQ(c.update(KeyedRecord(Bytes<int32_t>(3), 3)), 0);
    // Serial 2 is deleted, and serial 3 re-entered the threes last, so 5 now comes before it.
    EXPECT_EQ(Walk(c, op::GetFirst, op::GetNext, 0), (std::vector<int32_t>{1, 5, 3, 0, 4, 6}));
}

class Statuses : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = Path(dir, "codes.dat");
        fx::Key code{{{0, 8, keytype::String}}, false, true};
        // Key 1 takes duplicates but may not be modified, the reverse of key 0; the update tests
        // below rely on both.
        fx::Key fixed{{{8, 4, keytype::Integer}}, true, false};
        fx::CreateDataFile(path, {32, {code, fixed}});
        fx::FillRecords(path, {Row("ALPHA", 1), Row("BRAVO", 2), Row("CHARLIE", 3)});
        ASSERT_EQ(c.open(path), 0);
    }
    static QByteArray Row(const char* code, int32_t n) { return Record(32).text(0, 8, code).number(8, n).text(12, 20, "x"); }

    QTemporaryDir dir;
    QString path;
    Client c;
};

TEST_F(Statuses, WritesRefusedWithTheirStatus)
{
    EXPECT_EQ(c.update(Row("ALPHA", 1)), status::InvalidPositioning) << "no current record after open";
    EXPECT_EQ(c.insert(Row("BRAVO", 9)), status::DuplicateKey);
    // One byte less than the record length of 32.
    EXPECT_EQ(c.insert(QByteArray(31, 'x')), status::DataBufferTooShort);

    ASSERT_EQ(c.get(op::GetEqual, 0, "ALPHA   "), 0);
    // This refusal and the next leave ALPHA as the current record, so the third update works
    // without another get.
    EXPECT_EQ(c.update(Row("BRAVO", 1)), status::DuplicateKey);
    EXPECT_EQ(c.update(Row("ALPHA", 5)), status::KeyNotModifiable);
    EXPECT_EQ(c.update(Row("ALPHA2", 1)), 0) << "key 0 is modifiable";

    // Another position changes the record after this one read it.
    Client other;
    ASSERT_EQ(other.open(path), 0);
    ASSERT_EQ(c.get(op::GetEqual, 0, "CHARLIE "), 0);
    // Both clients read the record before either writes; otherwise there would be no stale copy to
    // refuse.
    ASSERT_EQ(other.get(op::GetEqual, 0, "CHARLIE "), 0);
    // Changes one byte of the filler, which no key covers, so the conflict has to be noticed from
    // the record and not from its keys.
    ASSERT_EQ(other.update(Row("CHARLIE", 3).replace(20, 1, "y")), 0);
    EXPECT_EQ(c.update(Row("CHARLIE", 3)), status::Conflict);
    EXPECT_EQ(c.simple(op::Delete), status::Conflict);
}

TEST_F(Statuses, ReadsAndCallsRefusedWithTheirStatus)
{
    EXPECT_EQ(c.get(op::GetEqual, 0, "NOPE    "), status::KeyNotFound);
    EXPECT_EQ(c.get(op::GetFirst, 2), status::InvalidKeyNumber);
    EXPECT_EQ(c.get(op::GetNext, 0), status::InvalidPositioning) << "no place yet";
    // Sets the place on key 1, which a next on key 0 cannot continue.
    ASSERT_EQ(c.get(op::GetFirst, 1), 0);
    EXPECT_EQ(c.get(op::GetNext, 0), status::DifferentKeyNumber);
    EXPECT_EQ(c.get(36, 0), status::InvalidOperation) << "get next extended is not answered";
    EXPECT_EQ(c.get(op::GetEqual + 50, 0), status::InvalidOperation);
    EXPECT_EQ(c.simple(op::EndTransaction), status::NoTransaction);
    ASSERT_EQ(c.simple(op::BeginTransaction + op::ConcurrentBias), 0);
    EXPECT_EQ(c.simple(op::BeginTransaction + op::ConcurrentBias), status::TransactionActive);
    // The abort succeeds, so the refused second begin has left the first transaction running.
    EXPECT_EQ(c.simple(op::AbortTransaction), 0);

    Client closed;
    EXPECT_EQ(closed.get(op::GetFirst, 0), status::FileNotOpen);
    EXPECT_EQ(closed.open(Path(dir, "missing.dat")), status::FileNotFound);
    EXPECT_EQ(closed.open(""), status::InvalidFileName);
    QFile foreign(Path(dir, "foreign.dat"));
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    foreign.write(QByteArray(4096, 'F'));
    foreign.close();
    // The file exists and can be read but holds only letters, so the status differs from that of a
    // missing file.
    EXPECT_EQ(closed.open(foreign.fileName()), status::NotABtrieveFile);
}

TEST_F(Statuses, ShortBufferGetsTheRecordCutToItsLength)
{
    // Larger than the 32-byte record, so that a whole record written by mistake would still stay
    // within the buffer and show as changed marks.
    QByteArray buffer(40, '#');
    uint32_t length = 10;
    c.setKey("BRAVO   ");
    // Called without the client's get, to state a length of 10 that is smaller than the memory
    // behind it.
    ASSERT_EQ(ZynBtrCall(op::GetEqual, c.pos, buffer.data(), &length, c.key.data(), 255, 0),
              status::DataBufferTooShort);
    EXPECT_EQ(length, 10u);
    EXPECT_EQ(buffer.left(10), Row("BRAVO", 2).left(10));
    EXPECT_EQ(buffer.mid(10), QByteArray(30, '#')) << "nothing is written past the given length";
    ASSERT_EQ(c.get(op::GetNext, 0), 0) << "the short read still set the place";
    EXPECT_EQ(c.data, Row("CHARLIE", 3));
}

TEST_F(Statuses, StatDescribesTheFileAndItsKeys)
{
    // DELTA shares the number 3 with CHARLIE, so the file has four records but only three
    // different values in key 1.
    ASSERT_EQ(c.insert(Row("DELTA", 3)), 0);
    c.data = QByteArray(4521, '\0');
    ASSERT_EQ(c.call(op::Stat, -1), 0);
    EXPECT_EQ(NumberAt<int16_t>(c.data, 0), 32);
    EXPECT_EQ(NumberAt<int16_t>(c.data, 4), 2);
    EXPECT_EQ(NumberAt<int32_t>(c.data, 6), 4);
    // The file's own part takes 16 bytes and each key 16 more. Within a key the position is at 0,
    // the count of unique values at 6 and the type at 10, which puts the type of key 1 at 42 and
    // its count at 38.
    EXPECT_EQ(NumberAt<int16_t>(c.data, 16), 1) << "key 0 at position 1";
    EXPECT_EQ(uint8_t(c.data[26]), keytype::String);
    EXPECT_EQ(uint8_t(c.data[26 + 16]), keytype::Integer);
    EXPECT_EQ(NumberAt<int32_t>(c.data, 16 + 16 + 6), 3) << "unique values of the duplicate key";
    // Enough for the file's part but not for the first key, which ends at 32.
    c.data = QByteArray(20, '\0');
    EXPECT_EQ(c.call(op::Stat, -1), status::DataBufferTooShort);
}

TEST_F(Statuses, IndexesAreBuiltOverExistingRecordsAndDropped)
{
    // Each row has the same byte at 12, so the key can be built only with duplicates allowed.
    const QByteArray spec = fx::KeySpecs({{{12, 1, keytype::String, true}}, true});
    c.data = spec;
    ASSERT_EQ(c.call(op::CreateIndex, 0), 0);
    // The new key takes the next free number, 2. Since its values are all equal, the number of
    // records is compared and not their order.
    EXPECT_EQ(Walk(c, op::GetFirst, op::GetNext, 2).size(), 3u);
    EXPECT_EQ(c.simple(op::DropIndex, 1), 0);
    EXPECT_EQ(c.get(op::GetFirst, 2), status::InvalidKeyNumber) << "key 2 moved down to 1";
    EXPECT_EQ(Walk(c, op::GetFirst, op::GetNext, 1).size(), 3u);
    c.data = spec;
    EXPECT_EQ(c.call(op::CreateIndex, 0), 0);
}

TEST(Owner, OwnerNameIsRequiredOrGivesReadOnlyAccess)
{
    QTemporaryDir dir;
    const QString locked = Path(dir, "acctdesc.dat"), readable = Path(dir, "readable.dat");
    // The last value decides what an open without the name gets: with 0 it is refused, with 1 the
    // file can be read but not written.
    fx::CreateDataFile(locked, {16, {{{{0, 4}}}}, "KRAZPLU", 0});
    fx::CreateDataFile(readable, {16, {{{{0, 4}}}}, "SECRET", 1});
    fx::FillRecords(locked, {KeyedRecord("AAAA", 1)}, "KRAZPLU");

    Client c;
    EXPECT_EQ(c.open(locked), status::InvalidOwner);
    // A wrong last letter and a different case are both refused, so the whole name is compared
    // exactly.
    EXPECT_EQ(c.open(locked, "KRAZPLX"), status::InvalidOwner);
    EXPECT_EQ(c.open(locked, "krazplu"), status::InvalidOwner);
    ASSERT_EQ(c.open(locked, "KRAZPLU"), 0);
    EXPECT_EQ(c.insert(KeyedRecord("BBBB", 2)), 0);
    c.close();

    ASSERT_EQ(c.open(readable), 0);
    // The file is still empty, so the end of the file is the answer of a permitted read; a refusal
    // would give another status.
    EXPECT_EQ(c.get(op::GetFirst, 0), status::EndOfFile);
    EXPECT_EQ(c.insert(KeyedRecord("BBBB", 2)), status::AccessDenied);
    c.close();
    ASSERT_EQ(c.open(readable, "SECRET"), 0);
    EXPECT_EQ(c.insert(KeyedRecord("BBBB", 2)), 0);

    // The name is not kept in the clear.
    QFile raw(locked);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    EXPECT_FALSE(raw.readAll().contains("KRAZPLU"));
}

TEST(Create, RefusesBadSpecificationsAndExistingFiles)
{
    QTemporaryDir dir;
    const QString path = Path(dir, "new.dat");
    struct Bad { fx::FileDef def; int16_t status; };
    // In turn: no record length, a segment that ends at 10 in a record of 8, an integer of 3
    // bytes, and an unknown key type.
    const std::vector<Bad> cases = {
        {{0, {}}, status::InvalidRecordLength},
        {{8, {{{{6, 4}}}}}, status::InvalidKeyLength},
        {{8, {{{{0, 3, keytype::Integer}}}}}, status::InvalidKeyLength},
        {{8, {{{{0, 4, 99}}}}}, status::InvalidKeyType},
    };
    for (const auto& bad : cases) {
        try {
            fx::CreateDataFile(path, bad.def);
            // Reached only when the bad specification was accepted, as a refusal throws.
            ADD_FAILURE() << "created";
        } catch (const fx::FixtureError& e) {
            EXPECT_EQ(e.status(), bad.status) << e.what();
        }
    }
    fx::CreateDataFile(path, {8, {{{{0, 4}}}}});
    Client c;
    c.setKey(QFile::encodeName(path) + '\0');
    c.data = QByteArray(16, '\0');
    c.data[0] = 8;
    // Key number -1 asks for a new file only. With 0, as used below, an existing file may be
    // replaced, but not while it is open.
    EXPECT_EQ(c.call(op::Create, -1), status::FileExists);
    ASSERT_EQ(c.open(path), 0);
    c.setKey(QFile::encodeName(path) + '\0');
    c.data = QByteArray(16, '\0');
    c.data[0] = 8;
    EXPECT_EQ(c.call(op::Create, 0), status::FileInUse) << "an open file is not replaced";
}

} // namespace

namespace {

// A file of six unique 4-byte keys, each ordering the records differently, and a field no key
// covers; records are numbered 0 to Count - 1.
class ManyKeys : public ::testing::Test {
protected:
    // The six 4-byte keys take bytes 0 to 23, so the free field at 24 touches none of them.
    static constexpr int Keys = 6, Count = 4000, Length = 32, FreeAt = 24;
    void SetUp() override
    {
        path = Path(dir, "lines.dat");
        fx::FileDef def{Length, {}};
        for (int k = 0; k < Keys; ++k)
            def.keys.push_back({{{4 * k, 4, keytype::Integer}}, false, true});
        fx::CreateDataFile(path, def);
        std::vector<QByteArray> records;
        for (int n = 0; n < Count; ++n)
            records.push_back(Row(n, 0, 0));
        fx::FillRecords(path, records);
        ASSERT_EQ(c.open(path), 0);
    }
    // Key k of record n: a different permutation of 0..Count - 1 per key, moved by `shift`.
    static int32_t KeyValue(int k, int n, int shift)
    {
        static constexpr int Steps[Keys] = {7, 9, 11, 13, 17, 19}; // none shares a factor with Count
        // Key 0 of record 1234 is 8638 % 4000 = 638, and 639 with a shift of 1. The largest
        // product, 3999 * 19, is far below the limit of int.
        return int32_t((n * Steps[k] + shift) % Count);
    }
    static QByteArray Row(int n, int shift, int32_t free)
    {
        Record r(Length);
        // A shifted row also gets Count added, which puts its keys at 4000 or above, out of reach
        // of the unshifted ones; without it the unique keys would clash. Key 0 of record 1234
        // becomes 4639.
        for (int k = 0; k < Keys; ++k)
            r.number(4 * k, KeyValue(k, n, shift) + (shift ? Count : 0));
        return r.number(FreeAt, free);
    }
    // The size of the file's rollback journal: what the running transaction has changed so far.
    qint64 JournalSize() const { return QFileInfo(path + "-journal").size(); }

    QTemporaryDir dir;
    QString path;
    Client c;
};

TEST_F(ManyKeys, AnUpdateRewritesOnlyTheKeysWhoseValuesChange)
{
    const int n = 1234;
    ASSERT_EQ(c.get(op::GetEqual, 0, Bytes<int32_t>(KeyValue(0, n, 0)), Length), 0);
    ASSERT_EQ(c.simple(op::BeginTransaction), 0);
    ASSERT_EQ(c.update(Row(n, 0, 99)), 0);
    // Read while the transaction is open, because the journal speaks only for the running one.
    const qint64 freeFieldOnly = JournalSize();
    // Undone, so that the second measurement starts from the same stored record as the first.
    ASSERT_EQ(c.simple(op::AbortTransaction), 0);

    ASSERT_EQ(c.get(op::GetEqual, 0, Bytes<int32_t>(KeyValue(0, n, 0)), Length), 0);
    ASSERT_EQ(c.simple(op::BeginTransaction), 0);
    ASSERT_EQ(c.update(Row(n, 1, 99)), 0);
    const qint64 everyKey = JournalSize();
    ASSERT_EQ(c.simple(op::EndTransaction), 0);
    // A factor is compared and not exact sizes, which depend on how the pages are filled.
    EXPECT_LT(freeFieldOnly * 3, everyKey) << "a change of no key takes the record's page, not an index page per key";

    // The record is found by each new value and no longer by the old ones; an update of the free
    // field alone leaves it where every key has it.
    for (int k = 0; k < Keys; ++k) {
        ASSERT_EQ(c.get(op::GetEqual, k, Bytes<int32_t>(KeyValue(k, n, 1) + Count), Length), 0) << k;
        EXPECT_EQ(NumberAt<int32_t>(c.data, FreeAt), 99);
        // Each unshifted value belonged to this record alone, so nothing else can answer for it.
        EXPECT_EQ(c.get(op::GetEqual, k, Bytes<int32_t>(KeyValue(k, n, 0)), Length), status::KeyNotFound) << k;
    }
    // The last get of the loop found nothing, but the record read before it is still the current
    // one, and this update works on it.
    ASSERT_EQ(c.update(Row(n, 1, 7)), 0);
    for (int k = 0; k < Keys; ++k) {
        ASSERT_EQ(c.get(op::GetEqual, k, Bytes<int32_t>(KeyValue(k, n, 1) + Count), Length), 0) << k;
        EXPECT_EQ(NumberAt<int32_t>(c.data, FreeAt), 7);
        // Only this record was moved to 4000 or above, so it has to be the last one on every key.
        ASSERT_EQ(c.get(op::GetLast, k, {}, Length), 0);
        EXPECT_EQ(NumberAt<int32_t>(c.data, 4 * k), KeyValue(k, n, 1) + Count) << "the highest value of key " << k;
    }
}

} // namespace
