/*
 * Handles paths, starts programs, makes private folders, and reads facts about the user, the
 * computer and the program's version. Starts that do not wait all end in StartDetached, which
 * ShellExecuteVerb and LaunchProcess call; it forks twice and learns through a pipe whether the
 * program could be run. Folder names are joined to file names through FixTrailingBackslash.
 * Failures come back as a false, empty or fallback value, or as a shell error code, and it is for
 * the caller to check them.
 */
#include "maker/ZYNFiles.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <arpa/inet.h>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace maker {

namespace {

bool IsSeparator(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

// The value after the first "=" of a line; a line without "=" counts whole.
QString ValueOfLine(const QString& line)
{
    // Only the first "=" splits: "a=b=c" gives "b=c".
    const int eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? line : line.mid(eq + 1);
}

// A cabinet named by the update description must stay inside the update folder.
bool IsPlainFileName(const QString& name)
{
    const QString trimmed = name.trimmed();
    // The colon is refused as well, since it would mark a drive.
    return !trimmed.contains(QLatin1Char('/')) && !trimmed.contains(QLatin1Char('\\')) && !trimmed.contains(QLatin1Char(':'))
           && trimmed != QLatin1String(".") && trimmed != QLatin1String("..");
}

// The IPv4 address of the interface that outgoing datagrams leave by: a datagram socket is routed
// towards a documentation address (nothing is sent) and asked for its own end.
QString OutgoingAddress()
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return {};
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(9);
    inet_pton(AF_INET, "198.51.100.1", &target.sin_addr);
    sockaddr_in own{};
    socklen_t length = sizeof(own);
    // Connecting a datagram socket only fixes its route and local address; getsockname has that
    // address to tell only afterwards.
    const bool routed = ::connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof(target)) == 0
                        && getsockname(fd, reinterpret_cast<sockaddr*>(&own), &length) == 0;
    close(fd);
    char text[INET_ADDRSTRLEN] = {};
    return routed && inet_ntop(AF_INET, &own.sin_addr, text, sizeof(text)) ? QString::fromLatin1(text) : QString();
}

// The first IPv4 address the host name looks up to.
QString FirstAddressOf(const char* host)
{
    addrinfo hints{};
    // Asking for IPv4 alone is what makes the cast to sockaddr_in below valid.
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found)
        return {};
    char text[INET_ADDRSTRLEN] = {};
    // The address lies inside the list, so it is turned into text before the list is freed.
    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr, text, sizeof(text));
    freeaddrinfo(found);
    return QString::fromLatin1(text);
}

} // namespace

QString FixTrailingBackslash(const QString& path, int mode)
{
    // Measured without blanks, so that one after the separator does not hide it: "data/ " is
    // unchanged in mode 0 and becomes "data" in mode 1.
    const int last = path.trimmed().size();
    if (last == 0 || last > path.size())
        return path;
    const bool endsInSeparator = IsSeparator(path.at(last - 1));
    if (mode == 0 && !endsInSeparator)
        return path + QLatin1Char('/');
    if (mode == 1 && endsInSeparator)
        return path.left(last - 1);
    return path;
}

int ShellExecuteVerb(const QString& fileName, const QString& parameters, const QString& folder, const QString& verb)
{
    if (!verb.isEmpty() && verb.compare(QLatin1String("open"), Qt::CaseInsensitive) != 0)
        return SE_ERR_NOASSOC;
    const QUrl url(fileName);
    const bool isUrl = url.isValid() && url.scheme().size() > 1; // "c:" is a drive, not a scheme
    const QFileInfo file(fileName);
    if (!isUrl && !file.exists())
        return SE_ERR_FNF;
    bool started = false;
    // A folder may carry the execute bit too, hence the test for a plain file. The absolute path
    // matters because the new process changes to the given folder before it runs the program.
    if (!isUrl && file.isFile() && file.isExecutable())
        started = StartDetached(file.absoluteFilePath(), QProcess::splitCommand(parameters), folder);
    else
        started = StartDetached(QStringLiteral("xdg-open"), {isUrl ? fileName : file.absoluteFilePath()}, folder);
    return started ? SE_STARTED : SE_ERR_ACCESSDENIED;
}

bool LaunchProcess(const QString& program, const QStringList& arguments, bool wait)
{
    if (!wait)
        return StartDetached(program, arguments);
    QProcess process;
    // The program writes straight to this process's output and error, so nothing gathers in pipes
    // that no one reads.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, arguments);
    // -1 sets no time limit, here and below: the calling thread is held until the program ends.
    // Its exit code is not looked at, so true says only that it ran.
    if (!process.waitForStarted(-1))
        return false;
    process.waitForFinished(-1);
    return true;
}

namespace {

// Marks every descriptor from 3 up close-on-exec. Runs between fork and exec: system calls only.
void CloseOnExecAbove2()
{
    // Marked rather than closed, because the report pipe must stay usable until the exec. Where
    // the kernel refuses this call, the loop below marks the descriptors one by one.
    if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0)
        return;
    rlimit limit{};
    const rlim_t last = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                            ? limit.rlim_cur
                            : rlim_t(65536);
    // The bound at INT_MAX keeps the cast to int valid; numbers that are not open fail F_GETFD and
    // are passed over.
    for (rlim_t fd = 3; fd < last && fd <= rlim_t(INT_MAX); ++fd) {
        const int flags = ::fcntl(int(fd), F_GETFD);
        if (flags >= 0)
            ::fcntl(int(fd), F_SETFD, flags | FD_CLOEXEC);
    }
}

} // namespace

// Forks twice: the first child ends at once and is reaped here, while the grandchild runs the
// program and is left to the system. The call returns when the exec has succeeded or failed,
// without waiting for the program to end.
bool StartDetached(const QString& program, const QStringList& arguments, const QString& folder)
{
    // Everything the child needs is made before the fork: after it, only system calls.
    const QString path = program.contains(QLatin1Char('/')) ? QFileInfo(program).absoluteFilePath()
                                                            : QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        return false;
    const QByteArray file = QFile::encodeName(path);
    // The program sees the name as the caller gave it as its first argument, though the resolved
    // path is what runs.
    QList<QByteArray> argumentBytes{QFile::encodeName(program)};
    for (const QString& argument : arguments)
        argumentBytes << argument.toLocal8Bit();
    // These pointers lead into argumentBytes, which must stay alive and unchanged until the exec.
    std::vector<char*> argv;
    for (QByteArray& a : argumentBytes)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const QByteArray directory = QFile::encodeName(folder);

    // The grandchild reports a failed exec through this pipe; a successful one closes it.
    int report[2];
    // Close-on-exec is what lets a successful exec close the grandchild's write end by itself.
    if (::pipe2(report, O_CLOEXEC) != 0)
        return false;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return false;
    }
    if (child == 0) {
        ::setsid();
        const pid_t grandchild = ::fork();
        // _exit skips the exit handlers and buffered output copied from the parent, which would
        // otherwise run or be written twice.
        if (grandchild > 0)
            ::_exit(0); // the grandchild lives on without a parent to wait for it
        int error = 0;
        // When the second fork fails, it is the first child that goes on here and reports the
        // error.
        if (grandchild < 0) {
            error = errno;
        } else {
            CloseOnExecAbove2();
            if (!directory.isEmpty() && ::chdir(directory.constData()) != 0) {
                error = errno;
            } else {
                ::execv(file.constData(), argv.data());
                error = errno;
            }
        }
        while (::write(report[1], &error, sizeof error) < 0 && errno == EINTR) {
        }
        ::_exit(127);
    }
    ::close(report[1]);
    int status = 0;
    // Reaps the first child so that it does not stay behind as a zombie; it ends right after its
    // fork, so the wait is short.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t got;
    // Blocks until every write end is closed or an error number arrives. The parent's own write
    // end had to be closed before this, or the end of the pipe would never come.
    while ((got = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    // Nothing read means that the exec closed the pipe; an error number means that the program did
    // not start.
    return got == 0;
}

bool MakePrivateFolder(const QString& folder)
{
    constexpr QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    const QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    QStringList missing;
    // Climbs to the first folder that exists and lists the missing ones from the top down: with
    // only "/a" there, "/a/b/c" gives "/a/b", then "/a/b/c". The root is its own parent, which
    // ends the climb.
    for (QString level = path; !QFileInfo::exists(level);) {
        missing.prepend(level);
        const QString up = QFileInfo(level).path();
        if (up == level)
            break;
        level = up;
    }
    for (const QString& level : missing) {
        // Another process may make the same folder at the same time.
        if (!QDir().mkdir(level, ownerOnly) && !QFileInfo(level).isDir())
            return false;
    }
    // Sets the mode on a folder that already existed as well; existing folders above it keep
    // theirs.
    return QFileInfo(path).isDir() && QFile::setPermissions(path, ownerOnly);
}

QString PathToUNC(const QString& path)
{
    if (path.trimmed().isEmpty())
        return path;
    // cleanPath drops a final separator, so it is noted first and put back after.
    const bool trailing = IsSeparator(path.at(path.size() - 1));
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    return trailing ? FixTrailingBackslash(clean, 0) : clean;
}

QString GetWindowsUserName()
{
    QString name;
    // The effective user counts, which may differ from the one who logged in; USER is asked only
    // when the account has no entry.
    if (const passwd* entry = getpwuid(geteuid()))
        name = QString::fromLocal8Bit(entry->pw_name);
    if (name.isEmpty())
        name = qEnvironmentVariable("USER");
    return name.isEmpty() ? QStringLiteral("User") : name.left(254);
}

bool IsRemoteSession()
{
    for (const char* variable : {"SSH_CONNECTION", "SSH_CLIENT", "XRDP_SESSION"})
        if (!qEnvironmentVariableIsEmpty(variable))
            return true;
    return false;
}

bool GetLocalIP(QString& hostName, QString& address, QString& errorText)
{
    char buffer[101] = {};
    // One byte less than the buffer is offered, so the zero at the end survives a name that is cut
    // short.
    if (gethostname(buffer, sizeof(buffer) - 1) != 0) {
        errorText = QStringLiteral("The host name cannot be read: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    // Set before the address is looked for, so the caller has the host name even when the result
    // is false.
    hostName = QString::fromLocal8Bit(buffer);
    address = OutgoingAddress();
    if (address.isEmpty())
        address = FirstAddressOf(buffer);
    if (address.isEmpty()) {
        errorText = QStringLiteral("The address of host %1 cannot be found").arg(hostName);
        return false;
    }
    return true;
}

bool GetExeVersionParts(ExeVersion& version)
{
    const QStringList parts = QCoreApplication::applicationVersion().split(QLatin1Char('.'));
    if (parts.size() > 4)
        return false;
    quint16 values[4] = {};
    for (int i = 0; i < parts.size(); ++i) {
        bool ok = false;
        values[i] = parts[i].toUShort(&ok);
        if (!ok)
            return false;
    }
    version = {values[0], values[1], values[2], values[3]};
    return true;
}

QString GetExeVersion()
{
    ExeVersion v;
    // The result can be ignored: on failure v keeps its zeros.
    GetExeVersionParts(v);
    return QStringLiteral("%1.%2.%3.%4").arg(v.major).arg(v.minor).arg(v.release).arg(v.build);
}

bool ReadUpdateInfo(const QString& folder, QString& version, QString& cabinet)
{
    // Name filters ignore case by default, so several spellings may match; the first in name order
    // is taken.
    const QStringList matches = QDir(FixTrailingBackslash(folder, 0))
                                    .entryList({QStringLiteral("zynUpdate.ini")}, QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase);
    if (matches.isEmpty())
        return false;
    QFile file(FixTrailingBackslash(folder, 0) + matches.first());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QStringList lines;
    while (lines.size() < 2 && !file.atEnd())
        lines << QString::fromUtf8(file.readLine()).remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
    // A failed read also yields an empty line, so the error is checked before the lines are used.
    if (file.error() != QFile::NoError)
        return false;
    const QString newVersion = lines.size() > 0 ? ValueOfLine(lines[0]) : QString();
    const QString newCabinet = lines.size() > 1 ? ValueOfLine(lines[1]) : QString();
    if (!IsPlainFileName(newCabinet)) {
        qWarning().noquote() << "zynUpdate.ini names a cabinet outside its folder, refused:" << newCabinet;
        return false;
    }
    // Both results are set only here, after every check, so a false return leaves the caller's
    // values as they were.
    version = newVersion;
    cabinet = newCabinet;
    return true;
}

bool IsOffice365Host(const QString& mailHost, int oauth2Port)
{
    if (oauth2Port == 0)
        return false;
    const QString host = mailHost.toUpper();
    return host.contains(QLatin1String("OUTLOOK")) || host.contains(QLatin1String("OFFICE365"));
}

} // namespace maker
