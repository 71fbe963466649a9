/*
 * Checks the stages of a program update against temporary folders: whether a published version is
 * offered, how its cabinet reaches the Updates folder, what the unpacker is called with, and how a
 * program start completes an update that was cut short. The tests lay out the files with
 * writeFile, call the function and compare its result and the files left on disk. No unpacker is
 * started here; its interrupted state is built by hand as a work folder with a journal.
 */
#include "desktop/core/UpdateCheck.h"

#include "maker/EZYNError.h"
#include "maker/zynTaskDialog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace desktop;

namespace {
// The folder must exist already, since opening a file does not make one. A failed ASSERT_TRUE ends
// only this helper, not the calling test. The file is closed when f goes out of scope, so its
// content is on disk on return.
void writeFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}
} // namespace

TEST(UpdateCheck, OfferedOnlyForAnotherPublishedVersionWithACabinet)
{
    struct Case {
        const char* description; // nullptr: no zynUpdate.ini
        const char* programVersion;
        bool offered;
    };
    const Case cases[] = {
        {"Version=2.1.0.7\nCabinet=zyn2107.cab\n", "2.1.0.6", true},
        {"Version=2.1.0.7\nCabinet=zyn2107.cab\n", " 2.1.0.7 ", false}, // the program's version is trimmed
        {"Version=2.1.0.7\n", "2.1.0.6", false},                         // no cabinet named
        {"Version=\nCabinet=zyn.cab\n", "2.1.0.6", false},               // no version published
        {"Version=2.1.0.7\nCabinet=  \n", "2.1.0.6", false},
        {"Version=2.1.0.7\nCabinet=../zyn.cab\n", "2.1.0.6", false},    // a cabinet outside the folder is refused
        {"Version=2.1.0.7\nCabinet=/tmp/zyn.cab\n", "2.1.0.6", false},
        {nullptr, "2.1.0.6", false},
    };
    // A new folder for each case keeps one case's zynUpdate.ini from being read by the next; the
    // nullptr case leaves its folder empty.
    for (const Case& c : cases) {
        QTemporaryDir folder;
        if (c.description)
            writeFile(folder.filePath("zynUpdate.ini"), c.description);
        EXPECT_EQ(CheckForUpdate(folder.path(), c.programVersion).offered, c.offered) << (c.description ? c.description : "none");
    }
    // The file is also found under an upper-case name, and the short keys v and c are read like
    // Version and Cabinet.
    QTemporaryDir folder;
    writeFile(folder.filePath("ZYNUPDATE.INI"), "v=3.0.0.1\nc=zyn3001.cab\n");
    const UpdateOffer offer = CheckForUpdate(folder.path(), "2.1.0.6");
    EXPECT_TRUE(offer.offered);
    EXPECT_EQ(offer.version, "3.0.0.1");
    EXPECT_EQ(offer.cabinet, "zyn3001.cab");
}

TEST(UpdateCheck, CabinetIsCopiedIntoUpdatesAndTheUnpackerGetsThreeArguments)
{
    QTemporaryDir updates, app;
    writeFile(updates.filePath("zyn3001.cab"), "new cabinet");
    QDir().mkpath(app.filePath("Updates"));
    // An existing file of the same name makes the copy prove that it replaces; QFile::copy alone
    // refuses to overwrite.
    writeFile(app.filePath("Updates/zyn3001.cab"), "an older copy");

    const QString copy = CopyUpdateCabinet(updates.path(), "zyn3001.cab", app.path());
    EXPECT_EQ(copy, app.filePath("Updates/zyn3001.cab"));
    QFile f(copy);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "new cabinet"); // the older copy is replaced

    // The arguments go by position: the copied cabinet, the program folder with a slash added at
    // its end, then the third path unchanged.
    EXPECT_EQ(UnpackerProgram(app.path()), app.path() + "/qulLoad");
    EXPECT_EQ(UnpackerArguments(copy, app.path(), app.filePath("zyn719")),
              QStringList({app.filePath("Updates/zyn3001.cab"), app.path() + "/", app.filePath("zyn719")}));

    EXPECT_THROW(CopyUpdateCabinet(updates.path(), "missing.cab", app.path()), maker::EZYNError);
}

TEST(UpdateCheck, TheCabinetsDigestFileGoesWithIt)
{
    QTemporaryDir updates, app;
    writeFile(updates.filePath("zyn3001.cab"), "new cabinet");
    writeFile(updates.filePath("zyn3001.cab.sha256"), "digest of the new cabinet");
    const QString copy = CopyUpdateCabinet(updates.path(), "zyn3001.cab", app.path());
    QFile digest(copy + ".sha256");
    ASSERT_TRUE(digest.open(QIODevice::ReadOnly));
    EXPECT_EQ(digest.readAll(), "digest of the new cabinet");
    digest.close();

    // Published again without one: the earlier copy's digest file does not stay beside the new cabinet.
    QFile::remove(updates.filePath("zyn3001.cab.sha256"));
    // The target path is the same as before, so copy still names the cabinet just replaced.
    CopyUpdateCabinet(updates.path(), "zyn3001.cab", app.path());
    EXPECT_FALSE(QFile::exists(copy + ".sha256"));
}

TEST(UpdateCheck, TheStartFinishesAnUpdateAKilledUnpackerLeft)
{
    QTemporaryDir app;
    // The state is that of an unpacker stopped halfway: zyn719 is already exchanged, its old
    // version kept under previous, while readme.txt still waits under new.
    const QString work = app.filePath(".qulLoad-Mn78Op");
    QDir().mkpath(work + "/new");
    QDir().mkpath(work + "/previous");
    writeFile(app.filePath("zyn719"), "new program");
    writeFile(work + "/previous/zyn719", "old program");
    writeFile(work + "/new/readme.txt", "new readme");
    writeFile(work + "/journal", "f zyn719\nf readme.txt\n");
    maker::ScriptedTaskMessages messages;
    FinishInterruptedUpdate(app.path() + '/');
    EXPECT_TRUE(messages.asked().isEmpty());
    QFile readme(app.filePath("readme.txt"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    EXPECT_EQ(readme.readAll(), "new readme");
    EXPECT_FALSE(QFileInfo::exists(work));

    // What cannot be put right is named, and waits for the next start.
    QDir().mkpath(work + "/new/lib");
    writeFile(work + "/new/lib/x.so", "library");
    writeFile(work + "/journal", "d lib\nf lib/x.so\n");
    // The first call removed the work folder, so this second interruption is built from nothing,
    // now with an undo file beside the journal.
    writeFile(work + "/undo", "");
    // The journal lists lib/x.so as a file, but a folder with something in it stands there, so it
    // cannot be dealt with as a file.
    QDir().mkpath(app.filePath("lib/x.so/stranger"));
    FinishInterruptedUpdate(app.path());
    ASSERT_EQ(messages.asked().size(), 1);
    EXPECT_EQ(messages.asked().at(0).icon, maker::tiError);
    EXPECT_TRUE(messages.asked().at(0).content.contains(app.filePath("lib"))) << messages.asked().at(0).content.toStdString();
    EXPECT_TRUE(QFileInfo::exists(work + "/journal"));
}
