#pragma once
// Files, shell, processes, network and the update description.
#include <QString>
#include <QStringList>

namespace maker {

// Mode 0 appends the separator when the (trimmed) path does not end in one; mode 1 removes one.
// "/" is the separator; "\" is accepted as one. Other modes and the empty path change nothing.
QString FixTrailingBackslash(const QString& path, int mode);

// Results of ShellExecuteVerb: above 32 is success, the rest are the shell's error codes.
enum ShellResult : int { SE_ERR_FNF = 2, SE_ERR_ACCESSDENIED = 5, SE_ERR_NOASSOC = 31, SE_STARTED = 33 };
// The default action ("open" or an empty verb) on a file, folder or URL: a program file is started with
// the parameters split into arguments (never through a shell) in the given folder; anything else opens
// in the desktop's application for it (xdg-open). Other verbs have no association here.
int ShellExecuteVerb(const QString& fileName, const QString& parameters, const QString& folder, const QString& verb);

// Starts a program with an argument vector in the current folder and environment; with wait, returns
// once it ended. True when it started.
bool LaunchProcess(const QString& program, const QStringList& arguments, bool wait);

// Starts a program that lives on by itself (it outlives this one), with an argument vector, in the
// folder given (the current one when empty) and this process's environment. It inherits standard
// input, output and error and no other open file: a company database's files and locks stay with
// the program that opened them. True when the program was started (false when it cannot be run).
bool StartDetached(const QString& program, const QStringList& arguments, const QString& folder = QString());

// Makes the folder, and every missing folder above it, readable by the user alone (0700); an existing
// folder is made so too. False when it cannot be made or is not the user's to change.
bool MakePrivateFolder(const QString& folder);

// The path as other workstations reach it: absolute and clean (network shares are mounted into the tree).
QString PathToUNC(const QString& path);

// The log-in name of the user; "User" when it cannot be read.
QString GetWindowsUserName();
// True inside a remote session (SSH, xrdp).
bool IsRemoteSession();
// The host name and the computer's IPv4 address as dotted text: that of the interface outgoing datagrams
// use (a host name often looks up to a loopback address), else the host name's first address.
// False and an error text when either is missing.
bool GetLocalIP(QString& hostName, QString& address, QString& errorText);

// The running program's version (QCoreApplication::applicationVersion, "major.minor.release.build").
struct ExeVersion {
    quint16 major = 0, minor = 0, release = 0, build = 0;
};
bool GetExeVersionParts(ExeVersion& version); // false when the version cannot be read
QString GetExeVersion();                       // "%d.%d.%d.%d"; "0.0.0.0" when it cannot be read

// The update description "zynUpdate.ini" in folder (name matched without regard to case): the value of
// line 1 is the published version, that of line 2 the cabinet file name (each after the first "=").
// False when the file is missing or unreadable, or when the cabinet is not a plain file name.
bool ReadUpdateInfo(const QString& folder, QString& version, QString& cabinet);

// True when mail goes through the Office365 sender: a port is set and the host names Outlook or Office365.
bool IsOffice365Host(const QString& mailHost, int oauth2Port);

} // namespace maker
