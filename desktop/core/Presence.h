#pragma once
// The presence protocol: before a billing run the billing windows ask, by a UDP broadcast, whether a
// timesheet window is open on another workstation; every workstation with one open answers, and every
// workstation collects the answers in EntryFormWarnings.
//   query:  "54|Entry Form Open|" + sender address
//   answer: "50|Yes I have the time entry screen open|" + sender address
// The port is BroadcastPort (-1: off on this workstation); the broadcast address is a setting
// ([BroadCast] BroadCast_Address, "255.255.255.255") so that tests stay on loopback.
// Anyone on the network can send these datagrams, so what one costs is bounded: answers count only
// for a few seconds after a query was heard, once per sender address and up to a small number of
// lines; a query is answered (and the timesheet window raised) at most once a second; and when
// the broadcast address belongs to a local network the listener hears only broadcasts to it.
#include <QHostAddress>
#include <QObject>
#include <functional>
#include <limits>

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
    // A monotonic clock in milliseconds; tests set their own.
    std::function<qint64()> NowMs;

    static constexpr qint64 kAnswerWindowMs = 5000; // answers count this long after a query
    static constexpr qint64 kQueryAnswerGapMs = 1000; // at most one answer to queries in this time
    static constexpr int kMaxWarningLines = 32;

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
    void collectAnswer(const QString& senderAddress);

    QUdpSocket* m_socket; // the listener
    QUdpSocket* m_sender;
    QHostAddress m_broadcastAddress;
    int m_port = -1;
    qint64 m_lastQueryMs = std::numeric_limits<qint64>::min() / 2;
    qint64 m_lastAnswerMs = std::numeric_limits<qint64>::min() / 2;
};

} // namespace desktop
