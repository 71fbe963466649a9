// The runner's output file in a folder that other local users can write to (0777, no sticky bit):
// another user's process swaps names in the folder while the report is being written.
#include "report_runner/OutputFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

using runner::OutputFile;

namespace {

// The permission bits of the name itself (a link is not followed).
unsigned Mode(const QString& path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? unsigned(info.st_mode & 07777) : 07777u;
}

class SharedFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
        QFile file(victim());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("the victim's own text");
        file.close();
        ASSERT_TRUE(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    }

    QString victim() const { return dir.filePath(QStringLiteral("important.txt")); }
    QByteArray victimText() const
    {
        QFile file(victim());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<gone>");
    }
    QStringList hiddenFiles() const
    {
        return QDir(dir.path()).entryList({QStringLiteral(".zynreprun-*.part")}, QDir::AllEntries | QDir::Hidden | QDir::System);
    }

    // Another process replaces the name by a link to the victim's file, as a second user would.
    static void SwapForLink(const QString& name, const QString& target)
    {
        QProcess swap;
        swap.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("rm -f \"$1\" && ln -s \"$2\" \"$1\""),
                                          QStringLiteral("swap"), name, target});
        ASSERT_TRUE(swap.waitForFinished(30000));
        ASSERT_EQ(swap.exitCode(), 0) << swap.readAllStandardError().toStdString();
        ASSERT_TRUE(QFileInfo(name).isSymLink());
    }

    // What a report writer does with the path it is given.
    static void WriteReport(const QString& path)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << file.errorString().toStdString();
        file.write("%PDF the report");
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(SharedFolder, AHiddenFileSwappedForALinkLeavesTheVictimsFileUntouched)
{
    const mode_t mask = ::umask(0); // a careless file mask does not open the report to others
    OutputFile out(dir.path());
    ::umask(mask);
    ASSERT_FALSE(out.Path().isEmpty()) << out.Error().toStdString();
    ASSERT_EQ(hiddenFiles().size(), 1);
    const QString hidden = dir.filePath(hiddenFiles().first());
    EXPECT_EQ(Mode(hidden), 0600u);

    SwapForLink(hidden, victim()); // after the file was made, before the report is written into it
    WriteReport(out.Path());
    QString name = dir.filePath(QStringLiteral("zyn_report.pdf"));
    EXPECT_FALSE(out.Place(name, [](QString&) { return false; }));
    EXPECT_TRUE(out.Error().contains(QLatin1String("was replaced meanwhile"))) << out.Error().toStdString();

    EXPECT_EQ(victimText(), "the victim's own text");
    EXPECT_EQ(Mode(victim()), 0600u);
    EXPECT_FALSE(QFileInfo::exists(name) || QFileInfo(name).isSymLink()) << "nothing, and no link, under the report's name";
    EXPECT_TRUE(QFileInfo(hidden).isSymLink()) << "a name someone else put there is not removed";
}

TEST_F(SharedFolder, TheReportGoesUnderAFreeNameWholeAndTheUsersAlone)
{
    const mode_t mask = ::umask(0); // a careless file mask does not open the report to others
    OutputFile out(dir.path());
    ::umask(mask);
    ASSERT_FALSE(out.Path().isEmpty()) << out.Error().toStdString();
    WriteReport(out.Path());
    const QString taken = dir.filePath(QStringLiteral("zyn_report.pdf"));
    ASSERT_TRUE(QFile::link(victim(), taken)); // another user took the name first, with a link
    QString name = taken;
    const QString next = dir.filePath(QStringLiteral("zyn_1_report.pdf"));
    ASSERT_TRUE(out.Place(name, [&next](QString& n) {
        n = next;
        return true;
    })) << out.Error().toStdString();

    EXPECT_EQ(name, next);
    EXPECT_EQ(victimText(), "the victim's own text");
    EXPECT_FALSE(QFileInfo(name).isSymLink());
    QFile report(name);
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    EXPECT_EQ(report.readAll(), "%PDF the report");
    EXPECT_EQ(Mode(name), 0600u) << "the user's document is the user's alone";
    EXPECT_TRUE(hiddenFiles().isEmpty()) << "the report keeps its own name only";
}

TEST_F(SharedFolder, WhatLooksLikeALeftFileButIsALinkIsNeitherFollowedNorRemoved)
{
    const QString planted = dir.filePath(QStringLiteral(".zynreprun-planted.part"));
    ASSERT_TRUE(QFile::link(victim(), planted));
    {
        OutputFile out(dir.path());
        ASSERT_FALSE(out.Path().isEmpty()) << out.Error().toStdString();
        WriteReport(out.Path());
    } // not placed: its own hidden file goes
    EXPECT_EQ(victimText(), "the victim's own text");
    EXPECT_EQ(hiddenFiles(), QStringList{QStringLiteral(".zynreprun-planted.part")});
    EXPECT_TRUE(QFileInfo(planted).isSymLink());
}
