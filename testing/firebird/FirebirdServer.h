#pragma once
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace testing_support {

// A real Firebird server for the tests that need one: passwords checked, users refused, several
// workstations connected through the network layer. The embedded engine that most tests use can
// show none of these.
//
// The installed server binary (firebird3.0-server: /usr/sbin/firebird) runs from a temporary root
// of its own: firebird.conf copied from the installation with a port the system chose, bound to
// 127.0.0.1, its own lock and temporary folders, and a copy of the installation's security
// database in which SYSDBA has the password TempDatabase::password(). The installation's plugins,
// character sets and messages are linked in. The server is stopped by its process id when the
// object goes; nothing of the installation is changed. See testing/firebird/README.md.
//
// Use a database through the server only (path()); a file the embedded engine of the test holds
// open must not be opened by the server at the same time.
class FirebirdServer {
public:
    // Starts the server and waits until it answers; raises std::runtime_error when it cannot.
    FirebirdServer();
    ~FirebirdServer();
    FirebirdServer(const FirebirdServer&) = delete;
    FirebirdServer& operator=(const FirebirdServer&) = delete;

    // False when the server binary is not installed.
    static bool Installed();

    int port() const { return m_port; }
    // The server's address as the program's settings give it: "127.0.0.1/<port>".
    QString address() const;
    // The connection path of a database file on this server.
    QString path(const QString& databaseFile) const;
    // Adds a server user (or sets his password), as SYSDBA through the server.
    void addUser(const QString& name, const QString& password) const;
    // A port on which nothing listens, for unreachable-server cases.
    static int closedPort();

private:
    void prepareRoot();
    void copySecurityDatabase();
    void setAdministratorPassword();
    void start();
    QProcessEnvironment environment() const;

    std::unique_ptr<QTemporaryDir> m_root;
    QProcess m_server;
    int m_port = 0;
};

} // namespace testing_support
