#include "desktop/core/RunFiles.h"

#include "maker/EZYNError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

using namespace desktop;
using maker::WholeFile;

namespace {

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(content);
}

// A folder that billing runs write into, and the documents committed meanwhile (number and row).
class RunFilesTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return QDir(folder.path()).filePath(name); }

    CommittedDocument committedCheck()
    {
        return [this](const RunDocument& d) {
            if (unreadable)
                throw maker::EZYNError("the database cannot be read");
            return committed.contains(d.number + '/' + QString::number(d.row))
                   || (d.row == 0 && std::any_of(committed.cbegin(), committed.cend(),
                                                 [&](const QString& c) { return c.startsWith(d.number + '/'); }));
        };
    }

    // A run that writes the files (name, document number, its row) and is then stopped on the spot:
    // a process of its own that ends without a word, as a killed one does.
    void stoppedRun(const QList<std::pair<QString, RunDocument>>& files)
    {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            RunFiles* run = new RunFiles(folder.path(), committedCheck());
            for (const auto& [name, document] : files)
                run->Write(name, {document}, WholeFile::Existing::Replace,
                           [&](QIODevice& d) { d.write("%PDF of the stopped run's " + document.number.toUtf8()); });
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    QStringList names() const { return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name); }
    QStringList journals() const { return names().filter(RunFiles::HiddenPrefix()); }

    QTemporaryDir folder;
    QSet<QString> committed; // "number/row"
    bool unreadable = false;
};

} // namespace

// A file a stopped run wrote is that run's, whatever document holds its number now: it goes unless
// the run's own row of its document was committed, and only while it is still the file the run
// wrote; what anyone put under its name since stays.
TEST_F(RunFilesTest, WhatAStoppedRunLeftGoesUnlessItsOwnDocumentWasCommittedOrTheFileIsAnothersNow)
{
    const struct {
        const char* name;
        std::function<void(const QString& file)> after; // what happens after the run stopped
        bool stays;
    } cases[] = {
        {"nothing: the run's file of a number no document holds", {}, false},
        {"another run committed the number with rows of its own",
         [this](const QString&) { committed << "BI000005/900"; }, false},
        {"the run itself committed before it was stopped",
         [this](const QString&) { committed << "BI000005/17"; }, true},
        {"a later run put its own file under the name",
         [](const QString& file) {
             WholeFile later(QFileInfo(file).path());
             later.device().write("%PDF of the later run");
             ASSERT_TRUE(later.PutInPlace(QFileInfo(file).fileName(), WholeFile::Existing::Replace));
         },
         true},
        {"someone wrote into the file since",
         [](const QString& file) {
             QFile f(file);
             ASSERT_TRUE(f.open(QIODevice::Append));
             f.write(" and an addition");
         },
         true},
        {"someone put a file of their own under the name",
         [](const QString& file) {
             QFile::remove(file);
             WriteFile(file, "someone's own");
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        committed.clear();
        const QString file = path("BI000005.pdf");
        stoppedRun({{"BI000005.pdf", {"BI000005", 17}}});
        ASSERT_TRUE(ReadFile(file).startsWith("%PDF of the stopped run's")) << "the run had put its file in place";
        ASSERT_EQ(journals().size(), 1) << "and left its journal";
        if (c.after)
            c.after(file);
        const QByteArray before = ReadFile(file);
        RunFiles::ClearStoppedRuns(folder.path(), committedCheck());
        EXPECT_EQ(QFile::exists(file), c.stays);
        if (c.stays)
            EXPECT_EQ(ReadFile(file), before);
        EXPECT_EQ(journals(), QStringList()) << "the journal goes with what it noted";
        QFile::remove(file);
    }
}

// Clearing passes over the runs that live, and keeps a stopped run's files and journal while whether
// their documents were committed cannot be told.
TEST_F(RunFilesTest, ClearingPassesOverLiveRunsAndKeepsWhatItCannotDecide)
{
    {
        RunFiles live(folder.path(), committedCheck());
        ASSERT_TRUE(live.Write("BI000001.pdf", {{"BI000001", 3}}, WholeFile::Existing::Replace,
                               [](QIODevice& d) { d.write("%PDF live"); }));
        RunFiles::ClearStoppedRuns(folder.path(), committedCheck());
        EXPECT_EQ(ReadFile(path("BI000001.pdf")), "%PDF live") << "a run that lives keeps its files";
        EXPECT_EQ(journals().size(), 1);
    }
    EXPECT_EQ(names(), QStringList()) << "the run ended without committing: its file and journal went";

    stoppedRun({{"BI000002.pdf", {"BI000002", 4}}, {"Bill_20260331140509.pdf", {"BI000002", 4}}});
    unreadable = true;
    RunFiles::ClearStoppedRuns(folder.path(), committedCheck());
    EXPECT_EQ(names().size(), 3) << "the files and the journal stay for the next try";
    unreadable = false;
    RunFiles::ClearStoppedRuns(folder.path(), committedCheck());
    EXPECT_EQ(names(), QStringList());

    // A journal of an earlier version names documents by number alone: a committed number keeps the file.
    stoppedRun({{"BI000003.pdf", {"BI000003", 0}}});
    committed << "BI000003/55";
    RunFiles::ClearStoppedRuns(folder.path(), committedCheck());
    EXPECT_EQ(names(), QStringList{"BI000003.pdf"});
    EXPECT_NO_THROW(RunFiles::ClearStoppedRuns(path("missing"), committedCheck()));
}
