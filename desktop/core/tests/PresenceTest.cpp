#include "desktop/core/Presence.h"
#include "desktop/core/tests/WidgetTestApp.h"

#include "maker/zynTaskDialog.h"
#include "platform/ini/IniFile.h"

#include <QNetworkDatagram>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>
#include <gtest/gtest.h>

using namespace desktop;

namespace {

// Loopback stands in for the practice's network: its broadcast address reaches every socket that
// shares the port.
const QHostAddress kLoopbackBroadcast(QStringLiteral("127.255.255.255"));
const QByteArray kSentinel = "99|sentinel|test";

class PresenceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EntryFormWarnings.clear();
        // The observer takes a free port from the system and hears whatever goes over it.
        ASSERT_TRUE(observer.bind(QHostAddress::AnyIPv4, 0, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint));
        port = observer.localPort();
    }

    void startWorkstation(Presence& p, const QString& address, bool timesheetOpen)
    {
        p.OwnAddress = [address] { return address; };
        p.EntryFormOpen = [timesheetOpen] { return timesheetOpen; };
        p.Start(port, kLoopbackBroadcast);
        ASSERT_TRUE(p.Active());
    }

    // Another workstation's datagram.
    void send(const QByteArray& datagram)
    {
        QUdpSocket other;
        other.writeDatagram(datagram, kLoopbackBroadcast, port);
    }

    // Everything the observer hears up to the sentinel sent now; since every sender here runs on
    // this thread, what was sent before the sentinel arrives before it.
    QList<QByteArray> heardUntilSentinel()
    {
        send(kSentinel);
        QList<QByteArray> heard;
        const bool done = QTest::qWaitFor([&] {
            while (observer.hasPendingDatagrams()) {
                const QByteArray d = observer.receiveDatagram().data();
                if (d == kSentinel)
                    return true;
                heard << d;
            }
            return false;
        }, 10000);
        EXPECT_TRUE(done) << "the sentinel never came back";
        return heard;
    }

    // Waits until the workstation has handled everything that reached it (the sentinel included,
    // which every socket on the port receives together with the observer).
    static void drain(Presence& p)
    {
        const QUdpSocket* socket = p.findChild<QUdpSocket*>();
        EXPECT_TRUE(QTest::qWaitFor([socket] { return !socket->hasPendingDatagrams(); }, 10000));
    }

    std::unique_ptr<QApplication> app = desktop_tests::EnsureWidgetApp();
    QUdpSocket observer;
    quint16 port = 0;
};

} // namespace

TEST_F(PresenceTest, AQueryIsAnsweredOnlyWithTheTimesheetWindowOpenAndNeverFromItself)
{
    const QByteArray answer = "50|Yes I have the time entry screen open|10.0.0.1";
    const struct {
        const char* name;
        bool timesheetOpen;
        QByteArray datagram;
        QList<QByteArray> sent;
    } cases[] = {
        {"query, window open", true, "54|Entry Form Open|10.0.0.9", {answer}},
        {"any text with code 54", true, " 54 |something else|10.0.0.9", {answer}},
        {"query, window closed", false, "54|Entry Form Open|10.0.0.9", {}},
        {"own query", true, "54|Entry Form Open| 10.0.0.1 ", {}},
        {"no bars", true, "54", {}},
        {"other code", true, "53|Entry Form Open|10.0.0.9", {}},
    };
    for (const auto& c : cases) {
        Presence p;
        startWorkstation(p, "10.0.0.1", c.timesheetOpen);
        p.zynUDPServerUDPRead(c.datagram);
        EXPECT_EQ(heardUntilSentinel(), c.sent) << c.name;
        EXPECT_EQ(EntryFormWarnings, "") << c.name;
    }
}

TEST_F(PresenceTest, AnswersToAnotherWorkstationsQueryAreCollectedToo)
{
    Presence p;
    startWorkstation(p, "10.0.0.1", false);
    send("54|Entry Form Open|10.0.0.9"); // a third workstation asks
    send("50|Yes I have the time entry screen open|10.0.0.2");
    send("50|whatever|10.0.0.3");
    send("50|Yes I have the time entry screen open|10.0.0.1"); // our own answer
    ASSERT_TRUE(QTest::qWaitFor([] { return EntryFormWarnings.count('\r') == 2; }, 10000));
    heardUntilSentinel();
    drain(p);
    EXPECT_EQ(EntryFormWarnings, "User on IP Address 10.0.0.2 has Time entry form open\r"
                                 "User on IP Address 10.0.0.3 has Time entry form open\r");
}

TEST_F(PresenceTest, QueryAndAnswerBetweenTwoWorkstations)
{
    Presence billing, timesheet;
    startWorkstation(billing, "10.0.0.1", true); // its own query is not answered by itself
    startWorkstation(timesheet, "10.0.0.2", true);
    EntryFormWarnings = "old line\r";
    billing.SendQuery();
    EXPECT_EQ(EntryFormWarnings, "") << "a query starts a fresh collection";
    ASSERT_TRUE(QTest::qWaitFor([] { return !EntryFormWarnings.isEmpty(); }, 10000));
    EXPECT_EQ(heardUntilSentinel(), QList<QByteArray>({"54|Entry Form Open|10.0.0.1",
                                                         "50|Yes I have the time entry screen open|10.0.0.2"}));
    drain(billing);
    drain(timesheet);
    EXPECT_EQ(EntryFormWarnings, "User on IP Address 10.0.0.2 has Time entry form open\r")
        << "the answering workstation ignores its own answer";

    // Before the billing step: the warning, then a fresh query.
    maker::ScriptedTaskMessages messages;
    EXPECT_TRUE(billing.WarnEntryFormOpen());
    ASSERT_EQ(messages.asked().size(), 1);
    EXPECT_EQ(messages.asked()[0].content, "Warning: You may have at least one user in the Entry Form\r\r"
                                           "User on IP Address 10.0.0.2 has Time entry form open\r");
    EXPECT_EQ(messages.asked()[0].icon, maker::tiInformation);
    EXPECT_EQ(EntryFormWarnings, "");
    EXPECT_EQ(heardUntilSentinel().value(0), "54|Entry Form Open|10.0.0.1");
    EntryFormWarnings = "  \r";
    EXPECT_FALSE(billing.WarnEntryFormOpen()) << "blank warnings show nothing";
    EXPECT_EQ(messages.asked().size(), 1);
}

TEST_F(PresenceTest, PortMinusOneSwitchesTheProtocolOff)
{
    Presence p;
    p.OwnAddress = [] { return QStringLiteral("10.0.0.1"); };
    p.EntryFormOpen = [] { return true; };
    p.Start(-1, kLoopbackBroadcast);
    EXPECT_FALSE(p.Active());
    EntryFormWarnings = "kept\r";
    p.SendQuery();
    send("54|Entry Form Open|10.0.0.9");
    EXPECT_EQ(heardUntilSentinel(), QList<QByteArray>({"54|Entry Form Open|10.0.0.9"})) << "no query, no answer";
    EXPECT_EQ(EntryFormWarnings, "kept\r");
}

TEST(PresenceSettings, BroadcastAddressComesFromTheSettingsFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("vozurev.ini");
    EXPECT_EQ(LoadBroadcastAddress(file), QHostAddress(QHostAddress::Broadcast));
    const struct {
        const char* value;
        const char* expected;
    } cases[] = {{"192.168.1.255", "192.168.1.255"}, {" 127.255.255.255 ", "127.255.255.255"},
                 {"not an address", "255.255.255.255"}, {"::1", "255.255.255.255"}};
    for (const auto& c : cases) {
        platform::ini::IniFile ini(file);
        ini.WriteString("BroadCast", "BroadCast_Address", c.value);
        ini.UpdateFile();
        EXPECT_EQ(LoadBroadcastAddress(file).toString(), c.expected) << c.value;
    }
}

TEST_F(PresenceTest, AFloodOfDatagramsCostsLittle)
{
    Presence p;
    qint64 now = 1000000;
    int raised = 0;
    p.NowMs = [&now] { return now; };
    p.OwnAddress = [] { return QStringLiteral("10.0.0.1"); };
    p.EntryFormOpen = [&raised] { return ++raised, true; };
    p.Start(port, kLoopbackBroadcast);
    ASSERT_TRUE(p.Active());
    auto answer = [&p](const QString& address) {
        p.zynUDPServerUDPRead("50|Yes I have the time entry screen open|" + address.toLatin1());
    };

    // answers nobody asked for are not collected
    for (int i = 0; i < 5000; ++i)
        answer(QString("10.1.%1.%2").arg(i / 250).arg(i % 250));
    EXPECT_EQ(EntryFormWarnings, "");

    // after a query: one line per sender, a sender must be an address, and the lines are capped
    p.SendQuery();
    heardUntilSentinel();
    answer("10.0.0.2");
    answer("10.0.0.2");
    answer(" 10.0.0.2 ");
    answer(QString(60000, 'x'));
    answer("10.0.0.3" + QString(60000, ' '));
    EXPECT_EQ(EntryFormWarnings, "User on IP Address 10.0.0.2 has Time entry form open\r"
                                 "User on IP Address 10.0.0.3 has Time entry form open\r");
    for (int i = 0; i < 1000; ++i)
        answer(QString("10.2.%1.%2").arg(i / 250).arg(i % 250));
    EXPECT_EQ(EntryFormWarnings.count('\r'), Presence::kMaxWarningLines);
    EXPECT_LT(EntryFormWarnings.size(), 64 * Presence::kMaxWarningLines);

    // the answers of a query count for a while only
    EntryFormWarnings.clear();
    now += Presence::kAnswerWindowMs + 1;
    answer("10.0.0.4");
    EXPECT_EQ(EntryFormWarnings, "");

    // queries raise the timesheet window and are answered at most once a second
    for (int i = 0; i < 1000; ++i)
        p.zynUDPServerUDPRead("54|Entry Form Open|10.0.0.9");
    EXPECT_EQ(raised, 1);
    now += Presence::kQueryAnswerGapMs;
    p.zynUDPServerUDPRead("54|Entry Form Open|10.0.0.9");
    EXPECT_EQ(raised, 2);
    const QByteArray reply = "50|Yes I have the time entry screen open|10.0.0.1";
    EXPECT_EQ(heardUntilSentinel(), QList<QByteArray>({reply, reply}));
    // a query heard from another workstation opens the window for its answers here too
    answer("10.0.0.5");
    EXPECT_EQ(EntryFormWarnings, "User on IP Address 10.0.0.5 has Time entry form open\r");
}

TEST_F(PresenceTest, TheListenerHearsOnlyBroadcastsOfItsNetwork)
{
    Presence p;
    int raised = 0;
    p.OwnAddress = [] { return QStringLiteral("10.0.0.1"); };
    p.EntryFormOpen = [&raised] { return ++raised, false; };
    p.Start(port, kLoopbackBroadcast);
    ASSERT_TRUE(p.Active());
    // a datagram sent straight to the workstation's address, not broadcast on its network
    QUdpSocket direct;
    direct.writeDatagram("54|Entry Form Open|10.0.0.9", QHostAddress::LocalHost, port);
    heardUntilSentinel();
    drain(p);
    EXPECT_EQ(raised, 0);
    send("54|Entry Form Open|10.0.0.9");
    ASSERT_TRUE(QTest::qWaitFor([&raised] { return raised == 1; }, 10000));
}
