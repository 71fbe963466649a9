#include "desktop/core/Presence.h"

#include "desktop/core/CoreRoutines.h"
#include "desktop/core/FBDefaultLibrary.h"
#include "maker/AnsiText.h"
#include "maker/ZYNFiles.h"
#include "maker/zynTaskDialog.h"
#include "platform/ini/IniFile.h"

#include <QNetworkDatagram>
#include <QUdpSocket>

namespace desktop {

QString EntryFormWarnings;

namespace {

const QString kQueryCode = QStringLiteral("54");
const QString kAnswerCode = QStringLiteral("50");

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

Presence::Presence(QObject* parent) : QObject(parent), OwnAddress(localAddress), m_socket(new QUdpSocket(this))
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
    m_socket->bind(QHostAddress::AnyIPv4, static_cast<quint16>(port == 0 ? DefaultBroadcastPort : port),
                   QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint);
}

bool Presence::Active() const { return m_socket->state() == QAbstractSocket::BoundState; }

void Presence::SendQuery()
{
    if (!Active())
        return;
    EntryFormWarnings.clear();
    broadcast(kQueryCode + QStringLiteral("|Entry Form Open|") + OwnAddress());
}

bool Presence::WarnEntryFormOpen()
{
    if (EntryFormWarnings.trimmed().isEmpty())
        return false;
    maker::ShowTaskMessage(QString(), QString(),
                           QStringLiteral("Warning: You may have at least one user in the Entry Form\r\r") + EntryFormWarnings,
                           maker::cbOK, maker::tiWarning, maker::mrOK);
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
    if (msg.code.trimmed() == kQueryCode && EntryFormOpen && EntryFormOpen())
        broadcast(kAnswerCode + QStringLiteral("|Yes I have the time entry screen open|") + own);
    if (msg.code.trimmed() == kAnswerCode)
        EntryFormWarnings += QStringLiteral("User on IP Address ") + msg.address + QStringLiteral(" has Time entry form open\r");
}

void Presence::broadcast(const QString& text)
{
    const quint16 port = static_cast<quint16>(m_port == 0 ? DefaultBroadcastPort : m_port);
    m_socket->writeDatagram(maker::ToAnsi(text), m_broadcastAddress, port);
}

void Presence::readPending()
{
    while (m_socket->hasPendingDatagrams())
        zynUDPServerUDPRead(m_socket->receiveDatagram().data());
}

} // namespace desktop
