/*
 * Drives the OAuth setup dialog through real clicks and keystrokes and compares the fields with
 * what the settings row holds. The fixture stores one row with its secrets in clear, and opening
 * the dialog enciphers them. The save, cancel, clear and refused-save tests go through withDialog
 * and read the row back with stored. The last test leaves the dialog out: it seals the row itself
 * and sends a mail, to show that the sender works from enciphered columns.
 */
#include "desktop/core/OAuthSettings.h"
#include "desktop/core/StoredSecret.h"
#include "desktop/core/tests/RatingFixture.h"
#include "desktop/core/tests/WidgetTestApp.h"
#include "desktop/core/views/ufrmSystemSettings.h"
#include "desktop/core/views/ufrmsetupAZOuth2.h"

#include "maker/zynTaskDialog.h"
#include "platform/firebird/Dataset.h"
#include "testing/smtp/MailServer.h"
#include "testing/ui/WindowTesting.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

using namespace desktop;

namespace {

// A settings row as an older program left it: the Office365 registration with the client secret
// and both tokens in clear.
class OAuthSettings : public RatingFixture {
protected:
    // The base SetUp comes first because insert needs its database. A failed ASSERT here keeps the
    // test body from running.
    void SetUp() override
    {
        RatingFixture::SetUp();
        app = desktop_tests::EnsureWidgetApp();
        ASSERT_TRUE(home.isValid());
        qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
        insert("SYSTEMOPT", {{"ID", 1}, {"DBVERSION", "39.0"}, {"ACCOUNTSLINK", 0}, {"BILLINGNO", "BI000001"},
                             {"SMTPSERVER", "smtp.office365.com"}, {"MSAZPORTNO", 5000},
                             {"MSAUTHENDPOINT", "https://login.example.test/authorize"},
                             {"MSTOKENENDPOINT", "https://login.example.test/token"}, {"MSAZCLIENTID", "client-1"},
                             {"MSAZSCRETID", "secret-1"}, {"OLACCESSTOKEN", "access-1"}, {"OLREFRESHTOKEN", "refresh-1"}});
    }

    // A column name cannot be bound as a parameter, so it is pasted into the SQL; pass fixed names
    // only. Numbers come back as text, so port 5000 reads "5000".
    QString stored(const char* column) { return scalar(QString("SELECT %1 FROM SYSTEMOPT").arg(column)).toString(); }

    // Opens the dialog from the settings window's button, acts on it, then closes the settings window.
    void withDialog(const std::function<void(TfrmSetupOAuth2*)>& act)
    {
        TfrmSystemOpt settings;
        settings.show();
        bool reached = false;
        // Armed before the click, because act runs while the click is still being handled: reached
        // is checked straight after it. A dialog that act leaves open is closed here, so control
        // can get back to the settings window.
        testing_support::WhenModal<TfrmSetupOAuth2>(&settings, [&](TfrmSetupOAuth2* dialog) {
            reached = true;
            act(dialog);
            if (dialog->isVisible())
                dialog->close();
        });
        QTest::mouseClick(settings.findChild<QPushButton*>("btnOAuth2"), Qt::LeftButton);
        EXPECT_TRUE(reached);
        settings.Cancel();
    }

    // Ctrl+A selects the old content, so the first key typed replaces it. Without it the new text
    // would be mixed into the old.
    static void retype(QWidget* field, const QString& text)
    {
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, text);
    }

    // Compares the whole caption, including the ampersand that marks the shortcut: "&Save" matches
    // where "Save" would not. A caption that is not found is recorded as a failure and gives null.
    static QPushButton* button(QWidget* dialog, const QString& caption)
    {
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            if (b->text() == caption)
                return b;
        ADD_FAILURE() << caption.toStdString();
        return nullptr;
    }

    // Declared before the other members so that it is destroyed after them.
    std::unique_ptr<QApplication> app;
    QTemporaryDir home;
    // Collects the task messages shown during a test; asked() lists them in order, and an empty
    // list proves that nothing was reported.
    maker::ScriptedTaskMessages messages;
};

} // namespace

TEST_F(OAuthSettings, ClearSecretsAreEncipheredWhenReadAndTheDialogShowsAndSavesThemInClear)
{
    withDialog([&](TfrmSetupOAuth2* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Azure Directory - OAUTH2 ");
        EXPECT_EQ(dialog->authEndpoint()->text(), "https://login.example.test/authorize");
        EXPECT_EQ(dialog->port()->value(), 5000);
        EXPECT_EQ(dialog->clientId()->text(), "client-1");
        EXPECT_EQ(dialog->clientSecret()->text(), "secret-1");
        EXPECT_EQ(dialog->clientSecret()->echoMode(), QLineEdit::Password);
        // read once, the clear values went back enciphered
        for (const char* column : {"MSAZSCRETID", "OLACCESSTOKEN", "OLREFRESHTOKEN"}) {
            // Each clear value ends in "-1", so that pair in a column would betray text left in
            // clear.
            EXPECT_TRUE(IsEnciphered(stored(column))) << column;
            EXPECT_FALSE(stored(column).contains("-1")) << column;
        }
        EXPECT_EQ(RevealOAuthSecret(stored("OLREFRESHTOKEN")), "refresh-1");
        // The client id is no secret and stays readable in the row.
        EXPECT_EQ(stored("MSAZCLIENTID"), "client-1");
        QDir().mkpath(QDir::currentPath() + "/screenshots");
        EXPECT_TRUE(dialog->grab().save(QDir::currentPath() + "/screenshots/frmSetupOAuth2.png"));

        retype(dialog->port(), "5123");
        retype(dialog->clientSecret(), "new secret~2");
        QTest::mouseClick(button(dialog, "&Save"), Qt::LeftButton);
        EXPECT_FALSE(dialog->isVisible());
    });
    EXPECT_EQ(stored("MSAZPORTNO"), "5123");
    EXPECT_TRUE(IsEnciphered(stored("MSAZSCRETID")));
    EXPECT_EQ(RevealOAuthSecret(stored("MSAZSCRETID")), "new secret~2");
    // Saving a new client secret must leave the access token deciphering to its old value.
    EXPECT_EQ(RevealOAuthSecret(stored("OLACCESSTOKEN")), "access-1");
    EXPECT_TRUE(messages.asked().isEmpty());
}

TEST_F(OAuthSettings, CancelOrEscLeavesTheStoredValues)
{
    // Both rounds use the same row. The second can expect 5000 again only because the first
    // changed nothing.
    for (const bool byEsc : {false, true}) {
        SCOPED_TRACE(byEsc ? "Esc" : "Cancel");
        withDialog([&](TfrmSetupOAuth2* dialog) {
            retype(dialog->port(), "6000");
            retype(dialog->authEndpoint(), "https://other.example.test");
            // Esc goes to the edit field, not to the dialog, so this also shows that the field
            // lets the key through.
            if (byEsc)
                QTest::keyClick(dialog->authEndpoint(), Qt::Key_Escape);
            else
                QTest::mouseClick(button(dialog, "Cancel"), Qt::LeftButton);
            EXPECT_FALSE(dialog->isVisible());
        });
        EXPECT_EQ(stored("MSAZPORTNO"), "5000");
        EXPECT_EQ(stored("MSAUTHENDPOINT"), "https://login.example.test/authorize");
    }
}

TEST_F(OAuthSettings, ClearTokensEmptiesOnlyTheTokens)
{
    withDialog([&](TfrmSetupOAuth2* dialog) {
        retype(dialog->port(), "6000");
        QTest::mouseClick(button(dialog, "Clear Tokens"), Qt::LeftButton);
        // A failed ASSERT leaves only this lambda; withDialog still closes the dialog. The size is
        // checked first because the next line reads element 0.
        ASSERT_EQ(messages.asked().size(), 1);
        EXPECT_EQ(messages.asked()[0].content, "Access and Refresh Tokens have been cleared");
        EXPECT_TRUE(dialog->isVisible());
        // Read while the dialog is still open: the tokens are cleared at once, without Save, and
        // become NULL rather than empty text.
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM SYSTEMOPT WHERE OLACCESSTOKEN IS NULL AND OLREFRESHTOKEN IS NULL").toInt(), 1);
        EXPECT_EQ(stored("MSAZPORTNO"), "5000") << "the typed port waits for Save";
        QTest::mouseClick(button(dialog, "Cancel"), Qt::LeftButton);
    });
    EXPECT_EQ(stored("MSAZPORTNO"), "5000");
    EXPECT_EQ(RevealOAuthSecret(stored("MSAZSCRETID")), "secret-1");
}

TEST_F(OAuthSettings, ASaveTheDatabaseRefusesIsShownAndTheDialogStaysWithWhatWasTyped)
{
    // 27 + 480 = 507 characters, which the edit field accepts but the database refuses.
    const QString tooLong = "https://login.example.test/" + QString(480, 'a');
    withDialog([&](TfrmSetupOAuth2* dialog) {
        dialog->authEndpoint()->setFocus();
        dialog->authEndpoint()->selectAll();
        QTest::keyClicks(dialog->authEndpoint(), tooLong);
        retype(dialog->port(), "6001");
        QTest::mouseClick(button(dialog, "&Save"), Qt::LeftButton);
        ASSERT_EQ(messages.asked().size(), 1);
        EXPECT_FALSE(messages.asked()[0].instruction.isEmpty());
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->authEndpoint()->text(), tooLong);
        // The port typed was valid, yet it is not stored either: a refused save writes none of the
        // fields.
        EXPECT_EQ(stored("MSAZPORTNO"), "5000");
        // put right, it saves
        retype(dialog->authEndpoint(), "https://login.example.test/v2");
        QTest::mouseClick(button(dialog, "&Save"), Qt::LeftButton);
        EXPECT_FALSE(dialog->isVisible());
    });
    EXPECT_EQ(stored("MSAZPORTNO"), "6001");
    EXPECT_EQ(stored("MSAUTHENDPOINT"), "https://login.example.test/v2");
}

TEST_F(OAuthSettings, TheSenderUsesTheDecipheredSecretsAndStoresFreshTokensEnciphered)
{
    // No dialog opens in this test, so the row is sealed by hand. The result tells whether
    // anything was enciphered: true for the clear row, false when called again.
    ASSERT_TRUE(SealOAuthSecrets(data.zynDB));
    EXPECT_FALSE(SealOAuthSecrets(data.zynDB)) << "nothing left in clear";
    // The row's access token is "stale" while the mail server is set to "fresh", so the mail needs
    // one trip to this endpoint: "refresh-1" goes out, "fresh" and "refresh-2" come back.
    testsupport::TokenEndpoint endpoint(QString(), "refresh-1", "fresh", "refresh-2");
    exec("UPDATE SYSTEMOPT SET MSTOKENENDPOINT = :URL, OLACCESSTOKEN = :STALE",
         {{"URL", endpoint.url()}, {"STALE", StoreSecret("stale")}});
    testsupport::MailServerOptions serverOptions;
    serverOptions.tls = testsupport::MailServerOptions::Tls::StartTls;
    serverOptions.token = "fresh";
    testsupport::MailServer server(serverOptions);

    // One write transaction serves both reading and updating, because the new tokens are stored
    // through this same row.
    platform::firebird::Transaction tr(data.zynDB, platform::firebird::TransactionKind::Write);
    platform::firebird::Dataset row(data.zynDB, tr, tr);
    row.SelectSQL = "SELECT * FROM SYSTEMOPT";
    row.TableName = "SYSTEMOPT";
    row.KeyFields = {"ID"};
    // Opened after the UPDATE above, so the row carries the endpoint's address and the stale
    // token.
    row.Open();
    components::Office365Options options;
    options.caFile = server.caFile();
    options.openBrowser = [](const QString&) { ADD_FAILURE() << "a stored token needs no consent"; };
    // Has to be applied before sending. The row holds enciphered values, and through these options
    // the sender gets them in clear and puts new tokens back enciphered.
    KeepOAuthSecretsEnciphered(options);

    platform::mail::ServerSettings smtp;
    smtp.host = "127.0.0.1";
    smtp.port = server.port();
    smtp.userName = "clerk@zyn.test";
    smtp.caFile = server.caFile();
    platform::mail::MailMessage message;
    message.from = {"Billing", "clerk@zyn.test"};
    message.recipients = {{"Ann", "ann@client.test"}};
    message.subject = "Invoice";
    message.body = "Attached.";
    QString error;
    EXPECT_TRUE(components::SendMailOAuth2(smtp, message, home.path(), error, row, options)) << error.toStdString();
    ASSERT_EQ(endpoint.requests().size(), 1);
    // The endpoint must receive the deciphered secret; the enciphered column text would be useless
    // to it.
    EXPECT_EQ(endpoint.requests()[0].value("client_secret").toString(), "secret-1");
    EXPECT_EQ(endpoint.requests()[0].value("refresh_token").toString(), "refresh-1");
    EXPECT_EQ(server.messages().size(), 1);
    EXPECT_TRUE(IsEnciphered(stored("OLACCESSTOKEN")));
    EXPECT_EQ(RevealOAuthSecret(stored("OLACCESSTOKEN")), "fresh");
    EXPECT_EQ(RevealOAuthSecret(stored("OLREFRESHTOKEN")), "refresh-2");
}
