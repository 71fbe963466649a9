#pragma once
// Drives the btrieve_probe helper: another client, in another process.
#include <QByteArray>
#include <QProcess>

struct ProbeReply {
    int status = -1;
    QByteArray data;
    QByteArray key;
};

class ProbeProcess {
public:
    ProbeProcess();
    ~ProbeProcess();

    ProbeReply call(int operation, int block, int keyNumber, const QByteArray& key,
                    const QByteArray& data, int dataLength);
    ProbeReply open(int block, const QString& path, const QByteArray& owner = {});
    void setLockWait(int milliseconds);
    // Ends the process at once, as a crash would.
    void kill();

private:
    ProbeReply send(const QByteArray& line);
    QProcess process_;
};
