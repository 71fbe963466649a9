/*
 * Exercises the settings window's logic without a window: a row in SYSTEMOPT is opened, changed
 * and posted through SystemSettings, and the table is then read back with SQL. Field changes made
 * with SetValue wait in the dataset until a post, while the four credentials are plain members
 * that are encoded into their columns when the row is posted. Refusals and results reach the user
 * as task messages, which the scripted messages collect for comparison. The mail tests talk to a
 * server run by the test itself, and the printing test carries the row through a report template
 * to page text.
 */
#include "desktop/core/FBDefaultLibrary.h"
#include "desktop/core/MailQueue.h"
#include "desktop/core/StoredSecret.h"
#include "desktop/core/SystemSettings.h"
#include "desktop/core/tests/RatingFixture.h"

#include "maker/ZYNCommon.h"
#include "maker/ZYNFiles.h"
#include "maker/zynTaskDialog.h"
#include "testing/smtp/MailServer.h"
#include "testing/smtp/MessageInspector.h"
#include "platform/report/Dataset.h"
#include "platform/report/Report.h"
#include "testing/TestPaths.h"

#include <QCoreApplication>
#include <QTemporaryDir>

using namespace desktop;
using Options = testsupport::MailServerOptions;

namespace {

// The settings window's rules over a company database; the settings folder is a temporary one
// (so no ledger server is registered).
class SystemSettingsRules : public RatingFixture {
protected:
    void SetUp() override
    {
        RatingFixture::SetUp();
        // Qt allows one application object per process, so one is made just when none exists. It
        // keeps references to argc and argv for its whole life, hence the statics.
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "system_settings_test";
            static char* argv[] = {name, nullptr};
            app = std::make_unique<QCoreApplication>(argc, argv);
        }
        ASSERT_TRUE(home.isValid());
        qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
        LoginUserID = "CLERK";
    }

    void settingsRow(const QVariantMap& values)
    {
        QVariantMap row = values;
        row.insert("ID", 1);
        row.insert("DBVERSION", "39.0");
        insert("SYSTEMOPT", row);
    }

    QStringList shownTexts() const
    {
        QStringList texts;
        for (const auto& m : messages.asked())
            texts << m.content;
        return texts;
    }

    std::unique_ptr<QCoreApplication> app;
    QTemporaryDir home;
    maker::ScriptedTaskMessages messages;
};

} // namespace

TEST_F(SystemSettingsRules, AnEmptyTableGetsItsRowWhenTheWindowOpens)
{
    SystemSettings settings;
    // Open inserts the missing row itself and stamps it with the database and program versions.
    settings.Open();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM SYSTEMOPT").toInt(), 1);
    EXPECT_EQ(scalar("SELECT DBVERSION FROM SYSTEMOPT").toString(), "39.0");
    EXPECT_EQ(scalar("SELECT APVERSION FROM SYSTEMOPT").toString(), maker::GetExeVersion());
    // a null warning flag is shown checked and is stored with the next post
    exec("UPDATE SYSTEMOPT SET WARNJOBNR = NULL");
    SystemSettings again;
    again.Open();
    EXPECT_TRUE(again.settingsRow().FieldByName("WARNJOBNR").AsBoolean());
    // Open has already put the row in edit to hold the checked flag, so Close has something to
    // post and the 1 reaches the table without a change by the user.
    EXPECT_EQ(again.settingsRow().state(), platform::firebird::Dataset::State::Edit);
    again.Close();
    EXPECT_EQ(scalar("SELECT WARNJOBNR FROM SYSTEMOPT").toInt(), 1);
}

TEST_F(SystemSettingsRules, WithPastelSavedAShortBillNumberIsRefusedOnEverySave)
{
    settingsRow({{"ACCOUNTSLINK", 1}, {"BILLINGNO", "BI000001"}});
    SystemSettings settings;
    settings.Open();
    // bi00002 has 7 characters where the saved number has 8. PostRow, Save and Close each try to
    // post it and each shows the message, which makes the three expected below.
    settings.SetValue("BILLINGNO", "bi00002");
    EXPECT_FALSE(settings.PostRow());
    settings.Save();
    settings.Close();
    EXPECT_EQ(shownTexts(), QStringList(3, kPastelBillNumberMessage));
    EXPECT_EQ(scalar("SELECT BILLINGNO FROM SYSTEMOPT").toString(), "BI000001");
    EXPECT_EQ(settings.settingsRow().FieldByName("BILLINGNO").AsString(), "BI00002"); // still in edit, upper case

    // With 8 characters the same edit goes through, so a refusal does not discard the pending row.
    settings.SetValue("BILLINGNO", "bi000002");
    EXPECT_TRUE(settings.PostRow());
    EXPECT_EQ(scalar("SELECT BILLINGNO FROM SYSTEMOPT").toString(), "BI000002");
}

TEST_F(SystemSettingsRules, SwitchingToPastelInTheSameEditLooksAtTheSavedLink)
{
    settingsRow({{"ACCOUNTSLINK", 0}, {"BILLINGNO", "BI000001"}});
    SystemSettings settings;
    settings.Open();
    // The check goes by the link stored in the table, still 0 here, and not by the 1 waiting in
    // this edit. The short BI01 is therefore accepted without a message.
    settings.SetValue("ACCOUNTSLINK", 1);
    settings.SetValue("BILLINGNO", "BI01");
    EXPECT_TRUE(settings.PostRow());
    EXPECT_TRUE(messages.asked().isEmpty());
    EXPECT_EQ(scalar("SELECT BILLINGNO FROM SYSTEMOPT").toString(), "BI01");
}

TEST_F(SystemSettingsRules, CredentialsAreStoredScrambledAndShownPlain)
{
    settingsRow({});
    {
        SystemSettings settings;
        settings.Open();
        settings.ledgerUser = "sa";
        settings.ledgerPassword = "Ledger#1";
        settings.smtpPassword = "smtp pass";
        settings.pop3Password = "pöp3";
        // Setting the members does not put the row in edit, so EditRow has to do it before the
        // post can store them.
        settings.EditRow();
        ASSERT_TRUE(settings.PostRow());
    }
    const struct {
        const char* column;
        QString plain;
    } cases[] = {{"ACCOUNTUSER", "sa"}, {"ACCOUNTPWD", "Ledger#1"}, {"SMTPPWD", "smtp pass"}, {"POP3PWD", "pöp3"}};
    for (const auto& c : cases) {
        const QString stored = scalar(QString("SELECT %1 FROM SYSTEMOPT").arg(c.column)).toString();
        EXPECT_FALSE(stored.contains(c.plain)) << c.column;
        // the ledger log-in is enciphered; the mail passwords keep the scrambled form the mail layer reads
        if (QByteArray(c.column).startsWith("ACCOUNT"))
            EXPECT_EQ(RevealSecret(stored), c.plain) << c.column;
        else
            EXPECT_EQ(stored, maker::ScrambleText(c.plain)) << c.column;
    }
    SystemSettings reopened;
    reopened.Open();
    EXPECT_EQ(reopened.ledgerUser, "sa");
    EXPECT_EQ(reopened.ledgerPassword, "Ledger#1");
    EXPECT_EQ(reopened.smtpPassword, "smtp pass");
    EXPECT_EQ(reopened.pop3Password, "pöp3");
    const auto palladium = reopened.PalladiumValues();
    EXPECT_EQ(palladium.user, "sa");
    // No port was stored, so 1433 is what PalladiumValues gives by itself.
    EXPECT_EQ(palladium.port, 1433);
}

TEST_F(SystemSettingsRules, ACredentialIsRefusedAsTypedWhenItsStoredFormWouldNotFitNamingTheField)
{
    // The longest plain text whose enciphered form fits, for columns of every remainder of four.
    for (int column : {1, 4, 5, 8, 9, 50, 99, 100, 101, 102}) {
        // Tests the limit from both sides: text of this length fits the column and one character
        // more does not, so the function gives neither too little nor too much.
        const int fits = SecretPlainLength(column);
        EXPECT_LE(StoreSecret(QString(fits, 'x')).size(), column) << column;
        EXPECT_GT(StoreSecret(QString(fits + 1, 'x')).size(), column) << column;
    }

    // The columns hold 100 characters: the ledger log-in is enciphered, the mail passwords scrambled.
    settingsRow({});
    // A pointer to member lets one loop set the four credentials. Enciphering lengthens the text,
    // so 72 characters are the most a 100-character column takes; scrambling keeps the length, so
    // 100 fit.
    const struct {
        const char* column;
        QString SystemSettings::*field;
        const char* label;
        int fits;
    } cases[] = {{"ACCOUNTUSER", &SystemSettings::ledgerUser, "Connect with user", 72},
                 {"ACCOUNTPWD", &SystemSettings::ledgerPassword, "User Password", 72},
                 {"SMTPPWD", &SystemSettings::smtpPassword, "SMTP Password", 100},
                 {"POP3PWD", &SystemSettings::pop3Password, "POP3 user password", 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        const auto stored = [&] { return scalar(QString("SELECT COALESCE(%1, '') FROM SYSTEMOPT").arg(c.column)).toString(); };
        {
            SystemSettings settings;
            settings.Open();
            settings.SetLabel(c.column, c.label);
            settings.*c.field = QString(c.fits + 1, 'q');
            settings.EditRow();
            // The messages of earlier cases are still in the list, so the count is compared with
            // the one before the post.
            const qsizetype shown = messages.asked().size();
            QString refused;
            EXPECT_FALSE(settings.PostRow(&refused));
            // The refused column comes back by name, while the message uses the label given
            // through SetLabel.
            EXPECT_EQ(refused, c.column);
            ASSERT_EQ(messages.asked().size(), shown + 1);
            EXPECT_EQ(messages.asked().last().content,
                      QString("The text for \"%1\" is too long: at most %2 characters fit, and it has %3.")
                          .arg(c.label)
                          .arg(c.fits)
                          .arg(c.fits + 1));
            EXPECT_EQ(messages.asked().last().icon, maker::tiWarning);
            EXPECT_EQ(stored(), "") << "nothing stored";

            settings.*c.field = QString(c.fits, 'q'); // put right, the row still in edit
            EXPECT_TRUE(settings.PostRow());
            EXPECT_EQ(messages.asked().size(), shown + 1);
            // Scrambling is its own inverse: ScrambleText applied to the stored text gives the
            // typed text back.
            const QString typed = QByteArray(c.column).startsWith("ACCOUNT") ? RevealSecret(stored()) : maker::ScrambleText(stored());
            EXPECT_EQ(typed, QString(c.fits, 'q'));
        }
        exec(QString("UPDATE SYSTEMOPT SET %1 = NULL").arg(c.column));
    }
}

TEST_F(SystemSettingsRules, ChosenFoldersAreStoredAsOtherWorkstationsReachThem)
{
    settingsRow({});
    SystemSettings settings;
    settings.Open();
    // The .. is resolved for SHAREDREPORT: home/share/../reports is stored as home/reports, in the
    // form PathToUNC gives. ACCOUNTSDB is kept exactly as chosen. StoreFolder writes to the table
    // at once, with no post by the test.
    const QString chosen = home.path() + "/share/../reports";
    settings.StoreFolder("SHAREDREPORT", chosen);
    settings.StoreFolder("ACCOUNTSDB", chosen);
    EXPECT_EQ(scalar("SELECT SHAREDREPORT FROM SYSTEMOPT").toString(), maker::PathToUNC(chosen));
    EXPECT_EQ(scalar("SELECT SHAREDREPORT FROM SYSTEMOPT").toString(), home.path() + "/reports");
    EXPECT_EQ(scalar("SELECT ACCOUNTSDB FROM SYSTEMOPT").toString(), chosen);
    EXPECT_EQ(SystemSettings::FolderDialogFor("PDFFOLDER").title, "Selected PDF Export folder");
    EXPECT_EQ(SystemSettings::FolderDialogFor("SHAREDDICT").caption, "Shared dictionary folder");
}

TEST_F(SystemSettingsRules, PalladiumSaveWarnsAndReportsAServerThatCannotBeCreated)
{
    struct Case {
        const char* creditNo;
        QStringList shown;
    } cases[] = {
        {"CR000001", {"Credit notes should begin CN, so that the correct title appears on the customer document screen",
                      "Class not registered {C74E2E74-6883-40FA-A024-552E63BC6261}"}},
        {"CN000001", {"Class not registered {C74E2E74-6883-40FA-A024-552E63BC6261}"}},
    };
    settingsRow({{"ACCOUNTSLINK", 2}});
    for (const Case& c : cases) {
        // This inner object takes the messages of one pass, so each case compares its own list.
        maker::ScriptedTaskMessages shown;
        exec("UPDATE SYSTEMOPT SET CREDITNO = :C", {{"C", c.creditNo}});
        SystemSettings settings;
        settings.Open();
        // With link 2, Save goes on to the ledger server after the prefix warning: CR000001 gives
        // both texts in that order, CN000001 the second alone.
        settings.Save();
        QStringList texts;
        for (const auto& m : shown.asked())
            texts << m.content;
        EXPECT_EQ(texts, c.shown) << c.creditNo;
    }
}

TEST_F(SystemSettingsRules, OAuthButtonShowsForOffice365WithAPort)
{
    settingsRow({});
    struct Case {
        const char* server;
        int port;
        bool visible;
    } cases[] = {
        {"smtp.office365.com", 5000, true},
        {"SMTP-MAIL.OUTLOOK.COM", 5000, true},
        {"smtp.office365.com", 0, false},
        {"mail.practice.test", 5000, false},
    };
    for (const Case& c : cases) {
        // The function gets the server name alone and takes the port from the saved row. Both
        // conditions must hold: a known host, compared without regard to case, and a port other
        // than 0.
        exec("UPDATE SYSTEMOPT SET MSAZPORTNO = :P", {{"P", c.port}});
        EXPECT_EQ(SystemSettings::OAuthButtonVisible(c.server), c.visible) << c.server << " " << c.port;
    }
    // Link 1 stands for Pastel and 2 for Palladium.
    EXPECT_TRUE(SystemSettings::PalladiumFieldsVisible(2));
    EXPECT_FALSE(SystemSettings::PalladiumFieldsVisible(1));
    EXPECT_TRUE(SystemSettings::PastelGroupVisible(1));
    EXPECT_FALSE(SystemSettings::PastelGroupVisible(0));
}

TEST_F(SystemSettingsRules, ListsOfRateGroupsAndTaxCodes)
{
    // OLD is blocked and drops out, while A1, with no BLOCKED value, stays in. The rows are
    // inserted out of order, so the expected lists also show the sorting by key.
    insert("RATECODE", {{"RATEID", "STD"}, {"DESCRIPTION", "Standard"}, {"BLOCKED", 0}});
    insert("RATECODE", {{"RATEID", "OLD"}, {"DESCRIPTION", "Old"}, {"BLOCKED", 1}});
    insert("RATECODE", {{"RATEID", "A1"}, {"DESCRIPTION", "Partner"}});
    insert("ACCTAXCODES", {{"TAXCODE", 2}, {"TAXDESCR", "Exempt"}, {"TAXRATE", 0}});
    insert("ACCTAXCODES", {{"TAXCODE", 1}, {"TAXDESCR", "Standard"}, {"TAXRATE", 7.125}});
    QStringList rates, taxes;
    for (const auto& c : SystemSettings::RateGroups())
        rates << c.key + "=" + c.description;
    for (const auto& c : SystemSettings::TaxCodes())
        taxes << c.key + "=" + c.description + "@" + c.value;
    EXPECT_EQ(rates, QStringList({"A1=Partner", "STD=Standard"}));
    EXPECT_EQ(taxes, QStringList({"1=Standard@7.125", "2=Exempt@0.000"}));
}

TEST_F(SystemSettingsRules, TestMessageGoesOutWithTheStoredSettings)
{
    Options options;
    options.tls = Options::Tls::StartTls;
    options.user = "mailer";
    options.password = "pw 1";
    options.rejectRecipient = "refused";
    testsupport::MailServer server(options);
    // The row needs the port of the running server, so it is written after the server has started.
    settingsRow({{"SMTPSERVER", "127.0.0.1"}, {"SMTPPORTNO", server.port()}, {"SMTPUSER", "mailer"}, {"SMTPAUTH", 2},
                 {"SMTPSSL", 4}, {"USEIMAP", 1}});
    SystemSettings settings;
    settings.Open();
    settings.smtpPassword = "pw 1"; // typed in the window: stored by the test's own post
    MailContext context;
    // The test server's certificate file is handed over so that the TLS handshake can accept it.
    context.caFile = server.caFile();

    // A recipient of blanks ends the call without a message, and nothing is sent: the server holds
    // one mail after the next call.
    settings.SendTestMessage(" ", "me@practice.test", context);
    EXPECT_TRUE(messages.asked().isEmpty());

    settings.SendTestMessage("owner@practice.test", "me@practice.test", context);
    ASSERT_EQ(server.messages().size(), 1);
    EXPECT_EQ(server.authLog(), QStringList{"LOGIN mailer ok tls"});
    const auto parsed = testsupport::parseMessage(server.messages()[0].content);
    EXPECT_EQ(parsed.headers["Subject"], "Test email from ");
    EXPECT_EQ(parsed.headers["From"], "Zyn Tolvan Vaza vud Udurivo <me@practice.test>");
    EXPECT_EQ(parsed.headers["To"], "owner@practice.test");
    const QString body = QString::fromLatin1(parsed.find("text/plain")->data).replace("\r\n", "\n");
    EXPECT_TRUE(body.startsWith("Welcome to ZYN Time & Billing\nIf you have received this email then your SMTP settings are correct"));
    EXPECT_TRUE(body.trimmed().endsWith("Message added using IMAP"));
    EXPECT_EQ(shownTexts(), QStringList{"Email message has been sent, please check your email inbox "});

    // The server turns this recipient away, so its message count stays at 1 and the user sees some
    // other text. That text must not contain the password.
    settings.SendTestMessage("refused@practice.test", "me@practice.test", context);
    EXPECT_EQ(server.messages().size(), 1);
    ASSERT_EQ(messages.asked().size(), 2);
    EXPECT_NE(messages.asked().last().content, "Email message has been sent, please check your email inbox ");
    EXPECT_FALSE(messages.asked().last().content.contains("pw 1"));
}

TEST_F(SystemSettingsRules, Pop3ConnectionTest)
{
    Options options;
    options.protocol = Options::Protocol::Pop3;
    options.user = "inbox";
    options.password = "right";
    testsupport::MailServer server(options);
    settingsRow({{"POP3SERVER", "127.0.0.1"}, {"POP3PORTNO", server.port()}, {"POP3USERNAME", "inbox"}, {"POP3AUTH", 1},
                 {"POP3SSL", 1}});
    SystemSettings settings;
    settings.Open();
    // The test does not post; each TestPop3 call uses the password the member holds then, which
    // lets one object show both outcomes. A failure text must not repeat the password.
    settings.pop3Password = "right";
    settings.TestPop3();
    settings.pop3Password = "wrong";
    settings.TestPop3();
    const QStringList texts = shownTexts();
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts[0], "Connection made successfully to POP3 Server");
    EXPECT_NE(texts[1], texts[0]);
    EXPECT_FALSE(texts[1].contains("wrong"));
}

TEST_F(SystemSettingsRules, PrintedSettingsCarryTheRowAndTheRegistry)
{
    settingsRow({{"ACCOUNTSLINK", 2}, {"ACCOUNTSDB", "PALDB01"}});
    insert("REPORTS", {{"REPORTID", "Billing Document"}, {"REPORTNAME", "billdocument.fr3"}, {"REPORTTITLE", "Fee Invoice"}});
    insert("REPORTS", {{"REPORTID", "Summary List"}, {"REPORTNAME", "SummaryList.fr3"}, {"REPORTTITLE", "Summary List"}});
    SystemSettings settings;
    settings.Open();
    settings.SetValue("ACCOUNTSDB", "PALDB02"); // a pending edit is posted first

    // The report is given pointers to these tables, so they are declared before it and outlive it.
    platform::report::MemoryTable row, registry;
    settings.FillReportTables(row, registry);
    EXPECT_EQ(row.RowCount(), 1);
    EXPECT_EQ(registry.RowCount(), 2);

    platform::report::Report report;
    report.LoadFromFile(testing_support::SourceDir() + "/templates/systemopt.fr3");
    // The names have to match the ones the template uses for its data.
    report.RegisterDataset("tblSystemOpt", &row);
    report.RegisterDataset("tblReports", &registry);
    ASSERT_TRUE(report.Prepare());
    // The texts of the first page are joined to one string, so a find does not depend on the order
    // or place of the fields.
    const QString text = report.PreparedPages().PageTexts(0).join('|');
    EXPECT_TRUE(text.contains("PALDB02")) << text.toStdString();
    EXPECT_TRUE(text.contains("Palladium PALDB02")) << text.toStdString();
    EXPECT_TRUE(text.contains("Fee Invoice")) << text.toStdString();
    EXPECT_TRUE(text.contains("SummaryList.fr3")) << text.toStdString();
    EXPECT_EQ(scalar("SELECT ACCOUNTSDB FROM SYSTEMOPT").toString(), "PALDB02");
}
