/*
 * Turns a message into the bytes that go out by mail. composeMessage() first settles one charset
 * for the whole message, then builds the body from the inside out as Entity values: text entities
 * and file entities are wrapped by multipart() level by level. The message headers are put in
 * front last, so the outermost entity's own headers continue the same header block. Header values
 * pass through helpers that remove line breaks and quote or encode what plain ASCII cannot carry.
 * saveEml() stores such composed bytes on disk.
 */
#include "platform/mail/MimeComposer.h"
#include "platform/mail/MailError.h"

#include <QFile>
#include <QLocale>
#include <QMimeDatabase>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStringEncoder>
#include <QTimeZone>
#include <QUuid>

namespace platform::mail {
namespace {

constexpr qsizetype kLineLength = 76;

// An unknown charset name counts as unable to hold the text, which sends chooseCharset() to UTF-8
// instead of failing.
bool encodable(const QString& text, const QString& charset)
{
    QStringEncoder encoder(charset.toLatin1().constData());
    if (!encoder.isValid())
        return false;
    // encode() works lazily; storing the result in a QByteArray makes the conversion happen, and
    // hasError() tells nothing useful before that.
    QByteArray bytes = encoder.encode(text);
    return !encoder.hasError();
}

// The message charset when it holds every text of the message, else UTF-8.
QString chooseCharset(const MailMessage& m)
{
    // These five entries are present even when blank, so an unknown charset is found out for every
    // message. Names of blind copies are left out because they are not written.
    QStringList texts{m.subject, m.body, m.htmlBody, m.from.name, m.replyTo.name};
    for (const auto* list : {&m.recipients, &m.ccList})
        for (const MailAddress& a : *list)
            texts << a.name;
    for (const MessagePart& p : m.parts)
        texts << p.fileName;
    const QString charset = m.charset.isEmpty() ? QStringLiteral("utf-8") : m.charset;
    for (const QString& t : texts)
        if (!encodable(t, charset))
            return QStringLiteral("utf-8");
    return charset;
}

QByteArray encodeText(const QString& text, const QString& charset)
{
    QStringEncoder encoder(charset.toLatin1().constData());
    return encoder.encode(text);
}

// Each CR and each LF becomes its own blank, so "a\r\nb" gives "a", two blanks and "b".
QString singleLine(QString text)
{
    text.replace(u'\r', u' ').replace(u'\n', u' ');
    return text;
}

// Control characters, tab included, fail the test and so lead to an encoded form; an empty text
// passes.
bool plainAscii(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    return true;
}

// RFC 2047 encoded words of at most 75 characters, folded onto continuation lines.
QByteArray encodedWords(const QString& text, const QString& charset)
{
    const QByteArray prefix = "=?" + charset.toLatin1() + "?B?";
    // Bytes that fit into one word: 75 less the prefix and the closing "?=", in whole base64
    // groups of four characters for three bytes. With utf-8 the prefix has 10 characters, so 63 /
    // 4 = 15 groups give 45 bytes, and the word is 10 + 60 + 2 = 72 long.
    const qsizetype chunk = ((75 - prefix.size() - 2) / 4) * 3;
    QByteArray result;
    QString rest = text;
    while (!rest.isEmpty()) {
        // cut on whole characters so that no multi-byte sequence is split between words
        qsizetype take = rest.size();
        // Shrinks by a third until the encoded bytes fit, since the bytes per character vary. With
        // room for 45 bytes, 60 one-byte characters go to 40 in one step; the lower bound of 1
        // keeps the cut from reaching zero here.
        while (encodeText(rest.left(take), charset).size() > chunk)
            take = take * 2 / 3 > 0 ? take * 2 / 3 : 1;
        // A character outside the 16-bit range takes two QChars; a cut between them would leave
        // half a character in each word.
        if (take < rest.size() && rest.at(take - 1).isHighSurrogate())
            --take;
        if (!result.isEmpty())
            result += "\r\n ";
        result += prefix + encodeText(rest.left(take), charset).toBase64() + "?=";
        rest = rest.mid(take);
    }
    return result;
}

QByteArray headerText(const QString& text, const QString& charset)
{
    const QString line = singleLine(text);
    return plainAscii(line) ? line.toLatin1() : encodedWords(line, charset);
}

// The address is written between angle brackets without quoting, so blanks, control characters and
// the delimiters of an address list are refused. The error text goes through singleLine() because
// the address may hold line breaks.
void checkAddress(const QString& address)
{
    for (QChar c : address)
        if (c.unicode() <= 0x20 || c == u'<' || c == u'>' || c == u'"' || c == u',' || c == u';')
            throw MailError(QStringLiteral("Invalid e-mail address: %1").arg(singleLine(address)));
    if (address.isEmpty())
        throw MailError(QStringLiteral("Invalid e-mail address: (blank)"));
}

QByteArray mailbox(const MailAddress& a, const QString& charset)
{
    checkAddress(a.address);
    const QString name = singleLine(a.name).trimmed();
    if (name.isEmpty())
        return a.address.toLatin1();
    QByteArray shown;
    if (plainAscii(name)) {
        QString quoted = name;
        // Backslashes are doubled before quotes are escaped; the other order would double the
        // backslashes just added. The name A "B" becomes "A \"B\"".
        quoted.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
        shown = '"' + quoted.toLatin1() + '"';
    } else {
        shown = encodedWords(name, charset);
    }
    return shown + " <" + a.address.toLatin1() + '>';
}

// Puts each further address on a folded line: the blank after the CRLF marks it as a continuation
// of the same header.
QByteArray mailboxList(const QList<MailAddress>& list, const QString& charset)
{
    QByteArray result;
    for (const MailAddress& a : list) {
        if (!result.isEmpty())
            result += ",\r\n ";
        result += mailbox(a, charset);
    }
    return result;
}

QByteArray rfc2822Date(const QDateTime& moment)
{
    const QDateTime local = moment.toLocalTime();
    // Minutes east of UTC. The sign is written apart from the digits, so -210 gives -0330 and -30
    // gives -0030, where the hour alone would lose the sign.
    const int offset = local.offsetFromUtc() / 60;
    const QString zone = QStringLiteral("%1%2%3")
                             .arg(QLatin1Char(offset < 0 ? '-' : '+'))
                             .arg(std::abs(offset) / 60, 2, 10, QLatin1Char('0'))
                             .arg(std::abs(offset) % 60, 2, 10, QLatin1Char('0'));
    // The C locale keeps day and month names English, as the mail date format demands, whatever
    // the user's locale is.
    return (QLocale::c().toString(local, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss ")) + zone).toLatin1();
}

QByteArray normaliseLineEnds(QByteArray bytes)
{
    // CRLF is reduced first, or its CR would count as a second line end. "a\r\nb\rc" becomes
    // "a\nb\nc" and then gets CRLF throughout.
    bytes.replace("\r\n", "\n").replace('\r', '\n');
    return bytes.replace("\n", "\r\n");
}

QByteArray quotedPrintable(const QByteArray& input)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    const QList<QByteArray> lines = normaliseLineEnds(input).split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (line.endsWith('\r'))
            line.chop(1);
        qsizetype column = 0;
        for (qsizetype j = 0; j < line.size(); ++j) {
            const auto c = static_cast<unsigned char>(line[j]);
            const bool last = j == line.size() - 1;
            QByteArray piece;
            // A blank or tab at the end of a line is encoded (=20, =09), because mail transport
            // may strip trailing white space.
            if ((c >= 33 && c <= 126 && c != '=') || (c == ' ' && !last) || (c == '\t' && !last))
                piece = QByteArray(1, char(c));
            else
                piece = QByteArray{"="} + hex[c >> 4] + hex[c & 15];
            // One column stays free for the "=" of a soft break, so a line has at most 75 + 1
            // characters. Pieces are added whole: at column 74 an "=C3" would reach 77, so it
            // moves to the next line.
            if (column + piece.size() > kLineLength - 1) {
                out += "=\r\n";
                column = 0;
            }
            out += piece;
            column += piece.size();
        }
        if (i + 1 < lines.size())
            out += "\r\n";
    }
    return out;
}

QByteArray base64Lines(const QByteArray& data)
{
    const QByteArray encoded = data.toBase64();
    QByteArray out;
    // 76 is a multiple of four, so a full line holds whole base64 groups, 57 bytes of data. 100
    // bytes encode to 136 characters, split into 76 and 60.
    for (qsizetype i = 0; i < encoded.size(); i += kLineLength)
        out += encoded.mid(i, kLineLength) + "\r\n";
    return out;
}

// A parameter value (file name): quoted when ASCII, RFC 2231 encoded otherwise.
QByteArray parameter(const char* name, const QString& value, const QString& charset)
{
    const QString line = singleLine(value);
    if (plainAscii(line)) {
        QString quoted = line;
        quoted.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
        return QByteArray("; ") + name + "=\"" + quoted.toLatin1() + '"';
    }
    // The two apostrophes enclose an empty language tag. In iso-8859-1 the file name Ä.txt gives
    // filename*=iso-8859-1''%C4.txt.
    return QByteArray("; ") + name + "*=" + charset.toLatin1() + "''"
           + encodeText(line, charset).toPercentEncoding();
}

// A MIME part in two pieces. The headers end with CRLF, so the one CRLF that serialise() adds
// forms the blank line, and further headers can be put in front.
struct Entity {
    QByteArray headers; // without the blank line
    QByteArray body;
};

QByteArray serialise(const Entity& e)
{
    return e.headers + "\r\n" + e.body;
}

Entity textEntity(const char* subtype, const QString& text, const QString& charset)
{
    return {QByteArray("Content-Type: text/") + subtype + "; charset=\"" + charset.toLatin1() + "\"\r\n"
                + "Content-Transfer-Encoding: quoted-printable\r\n",
            quotedPrintable(encodeText(text, charset)) + "\r\n"};
}

Entity fileEntity(const MessagePart& part, const QString& charset)
{
    QString type = part.contentType.trimmed();
    // The type is found by the name's extension alone; no file is opened, as the name need not
    // exist on this machine.
    if (type.isEmpty())
        type = QMimeDatabase().mimeTypeForFile(part.fileName, QMimeDatabase::MatchExtension).name();
    const bool inline_ = !part.contentId.trimmed().isEmpty();
    QByteArray headers = "Content-Type: " + singleLine(type).toLatin1() + parameter("name", part.fileName, charset)
                         + "\r\nContent-Transfer-Encoding: base64\r\n";
    if (inline_)
        headers += "Content-ID: <" + singleLine(part.contentId.trimmed()).toLatin1() + ">\r\n";
    headers += QByteArray(inline_ ? "Content-Disposition: inline" : "Content-Disposition: attachment")
               + parameter("filename", part.fileName, charset) + "\r\n";
    return {headers, base64Lines(part.data)};
}

// Expects at least one child; a single one is returned unwrapped, which is how unused levels
// vanish.
Entity multipart(const char* subtype, const QList<Entity>& children)
{
    if (children.size() == 1)
        return children.first();
    // "=_" cannot occur in quoted-printable, where "=" is followed by hex digits or a line end,
    // nor in base64. The random digits keep nested levels apart.
    const QByteArray boundary = "=_zyn_" + QByteArray::number(QRandomGenerator::global()->generate64(), 16)
                                + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    QByteArray body = "This is a multi-part message in MIME format.\r\n";
    // The CRLF before the dashes belongs to the delimiter, not to the child's content.
    for (const Entity& child : children)
        body += "\r\n--" + boundary + "\r\n" + serialise(child);
    body += "\r\n--" + boundary + "--\r\n";
    return {QByteArray("Content-Type: multipart/") + subtype + "; boundary=\"" + boundary + "\"\r\n", body};
}

QByteArray domainOf(const QString& address)
{
    const qsizetype at = address.lastIndexOf(u'@');
    const QString domain = at < 0 ? QString() : address.mid(at + 1);
    return domain.isEmpty() ? QByteArray("localhost") : domain.toLatin1();
}

} // namespace

QByteArray composeMessage(const MailMessage& m)
{
    const QString charset = chooseCharset(m);

    // Plain text comes before HTML because readers take the last alternative they can show.
    QList<Entity> alternative{textEntity("plain", m.body, charset)};
    if (!m.htmlBody.isEmpty())
        alternative << textEntity("html", m.htmlBody, charset);
    QList<Entity> related{multipart("alternative", alternative)};
    QList<Entity> mixed;
    for (const MessagePart& part : m.parts)
        (part.contentId.trimmed().isEmpty() ? mixed : related) << fileEntity(part, charset);
    // The bodies go in front of the attachments. With HTML and one attachment but no inline file,
    // the result is mixed(alternative(text, html), attachment), since the related level collapses.
    mixed.prepend(multipart("related", related));
    const Entity content = multipart("mixed", mixed);

    const QDateTime date = m.date.isValid() ? m.date : QDateTime::currentDateTime();
    QByteArray headers = "Date: " + rfc2822Date(date) + "\r\n";
    headers += "From: " + mailbox(m.from, charset) + "\r\n";
    if (!m.replyTo.address.isEmpty())
        headers += "Reply-To: " + mailbox(m.replyTo, charset) + "\r\n";
    if (!m.recipients.isEmpty())
        headers += "To: " + mailboxList(m.recipients, charset) + "\r\n";
    if (!m.ccList.isEmpty())
        headers += "Cc: " + mailboxList(m.ccList, charset) + "\r\n";
    // Blind copies are checked though not written, so an unusable one stops the message here like
    // any other address.
    for (const MailAddress& a : m.bccList)
        checkAddress(a.address);
    headers += "Subject: " + headerText(m.subject, charset) + "\r\n";
    headers += "Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + '@'
               + domainOf(m.from.address) + ">\r\n";
    headers += "MIME-Version: 1.0\r\n";
    return headers + serialise(content);
}

void saveEml(const QByteArray& composed, const QString& path)
{
    // QSaveFile writes to a temporary file and puts it in place on commit(), so a failed write
    // leaves an existing file at the path untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(composed) != composed.size() || !file.commit())
        throw MailError(QStringLiteral("Cannot write the message copy %1: %2").arg(path, file.errorString()));
}

} // namespace platform::mail
