/*
 * Checks how mail messages are composed, by composing them and reading the result back with a
 * separate parser instead of comparing raw text. Most tests start from basicMessage, change the
 * fields they are about, and compare the parsed headers, part types and contents with what went
 * in. Others cover address lists, files read as parts, saved copies and the date header. The date
 * test changes the time zone of the whole process and has to put it back.
 */
#include "platform/mail/MailError.h"
#include "platform/mail/MimeComposer.h"
#include "testing/smtp/MessageInspector.h"

#include <QFile>
#include <QTemporaryDir>
#include <ctime>
#include <gtest/gtest.h>

using namespace platform::mail;
using testsupport::parseMessage;

namespace {

// The common starting point: one recipient, a two-line body and no date, HTML or files. Tests that
// compare literal headers or text rely on these exact values.
MailMessage basicMessage()
{
    MailMessage m;
    m.from = {QStringLiteral("Zyn Billing"), QStringLiteral("billing@zyn.test")};
    m.replyTo = m.from;
    m.recipients = {{QStringLiteral("Ann Lee"), QStringLiteral("ann@client.test")}};
    m.subject = QStringLiteral("Invoice BI000123");
    m.body = QStringLiteral("Dear Ann\nPlease find the invoice attached.");
    return m;
}

// The text of a part as a reader shows it: line ends as "\n", without the one that closes the part.
QByteArray textOf(const testsupport::ParsedPart& part)
{
    // Mail lines end in CR LF, and a part's data may carry the line end that closes it.
    // "a\r\nb\r\n" becomes "a\nb". A single line end is cut, so a blank line at the end of the
    // text would still show up as a difference.
    QByteArray text = part.data;
    text.replace("\r\n", "\n");
    if (text.endsWith('\n'))
        text.chop(1);
    return text;
}

} // namespace

TEST(MimeComposer, PlainMessageReadsBackWithItsHeadersAndText)
{
    MailMessage m = basicMessage();
    m.ccList = {{QString(), QStringLiteral("copy@zyn.test")}};
    m.bccList = {{QString(), QStringLiteral("hidden@zyn.test")}};
    // The copy and blind copy lists have one address each, so that a blind copy leaking into a
    // header and a blind copy missing from the envelope both show.
    const auto parsed = parseMessage(composeMessage(m));
    EXPECT_TRUE(parsed.defects.isEmpty()) << parsed.defects.join(u',').toStdString();
    EXPECT_EQ(parsed.types(), QStringList{QStringLiteral("text/plain")});
    EXPECT_EQ(parsed.headers[QStringLiteral("From")], QStringLiteral("Zyn Billing <billing@zyn.test>"));
    EXPECT_EQ(parsed.headers[QStringLiteral("Reply-To")], QStringLiteral("Zyn Billing <billing@zyn.test>"));
    EXPECT_EQ(parsed.headers[QStringLiteral("To")], QStringLiteral("Ann Lee <ann@client.test>"));
    EXPECT_EQ(parsed.headers[QStringLiteral("Cc")], QStringLiteral("copy@zyn.test"));
    EXPECT_EQ(parsed.headers[QStringLiteral("Bcc")], QString()); // blind copies travel in the envelope only
    EXPECT_EQ(parsed.headers[QStringLiteral("Subject")], QStringLiteral("Invoice BI000123"));
    EXPECT_FALSE(parsed.headers[QStringLiteral("Date")].isEmpty());
    EXPECT_EQ(parsed.parts[0].charset, QStringLiteral("iso-8859-1"));
    EXPECT_EQ(textOf(parsed.parts[0]), QByteArray("Dear Ann\nPlease find the invoice attached."));
    // The envelope order is fixed too: To first, then Cc, then Bcc.
    EXPECT_EQ(m.envelopeRecipients(),
              (QStringList{QStringLiteral("ann@client.test"), QStringLiteral("copy@zyn.test"), QStringLiteral("hidden@zyn.test")}));
}

TEST(MimeComposer, TextsKeepEveryCharacter)
{
    struct Case {
        QString text;
        const char* charset;
    };
    // The rows pair a text with the charset expected for it: iso-8859-1 as long as every character
    // fits, utf-8 otherwise. The later rows hold what mail encodings and transports treat
    // specially: an equals sign, a trailing blank, a line far beyond the 76 characters of
    // quoted-printable, a dot at the start of a line and a line starting with "From ".
    const Case cases[] = {
        {QStringLiteral("Café Zoë, 100%"), "iso-8859-1"},
        {QStringLiteral("Total € 1 200,00"), "utf-8"}, // the euro sign is not in iso-8859-1
        {QStringLiteral("日本語のテキスト と Ελληνικά"), "utf-8"},
        {QString(200, u'x') + QStringLiteral(" = long line with trailing blank "), "iso-8859-1"},
        {QStringLiteral(".leading dot\nFrom here"), "iso-8859-1"},
    };
    for (const Case& c : cases) {
        MailMessage m = basicMessage();
        // The same text goes through the subject, the sender's name and the body, since headers
        // and bodies are encoded by different rules.
        m.subject = c.text;
        m.from.name = c.text;
        m.body = c.text;
        const auto parsed = parseMessage(composeMessage(m));
        SCOPED_TRACE(c.text.toStdString());
        // A header is one line, so a line break in the subject is expected back as a blank; the
        // body below has to keep it.
        EXPECT_EQ(parsed.headers[QStringLiteral("Subject")], QString(c.text).replace(u'\n', u' '));
        EXPECT_EQ(parsed.parts[0].charset, QString::fromLatin1(c.charset));
        // The view compares the characters of the charset name; comparing two plain char pointers
        // would compare addresses.
        const QString decoded = c.charset == QByteArrayView("utf-8") ? QString::fromUtf8(textOf(parsed.parts[0]))
                                                                     : QString::fromLatin1(textOf(parsed.parts[0]));
        EXPECT_EQ(decoded, c.text);
        // A name may come back with quotes around it or with its blanks reduced, hence the search
        // for the simplified text instead of an exact match.
        EXPECT_TRUE(parsed.headers[QStringLiteral("From")].contains(c.text.simplified()));
    }
}

// A line break inside a subject or name would otherwise end the header and let the rest be read as
// a header of its own. The composed bytes are searched as well as the parsed result, so the
// outcome does not hang on how the parser treats odd headers.
TEST(MimeComposer, LineBreaksInHeaderTextsAddNoHeader)
{
    MailMessage m = basicMessage();
    m.subject = QStringLiteral("Hello\r\nBcc: victim@evil.test");
    m.from.name = QStringLiteral("Name\nX-Injected: yes");
    const QByteArray composed = composeMessage(m);
    const auto parsed = parseMessage(composed);
    EXPECT_EQ(parsed.headers[QStringLiteral("Bcc")], QString());
    EXPECT_FALSE(composed.contains("\r\nX-Injected:"));
    EXPECT_FALSE(composed.contains("\r\nBcc:"));
    // CR and LF each turn into a blank, which gives the two blanks after "Hello". The words
    // themselves stay in the subject as plain text.
    EXPECT_EQ(parsed.headers[QStringLiteral("Subject")], QStringLiteral("Hello  Bcc: victim@evil.test"));
}

TEST(MimeComposer, AddressesThatCannotStandInAHeaderAreRefused)
{
    // Unlike names and subjects, addresses are not repaired: a line break, an inner blank, angle
    // brackets or an empty address raises an error before any message text is returned.
    for (const QString& bad : {QStringLiteral("a@b.test\r\nRCPT TO:<x@y>"), QStringLiteral("a b@c.test"),
                               QStringLiteral("<a@b.test>"), QString()}) {
        MailMessage m = basicMessage();
        m.recipients = {{QString(), bad}};
        EXPECT_THROW(composeMessage(m), MailError) << bad.toStdString();
    }
}

TEST(MimeComposer, HtmlInlineAndAttachedFilesNestAsReadersExpect)
{
    MailMessage m = basicMessage();
    m.htmlBody = QStringLiteral("<html><body><img src=\"cid:logo1\">Invoice</body></html>");
    // Since 7 and 256 share no factor, i * 7 runs through all 256 byte values, among them NUL, CR
    // and LF. Any line-end conversion or text handling of the attachment would change the data.
    QByteArray binary(3000, '\0');
    for (int i = 0; i < binary.size(); ++i)
        binary[i] = char(i * 7);
    // The middle part has a content id that matches cid:logo1 in the HTML, which makes it an
    // inline image. The other two have no id and no type, so they become attachments and the
    // composer has to find their types.
    m.parts = {{QString(), QStringLiteral("BI000123.pdf"), QString(), binary},
               {QStringLiteral("image/png"), QStringLiteral("logo.png"), QStringLiteral("logo1"), QByteArray("PNGDATA")},
               {QString(), QStringLiteral("Terms é.txt"), QString(), QByteArray("terms")}};
    const auto parsed = parseMessage(composeMessage(m));
    EXPECT_TRUE(parsed.defects.isEmpty());
    // Containers are listed before their contents, and this order gives the indexes used below: 4
    // is the HTML, 5 the image, 6 the PDF and 7 the text file. Text and HTML are alternatives, the
    // image is related to them, and the attachments stand beside that group.
    EXPECT_EQ(parsed.types(), (QStringList{"multipart/mixed", "multipart/related", "multipart/alternative", "text/plain",
                                           "text/html", "image/png", "application/pdf", "text/plain"}));
    EXPECT_EQ(textOf(parsed.parts[4]), m.htmlBody.toLatin1());
    EXPECT_EQ(parsed.parts[5].contentId, QStringLiteral("logo1"));
    EXPECT_EQ(parsed.parts[5].disposition, QStringLiteral("inline"));
    EXPECT_EQ(parsed.parts[5].data, QByteArray("PNGDATA"));
    EXPECT_EQ(parsed.parts[6].fileName, QStringLiteral("BI000123.pdf"));
    EXPECT_EQ(parsed.parts[6].disposition, QStringLiteral("attachment"));
    EXPECT_EQ(parsed.parts[6].data, binary);
    EXPECT_EQ(parsed.parts[7].fileName, QStringLiteral("Terms é.txt"));
}

// With neither HTML nor an inline file, the related and alternative containers must be left out,
// so the text sits directly in the mixed one.
TEST(MimeComposer, AttachmentsAloneMakeAMixedMessage)
{
    MailMessage m = basicMessage();
    m.parts = {{QString(), QStringLiteral("a.pdf"), QString(), QByteArray("%PDF")}};
    EXPECT_EQ(parseMessage(composeMessage(m)).types(),
              (QStringList{"multipart/mixed", "text/plain", "application/pdf"}));
}

TEST(MimeComposer, EmlCopyHoldsTheComposedTextAndAFailedWriteRaises)
{
    QTemporaryDir dir;
    const QByteArray composed = composeMessage(basicMessage());
    saveEml(composed, dir.filePath(QStringLiteral("msg_1.eml")));
    QFile file(dir.filePath(QStringLiteral("msg_1.eml")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), composed);
    // The folder "missing" was never created, so the write cannot succeed; saveEml has to report
    // this and not create the folder.
    EXPECT_THROW(saveEml(composed, dir.filePath(QStringLiteral("missing/msg_2.eml"))), MailError);
}

TEST(MailAddress, ListsSplitOnCommasAndSemicolonsOutsideQuotes)
{
    struct Case {
        QString text;
        QStringList addresses;
        QStringList names;
    };
    const Case cases[] = {
        {QStringLiteral("a@x.test; b@y.test"), {"a@x.test", "b@y.test"}, {"", ""}},
        {QStringLiteral("\"Lee, Ann\" <ann@x.test>,Bob <bob@y.test>"), {"ann@x.test", "bob@y.test"}, {"Lee, Ann", "Bob"}},
        {QStringLiteral(" ; a@x.test ;; "), {"a@x.test"}, {""}},
        {QString(), {}, {}},
    };
    for (const Case& c : cases) {
        const auto list = parseAddressList(c.text);
        QStringList addresses, names;
        for (const auto& a : list) {
            addresses << a.address;
            names << a.name;
        }
        EXPECT_EQ(addresses, c.addresses) << c.text.toStdString();
        EXPECT_EQ(names, c.names) << c.text.toStdString();
    }
}

TEST(MailMessage, FilePartReadsTheFileOrRaises)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("doc.pdf")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("content");
    // Closing flushes the buffered bytes to disk, which must happen before filePart opens the file
    // by its path.
    file.close();
    const MessagePart part = filePart(file.fileName());
    EXPECT_EQ(part.fileName, QStringLiteral("doc.pdf"));
    EXPECT_EQ(part.data, QByteArray("content"));
    EXPECT_THROW(filePart(dir.filePath(QStringLiteral("none.pdf"))), MailError);
}

TEST(MimeComposer, DateHeaderCarriesTheLocalTimeAndItsOffsetFromUtc)
{
    struct Case {
        const char* zone;
        const char* header;
    };
    // All rows are the same instant, 07:30 UTC. Kolkata adds 5:30 and gives 13:00; Los Angeles
    // takes off 8 hours and lands on the day before, so weekday and date change too. St John's
    // checks that a negative offset with a half hour is written -0330.
    const Case cases[] = {
        {"Africa/Johannesburg", "Thu, 17 Dec 2026 09:30:00 +0200"},
        {"Asia/Kolkata", "Thu, 17 Dec 2026 13:00:00 +0530"},
        {"America/St_Johns", "Thu, 17 Dec 2026 04:00:00 -0330"},
        {"America/Los_Angeles", "Wed, 16 Dec 2026 23:30:00 -0800"},
        {"UTC", "Thu, 17 Dec 2026 07:30:00 +0000"},
    };
    // The result is null if TZ was not set and merely empty if it was set to nothing; the
    // restoring code below depends on that difference.
    const QByteArray savedZone = qgetenv("TZ");
    for (const Case& c : cases) {
        qputenv("TZ", c.zone);
        // The C library takes over a changed TZ when tzset runs, so it is called after every
        // change, including the last one.
        tzset();
        MailMessage m = basicMessage();
        m.date = QDateTime(QDate(2026, 12, 17), QTime(7, 30), Qt::UTC);
        const QByteArray composed = composeMessage(m);
        // Takes the text up to the first line end, so the test also requires Date to be the first
        // header.
        EXPECT_EQ(composed.left(composed.indexOf("\r\n")).toStdString(), std::string("Date: ") + c.header) << c.zone;
    }
    if (savedZone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", savedZone);
    tzset();
}
