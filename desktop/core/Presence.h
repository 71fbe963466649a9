#pragma once
// The presence protocol: before a billing run the billing windows ask, by a UDP broadcast, whether a
// timesheet window is open on another workstation; every workstation with one open answers, and every
// workstation collects the answers in EntryFormWarnings.
//   query:  "54|Entry Form Open|" + sender address
//   answer: "50|Yes I have the time entry screen open|" + sender address
// The port is BroadcastPort (-1: off on this workstation); the broadcast address is a setting
// ([BroadCast] BroadCast_Address, "255.255.255.255") so that tests stay on loopback.
#include <QHostAddress>
#include <QObject>
#include <functional>

class QUdpSocket;

namespace desktop {

// The collected answers, one line each: "User on IP Address <address> has Time entry form open" + CR.
extern QString EntryFormWarnings;

// [BroadCast] BroadCast_Address of the settings file; 255.255.255.255 when missing or not an address.
QHostAddress LoadBroadcastAddress(const QString& settingsFile);

// The listener and sender of the main window (zynUDPServer and zynUDPClient in one socket).
class Presence : public QObject {
    Q_OBJECT
public:
    explicit Presence(QObject* parent = nullptr);
    ~Presence() override;

    // Whether this workstation's timesheet window ("frmTSEntry") is open; the main window's test
    // also brings that window to the front. Unset: never open.
    std::function<bool()> EntryFormOpen;
    // The own address as the datagrams carry it; by default that of the outgoing interface
    // (GetLocalIP), empty when it cannot be found.
    std::function<QString()> OwnAddress;

    // Switches listener and sender on at the port (-1 leaves them off). A port that cannot be taken
    // leaves them off; the workstation then neither answers nor warns.
    void Start(int port, const QHostAddress& broadcastAddress = QHostAddress::Broadcast);
    bool Active() const;
    int Port() const { return m_port; }

    // A billing window's query: clears EntryFormWarnings and broadcasts "54".
    void SendQuery();
    // Before a billing step: when answers were collected, shows them as a warning, clears them and
    // asks again. True when it warned.
    bool WarnEntryFormOpen();

    // The handler of one received datagram (run on the main thread).
    void zynUDPServerUDPRead(const QByteArray& datagram);

private:
    void broadcast(const QString& text);
    void readPending();

    QUdpSocket* m_socket;
    QHostAddress m_broadcastAddress;
    int m_port = -1;
};

} // namespace desktop
