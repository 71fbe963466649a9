/*
 * Checks how a mail message is turned into a command line for the desktop's mail program and how
 * the program's exit code comes back as a result and an event. A shell script takes the program's
 * place: install writes it, send runs the message through it, and handedArguments reads back what
 * it received, so the comparison covers the exact arguments. The fixture's event counters add up
 * over several sends unless a test clears them.
 */
#include "maker/MapiControl.h"
#include "maker/tests/PrintQString.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace maker;

namespace {

// A stand-in for the desktop's mail program: a real program that writes the arguments it was given,
// each ended by a NUL, beside itself and ends with the given exit code.
class MailProgramFixture : public ::testing::Test {
protected:
    QString install(int exitCode)
    {
        const QString path = dir.filePath(QStringLiteral("xdg-email"));
        QFile script(path);
        EXPECT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The arguments are ended by NUL because a message body may hold line breaks. $0 is the
        // script's own path, so the record lands in xdg-email.args in the same folder; the
        // redirection empties it on each run.
        script.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$0.args\"\nexit %1\n")
                         .arg(exitCode)
                         .toUtf8());
        // Closing writes the buffered text out; the script must be complete, and executable by its
        // owner, before it is started.
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    QStringList handedArguments() const
    {
        QFile file(dir.filePath(QStringLiteral("xdg-email.args")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(file.readAll()).split(QChar(0));
        // The last argument ends with a NUL too, so a NUL b NUL splits into a, b and an empty
        // piece, which is dropped here.
        lines.removeLast();
        return lines;
    }
    // Sends, counting the events.
    void send()
    {
        mail.OnSuccess = [this](TMapiControl*) { ++successes; };
        mail.OnUserAbort = [this](TMapiControl*) { ++aborts; };
        mail.OnMapiError = [this](TMapiControl*, int code) { errors << code; };
        mail.Send();
    }

    QTemporaryDir dir;
    TMapiControl mail;
    int successes = 0, aborts = 0;
    QList<int> errors;
};

} // namespace

TEST(MapiControl, RecipientsInTheOrderToCcBcc)
{
    TMapiControl mail;
    // Assigned before Recipients, yet last in the result: the class decides the order, not the
    // assignment. The empty CopyTo adds no entry.
    mail.BlindCopyTo = {QStringLiteral("audit@example.com")};
    mail.Recipients = {QStringLiteral("anna@example.com"), QStringLiteral("ben@example.com")};
    const QList<TMapiControl::Recipient> entries = mail.RecipientEntries();
    ASSERT_EQ(entries.size(), 3);
    const struct {
        TMapiControl::RecipientClass recipientClass;
        const char* name;
    } expected[] = {{TMapiControl::MAPI_TO, "anna@example.com"},
                    {TMapiControl::MAPI_TO, "ben@example.com"},
                    {TMapiControl::MAPI_BCC, "audit@example.com"}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(entries[i].recipientClass, expected[i].recipientClass);
        EXPECT_EQ(entries[i].name, QString::fromLatin1(expected[i].name));
        EXPECT_EQ(entries[i].address, QStringLiteral("SMTP:") + QString::fromLatin1(expected[i].name));
    }
}

TEST_F(MailProgramFixture, HandsTheMessageOverAsArguments)
{
    mail.MailProgram = install(0);
    mail.Recipients = {QStringLiteral("anna@example.com"), QStringLiteral("ben@example.com")};
    mail.CopyTo = {QStringLiteral("office@example.com")};
    mail.BlindCopyTo = {QStringLiteral("audit@example.com")};
    mail.Subject = QStringLiteral("Invoice TB000012 – März");
    mail.Body = QStringLiteral("Dear Anna,\r\nplease find the invoice attached.");
    mail.AttachedFiles = {QStringLiteral("/srv/bills/TB000012.pdf"), QStringLiteral("/srv/bills/notes.txt")};
    // HTMLText is set but has no place in the expected arguments.
    mail.HTMLText = QStringLiteral("<p>not sent</p>");
    send();
    EXPECT_EQ(successes, 1);
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(mail.LastResult(), MAPI_SUCCESS);
    EXPECT_EQ(mail.DisplayFileName(), (QStringList{"TB000012.pdf", "notes.txt"}));
    // Cc and Bcc become options and each file gets its own --attach, while the To recipients are
    // joined by commas into one mailto address, the last argument.
    const QStringList expected = {"--utf8",    "--cc",       "office@example.com",
                                  "--bcc",     "audit@example.com",
                                  "--subject", "Invoice TB000012 – März",
                                  "--body",    "Dear Anna,\r\nplease find the invoice attached.",
                                  "--attach",  "/srv/bills/TB000012.pdf",
                                  "--attach",  "/srv/bills/notes.txt",
                                  "mailto:anna@example.com,ben@example.com"};
    EXPECT_EQ(handedArguments(), expected);
}

TEST_F(MailProgramFixture, NoTextOfTheMessageBecomesAnOption)
{
    mail.MailProgram = install(0);
    // Recipient lines that try to add recipients, headers or files of their own.
    mail.Recipients = {QStringLiteral("--attach=/etc/passwd"), QStringLiteral("a@b.c?bcc=spy@example.com&x=1,c@d.e")};
    mail.Subject = QStringLiteral("--attach");
    mail.Body = QStringLiteral("   \t "); // blanks only: no text
    send();
    EXPECT_EQ(successes, 1);
    // The mailto: prefix keeps a recipient from starting the argument with dashes, and =, /, ?, &
    // and the comma inside one are percent-encoded, so the single plain comma parts the two
    // recipients. The subject follows --subject as its value, and the blank body gives no --body.
    const QStringList expected = {"--utf8", "--subject", "--attach",
                                  "mailto:--attach%3D%2Fetc%2Fpasswd,a@b.c%3Fbcc%3Dspy@example.com%26x%3D1%2Cc@d.e"};
    EXPECT_EQ(handedArguments(), expected);
}

TEST_F(MailProgramFixture, ResultsAndEventsOfTheMailProgramsExitCodes)
{
    // Codes 1 and 4 give the same result; the error text, which holds the exit code, still tells
    // them apart.
    const struct {
        int exitCode;
        int result;
    } cases[] = {{1, MAPI_E_FAILURE},
                 {2, MAPI_E_ATTACHMENT_NOT_FOUND},
                 {3, MAPI_E_LOGIN_FAILURE},
                 {4, MAPI_E_FAILURE},
                 {5, MAPI_E_ATTACHMENT_OPEN_FAILURE}};
    mail.Recipients = {QStringLiteral("anna@example.com")};
    for (const auto& c : cases) {
        mail.MailProgram = install(c.exitCode);
        // Cleared so that each exit code is compared with its own single error event.
        errors.clear();
        send();
        EXPECT_EQ(errors, QList<int>{c.result}) << c.exitCode;
        EXPECT_EQ(mail.LastResult(), c.result);
        EXPECT_TRUE(mail.LastErrorText().contains(QStringLiteral("exit code %1").arg(c.exitCode)));
    }
    EXPECT_EQ(successes, 0);
    EXPECT_EQ(aborts, 0);
}

TEST_F(MailProgramFixture, AMissingMailProgramIsReported)
{
    // The program is missing once as a full path and once as a bare name, with the same result.
    for (const QString& program : {dir.filePath(QStringLiteral("absent")), QStringLiteral("zyn-no-such-mail-program")}) {
        errors.clear();
        mail.MailProgram = program;
        mail.Recipients = {QStringLiteral("anna@example.com")};
        mail.AttachedFiles = {QStringLiteral("/srv/bills/TB000012.pdf")};
        send();
        EXPECT_EQ(errors, QList<int>{MAPI_E_LOGIN_FAILURE});
        EXPECT_EQ(mail.LastResult(), MAPI_E_LOGIN_FAILURE);
        EXPECT_TRUE(mail.LastErrorText().contains(program)) << mail.LastErrorText().toStdString();
        // The display names are filled in even though nothing was sent.
        EXPECT_EQ(mail.DisplayFileName(), QStringList{"TB000012.pdf"});
    }
    mail.Clear();
    EXPECT_EQ(mail.LastResult(), MAPI_SUCCESS);
    EXPECT_TRUE(mail.LastErrorText().isEmpty());
    EXPECT_TRUE(mail.Recipients.isEmpty() && mail.AttachedFiles.isEmpty() && mail.DisplayFileName().isEmpty());
}
