/*
 * Checks that an update is moved into a program folder as a whole or taken back, and that a later
 * start can clean up after a killed run. The direct tests put new files into a working folder
 * inside the target, hand the list to MoveIntoPlace and compare the whole tree with the expected
 * one. The recovery tests build by hand the working folder a killed run would leave, with its new
 * files, files moved aside and journal, and then call RecoverInstalls. Comparing complete trees
 * also catches stray files and folders. A FolderLock decides who may work in the target.
 */
#include "maker/StagedInstall.h"
#include "maker/tests/PrintQString.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace maker;

namespace {

// Makes the parent folders as needed. The assertion leaves only this helper, so after a failure
// the calling test still runs on.
void Write(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(content);
}

QByteArray Read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Every file (with its content) and folder ("/" at the end) below the root, links not followed.
QMap<QString, QByteArray> Tree(const QString& root)
{
    QMap<QString, QByteArray> tree;
    // Hidden entries are needed because the working folder's name starts with a dot, and System so
    // that links to nothing are listed as well.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        // Links are tested first, since isDir() follows them and would report a link to a folder
        // as a folder.
        if (info.isSymLink())
            tree.insert(path.mid(root.size()), "-> " + QFile::encodeName(info.symLinkTarget()));
        else if (info.isDir())
            tree.insert(path.mid(root.size()) + '/', {});
        else
            tree.insert(path.mid(root.size()), Read(path));
    }
    return tree;
}

std::string Describe(const QMap<QString, QByteArray>& tree)
{
    std::string text;
    for (auto it = tree.cbegin(); it != tree.cend(); ++it)
        text += it.key().toStdString() + " = " + it->toStdString() + "\n";
    return text;
}

class StagedInstallTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString target;

    void SetUp() override
    {
        // The slash at the end matters: paths are joined by plain concatenation, and Tree cuts off
        // root.size() characters to get keys such as lib/old.so.
        target = dir.filePath("app") + '/';
        Write(target + "zyn719", "old program");
        Write(target + "readme.txt", "old readme");
        Write(target + "lib/old.so", "old library");
    }

    // What the update installs: two replaced files and two new ones, one in a new folder.
    static QStringList Paths() { return {"zyn719", "readme.txt", "lib/new.so", "plugins/deep/p.so"}; }
    // The tree expected after the update and also the source of the new contents. lib/old.so is
    // not in Paths() and must survive untouched.
    static QMap<QString, QByteArray> Updated()
    {
        return {{"zyn719", "new program"}, {"readme.txt", "new readme"}, {"lib/", {}}, {"lib/old.so", "old library"},
                {"lib/new.so", "new library"}, {"plugins/", {}}, {"plugins/deep/", {}}, {"plugins/deep/p.so", "plugin"}};
    }
    void WriteFresh(const QString& fresh)
    {
        for (const QString& path : Paths())
            Write(fresh + path, Updated().value(path));
    }
    bool WorkLeft() const { return !QDir(target).entryList({".qulLoad-*"}, QDir::AllEntries | QDir::Hidden).isEmpty(); }
};

TEST_F(StagedInstallTest, MovesEveryFileInAndLeavesNoWorkingFolder)
{
    {
        // The lock is declared before the work, so it is destroyed after it and still held while
        // the work is cleaned up. The block ends before the tree is compared.
        FolderLock lock(target, FolderLock::Wait);
        ASSERT_TRUE(lock.held());
        InstallWork work(target);
        EXPECT_TRUE(work.path().startsWith(target + ".qulLoad-"));
        WriteFresh(work.fresh());
        MoveIntoPlace(work, Paths());
    }
    EXPECT_EQ(Tree(target), Updated()) << Describe(Tree(target));
}

TEST_F(StagedInstallTest, AFailedMovePutsEverythingBack)
{
    const auto before = Tree(target);
    // Makes p.so a folder that is not empty. It is the last name in Paths(), so a move in list
    // order has three files to take back when this one fails.
    Write(target + "plugins/deep/p.so/in-the-way", "a folder stands where the last file goes");
    // Taken after the obstacle is written: this, and not the state before it, is what the rollback
    // must restore.
    const auto spoilt = Tree(target);
    {
        InstallWork work(target);
        WriteFresh(work.fresh());
        EXPECT_THROW(MoveIntoPlace(work, Paths()), EZYNError);
    }
    EXPECT_EQ(Tree(target), spoilt) << Describe(Tree(target));
    EXPECT_NE(before, spoilt);
}

TEST_F(StagedInstallTest, NothingIsWrittenThroughALink)
{
    const QString outside = dir.filePath("outside") + '/';
    Write(outside + "kept.txt", "outside");
    ASSERT_TRUE(QFile::link(dir.filePath("outside"), target + "plugins"));
    const auto before = Tree(target);
    EXPECT_EQ(LinkOnTheWay(target, "plugins/deep/p.so"), target + "plugins");
    EXPECT_EQ(LinkOnTheWay(target, "lib/new.so"), QString());
    EXPECT_EQ(LinkOnTheWay(target, "plugins"), QString()) << "a link as the file itself is replaced, not passed through";
    {
        InstallWork work(target);
        WriteFresh(work.fresh());
        try {
            MoveIntoPlace(work, Paths());
            ADD_FAILURE() << "moved through the link";
        } catch (const EZYNError& e) {
            EXPECT_TRUE(e.message().contains("symbolic link")) << e.message().toStdString();
        }
    }
    EXPECT_EQ(Tree(target), before) << Describe(Tree(target));
    // Tree does not follow links, so the comparison above would not show a file written into the
    // linked folder; that needs its own check.
    EXPECT_EQ(Tree(outside), (QMap<QString, QByteArray>{{"kept.txt", "outside"}}));
}

// The working folder as a run killed at some point leaves it: "new/" holds the files not placed yet,
// "previous/" the files moved aside, "journal" the files and the folders the move makes, "undo" says
// that the move had failed and was being taken back.
struct Left {
    const char* when;
    QMap<QString, QByteArray> fresh;    // still in new/
    QMap<QString, QByteArray> previous; // in previous/
    QMap<QString, QByteArray> placed;   // in the target now (besides lib/old.so)
    // Without a journal no move has begun, so the extracted files are dropped and the old version
    // stays.
    bool journal;
    // With the marker, recovery goes on backwards even though the journal lists the whole update.
    bool undo;
    bool updated; // what the folder must hold afterwards: the update, or the previous version
};

TEST_F(StagedInstallTest, RecoveryFinishesOrUndoesWhatAKilledRunLeft)
{
    const QMap<QString, QByteArray> previousVersion = {{"zyn719", "old program"}, {"readme.txt", "old readme"}, {"lib/", {}},
                                                       {"lib/old.so", "old library"}};
    // In the row "half way" three files are placed, p.so waits in new/ and both replaced files lie
    // in previous/, so recovery has one move left and ends with the update. In the undo rows it
    // must put back what still lies in previous/ and remove lib/new.so, which had no predecessor.
    const Left cases[] = {
        {"while extracting", {{"zyn719", "new program"}}, {}, {{"zyn719", "old program"}, {"readme.txt", "old readme"}}, false, false, false},
        {"before the first move",
         {{"zyn719", "new program"}, {"readme.txt", "new readme"}, {"lib/new.so", "new library"}, {"plugins/deep/p.so", "plugin"}},
         {},
         {{"zyn719", "old program"}, {"readme.txt", "old readme"}},
         true, false, true},
        {"between moving a file aside and placing its successor",
         {{"readme.txt", "new readme"}, {"lib/new.so", "new library"}, {"plugins/deep/p.so", "plugin"}},
         {{"zyn719", "old program"}, {"readme.txt", "old readme"}},
         {{"zyn719", "new program"}},
         true, false, true},
        {"half way", {{"plugins/deep/p.so", "plugin"}}, {{"zyn719", "old program"}, {"readme.txt", "old readme"}},
         {{"zyn719", "new program"}, {"readme.txt", "new readme"}, {"lib/new.so", "new library"}}, true, false, true},
        {"after the last move", {}, {{"zyn719", "old program"}, {"readme.txt", "old readme"}},
         {{"zyn719", "new program"}, {"readme.txt", "new readme"}, {"lib/new.so", "new library"}, {"plugins/deep/p.so", "plugin"}},
         true, false, true},
        {"while undoing a failed move", {{"plugins/deep/p.so", "plugin"}, {"readme.txt", "new readme"}},
         {{"zyn719", "old program"}, {"readme.txt", "old readme"}}, {{"zyn719", "new program"}, {"lib/new.so", "new library"}}, true,
         true, false},
        {"with the undo nearly done", {{"plugins/deep/p.so", "plugin"}, {"readme.txt", "new readme"}, {"zyn719", "new program"}}, {},
         {{"zyn719", "old program"}, {"readme.txt", "old readme"}, {"lib/new.so", "new library"}}, true, true, false},
    };
    for (const Left& c : cases) {
        SCOPED_TRACE(c.when);
        QDir(target).removeRecursively();
        Write(target + "lib/old.so", "old library");
        for (auto it = c.placed.cbegin(); it != c.placed.cend(); ++it)
            Write(target + it.key(), it.value());
        const QString work = target + ".qulLoad-Ab12Cd/";
        QDir().mkpath(work + "new");
        for (auto it = c.fresh.cbegin(); it != c.fresh.cend(); ++it)
            Write(work + "new/" + it.key(), it.value());
        for (auto it = c.previous.cbegin(); it != c.previous.cend(); ++it)
            Write(work + "previous/" + it.key(), it.value());
        // The journal lists the whole plan, folders first with parents before children, whatever
        // has already been moved; progress shows only in where the files lie.
        if (c.journal)
            Write(work + "journal", "d plugins\nd plugins/deep\nf zyn719\nf readme.txt\nf lib/new.so\nf plugins/deep/p.so\n");
        if (c.undo)
            Write(work + "undo", {});

        const QStringList problems = RecoverInstalls(target, FolderLock::Wait);
        EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
        EXPECT_FALSE(WorkLeft());
        const auto now = Tree(target);
        EXPECT_EQ(now, c.updated ? Updated() : previousVersion) << Describe(now);
    }
}

TEST_F(StagedInstallTest, AnInstallThatCannotBeFinishedIsUndone)
{
    const QString work = target + ".qulLoad-Ef34Gh/";
    Write(work + "new/readme.txt", "new readme");
    Write(work + "new/plugins/deep/p.so", "plugin");
    Write(work + "previous/zyn719", "old program");
    Write(target + "zyn719", "new program");
    Write(work + "journal", "d plugins\nd plugins/deep\nf zyn719\nf readme.txt\nf plugins/deep/p.so\n");
    // Since the kill a folder has come to stand where the last file goes.
    Write(target + "plugins/deep/p.so/in-the-way", "x");
    const QStringList problems = RecoverInstalls(target, FolderLock::Wait);
    // The folders the install made hold a stranger's file now: they stay, and say so.
    ASSERT_EQ(problems.size(), 2) << problems.join('\n').toStdString();
    // The inner folder comes first, in the order of removal: plugins cannot go while plugins/deep
    // is still in it.
    EXPECT_TRUE(problems.at(0).contains("plugins/deep")) << problems.at(0).toStdString();
    EXPECT_EQ(Read(target + "zyn719"), "old program");
    EXPECT_EQ(Read(target + "readme.txt"), "old readme");
    EXPECT_TRUE(WorkLeft()) << "the journal stays for the next start";

    QDir(target + "plugins").removeRecursively();
    // With the obstacle gone the second run ends the undo and does not take up the install again,
    // as the old zyn719 below shows.
    EXPECT_EQ(RecoverInstalls(target, FolderLock::Wait), QStringList());
    EXPECT_FALSE(WorkLeft());
    EXPECT_EQ(Read(target + "zyn719"), "old program");
}

// A journal someone else wrote into the working folder: recovery acts on none of a journal that names
// a path outside the folder, and says so.
TEST_F(StagedInstallTest, AJournalEntryOutsideTheFolderIsRefused)
{
    const QString outside = dir.filePath("outside") + '/';
    Write(outside + "victim.txt", "victim");
    Write(target + "a/kept.txt", "kept");
    // Two rows put a valid entry before the bad one, so acting line by line would already have
    // touched readme.txt. The folder a exists, so a/../../outside would resolve; ./a stays inside
    // the target and is refused all the same.
    const struct {
        const char* journal;
        bool undo;
    } cases[] = {
        {"f readme.txt\nf ../outside/planted.txt\n", false},
        {"f readme.txt\nf a/../../outside/victim.txt\n", true},
        {"f /outside/planted.txt\n", false},
        {"d ./a\nf readme.txt\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.journal);
        const QString work = target + ".qulLoad-Mn78Op/";
        QDir(work).removeRecursively();
        Write(work + "new/readme.txt", "new readme");
        // Gives the planted entry a real source file, so that it is not refused just for want of
        // one.
        Write(work + "outside/planted.txt", "planted"); // new/../outside/planted.txt
        Write(work + "journal", c.journal);
        if (c.undo)
            Write(work + "undo", {});
        // Includes the hidden working folder, so the later comparison also shows that the journal
        // and the waiting files are untouched.
        const auto before = Tree(target);

        const QStringList problems = RecoverInstalls(target, FolderLock::Wait);
        ASSERT_EQ(problems.size(), 1) << problems.join('\n').toStdString();
        EXPECT_TRUE(problems.at(0).contains("not inside the folder")) << problems.at(0).toStdString();
        EXPECT_EQ(Tree(outside), (QMap<QString, QByteArray>{{"victim.txt", "victim"}}));
        EXPECT_EQ(Tree(target), before) << "nothing of the journal is finished or undone";
        EXPECT_TRUE(WorkLeft());
    }
}

TEST_F(StagedInstallTest, AFolderAnotherInstallerHoldsIsLeftAlone)
{
    Write(target + ".qulLoad-Ij56Kl/new/zyn719", "new program");
    {
        FolderLock other(target, FolderLock::Wait);
        ASSERT_TRUE(other.held());
        // Try is used because the holder lives in this same block and could not let go while the
        // test waited.
        FolderLock second(target, FolderLock::Try);
        EXPECT_FALSE(second.held());
        EXPECT_EQ(RecoverInstalls(target, FolderLock::Try), QStringList());
        EXPECT_TRUE(WorkLeft());
    }
    // The name fits the pattern of a working folder, but following it could delete files
    // elsewhere.
    ASSERT_TRUE(QFile::link(dir.filePath("elsewhere"), target + ".qulLoad-link"));
    Write(dir.filePath("elsewhere/kept.txt"), "kept");
    EXPECT_EQ(RecoverInstalls(target, FolderLock::Try), QStringList());
    EXPECT_FALSE(QFileInfo::exists(target + ".qulLoad-Ij56Kl"));
    EXPECT_TRUE(QFileInfo(target + ".qulLoad-link").isSymLink()) << "a link is not a working folder";
    EXPECT_EQ(Read(dir.filePath("elsewhere/kept.txt")), "kept");
    EXPECT_EQ(Read(target + "zyn719"), "old program");
    EXPECT_EQ(RecoverInstalls(dir.filePath("missing"), FolderLock::Wait), QStringList());
}

} // namespace
