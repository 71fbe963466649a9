/*
 * Runs a stored e-mail task end to end against a local test mail server and checks what the server
 * received as well as what the run left behind. Each test starts the server, stores its port and a
 * login with StoreSmtp, saves a task made by MailSettings, runs it by name and compares exit code,
 * log and exported files. The server has to exist before StoreSmtp, which reads its port and
 * certificate file. The fixture's clock is moved on between runs because an export's name holds
 * the second.
 */
#include "RunnerFixture.h"

#include "testing/smtp/MailServer.h"
#include "testing/smtp/MessageInspector.h"

using namespace runner_tests;
using testsupport::MailServer;
using Options = testsupport::MailServerOptions;

namespace {

class RunnerMail : public RunnerFixture {
protected:
    void StoreSmtp(const MailServer& server, int auth, int ssl, const QString& password, int oauthPort = 0)
    {
        // The insert below uses the fixed ID 1, so the row of an earlier call goes first; a test
        // may therefore store new settings for each of its cases.
        Exec(QStringLiteral("DELETE FROM SMTPSETTING"));
        platform::firebird::Transaction tr(db, platform::firebird::TransactionKind::Write);
        platform::firebird::Query q(db, tr,
                                    QStringLiteral("INSERT INTO SMTPSETTING (ID, SMTPSERVER, SMTPPORT, SMTPUSER, SMTPPWD, "
                                                   "SMTPAUTH, SMTPSSL, SSLVERSION, MSAZPORTNO) VALUES (1, '127.0.0.1', "
                                                   ":PORT, 'reports', :PWD, :AUTH, :SSL, 2, :OAUTH)"));
        q.SetParam(QStringLiteral("PORT"), server.port());
        q.SetParam(QStringLiteral("PWD"), password);
        q.SetParam(QStringLiteral("AUTH"), auth);
        q.SetParam(QStringLiteral("SSL"), ssl);
        q.SetParam(QStringLiteral("OAUTH"), oauthPort);
        q.ExecQuery();
        // Firebird shows a row to other transactions only once it is committed, so this has to
        // come before the task runs.
        tr.Commit();
        // Set again on every call: a test that wants an untrusted certificate has to clear it
        // after StoreSmtp, not before.
        ports.mail.caFile = server.caFile();
    }

    // A report window's settings for destination 3 (PDF by e-mail) into out/.
    QByteArray MailSettings(const QString& to, const QString& bcc = QStringLiteral("archive@zyn.test")) const
    {
        scheduledreports::ReportSettings s = WindowSettings();
        s.options.Destination = 3;
        s.options.EmailFrom = QStringLiteral("reports@zyn.test");
        s.options.EmailRealName = QStringLiteral("Scheduled Reports");
        s.options.EmailTo = to;
        s.options.Emailbcc = bcc;
        s.options.EmailSubject = QStringLiteral("Rows of the week");
        // The empty entry in the middle has to arrive as a blank line between the two sentences.
        s.options.EmailBody = {QStringLiteral("Good morning,"), QString(), QStringLiteral("the rows are attached.")};
        return SettingsData(s);
    }
};

} // namespace

TEST_F(RunnerMail, RequiredTlsAndLoginSendThePdfToEveryRecipient)
{
    Options o;
    o.tls = Options::Tls::StartTls;
    o.user = QStringLiteral("reports");
    o.password = QStringLiteral("s3cret");
    MailServer server(o);
    StoreSmtp(server, 3, 3, QStringLiteral("s3cret"));
    SaveTask(QStringLiteral("Mail rows"), MailSettings(QStringLiteral("ann@zyn.test;bob@zyn.test")));

    // The server's certificate is checked: without trusting the test's own authority nothing goes out.
    ports.mail.caFile.clear();
    EXPECT_EQ(RunTask(QStringLiteral("Mail rows")), 1);
    EXPECT_TRUE(logText().contains(QStringLiteral("could not be sent"))) << logText().toStdString();
    EXPECT_TRUE(server.messages().isEmpty());
    // Drops the failed run's log, so that the text shown for the next run is about that run alone.
    QDir(logFolder()).removeRecursively();

    ports.mail.caFile = server.caFile();
    // One second later the export gets a name of its own: 101530 for the failed run, 101531 for
    // this one.
    now = now.addSecs(1);
    ASSERT_EQ(RunTask(QStringLiteral("Mail rows")), 0) << logText().toStdString();

    // One entry for two runs: the run that did not trust the certificate never got as far as a
    // login.
    EXPECT_EQ(server.authLog(), QStringList{QStringLiteral("LOGIN reports ok tls")});
    const auto received = server.messages();
    ASSERT_EQ(received.size(), 1);
    EXPECT_TRUE(received[0].tls);
    // These are the addresses the server was given, so the blind copy is among them, while the Bcc
    // header checked below must not reveal it.
    EXPECT_EQ(received[0].recipients,
              (QStringList{QStringLiteral("ann@zyn.test"), QStringLiteral("bob@zyn.test"), QStringLiteral("archive@zyn.test")}));
    const testsupport::ParsedMessage m = testsupport::parseMessage(received[0].content);
    EXPECT_TRUE(m.defects.isEmpty()) << m.defects.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(m.headers.value(QStringLiteral("From")).contains(QStringLiteral("Scheduled Reports")));
    EXPECT_EQ(m.headers.value(QStringLiteral("Reply-To")), QStringLiteral("reports@zyn.test"));
    EXPECT_EQ(m.headers.value(QStringLiteral("Subject")), QStringLiteral("Rows of the week"));
    EXPECT_TRUE(m.headers.value(QStringLiteral("Bcc")).isEmpty());
    const testsupport::ParsedPart* body = m.find(QStringLiteral("text/plain"));
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->data.trimmed(), QByteArray("Good morning,\n\nthe rows are attached."));
    // Every line of the body ends in CR LF on the wire.
    EXPECT_TRUE(received[0].content.contains("Good morning,\r\n\r\nthe rows are attached.")) << received[0].content.constData();
    const testsupport::ParsedPart* pdf = m.find(QStringLiteral("application/pdf"));
    ASSERT_NE(pdf, nullptr);
    EXPECT_EQ(pdf->fileName, QStringLiteral("eml_20240313101531_runnerrows.pdf"));
    EXPECT_TRUE(pdf->data.startsWith("%PDF"));
    // The exported files stay in their folder, the one that could not be sent too.
    EXPECT_EQ(outFiles(), (QStringList{QStringLiteral("eml_20240313101530_runnerrows.pdf"),
                                       QStringLiteral("eml_20240313101531_runnerrows.pdf")}));
}

TEST_F(RunnerMail, AFailingSendIsLoggedAndEndsNonZero)
{
    Options o;
    o.user = QStringLiteral("reports");
    o.password = QStringLiteral("s3cret");
    o.rejectRecipient = QStringLiteral("nobody");
    MailServer server(o);
    // The first two cases fail in the talk with the server, at the login and at the recipient. In
    // the third, the separator between blanks yields no address at all, which has a log text of
    // its own.
    const struct {
        const char* name;
        const char* password;
        const char* to;
        const char* logged;
    } cases[] = {
        {"wrong password", "wrong", "ann@zyn.test", "could not be sent"},
        {"refused recipient", "s3cret", "nobody@zyn.test", "could not be sent"},
        {"no recipient", "s3cret", " ; ", "has no recipient"},
    };
    for (const auto& c : cases) {
        QDir(logFolder()).removeRecursively();
        StoreSmtp(server, 2, 1, QString::fromLatin1(c.password));
        // The blind copy is left empty, because the default archive address would still be a
        // recipient in the "no recipient" case.
        SaveTask(QStringLiteral("Mail rows"), MailSettings(QString::fromLatin1(c.to), QString()));
        now = now.addSecs(1);
        EXPECT_EQ(RunTask(QStringLiteral("Mail rows")), 1) << c.name;
        EXPECT_TRUE(logText().contains(QLatin1String(c.logged))) << c.name << ": " << logText().toStdString();
    }
    EXPECT_TRUE(server.messages().isEmpty());
    // Three files for three cases also shows that the run without a recipient had exported its
    // report before it gave up.
    EXPECT_EQ(outFiles().size(), 3); // each export stays for a later look
}
