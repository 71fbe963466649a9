/*
 * Runs a helper process and exchanges one text line per request with it over its standard input
 * and output, each call waiting for its reply before returning.
 */
#include "ProbeProcess.h"

#include <QFile>
#include <stdexcept>

ProbeProcess::ProbeProcess()
{
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QStringLiteral(BTRIEVE_PROBE), {});
    if (!process_.waitForStarted())
        throw std::runtime_error("btrieve_probe did not start");
}

ProbeProcess::~ProbeProcess()
{
    if (process_.state() != QProcess::NotRunning) {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(10000))
            kill();
    }
}

ProbeReply ProbeProcess::send(const QByteArray& line)
{
    process_.write(line + '\n');
    // Data may arrive in pieces, so waiting goes on until a whole line is there; the 30 seconds
    // count anew for each piece.
    while (!process_.canReadLine()) {
        if (!process_.waitForReadyRead(30000))
            throw std::runtime_error("btrieve_probe did not answer");
    }
    const QList<QByteArray> parts = process_.readLine().trimmed().split(' ');
    ProbeReply r;
    r.status = parts.value(0).toInt();
    r.data = parts.value(1) == "-" ? QByteArray() : QByteArray::fromHex(parts.value(1));
    r.key = QByteArray::fromHex(parts.value(2));
    return r;
}

ProbeReply ProbeProcess::call(int operation, int block, int keyNumber, const QByteArray& key,
                              const QByteArray& data, int dataLength)
{
    // An empty buffer is sent as a dash, because the fields are parted by blanks and an empty one
    // would leave a gap.
    auto hex = [](const QByteArray& b) { return b.isEmpty() ? QByteArray("-") : b.toHex(); };
    return send(QByteArray::number(operation) + ' ' + QByteArray::number(block) + ' ' +
                QByteArray::number(keyNumber) + ' ' + hex(key) + ' ' + hex(data) + ' ' +
                QByteArray::number(dataLength));
}

ProbeReply ProbeProcess::open(int block, const QString& path, const QByteArray& owner)
{
    // Operation 0 takes the path as key and the owner name as data, both zero-terminated; the
    // length counts that zero.
    return call(0, block, 0, QFile::encodeName(path) + '\0', owner + '\0', owner.size() + 1);
}

void ProbeProcess::setLockWait(int milliseconds) { send("lockwait " + QByteArray::number(milliseconds)); }

void ProbeProcess::kill()
{
    process_.kill();
    process_.waitForFinished(10000);
}
