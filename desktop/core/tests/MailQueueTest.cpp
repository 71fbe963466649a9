/*
 * Tests the sending of queued document emails against a temporary Firebird database and a local
 * SMTP server that runs inside the test. The fixture builds the company data, the settings file
 * and the document folders. A test then adds rows to EMAILSEND, points the settings row at its
 * server with useServer and calls SendQueuedEmails or SendDocumentEmail. Results are read from
 * three sides: the messages the server received, the EMAILSENT flags in the database, and the
 * texts shown to the user. The order in SetUp matters, because connecting reads the settings
 * folder and file prepared before it.
 */
#include "desktop/core/CoreSettings.h"
#include "desktop/core/FBDefaultLibrary.h"
#include "desktop/core/MailQueue.h"
#include "desktop/core/MailSetup.h"
#include "desktop/core/SettingsFile.h"
#include "desktop/core/SystemSettings.h"
#include "desktop/core/ufbData.h"

#include "maker/ZYNCommon.h"
#include "maker/zynTaskDialog.h"
#include "platform/firebird/Query.h"
#include "testing/firebird/SecondWorkstation.h"
#include "testing/firebird/TempDatabase.h"
#include "testing/smtp/MailServer.h"
#include "testing/smtp/MessageInspector.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>
#include <future>

using namespace desktop;
using platform::firebird::Query;
using platform::firebird::Transaction;
using platform::firebird::TransactionKind;
using testing_support::TempDatabase;
using testsupport::MailServer;
using Options = testsupport::MailServerOptions;

namespace {

// A company database with a settings row, customers, message texts and documents on disk, connected
// through the program's data module; the settings folder is a temporary folder.
class MailQueue : public ::testing::Test {
protected:
    // Runs before the body of each fixture test, on newly constructed members, so rows, files and
    // settings of one test are never seen by the next. A failed ASSERT here is fatal and the test
    // body is then not run.
    void SetUp() override
    {
        if (!QCoreApplication::instance()) {
            // QCoreApplication keeps a reference to argc and uses argv for as long as it lives, so
            // these must be static: locals of SetUp would be gone while the test body runs.
            static int argc = 1;
            static char name[] = "mail_queue_test";
            static char* argv[] = {name, nullptr};
            app = std::make_unique<QCoreApplication>(argc, argv);
        }
        ASSERT_TRUE(home.isValid());
        // Must come before anything asks for the settings path. Qt takes the user's data folder
        // from this variable on Linux, so the settings file, the log and the mail copies land in
        // the temporary folder and not in the real profile.
        qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
        FBServerAddress.clear();
        DatabaseName = company.path();
        LoginUserID = TempDatabase::user();
        LoginPassword = TempDatabase::password();
        {
            // A connection of its own, closed at the end of this block. The user and the settings
            // row must be committed before the data module connects below.
            platform::firebird::Database admin;
            company.connect(admin);
            Transaction tr(admin, TransactionKind::Write);
            Query(admin, tr, "INSERT INTO ZYNUSERS (ID, CRMID, FULLNAME, EMAIL, ENABLED) "
                             "VALUES (1, 'SYSDBA', 'Admin', 'admin@practice.test', 1)").ExecQuery();
            Query settingsRow(admin, tr, "INSERT INTO SYSTEMOPT (ID, DBVERSION, TBEMAILADDR, TBCCADDR, SMTPSERVER, PDFFOLDER) "
                                         "VALUES (1, '39.0', 'billing@practice.test', 'copies@practice.test', '127.0.0.1', :PDF)");
            // The row and the settings file get the same folder, so in the ordinary tests both
            // agree. The folder tests further down change one without the other to show which one
            // decides.
            settingsRow.SetParam("PDF", files.path());
            settingsRow.ExecQuery();
            tr.Commit();
        }
        // A workstation set up before: its system settings window saved the company's PDF folder.
        AddMailFolder(SettingsFileName(), files.path());
        // Connecting has to follow the saved folder above: a workstation without a settings file
        // is treated as new at this point and gets the default PDF folder instead.
        ASSERT_TRUE(data.Connect());

        // The blanks around both texts and the lower-case %billno% are deliberate. The texts must
        // come out trimmed, and only upper-case placeholders may be replaced.
        run("INSERT INTO EMAILMSG (RECTYPE, MSGSUBJECT, MSGTEXT) VALUES (1, ' Invoice %BILLNO% for %BILLACCOUNT% ', "
            "'Dear %BILLCONTACT%,\r\nyour bill %BILLNO% of %BILLTOTAL% for %BILLNAME% went to %EMAILTO%. %billno% stays. ')");
        run("INSERT INTO EMAILMSG (RECTYPE, MSGSUBJECT, MSGTEXT) VALUES (2, 'Credit note %BILLNO%', 'Credited %BILLTOTAL%')");
        addCustomer("ACME", "Acme Ltd", "accounts@acme.test", "", "Ann Lee");
        // The total expected in the texts is the sum of both amounts: 1234.50 + 185.18 = 1419.68.
        addDocument(1, "BI000123", "ACME", "1234.50", "185.18");
    }

    // Executes one statement and commits it at once, so that the mail code and other connections
    // see the change. Keys of params are the parameter names without the colon.
    void run(const QString& sql, const QVariantMap& params = {})
    {
        Transaction tr(data.zynDB, TransactionKind::Write);
        Query q(data.zynDB, tr, sql);
        for (auto it = params.begin(); it != params.end(); ++it)
            q.SetParam(it.key(), it.value());
        q.ExecQuery();
        tr.Commit();
    }

    // Returns the first field of the first row as text. It opens a new read transaction per call,
    // so it sees what the mail code has committed in the meantime; the query should give exactly
    // one row.
    QString scalar(const QString& sql)
    {
        Transaction tr(data.zynDB, TransactionKind::Read);
        Query q(data.zynDB, tr, sql);
        q.ExecQuery();
        return q.Fields(0).AsString();
    }

    // Documents go to docsEmail when it is filled and otherwise to email. If both are blank, the
    // customer's queued rows have nowhere to go and wait.
    void addCustomer(const QString& account, const QString& name, const QString& email, const QString& docsEmail,
                     const QString& contact = {})
    {
        run("INSERT INTO ACCCUSTOMER (ACCOUNTNR, NAME, EMAIL, DOCSEMAIL, CONTACT) VALUES (:A, :N, :E, :D, :C)",
            {{"A", account}, {"N", name}, {"E", email}, {"D", docsEmail}, {"C", contact}});
    }

    // A document posted to the ledger with those totals.
    void addDocument(int id, const QString& billNo, const QString& account, const QString& goods, const QString& vat)
    {
        run("INSERT INTO BILLING (ID, BILLNO, ACCOUNTNR) VALUES (:ID, :B, :A)", {{"ID", id}, {"B", billNo}, {"A", account}});
        run("INSERT INTO BILLINGDOCS (ID, BILLID, BILLNO, GOODSTOTAL, VATAMOUNT, POSTED) VALUES (:ID, :ID, :B, :G, :V, 1)",
            {{"ID", id}, {"B", billNo}, {"G", goods}, {"V", vat}});
    }

    // A document file on disk, queued for the account; returns its path.
    QString queue(const QString& billNo, const QString& account, int recType = 1, const QVariant& attachmentSet = {})
    {
        const QString path = files.filePath(billNo + ".pdf");
        writeFile(path, "%PDF-1.4 " + billNo.toLatin1());
        run("INSERT INTO EMAILSEND (ATTACHFILE, ACCOUNT, RECTYPE, EMAILSENT, EMLATTACHMENT) VALUES (:F, :A, :R, 0, :S)",
            {{"F", path}, {"A", account}, {"R", recType}, {"S", attachmentSet}});
        return path;
    }

    // Replaces an existing file, since WriteOnly truncates it. The function returns void because
    // ASSERT needs that, and a failed ASSERT leaves only this helper, not the test that called it.
    static void writeFile(const QString& path, const QByteArray& content)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // Call it after the server is built, since the port is known only then. The default codes of 1
    // mean no login and no TLS. SMTPSERVER keeps the loopback address from SetUp, and the server's
    // CA file lets the client verify its certificate.
    void useServer(const MailServer& server, int authCode = 1, int sslCode = 1)
    {
        run("UPDATE SYSTEMOPT SET SMTPPORTNO = :P, SMTPAUTH = :A, SMTPSSL = :S", {{"P", server.port()}, {"A", authCode}, {"S", sslCode}});
        context.caFile = server.caFile();
    }

    // EMAILSENT of the queued row of a bill number.
    QString sentFlag(const QString& billNo)
    {
        // The slash in the pattern ties the match to the whole file name, so BI000123 does not
        // also match a longer name that ends the same way.
        return scalar("SELECT EMAILSENT FROM EMAILSEND WHERE ATTACHFILE LIKE '%/" + billNo + ".pdf'");
    }

    // Members are destroyed in reverse order, so this order is needed: the data module goes before
    // the database it is connected to, the folders after both, and the application last.
    std::unique_ptr<QCoreApplication> app;
    QTemporaryDir home;
    QTemporaryDir files;
    TempDatabase company = TempDatabase::Company();
    TfbData data;
    MailContext context;
};

// Keeps the order of the parts in the message, so comparisons with its result also check that the
// document comes before the standard attachments. Parts without a file name, such as the text, are
// left out.
QStringList fileNamesOf(const testsupport::ParsedMessage& message)
{
    QStringList names;
    for (const auto& part : message.parts)
        if (!part.fileName.isEmpty())
            names << part.fileName;
    return names;
}

} // namespace

TEST_F(MailQueue, QueuedDocumentsAreDeliveredWithTheirAttachmentsAndMarkedSent)
{
    Options options;
    options.tls = Options::Tls::StartTls;
    options.user = "mailer";
    options.password = "s3cret pass";
    MailServer server(options);
    // Code 2 in SMTPAUTH selects a login and code 3 in SMTPSSL requires TLS, which fits the
    // StartTls server above. The mapping is checked in the MailSetupCodes test.
    useServer(server, 2, 3);
    // The settings row holds the password scrambled, while the server compares it in plain form.
    // The logins succeed only if the sending code turns it back first.
    run("UPDATE SYSTEMOPT SET SMTPUSER = 'mailer', SMTPPWD = :P", {{"P", maker::ScrambleText(QStringLiteral("s3cret pass"))}});

    // a customer whose documents go to a separate address, and a set of standard attachments
    addCustomer("BETA", "Beta & Sons", "info@beta.test", "docs@beta.test");
    addDocument(2, "CN000007", "BETA", "-100", "-15");
    const QString terms = files.filePath("terms.txt");
    writeFile(terms, "Terms of business");
    const QString blocked = files.filePath("old-terms.txt");
    writeFile(blocked, "Old terms");
    run("INSERT INTO EMLATTACHMENT (MAINID, SUBID, DETAILS, ATTACHMENT, BLOCKED) VALUES (7, 1, 'A terms', :F, 0)", {{"F", terms}});
    run("INSERT INTO EMLATTACHMENT (MAINID, SUBID, DETAILS, ATTACHMENT, BLOCKED) VALUES (7, 2, 'B old', :F, 1)", {{"F", blocked}});
    // This row belongs to set 8 and has 7 only as its SUBID. It must not be picked for set 7; its
    // file does not exist, so picking it would not give the attachment list expected below.
    run("INSERT INTO EMLATTACHMENT (MAINID, SUBID, DETAILS, ATTACHMENT, BLOCKED) VALUES (8, 7, 'C gone', :F, 0)",
        {{"F", files.filePath("missing.txt")}});
    queue("BI000123", "ACME", 1, 7);
    queue("CN000007", "BETA", 2);
    QDir().mkpath(home.path() + "/ZYN Tolvan/ZYN719/emlMsg");

    QStringList status;
    // Records the image number and the text in one string, so that the last entry "-1:" shows the
    // status line being cleared: no image and an empty text.
    context.showStatus = [&](int image, const QString& text) { status << QString::number(image) + ":" + text; };
    ASSERT_TRUE(SendQueuedEmails(true, context));

    // Two entries for two documents: the client logs in once per message, and both logins happened
    // after the switch to TLS.
    EXPECT_EQ(server.authLog(), QStringList({"LOGIN mailer ok tls", "LOGIN mailer ok tls"}));
    const auto received = server.messages();
    ASSERT_EQ(received.size(), 2);
    EXPECT_TRUE(received[0].tls);
    EXPECT_EQ(received[0].mailFrom, "billing@practice.test");
    // The copy address from TBCCADDR is an envelope recipient as well as a Cc header, so the
    // server sees two recipients for one customer.
    EXPECT_EQ(received[0].recipients, QStringList({"accounts@acme.test", "copies@practice.test"}));
    EXPECT_EQ(received[1].recipients, QStringList({"docs@beta.test", "copies@practice.test"}));

    const auto bill = testsupport::parseMessage(received[0].content);
    EXPECT_EQ(bill.headers["Subject"], "Invoice BI000123 for ACME");
    EXPECT_EQ(bill.headers["Cc"], "copies@practice.test");
    EXPECT_TRUE(bill.headers["Reply-To"].contains("billing@practice.test"));
    EXPECT_EQ(bill.types().first(), "multipart/mixed");
    // Of set 7 only the first file is attached. The second is marked BLOCKED and is skipped
    // without holding the mail back.
    EXPECT_EQ(fileNamesOf(bill), QStringList({"BI000123.pdf", "terms.txt"}));
    const auto* text = bill.find("text/plain");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->charset, "iso-8859-1");
    // The line with a single blank and the last line are added by the program after the trimmed
    // message text. The contact comes from the customer's row, and the total is the sum of goods
    // and VAT.
    EXPECT_EQ(QString::fromLatin1(text->data).replace("\r\n", "\n").toStdString(),
              "Dear Ann Lee,\nyour bill BI000123 of 1419.68 for Acme Ltd went to accounts@acme.test. %billno% stays.\n \n"
              "sent directly from zyn tolvan time and billing\n");

    const auto credit = testsupport::parseMessage(received[1].content);
    EXPECT_EQ(credit.headers["Subject"], "Credit note CN000007");
    EXPECT_EQ(fileNamesOf(credit), QStringList({"CN000007.pdf"}));

    EXPECT_EQ(scalar("SELECT COUNT(*) FROM EMAILSEND WHERE EMAILSENT = 1 AND EMAILDATE IS NOT NULL"), "2");
    EXPECT_FALSE(HasQueuedEmails());
    const QStringList copies = QDir(home.path() + "/ZYN Tolvan/ZYN719/emlMsg").entryList({"*.eml"}, QDir::Files, QDir::Name);
    ASSERT_EQ(copies.size(), 2);
    // The copy's name drops the dots of the address and goes on with the date, so "20" is the
    // start of the year. Sorting by name puts the first customer's copy before the second's.
    EXPECT_TRUE(copies[0].startsWith("msg_accounts@acmetest20")) << copies[0].toStdString();
    EXPECT_TRUE(copies[1].startsWith("msg_docs@betatest20")) << copies[1].toStdString();
    EXPECT_EQ(status.first(), "12:Sending queued emails...");
    EXPECT_TRUE(status.contains("12:Message sent"));
    EXPECT_EQ(status.last(), "-1:");
}

// A failure while talking to the server ends the run and makes it return false, unlike a row that
// merely cannot be sent, which is passed over.
TEST_F(MailQueue, AnErrorOnTheThirdOfFiveRowsStopsTheQueue)
{
    Options options;
    // Only the third customer's address begins with this word, so two mails go through before the
    // server refuses one.
    options.rejectRecipient = "refused";
    MailServer server(options);
    useServer(server);
    const char* accounts[] = {"C1", "C2", "C3", "C4", "C5"};
    for (int i = 0; i < 5; ++i) {
        const QString account = accounts[i];
        addCustomer(account, "Customer " + account, i == 2 ? "refused@c3.test" : account.toLower() + "@c.test", "");
        queue(QString("BI00010%1").arg(i + 1), account);
    }

    maker::ScriptedTaskMessages messages;
    EXPECT_FALSE(SendQueuedEmails(false, context));

    EXPECT_EQ(server.messages().size(), 2);
    // Rows are marked one by one as they go out. The two delivered before the error therefore stay
    // sent, while the refused one and the two after it remain for the next run.
    const QStringList expected = {"1", "1", "0", "0", "0"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(sentFlag(QString("BI00010%1").arg(i + 1)), expected[i]) << i;
    ASSERT_EQ(messages.asked().size(), 1);
    const maker::TaskMessage& shown = messages.asked().first();
    // The text is compared exactly as the program writes it, spelling included. This fixed part is
    // 74 characters long, so the size check below, more than 80, demands that at least seven
    // characters of a reason follow it.
    EXPECT_TRUE(shown.content.startsWith("ERROR: While trying to send the email. The following message was recieved\r"));
    EXPECT_GT(shown.content.size(), 80);
    EXPECT_EQ(shown.icon, maker::tiInformation);
    EXPECT_EQ(shown.buttons, maker::cbOK);
}

TEST_F(MailQueue, RowsWithoutAnAddressOrAFileStayQueued)
{
    MailServer server(Options{});
    useServer(server);
    // An address of blanks counts as no address.
    addCustomer("NOMAIL", "No Mail", "  ", "");
    queue("BI000200", "NOMAIL");
    const QString gone = queue("BI000201", "ACME");
    QFile::remove(gone);
    queue("BI000123", "ACME");

    maker::ScriptedTaskMessages messages;
    // The run succeeds although two rows stay behind: rows that cannot be sent are skipped, and
    // the good row queued after them still goes.
    EXPECT_TRUE(SendQueuedEmails(false, context));
    EXPECT_EQ(server.messages().size(), 1);
    // The user who asked for the queue to go is told what did not go and why; a row that waits
    // for an address is shown so in the queue window.
    ASSERT_EQ(messages.asked().size(), 1);
    EXPECT_EQ(messages.asked()[0].instruction, "Some queued emails were not sent");
    EXPECT_EQ(messages.asked()[0].content, QDir::toNativeSeparators(gone) + ": the document's file cannot be found");
    EXPECT_EQ(sentFlag("BI000200"), "0");
    EXPECT_EQ(sentFlag("BI000201"), "0");
    EXPECT_EQ(sentFlag("BI000123"), "1");
    // The row with the missing file keeps this true, since its customer has an address. The check
    // goes by addresses and does not look for the file on disk.
    EXPECT_TRUE(HasQueuedEmails());
    // Left with a row whose customer has no address, the queue has nothing it could send to offer.
    run("DELETE FROM EMAILSEND WHERE ATTACHFILE = :F", {{"F", gone}});
    EXPECT_FALSE(HasQueuedEmails());
    // A second customer without an address has no queued row and so makes no difference. It is the
    // documents address given to the first one that makes its waiting row sendable.
    addCustomer("NOMAIL2", "Nowhere", "", "");
    run("UPDATE ACCCUSTOMER SET DOCSEMAIL = 'docs@nomail.test' WHERE ACCOUNTNR = 'NOMAIL'");
    EXPECT_TRUE(HasQueuedEmails()) << "until the customer is given one";
}

TEST_F(MailQueue, WithoutAnSmtpServerNothingIsMarkedSent)
{
    // Blanks count as no server, so the test also covers a field that was cleared only in
    // appearance.
    run("UPDATE SYSTEMOPT SET SMTPSERVER = '  '");
    maker::ScriptedTaskMessages messages;
    EXPECT_TRUE(SendQueuedEmails(false, context)); // an empty queue needs no server
    EXPECT_TRUE(messages.asked().isEmpty());
    queue("BI000123", "ACME");

    EXPECT_FALSE(SendQueuedEmails(false, context));
    EXPECT_EQ(sentFlag("BI000123"), "0");
    ASSERT_EQ(messages.asked().size(), 1);
    EXPECT_TRUE(messages.asked().first().content.contains("No SMTP server"));
    // a single document is not sent either, and that is no error
    EXPECT_FALSE(SendDocumentEmail("accounts@acme.test", 1, files.filePath("BI000123.pdf"), {}, false, context));
}

TEST_F(MailQueue, ARowAnotherWorkstationIsSendingIsLeftToItWithoutWaiting)
{
    MailServer server(Options{});
    useServer(server);
    addCustomer("C2", "Second", "second@c.test", "");
    queue("BI000123", "ACME");
    queue("BI000124", "C2");

    // the other workstation, a program of its own, has taken the first row and not finished yet
    testing_support::SecondWorkstation other(testing_support::SecondWorkstation::Program("workstation_probe"),
                                             company.path());
    // The reply "1" is the number of rows changed. The change is left uncommitted, so the other
    // program keeps its lock on the row until the rollback below.
    EXPECT_EQ(other.Run("exec UPDATE EMAILSEND SET EMAILSENT = 1 WHERE ATTACHFILE LIKE '%/BI000123.pdf'"), "1");

    // this run ends while the other still holds its row: it was refused the row, not made to wait
    auto sending = std::async(std::launch::async, [&] { return SendQueuedEmails(false, context); });
    const bool ended = sending.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    // Has to be EXPECT and not ASSERT. Leaving the test here would destroy the future, whose
    // destructor waits for the thread, and the thread could be waiting for a lock that is released
    // only by the rollback below.
    EXPECT_TRUE(ended) << "the queue waited for the other workstation's row";
    EXPECT_EQ(other.Run("rollback"), ""); // the other workstation gives up: the row is queued again
    EXPECT_TRUE(sending.get());

    auto received = server.messages();
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0].recipients.first(), "second@c.test");
    // The skipped row is still queued after the rollback, because this run never marked it.
    EXPECT_EQ(sentFlag("BI000123"), "0");
    EXPECT_EQ(sentFlag("BI000124"), "1");

    EXPECT_TRUE(SendQueuedEmails(false, context));
    received = server.messages();
    // The server keeps the messages of both runs, so the new one is at index 1 and the total of
    // two shows that the second customer was not mailed again.
    ASSERT_EQ(received.size(), 2);
    EXPECT_EQ(received[1].recipients.first(), "accounts@acme.test");
    EXPECT_EQ(sentFlag("BI000123"), "1");
}

TEST_F(MailQueue, OnlyFilesOfTheDocumentFoldersAreSent)
{
    MailServer server(Options{});
    useServer(server);
    // the administrator's settings file, and a folder of standard attachments named in it
    const QString settings = home.path() + "/ZYN Tolvan/ZYN719/vozurev.ini";
    QDir().mkpath(QFileInfo(settings).path());
    QTemporaryDir standard, elsewhere;
    // Overwrites the settings file written in SetUp. The attachment folders are a list separated
    // by semicolons whose first entry does not exist, which must not keep the second from
    // counting.
    writeFile(settings, "[SECTION_BILL]\nMail_Folders=" + files.path().toUtf8() + "\nAttachment_Folders=" +
                            QDir(standard.path()).filePath("missing").toUtf8() + ";" + standard.path().toUtf8() +
                            "\n[Firebird_settings]\nPWD=secret\n");
    const QString terms = standard.filePath("terms.txt");
    writeFile(terms, "Terms of business");
    const QString outsider = elsewhere.filePath("private.txt");
    writeFile(outsider, "private");
    ASSERT_TRUE(QFile::link(settings, files.filePath("BI000300.pdf")));   // a link out of the PDF folder
    ASSERT_TRUE(QFile::link(outsider, standard.filePath("more.txt")));    // a link out of the attachment folder
    // Under MAINID -1 the rows are single attachments chosen by SUBID. The values 1, 2 and 3 used
    // in the queue below therefore mean one file each, not a set.
    run("INSERT INTO EMLATTACHMENT (MAINID, SUBID, DETAILS, ATTACHMENT, BLOCKED) VALUES (-1, 1, 'terms', :F, 0)", {{"F", terms}});
    run("INSERT INTO EMLATTACHMENT (MAINID, SUBID, DETAILS, ATTACHMENT, BLOCKED) VALUES (-1, 2, 'private', :F, 0)", {{"F", outsider}});
    run("INSERT INTO EMLATTACHMENT (MAINID, SUBID, DETAILS, ATTACHMENT, BLOCKED) VALUES (-1, 3, 'linked', :F, 0)",
        {{"F", standard.filePath("more.txt")}});

    struct Case {
        QString file;
        QVariant attachmentSet;
    };
    // The path must be judged by where it really leads. The third case begins with the PDF
    // folder's own path but leaves it through "..", which works because the temporary folders lie
    // side by side. In the last two the document is fine, and its attachment alone holds the whole
    // mail back.
    const Case refused[] = {
        {settings, {}},                                                      // any readable file named by a row
        {files.filePath("BI000300.pdf"), {}},                                // a link inside pointing out
        {files.path() + "/../" + QFileInfo(outsider).dir().dirName() + "/private.txt", {}},
        {files.filePath("BI000123.pdf"), 2},                                 // a standard attachment outside
        {files.filePath("BI000123.pdf"), 3},                                 // one linked from inside to outside
    };
    writeFile(files.filePath("BI000123.pdf"), "%PDF-1.4 BI000123");
    for (const Case& c : refused)
        run("INSERT INTO EMAILSEND (ATTACHFILE, ACCOUNT, RECTYPE, EMAILSENT, EMLATTACHMENT) VALUES (:F, 'ACME', 1, 0, :S)",
            {{"F", c.file}, {"S", c.attachmentSet}});
    run("INSERT INTO EMAILSEND (ATTACHFILE, ACCOUNT, RECTYPE, EMAILSENT, EMLATTACHMENT) VALUES (:F, 'ACME', 1, 0, 1)",
        {{"F", files.filePath("BI000123.pdf")}});

    maker::ScriptedTaskMessages messages;
    EXPECT_TRUE(SendQueuedEmails(false, context));

    const auto received = server.messages();
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(fileNamesOf(testsupport::parseMessage(received[0].content)), QStringList({"BI000123.pdf", "terms.txt"}));
    // The five refused rows stay queued. The sixth, with the permitted attachment, is the only one
    // sent, so a refusal does not stop the rows after it.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM EMAILSEND WHERE EMAILSENT = 0"), "5");
    // the reasons are shown and logged
    ASSERT_EQ(messages.asked().size(), 1);
    const QString shown = messages.asked().first().content;
    EXPECT_EQ(shown.count("not in the PDF folder or a standard-attachment folder"), 5) << shown.toStdString();
    EXPECT_TRUE(shown.contains(settings)) << shown.toStdString();
    EXPECT_TRUE(shown.contains(outsider)) << shown.toStdString();
    QFile log(home.path() + "/ZYN Tolvan/ZYN719/MailQueue.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The log lies in this test's own temporary folder, so it holds only this run's five refusals
    // and the count can be exact.
    EXPECT_EQ(QString::fromUtf8(log.readAll()).count("not in the PDF folder"), 5);
}

TEST_F(MailQueue, MessageTextsAndNames)
{
    // The bill number is the file name after the last slash or backslash, less its last extension.
    // A dot in a folder name does not count, and of two extensions only the last is cut.
    struct FileCase {
        const char* file;
        const char* billNo;
    } fileCases[] = {
        {"C:\\Docs\\PDF\\BI000123.pdf", "BI000123"},
        {"/srv/pdf/BI000123.pdf", "BI000123"},
        {"BI000123", "BI000123"},
        {"/srv/pdf.v2/BI000123", "BI000123"},
        {"/srv/CN000001.old.pdf", "CN000001.old"},
    };
    for (const FileCase& c : fileCases)
        EXPECT_EQ(BillNumberOfFile(c.file), c.billNo) << c.file;

    const QDateTime moment(QDate(2026, 3, 4), QTime(5, 6, 7, 89));
    // Dots, blanks and the semicolon are dropped from the addresses. The time follows down to the
    // milliseconds, which are not padded: 05:06:07 and 89 ms give 05060789, and 0 ms in the next
    // case adds a single 0.
    EXPECT_EQ(EmlCopyFileName("ann@acme.test; bob@beta.test", moment), "msg_ann@acmetestbob@betatest2026030405060789.eml");
    EXPECT_EQ(EmlCopyFileName(" x@y.z ", QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59, 0))), "msg_x@yz202612312359590.eml");

    // Both strings are output only. Their old content must be replaced, also when no message text
    // exists, as the call with type 3 shows.
    QString subject = "ignored", body = "ignored";
    BuildEmailMessage(1, subject, body, " accounts@acme.test ", "/any/folder/BI000123.pdf");
    EXPECT_EQ(subject, "Invoice BI000123 for ACME");
    // The greeting has no name although the customer has a contact: this call passes none, and the
    // placeholder becomes empty. In the delivered mail of the first test it is filled.
    EXPECT_EQ(body, "Dear ,\r\nyour bill BI000123 of 1419.68 for Acme Ltd went to accounts@acme.test. %billno% stays.");
    // no message text: empty texts; an unknown document: its number and a zero total
    BuildEmailMessage(3, subject, body, "x@y.z", "BI999999.pdf");
    EXPECT_EQ(subject, "");
    EXPECT_EQ(body, "");
    run("UPDATE EMAILMSG SET MSGTEXT = '%BILLNO% %BILLTOTAL% [%BILLNAME%]' WHERE RECTYPE = 2");
    BuildEmailMessage(2, subject, body, "x@y.z", "BI999999.pdf");
    EXPECT_EQ(body, "BI999999 0.00 []");
    // the account is the entry's, also when the customer's row is gone
    addDocument(2, "BI000124", " GONE ", "10.00", "1.50");
    run("UPDATE EMAILMSG SET MSGTEXT = '%BILLACCOUNT% [%BILLNAME%] %BILLTOTAL%' WHERE RECTYPE = 2");
    BuildEmailMessage(2, subject, body, "x@y.z", "/pdf/BI000124.pdf");
    EXPECT_EQ(body, "GONE [] 11.50");
}

// One code is fed to four functions, though login and TLS are stored in separate columns. Codes 0
// and 5 lie outside the known range and give the same result as 1, so an unset or odd value means
// no SMTP login and no TLS. Code 2 is the one where POP3 differs from IMAP.
TEST(MailSetupCodes, SettingCodesGiveTheClientSettings)
{
    using platform::mail::AuthKind;
    using platform::mail::TlsMode;
    struct Case {
        int code;
        AuthKind smtp, imap, pop3;
        TlsMode tls;
    } cases[] = {
        {0, AuthKind::None, AuthKind::Login, AuthKind::Login, TlsMode::None},
        {1, AuthKind::None, AuthKind::Login, AuthKind::Login, TlsMode::None},
        {2, AuthKind::Login, AuthKind::Login, AuthKind::Apop, TlsMode::Implicit},
        {3, AuthKind::Sasl, AuthKind::Sasl, AuthKind::Sasl, TlsMode::Required},
        {4, AuthKind::None, AuthKind::Login, AuthKind::Login, TlsMode::Explicit},
        {5, AuthKind::None, AuthKind::Login, AuthKind::Login, TlsMode::None},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SmtpAuthFromCode(c.code), c.smtp) << c.code;
        EXPECT_EQ(ImapAuthFromCode(c.code), c.imap) << c.code;
        EXPECT_EQ(Pop3AuthFromCode(c.code), c.pop3) << c.code;
        EXPECT_EQ(UseTlsFromCode(c.code), c.tls) << c.code;
    }
}

TEST_F(MailQueue, AnOffice365HostWithoutAnAuthorizationPortGoesOverPlainSmtp)
{
    MailServer server(Options{});
    useServer(server);
    // Runs after useServer, so the port is still the test server's and only the host name changes.
    // A port of 0 in MSAZPORTNO stands for none being set.
    run("UPDATE SYSTEMOPT SET SMTPSERVER = 'outlook.localhost', MSAZPORTNO = 0");
    const QString document = queue("BI000123", "ACME");

    ASSERT_TRUE(SendDocumentEmail("accounts@acme.test", 1, document, {}, false, context));
    ASSERT_EQ(server.messages().size(), 1);
    // No login and no TLS: the mail took the ordinary route with the default codes, despite the
    // host name.
    EXPECT_TRUE(server.authLog().isEmpty());
    EXPECT_FALSE(server.messages()[0].tls);
}

TEST_F(MailQueue, ACopyThatCannotBeSavedIsShownAndTheMailStillCountsAsSent)
{
    MailServer server(Options{});
    useServer(server);
    const QString document = queue("BI000123", "ACME");
    QDir().mkpath(home.path() + "/ZYN Tolvan/ZYN719");
    // A plain file under the folder's name makes saving the copy fail, whatever rights the test
    // runs with.
    writeFile(home.path() + "/ZYN Tolvan/ZYN719/emlMsg", "a file where the copies' folder belongs");
    maker::ScriptedTaskMessages messages;

    // The result speaks for the delivery alone. Returning false here would invite sending the same
    // mail a second time; the lost copy is reported in a message instead.
    ASSERT_TRUE(SendDocumentEmail("accounts@acme.test", 1, document, {}, true, context));
    EXPECT_EQ(server.messages().size(), 1);
    ASSERT_EQ(messages.asked().size(), 1);
    EXPECT_EQ(messages.asked()[0].instruction, "The e-mail to accounts@acme.test was sent, but its copy could not be saved");
    EXPECT_TRUE(messages.asked()[0].content.contains("emlMsg/msg_accounts@acmetest")) << messages.asked()[0].content.toStdString();
}

TEST_F(MailQueue, AQueueStartedAgainWhileItSendsSendsNothingTwice)
{
    MailServer server(Options{});
    useServer(server);
    addCustomer("C2", "Second", "second@c.test", "");
    queue("BI000123", "ACME");
    queue("BI000124", "C2");

    // the window messages processed while the first document goes out start the queue once more
    bool startedAgain = false;
    context.showStatus = [&](int, const QString& text) {
        if (!startedAgain && text.startsWith("sending document to ")) {
            // Must be set before the nested call. That run may report the same status through this
            // callback, and without the flag it would start yet another run inside itself.
            startedAgain = true;
            SendQueuedEmails(false, context);
        }
    };
    maker::ScriptedTaskMessages messages;
    EXPECT_TRUE(SendQueuedEmails(false, context));

    // Without this check the test would also pass if the status text changed and the second start
    // never took place.
    ASSERT_TRUE(startedAgain);
    QStringList recipients;
    for (const auto& received : server.messages())
        recipients << received.recipients.first();
    // Sorted because only the set of recipients matters here: one mail per customer, whichever of
    // the two runs sent it.
    recipients.sort();
    EXPECT_EQ(recipients, QStringList({"accounts@acme.test", "second@c.test"}));
    EXPECT_EQ(sentFlag("BI000123"), "1");
    EXPECT_EQ(sentFlag("BI000124"), "1");
    EXPECT_TRUE(messages.asked().isEmpty());
}

TEST_F(MailQueue, AFolderSetInTheSettingsRowByAnotherUserMailsNothing)
{
    MailServer server(Options{});
    useServer(server);
    // Any user of the database may change the settings row and the queue: the PDF folder becomes "/"
    // and a row names a file of the system.
    run("UPDATE SYSTEMOPT SET PDFFOLDER = '/'");
    run("INSERT INTO EMAILSEND (ATTACHFILE, ACCOUNT, RECTYPE, EMAILSENT) VALUES ('/etc/passwd', 'ACME', 1, 0)");
    const QString document = queue("BI000123", "ACME");

    // The next log-in changes nothing: the workstation was set up at its first one.
    SetUpMailFolders();
    // The permitted folders come from this workstation's settings file, not from the settings row,
    // so the "/" stored in the database has no effect on them.
    EXPECT_EQ(MailDocumentFolders(), QStringList({files.path()}));
    // An empty reason means that the file may be used, so a refusal is a text that is not empty.
    EXPECT_FALSE(RefusedAttachmentReason("/etc/passwd", MailDocumentFolders()).isEmpty()) << "nor opened from the queue";

    maker::ScriptedTaskMessages messages;
    EXPECT_TRUE(SendQueuedEmails(false, context));
    const auto received = server.messages();
    ASSERT_EQ(received.size(), 1) << "the document of the workstation's own PDF folder goes";
    EXPECT_EQ(fileNamesOf(testsupport::parseMessage(received[0].content)), QStringList({"BI000123.pdf"}));
    EXPECT_EQ(scalar("SELECT EMAILSENT FROM EMAILSEND WHERE ATTACHFILE = '/etc/passwd'"), "0") << "left queued";
    EXPECT_EQ(sentFlag("BI000123"), "1");
    ASSERT_EQ(messages.asked().size(), 1);
    EXPECT_TRUE(messages.asked().first().content.contains("/etc/passwd")) << "and reported";
    QFile log(home.path() + "/ZYN Tolvan/ZYN719/MailQueue.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains("/etc/passwd"));
    Q_UNUSED(document);
}

// A new workstation, or a new user of one, logs in for the first time after an ordinary user of the
// database has pointed the settings row's PDF folder at "/": it mails from the default PDF folder
// only, until its own user chooses another in its settings window.
TEST_F(MailQueue, AFirstLogInAfterAnotherUserSetThePdfFolderMailsNothingOutsideItsOwnFolder)
{
    MailServer server(Options{});
    useServer(server);
    // Removes what SetUp saved, so that the next connect finds a workstation that was never set
    // up. The settings row must already hold "/" by then, since the point is that connecting does
    // not take it over.
    QFile::remove(SettingsFileName());
    run("UPDATE SYSTEMOPT SET PDFFOLDER = '/'");
    // The file lies below "/" but outside the default PDF folder, so it would be mailed if the
    // row's folder were accepted.
    const QString secret = home.filePath("secret.txt");
    writeFile(secret, "the administrator's secret");
    run("INSERT INTO EMAILSEND (ATTACHFILE, ACCOUNT, RECTYPE, EMAILSENT) VALUES (:F, 'ACME', 1, 0)", {{"F", secret}});

    data.Disconnect();
    ASSERT_TRUE(data.Connect()); // the first log-in of this workstation
    // An empty setting yields the default folder. The path is cleaned so that it compares equal to
    // the entry in the list.
    const QString defaultFolder = QDir::cleanPath(PdfFolderFor(QString()));
    EXPECT_EQ(MailDocumentFolders(), QStringList({defaultFolder}));
    EXPECT_NE(defaultFolder, "/");

    maker::ScriptedTaskMessages messages;
    EXPECT_TRUE(SendQueuedEmails(false, context));
    EXPECT_TRUE(server.messages().isEmpty()) << "nothing outside the workstation's own folder is mailed";
    EXPECT_EQ(scalar("SELECT EMAILSENT FROM EMAILSEND WHERE ATTACHFILE LIKE '%secret.txt'"), "0");
    ASSERT_EQ(messages.asked().size(), 1);
    EXPECT_TRUE(messages.asked().first().content.contains(secret)) << messages.asked().first().content.toStdString();

    // The settings window saved with the folder another user set, untouched, keeps nothing; the
    // folder chosen there with its folder button is one the workstation mails from.
    {
        SystemSettings settings;
        settings.Open();
        EXPECT_EQ(MailDocumentFolders(), QStringList({defaultFolder})) << "opening the window keeps nothing";
        settings.EditRow();
        ASSERT_TRUE(settings.Save());
        EXPECT_EQ(MailDocumentFolders(), QStringList({defaultFolder})) << "saving it unchanged keeps nothing";
        ASSERT_TRUE(settings.Close());
    }
    // Now a harmless folder is set from outside the window. Saving without choosing must still not
    // add it: what counts is who chose the folder, not where it points.
    run("UPDATE SYSTEMOPT SET PDFFOLDER = :F", {{"F", files.path()}});
    {
        SystemSettings settings;
        settings.Open();
        ASSERT_TRUE(settings.Save());
        EXPECT_EQ(MailDocumentFolders(), QStringList({defaultFolder}));
        // The path is the one already in the row, so the value does not change. Choosing it
        // through StoreFolder is what lets the following Save add it to the workstation's list.
        settings.StoreFolder("PDFFOLDER", files.path());
        ASSERT_TRUE(settings.Save());
        ASSERT_TRUE(settings.Close());
    }
    EXPECT_EQ(MailDocumentFolders(), QStringList({defaultFolder, files.path()}));
}

TEST_F(MailQueue, APdfFolderChangedInThisWorkstationsSettingsWindowIsOneItMailsFrom)
{
    MailServer server(Options{});
    useServer(server);
    QTemporaryDir moved;
    {
        SystemSettings settings;
        settings.Open();
        // Here the field is edited to a new value in the window, which counts as a choice of this
        // workstation's user just as the folder button does.
        settings.SetValue("PDFFOLDER", moved.path());
        ASSERT_TRUE(settings.PostRow());
        settings.Close();
    }
    // The new folder is appended and the old one kept, so rows that name files in the earlier
    // folder can still be sent.
    EXPECT_EQ(MailDocumentFolders(), QStringList({files.path(), moved.path()})) << "documents queued before still go";
    const QString file = QDir(moved.path()).filePath("BI000124.pdf");
    writeFile(file, "%PDF-1.4 BI000124");
    run("INSERT INTO EMAILSEND (ATTACHFILE, ACCOUNT, RECTYPE, EMAILSENT) VALUES (:F, 'ACME', 1, 0)", {{"F", file}});
    maker::ScriptedTaskMessages messages;
    EXPECT_TRUE(SendQueuedEmails(false, context));
    EXPECT_EQ(server.messages().size(), 1);
    EXPECT_TRUE(messages.asked().isEmpty());
}
