// The real unpacker killed (SIGKILL) at random points of an update, then the next start: the program
// folder ends up wholly the previous version or wholly the new one, with no working folder left.
#include "UnpackerFixtures.h"

#include "update_unpacker/CabFile.h"

#include "maker/StagedInstall.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace unpacker_tests;

namespace {

constexpr int kFiles = 600;
constexpr int kRuns = 16;

QString FileName(int i) { return i % 5 == 0 ? QStringLiteral("sub/f%1.dat").arg(i) : QStringLiteral("f%1.dat").arg(i); }

// The program the unpacker starts again: it only says that it was started.
const QByteArray kProgram = "#!/bin/sh\necho \"$1\" > \"$RESTART_MARK\"\n";

// A workstation's program folder with the previous version: two files in three, the program, and a
// file of the workstation's own that no update touches.
void InstallPreviousVersion(const QString& app)
{
    for (int i = 0; i < kFiles; ++i)
        if (i % 3 != 0)
            WriteFile(app + '/' + FileName(i), "previous " + QByteArray::number(i));
    WriteFile(app + "/zyn719", kProgram + "# previous\n", 0755);
    WriteFile(app + "/workstation.ini", "[own]\n");
}

QList<SourceFile> NewVersion()
{
    QList<SourceFile> files;
    for (int i = 0; i < kFiles; ++i)
        files.append({FileName(i), "new " + QByteArray::number(i) + RandomBytes(200, quint32(i))});
    files.append({"zyn719", kProgram + "# new\n"});
    return files;
}

// The folder's files, folders, contents and modes, without the unpacker's working folders (times
// left out: the previous version's files were written at different moments in each folder).
Tree Installed(const QString& app)
{
    Tree tree = Snapshot(app);
    tree.removeIf([](const auto& item) { return item.key().startsWith("/.qulLoad-"); });
    for (Item& item : tree)
        item.mtime = 0;
    return tree;
}

bool HasWorkFolder(const QString& app)
{
    return !QDir(app).entryList({".qulLoad-*"}, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty();
}

// One qulLoad process over its own program folder, watched through inotify so that it can be
// killed after a chosen number of changes in the folder.
struct UnpackerRun {
    QString folder, app;
    int killAfter = 0; // changes seen in the program folder before the kill; 0: never killed
    int seen = 0;
    pid_t pid = -1;
    int watch = -1;   // inotify over the program folder
    int process = -1; // pidfd: readable once the process has ended
    bool killed = false;
    bool done = false;
    int status = 0;

    void start(const QString& cabinet)
    {
        watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        for (const QString& folderToWatch : {app, app + "/sub"})
            inotify_add_watch(watch, QFile::encodeName(folderToWatch).constData(),
                              IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO);
        const QByteArray args[] = {QFile::encodeName(QStringLiteral(QULLOAD_PROGRAM)), QFile::encodeName(cabinet),
                                   QFile::encodeName(app + '/'), QFile::encodeName(app + "/zyn719")};
        std::vector<QByteArray> variables{"QT_QPA_PLATFORM=offscreen", "RESTART_MARK=" + QFile::encodeName(folder + "/restarted"),
                                          "XDG_DATA_HOME=" + QFile::encodeName(folder + "/data")};
        for (char** e = environ; *e; ++e)
            if (!QByteArray(*e).startsWith("QT_QPA_PLATFORM=") && !QByteArray(*e).startsWith("XDG_DATA_HOME="))
                variables.emplace_back(*e);
        std::vector<char*> argv, envp;
        for (const QByteArray& a : args)
            argv.push_back(const_cast<char*>(a.constData()));
        argv.push_back(nullptr);
        for (const QByteArray& v : variables)
            envp.push_back(const_cast<char*>(v.constData()));
        envp.push_back(nullptr);
        pid = fork();
        if (pid == 0) {
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        process = int(syscall(SYS_pidfd_open, pid, 0));
    }

    void readChanges()
    {
        alignas(inotify_event) char buffer[64 * 1024];
        ssize_t n;
        while ((n = read(watch, buffer, sizeof buffer)) > 0) {
            for (char* p = buffer; p < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(p);
                ++seen;
                p += sizeof(inotify_event) + event->len;
            }
        }
        if (!killed && killAfter > 0 && seen >= killAfter) {
            kill(pid, SIGKILL);
            killed = true;
        }
    }

    void reap()
    {
        waitpid(pid, &status, 0);
        done = true;
        close(watch);
        close(process);
    }
};

// Drives the runs until every process has ended; false when one is still there after the time
// limit (it is killed then).
bool Drive(std::vector<UnpackerRun>& runs, std::chrono::seconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        std::vector<pollfd> fds;
        for (const UnpackerRun& run : runs)
            if (!run.done) {
                fds.push_back({run.watch, POLLIN, 0});
                fds.push_back({run.process, POLLIN, 0});
            }
        if (fds.empty())
            return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0 || poll(fds.data(), fds.size(), int(left.count())) == 0) {
            for (UnpackerRun& run : runs)
                if (!run.done) {
                    kill(run.pid, SIGKILL);
                    run.reap();
                }
            return false;
        }
        size_t at = 0;
        for (UnpackerRun& run : runs) {
            if (run.done)
                continue;
            const pollfd& changes = fds[at++];
            const pollfd& ended = fds[at++];
            if (changes.revents & POLLIN)
                run.readChanges();
            if (ended.revents & POLLIN)
                run.reap();
        }
    }
}

TEST(KilledUpdate, TheNextStartFinishesOrUndoesWhatAKilledRunLeft)
{
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString cabinet = BuildCabinet(work.path(), "update.cab", NewVersion());

    const QString model = work.path() + "/model";
    InstallPreviousVersion(model);
    const Tree previous = Installed(model);
    ASSERT_TRUE(unpacker::CabFile(cabinet, model).ExtractAll().extracted());
    const Tree updated = Installed(model);
    ASSERT_NE(previous, updated);

    // Roughly the changes a whole run makes in the two watched folders: its working folder, the
    // files moved aside and in, and the working folder removed.
    const int changes = 2 + 2 * (kFiles * 2 / 3) + kFiles / 3 + 2;
    const quint32 seed = QRandomGenerator::global()->generate();
    SCOPED_TRACE("seed " + std::to_string(seed));
    QRandomGenerator random(seed);
    std::vector<UnpackerRun> runs(kRuns);
    for (int i = 0; i < kRuns; ++i) {
        UnpackerRun& run = runs[size_t(i)];
        run.folder = work.path() + QStringLiteral("/run%1").arg(i);
        run.app = run.folder + "/app";
        InstallPreviousVersion(run.app);
        // The first run is killed as soon as its working folder appears (while it extracts); the
        // others anywhere up to just past the end of the moves.
        run.killAfter = i == 0 ? 1 : 1 + int(random.bounded(changes + 4));
        run.start(cabinet);
    }
    ASSERT_TRUE(Drive(runs, std::chrono::seconds(120))) << "an unpacker did not end";

    int halfInstalled = 0;
    for (const UnpackerRun& run : runs) {
        const Tree left = Installed(run.app);
        if (left != previous && left != updated)
            ++halfInstalled;
    }
    EXPECT_GT(halfInstalled, 0) << "no kill landed inside the moves";

    // The next start: the program's own (the recovery it runs first) for half of the folders, the
    // unpacker run again over the other half.
    std::vector<UnpackerRun> again;
    for (int i = 0; i < kRuns; ++i) {
        UnpackerRun& run = runs[size_t(i)];
        SCOPED_TRACE("run " + std::to_string(i) + " killed after " + std::to_string(run.seen) + " changes");
        if (i % 2 == 0) {
            const QStringList problems = maker::RecoverInstalls(run.app, maker::FolderLock::Try);
            EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
            EXPECT_FALSE(HasWorkFolder(run.app));
            const Tree now = Installed(run.app);
            EXPECT_TRUE(now == previous || now == updated) << Describe(now);
        } else {
            UnpackerRun next;
            next.folder = run.folder;
            next.app = run.app;
            again.push_back(next);
        }
    }
    for (UnpackerRun& run : again)
        run.start(cabinet);
    ASSERT_TRUE(Drive(again, std::chrono::seconds(120))) << "an unpacker did not end";
    for (const UnpackerRun& run : again) {
        SCOPED_TRACE(run.app.toStdString());
        EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status;
        EXPECT_FALSE(HasWorkFolder(run.app));
        const Tree now = Installed(run.app);
        EXPECT_TRUE(now == updated) << Describe(now);
    }
}

} // namespace
