// The cabinet component: extraction of real cabinets made by gcab into a real folder.
#include "UnpackerFixtures.h"

#include "update_unpacker/CabFile.h"
#include "update_unpacker/CabinetDigest.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace unpacker;
using namespace unpacker_tests;

namespace {

// Gives each test a temporary folder of its own with the program folder "app" inside it. Cabinets
// and files outside the program folder can lie beside "app", so a snapshot of the whole work
// folder also shows anything written next to the target.
class CabFileTest : public ::testing::Test {
protected:
    QTemporaryDir work;
    QString target() const { return work.path() + QStringLiteral("/app"); }
    void SetUp() override
    {
        ASSERT_TRUE(work.isValid());
        QDir().mkpath(target());
    }
    // The program folder of a workstation with an earlier version installed.
    void InstallPreviousVersion()
    {
        WriteFile(target() + "/zyn719", "old program", 0755);
        WriteFile(target() + "/readme.txt", "old readme");
        WriteFile(target() + "/lib/old.so", "old library");
    }
    // Tests call this once to build the cabinet and again to compare the result, so it must give
    // the same bytes on every call.
    QList<SourceFile> NewVersion() const
    {
        // The first file has 100012 bytes, more than three cabinet data blocks of 32768 bytes, so
        // it cannot be written as a single block. The others bring a fixed time, nested folders
        // and an empty file.
        return {{"zyn719", "new program " + RandomBytes(100000, 1)},
                {"readme.txt", "new readme", QDateTime(QDate(2024, 3, 5), QTime(14, 22, 10))},
                {"lib/deep/new.so", RandomBytes(70000, 2)},
                {"empty.dat", QByteArray()}};
    }
};

TEST_F(CabFileTest, ExtractsEveryFileIntoFoldersWithTheCabinetsTimes)
{
    for (const bool compressed : {false, true}) {
        SCOPED_TRACE(compressed ? "MSZIP" : "stored");
        // Each pass has its own folder, so the second cannot pass on files left by the first.
        // SetUp does not make these folders; the extraction has to.
        const QString app = target() + (compressed ? "-zip" : "-stored");
        const QString cab = BuildCabinet(work.path(), compressed ? "zip.cab" : "stored.cab", NewVersion(), compressed);

        CabFile cabFile(cab, app); // no trailing separator: it is added
        QMap<QString, qint64> lastWritten;
        QMap<QString, qint64> sizes;
        cabFile.setProgress([&](const QString& name, qint64 written, qint64 size) {
            // `written` is a running total for one file, so it may repeat but must not fall.
            EXPECT_GE(written, lastWritten.value(name, 0)) << name.toStdString();
            lastWritten[name] = written;
            sizes[name] = size;
        });
        const QList<CabinetEntry> entries = cabFile.List();
        ASSERT_EQ(entries.size(), 4);
        // The listing keeps the name as stored, with backslashes; only the extracted path uses
        // "/".
        EXPECT_EQ(entries.at(2).name, "lib\\deep\\new.so");
        EXPECT_EQ(entries.at(2).size, 70000);
        // DOS times count in steps of two seconds, so the even 10 seconds come back exactly; an
        // odd number would not.
        EXPECT_EQ(entries.at(1).stamp, QDateTime(QDate(2024, 3, 5), QTime(14, 22, 10)));

        const ExtractResult result = cabFile.ExtractAll();
        ASSERT_TRUE(result.extracted()) << result.error.toStdString();
        for (const SourceFile& f : NewVersion()) {
            EXPECT_EQ(ReadFile(app + '/' + f.name), f.content) << f.name.toStdString();
            // Progress names a file without its folder. The default of -1 tells a file that was
            // never reported from empty.dat, which must be reported with 0 bytes.
            EXPECT_EQ(lastWritten.value(QFileInfo(f.name).fileName(), -1), f.content.size()) << f.name.toStdString();
            EXPECT_EQ(sizes.value(QFileInfo(f.name).fileName(), -1), f.content.size());
        }
        EXPECT_EQ(QFileInfo(app + "/readme.txt").lastModified(), QDateTime(QDate(2024, 3, 5), QTime(14, 22, 10)));
        // Hidden entries are listed as well, so that a working folder with a leading dot would
        // also be noticed.
        EXPECT_EQ(QDir(app).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList({"empty.dat", "lib", "readme.txt", "zyn719"}))
            << "the working folder is gone";
    }
}

// The folder bin is not there beforehand and has to come from the stored name. The expected time
// is not passed to BuildLzxCabinet, so it must agree with the one that function puts into the
// cabinet.
TEST_F(CabFileTest, ExtractsAnLzxFolder)
{
    const QByteArray content = RandomBytes(20001, 5);
    WriteFile(work.path() + "/lzx.cab", BuildLzxCabinet("bin\\lzx.dll", content));
    CabFile cabFile(work.path() + "/lzx.cab", target());
    const ExtractResult result = cabFile.ExtractAll();
    ASSERT_TRUE(result.extracted()) << result.error.toStdString();
    EXPECT_EQ(ReadFile(target() + "/bin/lzx.dll"), content);
    EXPECT_EQ(QFileInfo(target() + "/bin/lzx.dll").lastModified(), QDateTime(QDate(2025, 6, 1), QTime(8, 15)));
}

TEST_F(CabFileTest, ReplacesExistingFilesAndKeepsOthers)
{
    InstallPreviousVersion();
    // The target has its trailing separator here, the other form that CabFile has to accept.
    CabFile cabFile(BuildCabinet(work.path(), "update.cab", NewVersion()), target() + '/');
    ASSERT_TRUE(cabFile.ExtractAll().extracted());
    EXPECT_EQ(ReadFile(target() + "/readme.txt"), "new readme");
    EXPECT_TRUE(ReadFile(target() + "/zyn719").startsWith("new program"));
    // lib also receives deep/new.so from the cabinet, so this shows that a folder is added to and
    // not replaced as a whole.
    EXPECT_EQ(ReadFile(target() + "/lib/old.so"), "old library");
}

// The new contents of zyn719 and helper do not look like programs, so their execute permission can
// only come from the files they replace.
TEST_F(CabFileTest, ProgramsAreExecutableOtherFilesNot)
{
    InstallPreviousVersion();
    WriteFile(target() + "/helper", "old helper", 0700);
    const QString cab = BuildCabinet(work.path(), "update.cab",
                                     {{"zyn719", "new program"},   // replaces a program
                                      {"helper", "new helper"},    // replaces a program of its owner only
                                      {"tool.sh", "#!/bin/sh\n"},  // marked executable in the cabinet
                                      {"readme.txt", "new readme"}, // replaces a plain file
                                      {"notes.txt", "new notes"}}); // new plain file
    // Entry 2 is tool.sh, counted from 0 in the order of the list above.
    PatchEntry(cab, 2, std::nullopt, quint16(caArchive | caExecutable));
    ASSERT_TRUE(CabFile(cab, target()).ExtractAll().extracted());
    EXPECT_EQ(ModeOf(target() + "/zyn719"), 0755);
    // The old file had 0700: it decides that the new one is executable, but its exact bits are not
    // carried over.
    EXPECT_EQ(ModeOf(target() + "/helper"), 0755);
    EXPECT_EQ(ModeOf(target() + "/tool.sh"), 0755);
    EXPECT_EQ(ModeOf(target() + "/readme.txt"), 0644);
    EXPECT_EQ(ModeOf(target() + "/notes.txt"), 0644);
}

// The target starts empty and no attributes are patched, so the mode has to follow from the first
// bytes of each file.
TEST_F(CabFileTest, NewFilesThatStartAsAProgramAreExecutable)
{
    // The near misses are a "#" without "!", the ELF letters before the 0x7f byte instead of after
    // it, a file of one byte and an empty one. The literal "\x7f" stands apart from "ELF" because
    // E is a hexadecimal digit and would be read as part of the escape.
    const struct {
        const char* name;
        QByteArray content;
        int mode;
    } cases[] = {
        {"bin/zynhelper", QByteArray("\x7f" "ELF\x02\x01\x01", 7) + RandomBytes(5000, 6), 0755},
        {"bin/start.sh", "#!/bin/sh\nexec ./zynhelper\n", 0755},
        {"notes.txt", "# not a script\n", 0644},
        {"elfish.txt", "ELF\x7f", 0644},
        {"hash", "#", 0644},
        {"empty.dat", "", 0644},
    };
    QList<SourceFile> files;
    for (const auto& c : cases)
        files.append({c.name, c.content});
    ASSERT_TRUE(CabFile(BuildCabinet(work.path(), "update.cab", files), target()).ExtractAll().extracted());
    for (const auto& c : cases) {
        EXPECT_EQ(ModeOf(target() + '/' + c.name), c.mode) << c.name;
        EXPECT_EQ(ReadFile(target() + '/' + c.name), c.content) << c.name;
    }
}

// A link among the folders of a path would carry the file out of the program folder. The cases put
// the link first in the path, below a real folder, and above a folder that does not exist yet.
TEST_F(CabFileTest, APathThroughASymbolicLinkIsRefusedBeforeWriting)
{
    InstallPreviousVersion();
    const QString outside = work.path() + "/outside";
    WriteFile(outside + "/deep/kept.txt", "outside");
    ASSERT_TRUE(QFile::link(outside, target() + "/plugins"));
    ASSERT_TRUE(QFile::link(outside + "/deep", target() + "/lib/deeper"));
    const struct {
        const char* stored;
    } cases[] = {{"plugins\\x.so"}, {"lib\\deeper\\y.so"}, {"plugins\\new\\z.so"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // The snapshot takes in the folder the links point to as well as the program folder. The
        // cabinet is built in a separate temporary folder so that it does not show up as a
        // difference.
        const Tree before = Snapshot(work.path());
        QTemporaryDir cabFolder;
        const QString name = QString::fromLatin1(c.stored).replace("\\", "/");
        // The harmless readme.txt comes first, so the comparison below also shows that it was not
        // written before the refusal.
        const ExtractResult result =
            CabFile(BuildCabinet(cabFolder.path(), "links.cab", {{"readme.txt", "new readme"}, {name, "payload"}}), target()).ExtractAll();
        EXPECT_EQ(result.outcome, ExtractOutcome::Refused);
        EXPECT_TRUE(result.error.contains("symbolic link")) << result.error.toStdString();
        const Tree after = Snapshot(work.path());
        EXPECT_TRUE(after == before) << Describe(after);
    }
}

// Unlike a link among the folders, a link in the place of the file itself does not refuse the
// cabinet: the link gives way to a regular file and the file it pointed to keeps its content.
TEST_F(CabFileTest, AFileThatIsALinkIsReplacedNotWrittenThrough)
{
    WriteFile(work.path() + "/outside.txt", "outside");
    ASSERT_TRUE(QFile::link(work.path() + "/outside.txt", target() + "/readme.txt"));
    ASSERT_TRUE(CabFile(BuildCabinet(work.path(), "update.cab", {{"readme.txt", "new readme"}}), target()).ExtractAll().extracted());
    EXPECT_FALSE(QFileInfo(target() + "/readme.txt").isSymLink());
    EXPECT_EQ(ReadFile(target() + "/readme.txt"), "new readme");
    EXPECT_EQ(ReadFile(work.path() + "/outside.txt"), "outside");
}

TEST_F(CabFileTest, NamesLeavingTheFolderRefuseTheWholeCabinetBeforeWriting)
{
    InstallPreviousVersion();
    const Tree before = Snapshot(work.path());
    // The cases are a climb out of the folder, an absolute path, a leading backslash, a drive
    // letter, a climb after a harmless first part ("zz\..\..\ev" ends one level above), and a name
    // that comes back to the folder itself.
    const struct {
        const char* stored; // the name the cabinet carries, as long as "zz\evil.txt"
    } cases[] = {{"..\\evil.txt"}, {"/tmp/ev.txt"}, {"\\zz\\evil.tx"}, {"C:\\evil.txt"}, {"zz\\..\\..\\ev"}, {"zz\\..\\zz\\.."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        QByteArray stored(c.stored);
        // The patched name must be as long as the one it overwrites. The names above all have 11
        // characters already; a shorter one would be filled up with x and a longer one cut.
        stored = stored.leftJustified(11, 'x', true);
        QTemporaryDir cabFolder;
        const QString cab = BuildCabinet(cabFolder.path(), "evil.cab",
                                         {{"readme.txt", "new readme"}, {"zz/evil.txt", "payload"}, {"zyn719", "new"}});
        // The bad name sits between two good ones, so that files both before and after it must
        // stay unwritten.
        PatchEntry(cab, 1, stored, std::nullopt);
        CabFile cabFile(cab, target());
        // Listing does not judge the names; only the extraction refuses them.
        ASSERT_EQ(cabFile.List().size(), 3);
        const ExtractResult result = cabFile.ExtractAll();
        EXPECT_EQ(result.outcome, ExtractOutcome::Refused);
        EXPECT_TRUE(result.error.contains(QString::fromLatin1(stored))) << result.error.toStdString();
        const Tree after = Snapshot(work.path());
        EXPECT_TRUE(after == before) << Describe(after);
        // This path lies outside the snapshot and so needs its own check.
        EXPECT_FALSE(QFileInfo::exists("/tmp/ev.txt"));
    }
}

TEST_F(CabFileTest, SafeRelativePathMapsSeparators)
{
    EXPECT_EQ(SafeRelativePath("sub\\deep\\file.dll"), "sub/deep/file.dll");
    // The "." part and the empty part between the two backslashes are dropped, while two dots
    // inside a file name are allowed.
    EXPECT_EQ(SafeRelativePath(".\\sub\\\\file..txt"), "sub/file..txt");
    // "sub\" names no file, and "a\..\b" is refused although it would stay inside the folder: a
    // ".." part is not resolved.
    for (const char* bad : {"", "sub\\", ".", "..", "a\\..\\b", "d:file", "/etc/passwd"})
        EXPECT_THROW(SafeRelativePath(bad), CabinetRefused) << bad;
}

// Each case spoils the cabinet or the target in another way. The outcome must be Failed and not
// Refused, since ExtractWithRetry offers another try only after a failure.
TEST_F(CabFileTest, AFailureOnTheWayLeavesTheFolderAsItWas)
{
    const struct {
        const char* name;
        std::function<void(const QString& cab, const QString& target)> spoil;
    } cases[] = {
        {"damaged data after the first files", [](const QString& cab, const QString&) { DamageByte(cab, 10); }},
        {"a folder where the last file goes",
         [](const QString&, const QString& target) { WriteFile(target + "/zz_last.bin/keep.txt", "in the way"); }},
        {"a file where a folder goes", [](const QString&, const QString& target) { WriteFile(target + "/lib/deep", "in the way"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case keeps what one spoiler leaves behind out of the next.
        QTemporaryDir folder;
        const QString app = folder.path() + "/app";
        WriteFile(app + "/zyn719", "old program", 0755);
        WriteFile(app + "/readme.txt", "old readme");
        const QString cab = BuildCabinet(folder.path(), "update.cab",
                                         {{"zyn719", "new program"},
                                          {"readme.txt", "new readme"},
                                          {"newdir/inner/new.txt", "new"},
                                          {"lib/deep/x.so", "lib"},
                                          {"zz_last.bin", RandomBytes(300000, 3)}});
        // Spoiling comes before the snapshot, so the obstacle itself counts as part of the state
        // to be kept.
        c.spoil(cab, app);
        const Tree before = Snapshot(folder.path());
        const ExtractResult result = CabFile(cab, app).ExtractAll();
        EXPECT_EQ(result.outcome, ExtractOutcome::Failed);
        EXPECT_FALSE(result.error.isEmpty());
        const Tree after = Snapshot(folder.path());
        // Equal snapshots mean that the old program and readme are back, and that neither newdir
        // nor a working folder remains.
        EXPECT_TRUE(after == before) << Describe(after);
    }
}

TEST_F(CabFileTest, AMissingOrForeignCabinetFails)
{
    // The text starts with the cabinet signature MSCF, so a check of the first four bytes alone
    // would let it through.
    WriteFile(work.path() + "/notacab.cab", "MSCF but not really a cabinet at all");
    for (const QString& cab : {work.path() + "/missing.cab", work.path() + "/notacab.cab"}) {
        CabFile cabFile(cab, target());
        // A cabinet that cannot be opened gives an empty list, so lastError() is what tells it
        // from one without files.
        EXPECT_TRUE(cabFile.List().isEmpty());
        EXPECT_FALSE(cabFile.lastError().isEmpty());
        const ExtractResult result = cabFile.ExtractAll();
        EXPECT_EQ(result.outcome, ExtractOutcome::Failed);
        EXPECT_TRUE(result.error.contains(cab)) << result.error.toStdString();
    }
    EXPECT_TRUE(QDir(target()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

TEST_F(CabFileTest, ADigestFileBesideTheCabinetMustMatch)
{
    const QString cab = BuildCabinet(work.path(), "update.cab", {{"readme.txt", "new readme"}});
    QFile file(cab);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray digest = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
    const struct {
        const char* name;
        // An absent digest file differs from one without a digest: the first lets the cabinet
        // through, the second refuses it.
        std::optional<QByteArray> digestFile; // none: no digest file
        ExtractOutcome outcome;
    } cases[] = {
        {"no digest file", std::nullopt, ExtractOutcome::Extracted},
        {"as sha256sum writes it", digest + "  update.cab\n", ExtractOutcome::Extracted},
        {"digits in capitals", digest.toUpper(), ExtractOutcome::Extracted},
        {"another cabinet's digest", QByteArray(64, 'a') + "  update.cab\n", ExtractOutcome::Refused},
        {"no digest in it", "update.cab\n", ExtractOutcome::Refused},
        {"digest cut short", digest.left(63), ExtractOutcome::Refused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both are cleared for each case, or an earlier digest or readme.txt could decide the
        // result. The target folder itself goes too, so the extraction has to make it again.
        QFile::remove(DigestFileName(cab));
        QDir(target()).removeRecursively();
        if (c.digestFile)
            WriteFile(DigestFileName(cab), *c.digestFile);
        const ExtractResult result = CabFile(cab, target()).ExtractAll();
        EXPECT_EQ(result.outcome, c.outcome) << result.error.toStdString();
        // The file must be there exactly when the outcome is Extracted, so a refusal that had
        // already written it would fail here.
        EXPECT_EQ(QFileInfo::exists(target() + "/readme.txt"), c.outcome == ExtractOutcome::Extracted);
    }
}

} // namespace
