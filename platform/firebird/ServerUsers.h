#pragma once
#include <QString>

namespace platform::firebird {

// The server's user administration through its services manager. service is "service_mgr" for
// this machine's engine, else "host:service_mgr" (or "host/port:service_mgr").
// Every call attaches, does its work and detaches; failures raise FbError with the server's message.
class ServerUsers {
public:
    ServerUsers(QString service, QString user, QString password);

    bool Exists(const QString& userName) const;
    void Add(const QString& userName, const QString& password, const QString& firstName) const;
    // Changes the password (and first name) of userName; attach as that user to prove the old one.
    void Modify(const QString& userName, const QString& password, const QString& firstName) const;
    void Delete(const QString& userName) const;

private:
    QString m_service;
    QString m_user;
    QString m_password;
};

} // namespace platform::firebird
