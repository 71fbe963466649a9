#include "desktop/core/Presence.h"

#include "desktop/core/CoreRoutines.h"
#include "desktop/core/FBDefaultLibrary.h"
#include "maker/AnsiText.h"
#include "maker/ZYNFiles.h"
#include "maker/zynTaskDialog.h"
#include "platform/ini/IniFile.h"

#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QUdpSocket>

#include <chrono>

namespace desktop {

QString EntryFormWarnings;

namespace {

const QString kQueryCode = QStringLiteral("54");
const QString kAnswerCode = QStringLiteral("50");

qint64 steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The address to listen on: the broadcast address itself when it is that of a local network, so
// that only broadcasts on that network reach the listener; any address otherwise.
QHostAddress listenAddress(const QHostAddress& broadcastAddress)
{
    for (const QNetworkInterface& nic : QNetworkInterface::allInterfaces()) {
        if (!(nic.flags() & QNetworkInterface::IsUp))
            continue;
        for (const QNetworkAddressEntry& entry : nic.addressEntries()) {
            if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            if (entry.broadcast() == broadcastAddress || broadcastAddress.isInSubnet(entry.ip(), entry.prefixLength()))
                return broadcastAddress;
        }
    }
    return QHostAddress(QHostAddress::AnyIPv4);
}

QString localAddress()
{
    QString host, address, error;
    maker::GetLocalIP(host, address, error);
    return address;
}

} // namespace

QHostAddress LoadBroadcastAddress(const QString& settingsFile)
{
    platform::ini::IniFile ini(settingsFile);
    const QHostAddress address(ini.ReadString(QStringLiteral("BroadCast"), QStringLiteral("BroadCast_Address"),
                                              QStringLiteral("255.255.255.255")).trimmed());
    return address.protocol() == QAbstractSocket::IPv4Protocol ? address : QHostAddress(QHostAddress::Broadcast);
}

Presence::Presence(QObject* parent)
    : QObject(parent), OwnAddress(localAddress), NowMs(steadyMs), m_socket(new QUdpSocket(this)), m_sender(new QUdpSocket(this))
{
    connect(m_socket, &QUdpSocket::readyRead, this, &Presence::readPending);
}

Presence::~Presence() = default;

void Presence::Start(int port, const QHostAddress& broadcastAddress)
{
    m_socket->close();
    m_port = port;
    m_broadcastAddress = broadcastAddress;
    if (port == -1)
        return;
    // Every program of the workstation listens on the same port.
    m_socket->bind(listenAddress(broadcastAddress), static_cast<quint16>(port == 0 ? DefaultBroadcastPort : port),
                   QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint);
}

bool Presence::Active() const { return m_socket->state() == QAbstractSocket::BoundState; }

void Presence::SendQuery()
{
    if (!Active())
        return;
    EntryFormWarnings.clear();
    m_lastQueryMs = NowMs();
    broadcast(kQueryCode + QStringLiteral("|Entry Form Open|") + OwnAddress());
}

bool Presence::WarnEntryFormOpen()
{
    if (EntryFormWarnings.trimmed().isEmpty())
        return false;
    maker::ShowTaskMessage(QString(), QString(),
                           QStringLiteral("Warning: You may have at least one user in the Entry Form\r\r") + EntryFormWarnings,
                           maker::cbOK, maker::tiInformation, maker::mrOK);
    EntryFormWarnings.clear();
    SendQuery();
    return true;
}

void Presence::zynUDPServerUDPRead(const QByteArray& datagram)
{
    const QString own = OwnAddress();
    const TBroadcastMsg msg = SplitBroadcastMessage(maker::FromAnsi(datagram));
    if (msg.address.trimmed() == own.trimmed())
        return; // our own broadcast
    const qint64 now = NowMs();
    if (msg.code.trimmed() == kQueryCode) {
        // Answers to this query, from whichever workstation asked, count for a while.
        m_lastQueryMs = now;
        if (now - m_lastAnswerMs >= kQueryAnswerGapMs && EntryFormOpen) {
            m_lastAnswerMs = now;
            if (EntryFormOpen())
                broadcast(kAnswerCode + QStringLiteral("|Yes I have the time entry screen open|") + own);
        }
    }
    if (msg.code.trimmed() == kAnswerCode && now - m_lastQueryMs <= kAnswerWindowMs)
        collectAnswer(msg.address);
}

void Presence::collectAnswer(const QString& senderAddress)
{
    // A sender is a dotted IPv4 address; anything else is no workstation's answer.
    const QString address = senderAddress.trimmed();
    if (QHostAddress(address).protocol() != QAbstractSocket::IPv4Protocol)
        return;
    const QString line = QStringLiteral("User on IP Address ") + address + QStringLiteral(" has Time entry form open\r");
    if (EntryFormWarnings.count(u'\r') >= kMaxWarningLines || EntryFormWarnings.contains(line))
        return;
    EntryFormWarnings += line;
}

void Presence::broadcast(const QString& text)
{
    const quint16 port = static_cast<quint16>(m_port == 0 ? DefaultBroadcastPort : m_port);
    m_sender->writeDatagram(maker::ToAnsi(text), m_broadcastAddress, port);
}

void Presence::readPending()
{
    while (m_socket->hasPendingDatagrams())
        zynUDPServerUDPRead(m_socket->receiveDatagram().data());
}

} // namespace desktop
