/*
 * Checks the path, host, update-description, process-launch, address and version helpers against
 * real files and processes in temporary folders. Launch tests write small shell scripts that
 * record what they were given, start them through the code under test and compare the recorded
 * output. Detached programs are awaited by polling for that output, since the launching call does
 * not wait for them. Tests that change process-wide state, such as the environment or the
 * application version, put the old value back so that later tests do not see the change.
 */
#include "maker/ZYNFiles.h"
#include "maker/tests/PrintQString.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QUdpSocket>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

using namespace maker;

namespace {

// An empty permission set keeps the mode the system gives a new file. A failed open is reported
// and ends only this helper, not the calling test, because ASSERT_TRUE merely returns from the
// function it stands in.
void WriteFile(const QString& path, const QByteArray& content, QFile::Permissions permissions = {})
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(content);
    f.close();
    if (permissions)
        f.setPermissions(permissions);
}

// A file that is missing or cannot be opened reads as empty, so it looks the same here as an
// existing empty file.
QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Waits for a detached process to leave its trace, up to a generous limit.
bool WaitForFile(const QString& path)
{
    // The limit is 20 seconds, polled every 10 milliseconds.
    const QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        // A missing file has size 0, and the shell creates a redirected file before writing to it,
        // so existence alone would not show that there is output.
        if (QFile(path).size() > 0)
            return true;
        QThread::msleep(10);
    }
    return false;
}

// A real program that writes each argument it is given on a line of its own into out.
QString ArgumentRecorder(const QTemporaryDir& dir, const QString& name)
{
    const QString path = dir.filePath(name);
    // The output goes next to the script as name.out, whatever the current folder is. An empty
    // argument still gives a blank line, while no arguments at all leave the file empty, which
    // WaitForFile would never accept. The owner's execute permission lets the script be started
    // directly.
    WriteFile(path, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$(dirname \"$0\")/" + name.toUtf8() + ".out\"\n",
              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// Sets or removes an environment variable for one scope and restores the earlier state at its end.
// Objects for the same variable may be nested, because they are destroyed in reverse order.
class EnvironmentVariable {
public:
    // The old value is read in the initialiser list, before the body changes the variable. Only
    // the pointer to the name is kept, so the name must outlive the object; string literals do.
    EnvironmentVariable(const char* name, const QByteArray& value) : m_name(name), m_old(qgetenv(name)), m_had(qEnvironmentVariableIsSet(name))
    {
        // A null QByteArray removes the variable, while an empty but non-null one sets it to an
        // empty value.
        value.isNull() ? qunsetenv(name) : qputenv(name, value);
    }
    ~EnvironmentVariable() { m_had ? qputenv(m_name, m_old) : qunsetenv(m_name); }

private:
    const char* m_name;
    QByteArray m_old;
    // Tells a variable that was set to nothing from one that was absent, so the destructor
    // restores the right one of the two.
    bool m_had;
};

} // namespace

TEST(FixTrailingBackslash, TableOfPaths)
{
    struct Case {
        QString path;
        int mode;
        QString expected;
    };
    // Mode 0 appends a slash unless the path already ends in either kind of separator. Mode 1
    // drops one separator only, so "/srv/data//" becomes "/srv/data/", and it ignores blanks after
    // it. Mode 2 changes nothing, and an empty path stays empty in modes 0 and 1.
    const Case cases[] = {
        {"/srv/data", 0, "/srv/data/"}, {"/srv/data/", 0, "/srv/data/"}, {"/srv/data/", 1, "/srv/data"},
        {"/srv/data", 1, "/srv/data"},  {"", 0, ""},                     {"", 1, ""},
        {"C:\\Data", 0, "C:\\Data/"},   {"C:\\Data\\", 0, "C:\\Data\\"}, {"C:\\Data\\", 1, "C:\\Data"},
        {"/srv/data", 2, "/srv/data"},  {"/srv/data//", 1, "/srv/data/"}, {"/srv/data/  ", 1, "/srv/data"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FixTrailingBackslash(c.path, c.mode), c.expected) << c.path.toStdString() << " mode " << c.mode;
}

TEST(IsOffice365Host, TableOfHosts)
{
    struct Case {
        QString host;
        int port;
        bool expected;
    };
    // The port decides along with the host: port 0 gives false even for a listed host, while 1,
    // 8080 and -1 give true. Letter case in the host does not matter.
    const Case cases[] = {
        {"smtp.office365.com", 0, false}, {"smtp.office365.com", 8080, true}, {"smtp-mail.outlook.com", 1, true},
        {"mail.example.com", 8080, false}, {"", 8080, false},                 {"SMTP.OFFICE365.COM", -1, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsOffice365Host(c.host, c.port), c.expected) << c.host.toStdString() << ":" << c.port;
}

TEST(ReadUpdateInfo, TableOfDescriptions)
{
    struct Case {
        QString fileName;
        QByteArray content;
        bool ok;
        QString version, cabinet;
    };
    // Values count by line, not by key: the first line is the version, the second the cabinet. The
    // value starts after the first equals sign, so "a=b=c" gives "b=c", and a line without one is
    // taken whole. Blanks are kept. A cabinet that names a folder, a drive or ".." makes the whole
    // read fail, whereas an empty file succeeds with two empty values.
    const Case cases[] = {
        {"zynUpdate.ini", "Version=7.1.0.12\nCabinet=zyn719_7_1.cab\n", true, "7.1.0.12", "zyn719_7_1.cab"},
        {"ZYNUPDATE.INI", "V=7.2\r\nC=next.cab\r\n", true, "7.2", "next.cab"},
        {"zynUpdate.ini", "Version=7.3\n", true, "7.3", ""},
        {"zynUpdate.ini", "", true, "", ""},
        {"zynUpdate.ini", "7.4\nfile.cab\nignored=3\n", true, "7.4", "file.cab"},
        {"zynUpdate.ini", "a=b=c\nx= spaced.cab \n", true, "b=c", " spaced.cab "},
        {"zynUpdate.ini", "V=7.5\nC=../../bin/zyn719\n", false, "", ""},
        {"zynUpdate.ini", "V=7.5\nC=sub/zyn.cab\n", false, "", ""},
        {"zynUpdate.ini", "V=7.5\nC=C:\\Windows\\zyn.cab\n", false, "", ""},
        {"zynUpdate.ini", "V=7.5\nC=..\n", false, "", ""},
        {"other.ini", "V=7.6\nC=x.cab\n", false, "", ""},
    };
    for (const Case& c : cases) {
        // A fresh folder for each case keeps the description of one case from being found by the
        // next.
        QTemporaryDir dir;
        WriteFile(dir.filePath(c.fileName), c.content);
        // The marker text shows up in the comparison if a successful read leaves an output
        // untouched.
        QString version = "unset", cabinet = "unset";
        EXPECT_EQ(ReadUpdateInfo(dir.path(), version, cabinet), c.ok) << c.content.constData();
        if (c.ok) {
            EXPECT_EQ(version, c.version) << c.content.constData();
            EXPECT_EQ(cabinet, c.cabinet) << c.content.constData();
        }
    }
}

TEST(ReadUpdateInfo, MissingFolderOrAFolderInPlaceOfTheFileGivesFalse)
{
    QTemporaryDir dir;
    QString version, cabinet;
    EXPECT_FALSE(ReadUpdateInfo(dir.filePath("missing"), version, cabinet));
    // A folder bearing the expected file name must not be taken for the description.
    ASSERT_TRUE(QDir(dir.path()).mkdir("zynUpdate.ini"));
    EXPECT_FALSE(ReadUpdateInfo(dir.path() + "/", version, cabinet));
}

TEST(LaunchProcess, PassesEachArgumentAsItIsAndWaits)
{
    QTemporaryDir dir;
    const QString program = ArgumentRecorder(dir, "record");
    // Blanks, quotes, shell syntax and an empty string would each be altered or lost if a shell
    // interpreted the command line.
    const QStringList arguments = {"plain", "with blank", "\"quoted\"", "$(touch pwned); rm -rf x", ""};
    ASSERT_TRUE(LaunchProcess(program, arguments, true));
    // Waiting means the output is complete when the call returns.
    EXPECT_EQ(ReadFile(dir.filePath("record.out")), "plain\nwith blank\n\"quoted\"\n$(touch pwned); rm -rf x\n\n");
    // Had a shell run the fourth argument, its touch command would have left this file behind.
    EXPECT_FALSE(QFile::exists(QDir::current().filePath("pwned")));
    // A program that cannot be started gives false whether or not the caller asked to wait.
    EXPECT_FALSE(LaunchProcess(dir.filePath("no-such-program"), {}, true));
    EXPECT_FALSE(LaunchProcess(dir.filePath("no-such-program"), {}, false));
}

TEST(StartDetached, TheProgramInheritsNoOpenFileButTheStandardOnes)
{
    QTemporaryDir dir;
    // A file this process holds open the plain way (inherited by a child unless something stops it),
    // as the database engine holds a company's files.
    const QString held = dir.filePath("company.fdb");
    WriteFile(held, "data");
    // Opened without O_CLOEXEC, so a child would inherit the descriptor by default.
    const int fd = ::open(QFile::encodeName(held).constData(), O_RDONLY);
    // Descriptors 0 to 2 are the standard ones, which the child may keep; the held file must lie
    // above them for the check to mean anything.
    ASSERT_GE(fd, 3);
    // The program lists what its descriptors point at, from the folder it was started in.
    const QString lister = dir.filePath("lister");
    // The list is built in fds.tmp and renamed only when finished, so WaitForFile cannot see a
    // half-written fds.out.
    WriteFile(lister,
              "#!/bin/sh\nfor f in /proc/$$/fd/*; do printf '%s %s\\n' \"${f##*/}\" \"$(readlink \"$f\")\"; done > fds.tmp\n"
              "pwd >> fds.tmp; printf '%s\\n' \"$@\" >> fds.tmp; mv fds.tmp fds.out\n",
              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString folder = dir.filePath("run here");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(StartDetached(lister, {"one arg", "$HOME"}, folder));
    ASSERT_TRUE(WaitForFile(QDir(folder).filePath("fds.out")));
    ::close(fd);
    const QString listed = QString::fromUtf8(ReadFile(QDir(folder).filePath("fds.out")));
    EXPECT_FALSE(listed.contains(held)) << listed.toStdString();
    // The working folder comes first, then one line per argument, with $HOME still unexpanded. The
    // folder is compared with symbolic links resolved, in case the temporary folder lies behind
    // one.
    EXPECT_TRUE(listed.contains("\n" + QFileInfo(folder).canonicalFilePath() + "\none arg\n$HOME\n")) << listed.toStdString();

    EXPECT_FALSE(StartDetached(dir.filePath("no-such-program"), {}));
    EXPECT_FALSE(StartDetached(lister, {}, dir.filePath("no-such-folder")));
}

TEST(ShellExecuteVerb, StartsProgramsOpensDocumentsAndReportsErrors)
{
    QTemporaryDir dir;
    const QString program = ArgumentRecorder(dir, "tool");
    // The parameters come as one string and are split at blanks outside double quotes, here into
    // -a and "two words".
    EXPECT_EQ(ShellExecuteVerb(program, "-a \"two words\"", dir.path(), "open"), SE_STARTED);
    ASSERT_TRUE(WaitForFile(dir.filePath("tool.out")));
    EXPECT_EQ(ReadFile(dir.filePath("tool.out")), "-a\ntwo words\n");

    // Documents and URLs go to the desktop's opener, found on the PATH like any program.
    ArgumentRecorder(dir, "xdg-open");
    // The test folder goes first on the PATH, so the recorder named xdg-open is found ahead of an
    // installed one.
    const EnvironmentVariable path("PATH", dir.path().toUtf8() + ":" + qgetenv("PATH"));
    const QString document = dir.filePath("bill 1.pdf");
    WriteFile(document, "%PDF");
    // An empty verb opens the document, and the blank in its name must not split it into two
    // arguments.
    EXPECT_EQ(ShellExecuteVerb(document, "", "", ""), SE_STARTED);
    ASSERT_TRUE(WaitForFile(dir.filePath("xdg-open.out")));
    EXPECT_EQ(ReadFile(dir.filePath("xdg-open.out")), document.toUtf8() + "\n");
    // Without this, the next wait would end at once on the output of the previous call.
    QFile::remove(dir.filePath("xdg-open.out"));
    EXPECT_EQ(ShellExecuteVerb("https://login.example.com/authorize?a=1&b=2", "", "", "Open"), SE_STARTED);
    ASSERT_TRUE(WaitForFile(dir.filePath("xdg-open.out")));
    EXPECT_EQ(ReadFile(dir.filePath("xdg-open.out")), "https://login.example.com/authorize?a=1&b=2\n");

    EXPECT_EQ(ShellExecuteVerb(dir.filePath("missing.pdf"), "", "", "open"), SE_ERR_FNF);
    EXPECT_EQ(ShellExecuteVerb(document, "", "", "print"), SE_ERR_NOASSOC);
}

TEST(PathToUNC, LocalPathsStayAsTheyAre)
{
    EXPECT_EQ(PathToUNC("/srv/updates"), "/srv/updates");
    EXPECT_EQ(PathToUNC("/srv/updates/"), "/srv/updates/");
    // Dot segments are resolved in the text of the path; a relative path becomes absolute, and a
    // trailing slash survives.
    EXPECT_EQ(PathToUNC("/srv/./updates/../updates"), "/srv/updates");
    EXPECT_EQ(PathToUNC("updates"), QDir::current().filePath("updates"));
    EXPECT_EQ(PathToUNC(""), "");
}

TEST(SessionAndHost, UserNameRemoteSessionAndAddress)
{
    const passwd* entry = getpwuid(geteuid());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(GetWindowsUserName(), QString::fromLocal8Bit(entry->pw_name));

    {
        // Removes all three variables, so the first check also holds when the tests themselves run
        // in a remote session.
        const EnvironmentVariable a("SSH_CONNECTION", QByteArray()), b("SSH_CLIENT", QByteArray()), c("XRDP_SESSION", QByteArray());
        EXPECT_FALSE(IsRemoteSession());
        const EnvironmentVariable ssh("SSH_CONNECTION", "10.0.0.5 51000 10.0.0.9 22");
        EXPECT_TRUE(IsRemoteSession());
    }

    // Either outcome is accepted, since it depends on the network of the computer: success must
    // give a usable IPv4 address, failure an explanation.
    QString host, address, error;
    if (GetLocalIP(host, address, error)) {
        EXPECT_EQ(host, QSysInfo::machineHostName());
        EXPECT_TRUE(QRegularExpression("^\\d{1,3}(\\.\\d{1,3}){3}$").match(address).hasMatch()) << address.toStdString();
        // A datagram socket bound to that address works: it is one of this computer's own.
        QUdpSocket socket;
        EXPECT_TRUE(socket.bind(QHostAddress(address), 0)) << address.toStdString();
    } else {
        EXPECT_FALSE(error.isEmpty()); // no network and a host name that does not resolve
    }
}

TEST(GetExeVersion, PartsOfTheProgramVersion)
{
    const QString saved = QCoreApplication::applicationVersion();
    // Missing parts count as 0, so "7.1" gives 7.1.0.0. A part that is no number, a fifth part, or
    // 70000, which does not fit in 16 bits, turns the whole version into 0.0.0.0.
    const std::pair<QString, QString> cases[] = {
        {"1.2.3.4", "1.2.3.4"}, {"7.1", "7.1.0.0"}, {"", "0.0.0.0"}, {"1.x.3.4", "0.0.0.0"}, {"1.2.3.4.5", "0.0.0.0"},
        {"70000.1.1.1", "0.0.0.0"},
    };
    for (const auto& [set, text] : cases) {
        QCoreApplication::setApplicationVersion(set);
        EXPECT_EQ(GetExeVersion(), text) << set.toStdString();
    }
    QCoreApplication::setApplicationVersion("3.0.1.17");
    ExeVersion parts;
    ASSERT_TRUE(GetExeVersionParts(parts));
    EXPECT_EQ(parts.major, 3);
    // The build is the fourth part of the version, not the third.
    EXPECT_EQ(parts.build, 17);
    QCoreApplication::setApplicationVersion("bad");
    EXPECT_FALSE(GetExeVersionParts(parts));
    QCoreApplication::setApplicationVersion(saved);
}
