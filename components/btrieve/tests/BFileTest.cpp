/*
 * Checks the Btrieve file class, the file name lookup and the BTRCALL wrapper against real data
 * files made in temporary folders. The fixture writes a customer file of four records and opens
 * it, and its Seek helper builds a key and fetches by it; tests then compare statuses, the record
 * buffer and the fields of the object. Tests without the fixture cover objects with no file or
 * buffer, name matching and the raw call. Expected accounts depend on the order in which the
 * fixture writes its records as well as on their keys.
 */
#include "components/btrieve/BFile.h"
#include "components/btrieve/BtrvCall.h"
#include "components/btrieve/FileNameCase.h"
#include "platform/btrieve/Statuses.h"
#include "platform/btrieve/fixture/DataFileBuilder.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace components;
namespace fx = platform::btrieve::fixture;
namespace st = platform::btrieve::status;
namespace kt = platform::btrieve::keytype;

namespace {

// A customer file as a ledger keeps it: account (6) at 0, name (40) at 6, balance (int32) at 46,
// category (int16) at 50; key 0 the account, key 1 the name (duplicates, any case).
constexpr int RecLen = 64;

// Lays out one record by the offsets above: texts are cut or padded with blanks to their width,
// numbers are copied in the machine's byte order, and bytes 52 to 63 stay zero.
QByteArray Customer(const char* account, const char* name, int32_t balance, int16_t category)
{
    QByteArray r(RecLen, '\0');
    auto text = [&](int at, int width, const char* s) {
        for (int i = 0; i < width; ++i)
            r[at + i] = i < int(strlen(s)) ? s[i] : ' ';
    };
    text(0, 6, account);
    text(6, 40, name);
    std::memcpy(r.data() + 46, &balance, 4);
    std::memcpy(r.data() + 50, &category, 2);
    return r;
}

// Pads with blanks and, through the last argument, also cuts a longer text, so a key has exactly
// the width of its segment.
QByteArray Fixed(const char* s, int width) { return QByteArray(s).leftJustified(width, ' ', true); }

// Each test gets its own temporary folder, a fresh data file and an open BFile on key 0, so
// changes made by one test do not reach another.
class BFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The blank in the folder name matters: SetFilePath treats a missing file differently when
        // its path holds one.
        ASSERT_TRUE(QDir(dir.path()).mkpath("Company Files"));
        folder = dir.filePath("Company Files");
        path = folder + "/ACCMASD.DAT";
        fx::Key account{{{0, 6}}};
        fx::Key name{{{6, 40, kt::String, false, true}}, true};
        // Key 2, on the category, gives the Stat test a key of another type than text.
        fx::Key category{{{50, 2, kt::Integer}}, true};
        fx::CreateDataFile(path, {RecLen, {account, name, category}});
        // The order is part of the tests: stepping starts at SMI001, the first written, while key
        // 0 starts at ABC001. SMI001 and JON001 have the same name but for case, which makes them
        // duplicates in key 1.
        fx::FillRecords(path, {Customer("SMI001", "Smith & Sons", 100, 2), Customer("ABC001", "Abacus", -50, 1),
                               Customer("JON001", "smith & sons", 0, 1), Customer("ZED001", "Zebra", 7, 3)});
        file.Init();
        // Asked for in lower case while the disk has ACCMASD.DAT, so every fixture test also
        // depends on the lookup.
        file.SetFilePath(folder + "/accmasd.dat");
        file.SetDataBuffer(record);
        file.SetDataLength(RecLen);
        file.SetKey(0);
        ASSERT_EQ(file.Open(), 0);
    }
    void TearDown() override
    {
        // Some tests close or reset the file themselves, and a failed SetUp may not have opened
        // it.
        if (file.IsOpen())
            file.Close();
    }

    QByteArray Account() const { return QByteArray(record, 6); }

    // Fetches by an equal key and leaves that key number selected, so a following GetNext or
    // GetPrev walks the same key.
    int16_t Seek(int key, const QByteArray& value)
    {
        file.SetKey(int16_t(key));
        file.ClearKeyBuffer();
        // PutKeyInfo copies one byte more than the size it gets, hence the minus one: for the 6
        // bytes of "SMI001" it gets 5.
        file.PutKeyInfo(value, 0, int(value.size()) - 1);
        return file.GetEqual();
    }

    QTemporaryDir dir;
    QString folder, path;
    BFile file;
    char record[RecLen + 16] = {};
};

TEST_F(BFileTest, SetFilePathFindsTheFileWithoutRegardToCase)
{
    EXPECT_EQ(file.GetFilePath(), path);
    BFile other;
    other.SetFilePath(dir.path() + "\\COMPANY FILES\\AccMasd.dat");
    EXPECT_EQ(other.GetFilePath(), path) << "backslashes and another case";
    EXPECT_TRUE(other.TableExists());

    // The lookup finds nothing and the path holds a blank, so it is emptied and Open gives -1 by
    // itself. The path further down has no blank, is kept, and brings Btrieve's own status.
    BFile missing;
    missing.SetDataBuffer(record);
    missing.SetFilePath(folder + "/accusstr.dat");
    EXPECT_EQ(missing.GetFilePath(), QString()) << "a missing file under a folder with a blank";
    EXPECT_EQ(missing.Open(), -1);
    EXPECT_FALSE(missing.TableExists());

    const QString plain = dir.filePath("nofile.dat");
    missing.SetFilePath(plain);
    EXPECT_EQ(missing.GetFilePath(), plain);
    EXPECT_EQ(missing.Open(), st::FileNotFound);
    EXPECT_FALSE(missing.IsOpen());
}

TEST(FileNameCase, EveryPartIsMatchedWithoutRegardToCase)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("Data/Ärger"));
    for (const char* name : {"Data/ACCUSER.DAT", "Data/Ärger/Öl.dat", "Data/accprmgl.dat"}) {
        QFile file(dir.filePath(QString::fromUtf8(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QString root = dir.path();
    // The first case is settled by its exact spelling. A doubled slash or a "." part sends the
    // path through the part-by-part walk, which drops the empty part but keeps the ".", as the
    // "/Data/./" case shows. The names with umlauts cannot be compared as ASCII bytes and take the
    // decoding branch.
    const struct {
        QString asked, found;
    } cases[] = {
        {root + "/Data/accprmgl.dat", root + "/Data/accprmgl.dat"},
        {root + "/Data/accuser.dat", root + "/Data/ACCUSER.DAT"},
        {root + "\\data\\AccUser.Dat", root + "/Data/ACCUSER.DAT"},
        {root + "/Data//accuser.dat", root + "/Data/ACCUSER.DAT"},
        {root + "/Data/ärger/öl.DAT", root + "/Data/Ärger/Öl.dat"},
        {root + "/Data/Ärger/ÖL.dat", root + "/Data/Ärger/Öl.dat"},
        {root + "/Data/./ACCUSER.dat", root + "/Data/./ACCUSER.DAT"},
        {root + "/Data/payusers.dat", QString()},
        {root + "/Nothing/accuser.dat", QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(components::ResolveFileNameIgnoringCase(c.asked), c.found) << c.asked.toStdString();
}

TEST(FileNameCase, AFolderReadOnceFindsEveryNameAsALookPerNameWould)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("Company/Sub"));
    // Two names that differ only in case need a file system that tells them apart. They show that
    // an exact match wins over the first in name order.
    for (const char* name : {"Company/accprmgl.dat", "Company/AccUser.Dat", "Company/ACCUSER.DAT", "Company/Öl.dat",
                             "Company/Sub/accmasd.dat"}) {
        QFile file(dir.filePath(QString::fromUtf8(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QString root = dir.path();
    // One folder in three spellings: as on disk, in another case with backslashes, and with a "."
    // part, which the listing has to resolve before it can read the folder.
    for (const QString& folder : {root + "/Company", root + "\\COMPANY\\", root + "/./Company/"}) {
        const FolderListing company(folder);
        for (const QString name : {"accprmgl.dat", "accuser.dat", "AccUser.Dat", "ACCUSER.DAT", "öL.DAT", "payusers.dat", "Sub", "SUB"}) {
            SCOPED_TRACE((folder + " " + name).toStdString());
            const QString found = ResolveFileNameIgnoringCase(folder + "/" + name);
            // Both paths are cleaned first, so that only the entry found counts and not the
            // spelling of the folder before it.
            EXPECT_EQ(QDir::cleanPath(company.find(name)), QDir::cleanPath(found));
        }
    }
    const FolderListing company(root + "/Company");
    EXPECT_EQ(company.find("ACCUSER.DAT"), root + "/Company/ACCUSER.DAT") << "the exact name";
    // Neither stored name equals the one asked for, so byte order decides: in the second letter
    // "C" (0x43) comes before "c" (0x63), which puts ACCUSER.DAT ahead of AccUser.Dat.
    EXPECT_EQ(company.find("accuser.DAT"), root + "/Company/ACCUSER.DAT") << "the first in name order";
    EXPECT_EQ(FolderListing(root + "/Nothing").find("accuser.dat"), QString());
    // A folder that cannot be opened leaves the listing empty, so each find gives an empty path.
    EXPECT_EQ(FolderListing(root + "/Company/accprmgl.dat").find("accuser.dat"), QString()) << "not a folder";
}

TEST_F(BFileTest, LongPathsAreKeptWhole)
{
    QString deep = dir.path();
    // Each part adds 33 characters, so six make 198 and the file name 12 more. With the temporary
    // folder in front, the whole must stay below the 255 bytes of the key buffer, or Open would be
    // refused.
    for (int i = 0; i < 6; ++i)
        deep += "/folder_with_a_rather_long_name_" + QString::number(i);
    ASSERT_TRUE(QDir().mkpath(deep));
    const QString longPath = deep + "/accsale.dat";
    fx::CreateDataFile(longPath, {RecLen, {{{{0, 5}}}}});
    BFile f;
    f.Init();
    f.SetFilePath(longPath);
    EXPECT_EQ(f.GetFilePath(), longPath);
    ASSERT_GT(longPath.size(), 64);
    f.SetDataBuffer(record);
    f.SetDataLength(RecLen);
    EXPECT_EQ(f.Open(), 0);
    EXPECT_EQ(f.Close(), 0);
}

TEST(BFileNoBuffer, EveryOperationWithoutADataBufferGivesMinusOne)
{
    BFile f;
    f.Init();
    // A path is set so that the -1 from Open comes from the missing buffer and not from an empty
    // path.
    f.SetFilePath("/tmp/whatever.dat");
    const std::vector<std::pair<const char*, std::function<int16_t()>>> calls = {
        {"Open", [&] { return f.Open(); }},          {"Close", [&] { return f.Close(); }},
        {"Insert", [&] { return f.Insert(); }},      {"Update", [&] { return f.Update(); }},
        {"Delete", [&] { return f.Delete(); }},      {"GetEqual", [&] { return f.GetEqual(); }},
        {"GetNext", [&] { return f.GetNext(); }},    {"GetPrev", [&] { return f.GetPrev(); }},
        {"GetGT", [&] { return f.GetGT(); }},        {"GetGE", [&] { return f.GetGE(); }},
        {"GetLT", [&] { return f.GetLT(); }},        {"GetLE", [&] { return f.GetLE(); }},
        {"GetFirst", [&] { return f.GetFirst(); }},  {"GetLast", [&] { return f.GetLast(); }},
        {"getLastWithLock", [&] { return f.getLastWithLock(); }},
        {"BeginTran", [&] { return f.BeginTran(); }}, {"EndTran", [&] { return f.EndTran(); }},
        {"AbortTran", [&] { return f.AbortTran(); }}, {"GetDirect", [&] { return f.GetDirect(1); }},
        {"Stepnext", [&] { return f.Stepnext(); }},  {"UnLock", [&] { return f.UnLock(); }},
        {"ResetBtrv", [&] { return f.ResetBtrv(); }}, {"DropIndex", [&] { return f.DropIndex(); }},
        {"StepFirst", [&] { return f.StepFirst(); }},
        {"GetNextExtended", [&] { return f.GetNextExtended(nullptr, 10); }},
    };
    for (const auto& [name, call] : calls) {
        // A stale 99 before each call shows that the call itself stores -1 and does not merely
        // return it.
        f.SetLastStatus(99);
        EXPECT_EQ(call(), -1) << name;
        EXPECT_EQ(f.GetLastStatus(), -1) << name;
    }
    int32_t position = 0;
    EXPECT_EQ(f.GetPosition(position), st::FileNotOpen) << "the call carries its own buffer";
    EXPECT_EQ(f.DataBuffer, nullptr);
    EXPECT_FALSE(f.IsOpen());
    // Left by the Update in the list above; the calls after it did not touch it.
    EXPECT_EQ(f.UpdateError(), -1);
}

TEST(BFileFields, InitClearsAllButTheStatusesAndSetKeyGivesThePreviousKey)
{
    BFile f;
    char buffer[8];
    f.SetFilePath("/tmp/x.dat");
    f.SetDataBuffer(buffer);
    f.SetDataLength(8);
    f.SetLockMethod(200);
    // Status is the one value set here that Init must leave alone, as checked below.
    f.SetLastStatus(4);
    f.KeyBuffer[3] = 'k';
    f.PosBlock[5] = 'p';
    // A new object has key 0; the next call gives back the 3 set here.
    EXPECT_EQ(f.SetKey(3), 0);
    EXPECT_EQ(f.SetKey(1), 3);
    f.Init();
    EXPECT_EQ(f.GetFilePath(), QString());
    EXPECT_EQ(f.DataBuffer, nullptr);
    EXPECT_EQ(f.GetDataLength(), 0);
    EXPECT_EQ(f.GetKey(), 0);
    EXPECT_EQ(f.getLockMethod(), 0);
    EXPECT_EQ(f.KeyBuffer[3], 0);
    EXPECT_EQ(f.PosBlock[5], 0);
    EXPECT_EQ(f.GetLastStatus(), 4);
    f.SetLockMethod(100);
    f.ClearLockMethod();
    EXPECT_EQ(f.getLockMethod(), 0);
}

TEST(BFileFields, PutKeyInfoCopiesOneByteMoreAndNeverPastTheKeyBuffer)
{
    BFile f;
    // Offsets 0 to 6 of the text go to bytes 2 to 8 of the key buffer.
    f.PutKeyInfo("ABCD123", 2, 6);
    EXPECT_EQ(QByteArray(f.KeyBuffer.data(), 10), QByteArray("\0\0ABCD123\0", 10)) << "size 6 copies seven bytes";
    // Four bytes are written, X, Y and two zeros; byte 4 still holds the "C" of the copy before.
    f.PutKeyInfo("XY", 0, 3);
    EXPECT_EQ(QByteArray(f.KeyBuffer.data(), 5), QByteArray("XY\0\0C", 5)) << "zeros where the text ends";
    f.PutKeyInfo("", 0, 3);
    f.PutKeyInfo("QQ", 0, -1);
    EXPECT_EQ(f.KeyBuffer[0], 'X') << "empty text or negative size copy nothing";

    f.PosBlock.fill('p');
    // From 250 only five bytes fit, 250 to 254. PosBlock is declared right after KeyBuffer, so a
    // write past the end would change its first byte.
    f.PutKeyInfo(QByteArray(40, 'z'), 250, 30);
    EXPECT_EQ(f.KeyBuffer[254], 'z');
    EXPECT_EQ(f.PosBlock[0], 'p') << "nothing written past the key buffer";
    f.ClearKeyBuffer();
    EXPECT_EQ(std::count(f.KeyBuffer.begin(), f.KeyBuffer.end(), 0), 255);
}

TEST_F(BFileTest, GetsWalkTheKeysBuiltWithPutKeyInfo)
{
    // In key order the accounts are ABC001, JON001, SMI001, ZED001, and the steps below move along
    // that row until the last GetPrev runs off its front.
    ASSERT_EQ(Seek(0, "JON001"), 0);
    EXPECT_EQ(Account(), "JON001");
    EXPECT_EQ(file.GetNext(), 0);
    EXPECT_EQ(Account(), "SMI001");
    EXPECT_EQ(file.GetPrev(), 0);
    EXPECT_EQ(file.GetPrev(), 0);
    EXPECT_EQ(Account(), "ABC001");
    EXPECT_EQ(file.GetPrev(), st::EndOfFile);
    EXPECT_EQ(Seek(0, "NOPE01"), st::KeyNotFound);

    struct Case { std::function<int16_t()> get; const char* key; QByteArray account; };
    // KKK000 is no account, so GetLE has to fall back to the next lower one, JON001. The empty
    // keys leave the buffer cleared, as GetFirst and GetLast do not search by it.
    const std::vector<Case> cases = {
        {[&] { return file.GetGT(); }, "JON001", "SMI001"}, {[&] { return file.GetGE(); }, "JON001", "JON001"},
        {[&] { return file.GetLT(); }, "JON001", "ABC001"}, {[&] { return file.GetLE(); }, "KKK000", "JON001"},
        {[&] { return file.GetFirst(); }, "", "ABC001"},     {[&] { return file.GetLast(); }, "", "ZED001"},
    };
    for (const auto& c : cases) {
        file.ClearKeyBuffer();
        // Size 5 copies the six bytes of an account.
        file.PutKeyInfo(c.key, 0, 5);
        EXPECT_EQ(c.get(), 0) << c.key;
        EXPECT_EQ(Account(), c.account) << c.key;
    }

    // Key 1 ignores case and keeps duplicates in the order they were written.
    ASSERT_EQ(Seek(1, Fixed("SMITH & SONS", 40)), 0);
    EXPECT_EQ(Account(), "SMI001");
    EXPECT_EQ(file.GetNext(), 0);
    EXPECT_EQ(Account(), "JON001");
    // The search was made in capitals, yet the buffer now has the small letters of JON001, so the
    // key was written back from the record.
    EXPECT_EQ(QByteArray(file.KeyBuffer.data(), 12), "smith & sons") << "the key buffer gets the record's key";
}

TEST_F(BFileTest, ShortDataLengthGivesStatus22AndTheRecordCut)
{
    // The filler shows where writing stops: with a length of 10, byte 10 must still be "#".
    std::memset(record, '#', sizeof record);
    file.SetDataLength(10);
    EXPECT_EQ(file.GetFirst(), st::DataBufferTooShort);
    EXPECT_EQ(QByteArray(record, 6), "ABC001");
    EXPECT_EQ(record[10], '#');
    EXPECT_EQ(file.GetDataLength(), 10);
}

TEST_F(BFileTest, InsertUpdateDeleteAndTheUpdateError)
{
    // The file has just been opened and no record fetched, so there is no current record to
    // update.
    EXPECT_EQ(file.Update(), st::InvalidPositioning);
    EXPECT_EQ(file.UpdateError(), st::InvalidPositioning);
    const QByteArray fresh = Customer("NEW001", "New Customer", 5, 4);
    std::memcpy(record, fresh.constData(), RecLen);
    EXPECT_EQ(file.Insert(), 0);
    // The same record again: key 0 allows no duplicate accounts.
    EXPECT_EQ(file.Insert(), st::DuplicateKey);
    ASSERT_EQ(Seek(0, "NEW001"), 0);
    int32_t balance = 99;
    std::memcpy(record + 46, &balance, 4);
    EXPECT_EQ(file.Update(), 0);
    EXPECT_EQ(file.UpdateError(), 0);
    // Fetching again overwrites the record buffer from the file, so the 99 read below is the
    // stored value.
    ASSERT_EQ(Seek(0, "NEW001"), 0);
    std::memcpy(&balance, record + 46, 4);
    EXPECT_EQ(balance, 99);
    EXPECT_EQ(file.Delete(), 0);
    EXPECT_EQ(Seek(0, "NEW001"), st::KeyNotFound);
    // Four records at the start, one inserted and one deleted.
    EXPECT_EQ(file.RecordCount(), 4);
}

TEST_F(BFileTest, LocksAreAskedThroughTheLockMethodAndUnLockClearsIt)
{
    file.SetLockMethod(200);
    // Seek ends in GetEqual, which goes out as 5 + 200 = 205; getLastWithLock sends 13 + 200 =
    // 213.
    ASSERT_EQ(Seek(0, "SMI001"), 0);
    EXPECT_EQ(file.getLastWithLock(), 0);
    EXPECT_EQ(Account(), "ZED001");
    // 5 + 900 = 905 is no operation the record manager knows, which makes the added bias visible.
    file.SetLockMethod(900);
    EXPECT_EQ(file.GetEqual(), st::InvalidOperation) << "the bias is added to the operation";
    EXPECT_EQ(file.UnLock(), 0);
    EXPECT_EQ(file.getLockMethod(), 0);
}

TEST_F(BFileTest, TransactionFlagFollowsTheStatuses)
{
    // A second object on the same file, with its own position block and buffer, stands for another
    // user of it.
    BFile second;
    second.Init();
    second.SetFilePath(path);
    char other[RecLen];
    second.SetDataBuffer(other);
    second.SetDataLength(RecLen);
    ASSERT_EQ(second.Open(), 0);

    EXPECT_EQ(file.BeginTran(), 0);
    EXPECT_TRUE(file.InTransaction());
    EXPECT_EQ(second.BeginTran(), st::TransactionActive);
    EXPECT_FALSE(second.InTransaction()) << "a failed begin leaves the flag down";
    std::memcpy(record, Customer("TRN001", "In transaction", 1, 1).constData(), RecLen);
    ASSERT_EQ(file.Insert(), 0);
    EXPECT_EQ(file.AbortTran(), 0);
    EXPECT_FALSE(file.InTransaction());
    // The inserted record is gone, so the abort undid it.
    EXPECT_EQ(Seek(0, "TRN001"), st::KeyNotFound);

    // Raised by hand, because a refused BeginTran does not set it; the failing end and abort below
    // must still clear it.
    second.FInTransaction = true;
    EXPECT_EQ(second.EndTran(), st::NoTransaction);
    EXPECT_FALSE(second.InTransaction()) << "end clears the flag even when it fails";
    second.FInTransaction = true;
    EXPECT_EQ(second.AbortTran(), st::NoTransaction);
    EXPECT_FALSE(second.InTransaction());

    ASSERT_EQ(file.BeginTran(), 0);
    ASSERT_EQ(file.Insert(), 0);
    EXPECT_EQ(file.EndTran(), 0);
    // The four fixture records and the one just inserted: the ended transaction is visible through
    // the other object.
    EXPECT_EQ(second.RecordCount(), 5);
    // TearDown closes only the fixture's own file.
    second.Close();
}

TEST_F(BFileTest, GetPositionRestoresTheBufferAndGetDirectReadsThere)
{
    ASSERT_EQ(Seek(0, "ZED001"), 0);
    int32_t position = 0;
    EXPECT_EQ(file.GetPosition(position), 0);
    EXPECT_EQ(file.DataBuffer, record);
    EXPECT_EQ(file.GetDataLength(), RecLen);
    // Moves away from ZED001, so that GetDirect has to return to it by the saved position alone.
    ASSERT_EQ(file.GetFirst(), 0);
    EXPECT_EQ(file.GetDirect(position), 0);
    EXPECT_EQ(Account(), "ZED001");

    // Too short a buffer for the position: nothing is written past it.
    std::memset(record, '#', sizeof record);
    // Only two of the four position bytes fit, so GetDirect writes bytes 0 and 1 and must leave
    // byte 2 as filler.
    file.SetDataLength(2);
    EXPECT_EQ(file.GetDirect(position), st::DataBufferTooShort);
    EXPECT_EQ(record[2], '#');
}

TEST_F(BFileTest, StatMethodsReadTheFileDescription)
{
    EXPECT_EQ(file.GetRecLen(), RecLen);
    EXPECT_EQ(file.RecordCount(), 4);
    EXPECT_EQ(file.KeyExtKeyType(0), kt::String);
    EXPECT_EQ(file.KeyExtKeyType(2), kt::Integer);
    EXPECT_EQ(file.KeyExtKeyType(-1), 0);
    // Descriptor 400 would lie at 26 + 16 * 400 = 6,426, beyond the 4,521 bytes of statistics.
    EXPECT_EQ(file.KeyExtKeyType(400), 0) << "past the statistics buffer";
    file.SetLastStatus(7);
    file.GetRecLen();
    EXPECT_EQ(file.GetLastStatus(), 7) << "the Stat methods leave the status";
    // On a closed file the Stat call fails, and the methods answer 0 instead of a status.
    file.Close();
    EXPECT_EQ(file.GetRecLen(), 0);
    EXPECT_EQ(file.RecordCount(), 0);
}

TEST_F(BFileTest, StepsBuildIndexDropIndexAndGetNextExtended)
{
    // Steps follow the order in which the records were written and not a key, hence SMI001 before
    // ABC001.
    EXPECT_EQ(file.StepFirst(), 0);
    EXPECT_EQ(Account(), "SMI001");
    EXPECT_EQ(file.Stepnext(), 0);
    EXPECT_EQ(Account(), "ABC001");

    BTI_KEY_ARRAY keys{};
    keys[0].Position = 47; // the balance, counted from 1
    keys[0].Length = 4;
    keys[0].KeyFlags = 0x0100 | 0x0001 | 0x0002;
    keys[0].ExtKeyType = kt::Integer;
    file.SetLastStatus(7);
    // 16 bytes are one descriptor, so only keys[0] of the array is handed over.
    EXPECT_EQ(file.BuildIndex(keys, 16, 0), 0);
    EXPECT_EQ(file.GetLastStatus(), 7);
    // The file had keys 0 to 2, so the new index is number 3. DropIndex below drops the selected
    // key, which is why GetFirst then finds no such key.
    file.SetKey(3);
    ASSERT_EQ(file.GetFirst(), 0);
    // The balances are 100, -50, 0 and 7; the signed integer type puts -50 first.
    EXPECT_EQ(Account(), "ABC001") << "the lowest balance";
    EXPECT_EQ(file.DropIndex(), 0);
    EXPECT_EQ(file.GetFirst(), st::InvalidKeyNumber);

    char extended[64] = {};
    EXPECT_EQ(file.GetNextExtended(extended, sizeof extended), st::InvalidOperation);
}

TEST_F(BFileTest, CloseAndResetLeaveTheFileClosedWhateverTheirStatus)
{
    EXPECT_TRUE(file.IsOpen());
    EXPECT_EQ(file.GetLastStatus(), 0);
    EXPECT_EQ(file.Close(), 0);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.Close(), st::FileNotOpen);
    // Path, buffer and length outlive Close, so the same object opens again without being set up
    // anew.
    ASSERT_EQ(file.Open(), 0);
    EXPECT_EQ(file.ResetBtrv(), 0);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.GetFirst(), st::FileNotOpen);
}

TEST(BFileBuffers, MakeDataBufferGivesAZeroedBufferOwnedByTheObject)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("accsale.dat");
    fx::CreateDataFile(path, {32, {{{{0, 5}}}}});
    fx::FillRecords(path, {QByteArray("CODE1").leftJustified(32, 'x')});
    BFile f;
    f.Init();
    ASSERT_TRUE(f.MakeDataBuffer(32));
    EXPECT_EQ(std::count(static_cast<char*>(f.DataBuffer), static_cast<char*>(f.DataBuffer) + 32, 0), 32);
    ASSERT_TRUE(f.MakeDataBuffer(40)) << "a second buffer replaces (and frees) the first";
    // MakeDataBuffer does not set the data length. 32 is the record length and fits the 40 bytes
    // of the second buffer.
    f.SetDataLength(32);
    f.SetFilePath(path);
    ASSERT_EQ(f.Open(), 0);
    ASSERT_EQ(f.GetFirst(), 0);
    EXPECT_EQ(QByteArray(static_cast<char*>(f.DataBuffer), 5), "CODE1");
    f.Close();
}

TEST(BtrvCall, HandsTheLengthThroughAndBackAsSixteenBits)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("accgrp.dat");
    fx::CreateDataFile(path, {86, {{{{0, 3}}}}});
    fx::FillRecords(path, {QByteArray("GRP").leftJustified(86, ' ')});
    char pos[128] = {}, key[255] = {}, data[128] = {};
    // Operation 0 takes the path in the key buffer; the array starts zeroed, which gives the path
    // its ending zero.
    std::memcpy(key, QFile::encodeName(path).constData(), size_t(QFile::encodeName(path).size()));
    uint16_t length = 1;
    ASSERT_EQ(BtrvCall(0, pos, data, 0, key, length), 0);
    // 100 bytes are offered for a record of 86, so a length that merely stayed unchanged would
    // fail the check below.
    length = 100;
    EXPECT_EQ(BtrvCall(12, pos, data, 0, key, length), 0);
    EXPECT_EQ(length, 86) << "the returned length comes back";
    EXPECT_EQ(QByteArray(key, 3), "GRP");
    length = 0;
    // Operation 1 closes the file before the temporary folder is removed.
    BtrvCall(1, pos, data, 0, key, length);
}

} // namespace
