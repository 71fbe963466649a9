/*
 * Plays the server side of the TDS protocol on a loopback port, so that a database client can be
 * tested against scripted answers. An acceptor thread gives each accepted connection a thread of
 * its own in State::Serve, which goes through pre-login, optional TLS and log-in and then loops
 * over requests. Reader and ReadRpc decode a request, the script picks a TdsReply and ReplyTokens
 * encodes it, while Connection does the packet framing and TLS. The threads share the State, whose
 * mutex guards the recorded requests and problems. The destructor has to end all threads before it
 * releases the sockets and the TLS context.
 */
#include "testing/tds/TdsStandIn.h"

#include "testing/odbc/OdbcSandbox.h"
#include "testing/smtp/TestCertificate.h"

#include <QFile>
#include <odbcinst.h>

#include <QByteArray>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

namespace {

// Packet types of the protocol.
enum : quint8 {
    kSqlBatch = 0x01,
    kRpc = 0x03,
    kReply = 0x04,
    kAttention = 0x06,
    kTransactionManager = 0x0E,
    kLogin7 = 0x10,
    kPreLogin = 0x12,
};

// Tokens of a reply.
enum : quint8 {
    kColumnMetadata = 0x81,
    kLoginAck = 0xAD,
    kRow = 0xD1,
    kEnvChange = 0xE3,
    kDone = 0xFD,
    kDoneProc = 0xFE,
};

// Status bit that tells the client the row count of the token is valid.
constexpr quint16 kDoneCount = 0x0010;
// How long a request the script leaves unanswered waits for the client's cancel.
constexpr int kGiveUpMilliseconds = 15000;
// Status bit that confirms a cancel; the client waits for it after sending an attention.
constexpr quint16 kDoneAttention = 0x0020;
// Latin1_General_CI_AS
const QByteArray kCollation("\x09\x04\xD0\x00\x34", 5);

// Numbers inside tokens go low byte first: 0x1234 becomes 34 12. Packet headers and the pre-login
// table use the opposite order.
void PutU16(QByteArray& out, quint16 v) { out.append(char(v & 0xFF)).append(char(v >> 8)); }
void PutU32(QByteArray& out, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}
void PutU64(QByteArray& out, quint64 v)
{
    for (int i = 0; i < 8; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}
// Copies the UTF-16 units as they lie in memory, which matches the protocol's low-byte-first order
// on a little-endian host. There is no terminator, so callers write a length themselves.
QByteArray Ucs2(const QString& text) { return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2); }
// The one-byte length counts UTF-16 units, not bytes, so the text may have at most 255 of them.
// "4096" becomes a 4 followed by eight bytes.
void PutBVarchar(QByteArray& out, const QString& text)
{
    out.append(char(text.size()));
    out.append(Ucs2(text));
}

// The token is always 13 bytes long: one for the token, two each for status and command, and eight
// for the row count.
QByteArray Done(quint8 token, quint16 status, quint64 rows = 0)
{
    QByteArray out;
    out.append(char(token));
    PutU16(out, status);
    PutU16(out, 0xC1); // the command: a SELECT
    PutU64(out, rows);
    return out;
}

// The bytes of a request, read with bounds checks: a short read raises.
class Reader {
public:
    explicit Reader(const QByteArray& data, int from = 0) : m_data(data), m_pos(from) {}
    bool atEnd() const { return m_pos >= m_data.size(); }
    int position() const { return m_pos; }
    quint8 u8() { return quint8(take(1)[0]); }
    quint16 u16()
    {
        const QByteArray b = take(2);
        return quint16(quint8(b[0]) | (quint8(b[1]) << 8));
    }
    quint32 u32()
    {
        const QByteArray b = take(4);
        quint32 v = 0;
        // Goes from the highest byte down to undo the low-byte-first order: 01 00 00 00 gives 1.
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | quint8(b[i]);
        return v;
    }
    quint64 u64() { return quint64(u32()) | (quint64(u32()) << 32); }
    // All other reads come through here, so this is the one place that moves the position. Lengths
    // sent by the client may turn negative when cast to int, hence the test for n < 0.
    QByteArray take(int n)
    {
        if (n < 0 || m_pos + n > m_data.size())
            throw std::runtime_error("a request ends early");
        const QByteArray b = m_data.mid(m_pos, n);
        m_pos += n;
        return b;
    }
    QString ucs2(int chars)
    {
        const QByteArray b = take(chars * 2);
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(b.constData()), chars);
    }
    // The ALL_HEADERS block that starts a batch, a call or a transaction request.
    void skipHeaders()
    {
        // The total includes its own four bytes, so a total of 22 leaves 18 to skip and one below
        // 4 cannot be right.
        const quint32 total = u32();
        if (total < 4)
            throw std::runtime_error("bad headers");
        take(int(total) - 4);
    }

private:
    // A reference, not a copy: the payload must outlive the reader.
    const QByteArray& m_data;
    int m_pos;
};

// One parameter's value of a remote procedure call: its text when it is a text, else nothing. Raises
// for a type it does not know (the call's later parameters are then not read).
std::optional<QString> ReadParameterValue(Reader& r)
{
    const quint8 type = r.u8();
    // Reads a value sent in chunks: an eight-byte total, then chunks with a four-byte length each,
    // up to a chunk of length zero. A total of all ones means null and has no chunks after it. Any
    // other total is ignored, because the chunks themselves show where the value ends.
    const auto plp = [&r]() -> QByteArray {
        const quint64 total = r.u64();
        QByteArray data;
        if (total == ~quint64(0))
            return data;
        for (quint32 chunk = r.u32(); chunk != 0; chunk = r.u32())
            data += r.take(int(chunk));
        return data;
    };
    switch (type) {
    case 0x26: case 0x68: case 0x6D: case 0x6F: case 0x6E: { // INTN BITN FLTN DATETIMN MONEYN
        // The first byte is the type's maximum length, the second the length of this value. A null
        // has length 0, so nothing more is taken.
        r.u8();
        r.take(r.u8());
        return std::nullopt;
    }
    // The fixed-length types carry no length byte; the value follows the type directly. It must
    // still be consumed exactly, or the next parameter would be read from the wrong place.
    case 0x30: r.take(1); return std::nullopt;
    case 0x34: r.take(2); return std::nullopt;
    case 0x38: r.take(4); return std::nullopt;
    case 0x7F: case 0x3E: r.take(8); return std::nullopt;
    case 0x32: r.take(1); return std::nullopt;
    case 0x28: r.take(r.u8()); return std::nullopt;                            // DATEN
    // The first byte is the scale, the second the length of the value.
    case 0x29: case 0x2A: case 0x2B: r.u8(); r.take(r.u8()); return std::nullopt; // TIMEN DATETIME2N DATETIMEOFFSETN
    case 0xE7: case 0xEF: case 0xA7: case 0xAF: {                                // NVARCHAR NCHAR BIGVARCHAR BIGCHAR
        // A maximum of 0xFFFF marks the "max" types, whose value comes in chunks. For the others a
        // length of 0xFFFF means null. Either kind of null is returned as an empty text and not as
        // nothing, so it still takes a place in the request's texts.
        const quint16 max = r.u16();
        // The collation, which is skipped: single-byte texts are read as UTF-8 below whatever it
        // says.
        r.take(5);
        QByteArray data;
        if (max == 0xFFFF) {
            data = plp();
        } else {
            const quint16 length = r.u16();
            if (length != 0xFFFF)
                data = r.take(length);
        }
        if (type == 0xE7 || type == 0xEF)
            return QString::fromUtf16(reinterpret_cast<const char16_t*>(data.constData()), data.size() / 2);
        return QString::fromUtf8(data);
    }
    case 0xA5: case 0xAD: { // BIGVARBINARY BIGBINARY
        const quint16 max = r.u16();
        if (max == 0xFFFF)
            plp();
        else if (const quint16 length = r.u16(); length != 0xFFFF)
            r.take(length);
        return std::nullopt;
    }
    case 0x63: case 0x23: case 0x22: { // NTEXT TEXT IMAGE: maximum, collation, then length and data
        r.u32();
        // IMAGE holds binary data and therefore has no collation to skip.
        if (type != 0x22)
            r.take(5);
        const quint32 length = r.u32();
        const QByteArray data = length == 0xFFFFFFFF ? QByteArray() : r.take(int(length));
        if (type == 0x63)
            return QString::fromUtf16(reinterpret_cast<const char16_t*>(data.constData()), data.size() / 2);
        return type == 0x23 ? std::optional<QString>(QString::fromUtf8(data)) : std::nullopt;
    }
    default:
        throw std::runtime_error("a parameter of type " + std::to_string(type) + " is not read here");
    }
}

TdsRequest ReadRpc(const QByteArray& payload)
{
    Reader r(payload);
    r.skipHeaders();
    TdsRequest request;
    request.kind = TdsRequest::Kind::Rpc;
    const quint16 nameLength = r.u16();
    // A length of 0xFFFF announces a procedure number in place of a name, so number 13 is recorded
    // as "#13".
    request.procedure = nameLength == 0xFFFF ? QStringLiteral("#%1").arg(r.u16()) : r.ucs2(nameLength);
    r.u16(); // option flags
    try {
        while (!r.atEnd()) {
            // An unnamed parameter has length 0 and reads as an empty name.
            r.ucs2(r.u8()); // the parameter's name
            r.u8();         // its status flags
            if (const std::optional<QString> text = ReadParameterValue(r))
                request.texts << *text;
        }
    } catch (const std::exception&) {
        // the texts before the parameter that could not be read are kept
    }
    // Tells parameter definitions from the statement by their form: "@P1 int,@P2 nvarchar(10)"
    // matches and goes to parameterTypes. The first other text that is not empty becomes the
    // statement, and later ones stay only in texts.
    static const QRegularExpression definitions(QStringLiteral("^@P\\d+ "));
    for (const QString& text : request.texts) {
        if (definitions.match(text).hasMatch())
            request.parameterTypes = text;
        else if (request.text.isEmpty())
            request.text = text;
    }
    return request;
}

// The reply tokens of a script's answer to a request.
QByteArray ReplyTokens(const TdsReply& reply, bool procedure)
{
    QByteArray out;
    quint64 rows = 0;
    if (reply.kind == TdsReply::Kind::Rows) {
        out.append(char(kColumnMetadata));
        PutU16(out, quint16(reply.columns.size()));
        // The first row decides each column's type: a QString makes it a text column, anything
        // else a four-byte integer. With no rows, or a first row that is too short, the column
        // counts as text. Later rows are converted to the type chosen here.
        const QVariantList first = reply.rows.value(0);
        QList<bool> isText;
        for (int c = 0; c < reply.columns.size(); ++c) {
            const bool text = c < first.size() ? first[c].typeId() == QMetaType::QString : true;
            isText << text;
            PutU32(out, 0);      // user type
            PutU16(out, 0x0001); // nullable
            if (text) {
                out.append(char(0xE7));
                // The maximum is in bytes, so it declares 128 UTF-16 units.
                PutU16(out, 256);
                out.append(kCollation);
            } else {
                // A nullable integer type with a maximum length of four bytes; each cell below
                // repeats the 4 as its actual length.
                out.append(char(0x26)).append(char(4));
            }
            PutBVarchar(out, reply.columns[c]);
        }
        for (const QVariantList& row : reply.rows) {
            out.append(char(kRow));
            for (int c = 0; c < reply.columns.size(); ++c) {
                if (isText[c]) {
                    // A cell missing from a short row is sent as an empty text, or as 0 in an
                    // integer column, and not as null. The length before the text counts bytes.
                    const QByteArray text = Ucs2(row.value(c).toString());
                    PutU16(out, quint16(text.size()));
                    out.append(text);
                } else {
                    out.append(char(4));
                    PutU32(out, quint32(row.value(c).toInt()));
                }
            }
            ++rows;
        }
    }
    // A procedure call is closed by its own token. The count bit is set only if rows were sent:
    // three rows give status 0x0010 and count 3, a plain Done reply gives 0 and 0.
    out.append(Done(procedure ? kDoneProc : kDone, rows ? kDoneCount : 0, rows));
    return out;
}

QByteArray LoginReply()
{
    // The body is built first because its length has to stand in front of it.
    QByteArray ack;
    ack.append(char(1));                // the interface: SQL
    ack.append(QByteArray("\x74\x00\x00\x04", 4)); // TDS 7.4
    PutBVarchar(ack, QStringLiteral("Microsoft SQL Server"));
    ack.append(QByteArray("\x0F\x00\x10\x00", 4)); // version 15.0
    QByteArray out;
    // the packet size the client may use
    QByteArray size;
    size.append(char(4));
    // The new value comes first, then the old one. It equals the packet limit that
    // Connection::Send uses, so the two must change together.
    PutBVarchar(size, QStringLiteral("4096"));
    PutBVarchar(size, QStringLiteral("4096"));
    out.append(char(kEnvChange));
    PutU16(out, quint16(size.size()));
    out.append(size);
    out.append(char(kLoginAck));
    PutU16(out, quint16(ack.size()));
    out.append(ack);
    out.append(Done(kDone, 0));
    return out;
}

QByteArray TransactionReply(quint16 request)
{
    // begin (5) gives a transaction descriptor, commit (7) and rollback (8) end it
    QByteArray change;
    if (request == 5) {
        // A change holds its kind, the new value and the old value, each value with a length byte.
        // A begin has the descriptor as new value and an empty old one; an end has them the other
        // way round and must name the same descriptor. A request other than 5 or 7 is answered as
        // a rollback.
        change.append(char(8)).append(char(8)).append(QByteArray("\x01\x00\x00\x00\x00\x00\x00\x00", 8)).append(char(0));
    } else {
        change.append(char(request == 7 ? 9 : 10)).append(char(0)).append(char(8));
        change.append(QByteArray("\x01\x00\x00\x00\x00\x00\x00\x00", 8));
    }
    QByteArray out;
    out.append(char(kEnvChange));
    PutU16(out, quint16(change.size()));
    out.append(change);
    out.append(Done(kDone, 0));
    return out;
}

} // namespace

// Everything the threads share. The flag is atomic because the loops read it without the mutex.
// The script is called without the mutex too, so one that keeps its own data must guard it when
// several connections are open.
struct TdsStandIn::State {
    Script script;
    int listener = -1;
    int port = 0;
    std::atomic<bool> stopping{false};
    std::thread acceptor;
    mutable std::mutex mutex;
    QList<TdsRequest> requests;
    QStringList problems;
    std::vector<int> sockets;
    std::vector<std::thread> connections;
    QTemporaryDir certificateFolder;
    SSL_CTX* tls = nullptr;

    void problem(const QString& text)
    {
        // Takes the mutex itself, so it must not be called by code that already holds it.
        const std::lock_guard lock(mutex);
        problems << text;
    }
    void Serve(int socket);
};

namespace {

// One client connection: packets, at first plain and then inside TLS.
class Connection {
public:
    Connection(int socket, SSL_CTX* tls) : m_socket(socket), m_tls(tls) {}
    ~Connection()
    {
        // SSL_free also frees the two BIOs, which SSL_set_bio handed over to it. The socket and
        // the TLS context belong to State and stay open.
        if (m_ssl)
            SSL_free(m_ssl);
    }

    // The next message (its packets joined); false when the client has gone.
    bool Read(quint8& type, QByteArray& payload)
    {
        payload.clear();
        for (;;) {
            QByteArray header;
            if (!ReadBytes(8, header))
                return false;
            type = quint8(header[0]);
            // The length is sent high byte first and includes the eight header bytes: 10 00 means
            // 4096, which leaves a body of 4088. Bit 0 of the status byte marks the last packet of
            // a message.
            const int length = (quint8(header[2]) << 8) | quint8(header[3]);
            QByteArray body;
            if (length < 8 || !ReadBytes(length - 8, body))
                return false;
            payload += body;
            if (quint8(header[1]) & 0x01)
                return true;
        }
    }

    void Send(quint8 type, const QByteArray& payload)
    {
        QByteArray out;
        qsizetype sent = 0;
        // The loop body runs at least once, so an empty payload still gives one packet with a
        // header alone. A payload of 5000 bytes is split into 4088 and 912, with lengths 4096 and
        // 920 in the headers and the last-packet bit only on the second.
        do {
            const qsizetype part = std::min<qsizetype>(4096 - 8, payload.size() - sent);
            const bool last = sent + part >= payload.size();
            out.append(char(type)).append(char(last ? 1 : 0));
            out.append(char(((part + 8) >> 8) & 0xFF)).append(char((part + 8) & 0xFF));
            out.append(QByteArray("\x00\x33\x01\x00", 4));
            out.append(payload.mid(sent, part));
            sent += part;
        } while (sent < payload.size());
        WriteBytes(out);
    }

    // The pre-login answer; true when the client asked for encryption, which then follows.
    bool PreLogin(const QByteArray& request)
    {
        bool encrypt = false;
        // Each option takes five bytes: token, two-byte offset and two-byte length; 0xFF ends the
        // list. The offset counts from the start of the payload. For the encryption option, 1
        // means on and 3 means required; an offset past the end counts as no encryption.
        for (int i = 0; i + 5 <= request.size() && quint8(request[i]) != 0xFF; i += 5) {
            if (quint8(request[i]) != 0x01)
                continue;
            const int at = (quint8(request[i + 1]) << 8) | quint8(request[i + 2]);
            encrypt = at < request.size() && (quint8(request[at]) == 0x01 || quint8(request[at]) == 0x03);
        }
        // options: version, encryption, instance, thread, MARS; then their data
        QByteArray table, data;
        const auto option = [&](quint8 token, const QByteArray& value) {
            // The data begin after five entries and the end mark, at 26. The six version bytes put
            // the encryption value at 32 and the next one at 33. Adding an option means changing
            // the count of entries here, or all offsets are wrong.
            const int offset = 5 * 5 + 1 + data.size();
            table.append(char(token)).append(char(offset >> 8)).append(char(offset & 0xFF));
            table.append(char(value.size() >> 8)).append(char(value.size() & 0xFF));
            data.append(value);
        };
        option(0x00, QByteArray("\x0F\x00\x10\x00\x00\x00", 6));
        // 2 tells the client that encryption is not supported, which keeps the whole session
        // plain, log-in included.
        option(0x01, QByteArray(1, char(encrypt ? 0x01 : 0x02)));
        option(0x02, QByteArray(1, char(0)));
        option(0x03, QByteArray());
        option(0x04, QByteArray(1, char(0)));
        table.append(char(0xFF));
        Send(kReply, table + data);
        return encrypt;
    }

    // The TLS handshake, carried inside pre-login packets; afterwards everything goes through TLS.
    void Handshake()
    {
        m_ssl = SSL_new(m_tls);
        // TLS works on memory rather than on the socket, because its handshake bytes have to be
        // wrapped in packets first.
        m_in = BIO_new(BIO_s_mem());
        m_out = BIO_new(BIO_s_mem());
        SSL_set_bio(m_ssl, m_in, m_out);
        SSL_set_accept_state(m_ssl);
        for (;;) {
            const int rc = SSL_do_handshake(m_ssl);
            // Drained before the result is looked at, since the step that completes the handshake
            // also produces bytes the client still needs.
            const QByteArray produced = Drain();
            if (!produced.isEmpty())
                Send(kPreLogin, produced);
            if (rc == 1)
                break;
            if (SSL_get_error(m_ssl, rc) != SSL_ERROR_WANT_READ)
                throw std::runtime_error("the TLS handshake failed: " + std::string(ERR_error_string(ERR_get_error(), nullptr)));
            quint8 type = 0;
            QByteArray payload;
            if (!Read(type, payload))
                throw std::runtime_error("the client left during the TLS handshake");
            BIO_write(m_in, payload.constData(), int(payload.size()));
        }
        // Set only after the last handshake bytes have gone out in plain packets. From here the
        // nesting is reversed: packets travel inside TLS.
        m_encrypted = true;
    }

private:
    QByteArray Drain()
    {
        QByteArray out;
        char buffer[16384];
        for (int n; (n = BIO_read(m_out, buffer, sizeof buffer)) > 0;)
            out.append(buffer, n);
        return out;
    }

    bool RawRead(char* buffer, int size, int& got)
    {
        const ssize_t n = ::recv(m_socket, buffer, size_t(size), 0);
        got = int(n);
        return n > 0;
    }

    bool ReadBytes(int count, QByteArray& out)
    {
        out.clear();
        while (out.size() < count) {
            if (!m_encrypted) {
                char buffer[8192];
                int got = 0;
                // Asks for no more than is missing, so bytes of the next message stay in the
                // socket.
                if (!RawRead(buffer, std::min<int>(count - int(out.size()), sizeof buffer), got))
                    return false;
                out.append(buffer, got);
                continue;
            }
            // A TLS record may hold more than was asked for; the surplus waits in m_plain and is
            // used up before more is decrypted.
            if (m_plain.size() > 0) {
                const int take = std::min<int>(count - int(out.size()), int(m_plain.size()));
                out.append(m_plain.left(take));
                m_plain.remove(0, take);
                continue;
            }
            char buffer[16384];
            const int n = SSL_read(m_ssl, buffer, sizeof buffer);
            if (n > 0) {
                m_plain.append(buffer, n);
                continue;
            }
            if (SSL_get_error(m_ssl, n) != SSL_ERROR_WANT_READ)
                return false;
            // OpenSSL wants more input. Anything it has produced itself goes out first, as the
            // client may be waiting for it before it sends more.
            WriteRaw(Drain());
            int got = 0;
            if (!RawRead(buffer, sizeof buffer, got))
                return false;
            BIO_write(m_in, buffer, got);
        }
        return true;
    }

    void WriteRaw(const QByteArray& bytes)
    {
        for (qsizetype sent = 0; sent < bytes.size();) {
            // send may accept only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write
            // to a closed connection into an error instead of a SIGPIPE, which would end the test
            // process.
            const ssize_t n = ::send(m_socket, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
            if (n <= 0)
                throw std::runtime_error("the client has gone");
            sent += n;
        }
    }

    void WriteBytes(const QByteArray& bytes)
    {
        if (!m_encrypted) {
            WriteRaw(bytes);
            return;
        }
        if (SSL_write(m_ssl, bytes.constData(), int(bytes.size())) <= 0)
            throw std::runtime_error("TLS write failed");
        // SSL_write has only put the encrypted bytes into memory; this sends them.
        WriteRaw(Drain());
    }

    int m_socket;
    SSL_CTX* m_tls;
    SSL* m_ssl = nullptr;
    BIO* m_in = nullptr;
    BIO* m_out = nullptr;
    bool m_encrypted = false;
    QByteArray m_plain;
};

} // namespace

void TdsStandIn::State::Serve(int socket)
{
    try {
        Connection connection(socket, tls);
        quint8 type = 0;
        QByteArray payload;
        if (!connection.Read(type, payload) || type != kPreLogin)
            throw std::runtime_error("no pre-login");
        if (connection.PreLogin(payload))
            connection.Handshake();
        if (!connection.Read(type, payload) || type != kLogin7)
            throw std::runtime_error("no log-in");
        connection.Send(kReply, LoginReply());
        // A client that disconnects between requests ends the loop quietly. One that leaves before
        // its log-in is recorded as a problem.
        while (!stopping && connection.Read(type, payload)) {
            TdsRequest request;
            switch (type) {
            case kSqlBatch: {
                Reader r(payload);
                r.skipHeaders();
                request.kind = TdsRequest::Kind::Batch;
                // The statement is all that follows the headers, at two bytes for each unit.
                request.text = r.ucs2((int(payload.size()) - r.position()) / 2);
                request.texts << request.text;
                break;
            }
            case kRpc:
                request = ReadRpc(payload);
                break;
            case kAttention:
                request.kind = TdsRequest::Kind::Attention;
                break;
            case kTransactionManager: {
                Reader r(payload);
                r.skipHeaders();
                request.kind = TdsRequest::Kind::Transaction;
                // The request number is kept as text, such as "5" for a begin, and turned back
                // into a number for the reply below.
                request.text = QString::number(r.u16());
                break;
            }
            default:
                throw std::runtime_error("a packet of type " + std::to_string(type) + " is not known here");
            }
            {
                // Recorded before any answer is sent, so a test that has its reply will find the
                // request in Requests(). The lock ends with this block and is not held while the
                // script runs.
                const std::lock_guard lock(mutex);
                requests << request;
            }
            if (request.kind == TdsRequest::Kind::Attention) {
                connection.Send(kReply, Done(kDone, kDoneAttention));
                continue;
            }
            if (request.kind == TdsRequest::Kind::Transaction) {
                connection.Send(kReply, TransactionReply(quint16(request.text.toInt())));
                continue;
            }
            const TdsReply reply = script ? script(request) : TdsReply::Done();
            if (reply.kind != TdsReply::Kind::NoAnswer) {
                connection.Send(kReply, ReplyTokens(reply, request.kind == TdsRequest::Kind::Rpc));
                continue;
            }
            // Not answering: a client that never cancels gets its answer after all, late, so that a
            // test of a client without a time-out fails instead of waiting for ever.
            pollfd wait{socket, POLLIN, 0};
            // Data from the client or a disconnect ends the wait early without a reply; the next
            // Read then picks up the cancel or the end.
            if (::poll(&wait, 1, kGiveUpMilliseconds) == 0)
                connection.Send(kReply, ReplyTokens(TdsReply::Done(), request.kind == TdsRequest::Kind::Rpc));
        }
    } catch (const std::exception& e) {
        // While stopping, errors come from the destructor shutting the sockets down and are not
        // problems of the client.
        if (!stopping)
            problem(QString::fromUtf8(e.what()));
    }
    ::shutdown(socket, SHUT_RDWR);
}

TdsStandIn::TdsStandIn(Script script) : m_state(std::make_unique<State>())
{
    State& s = *m_state;
    s.script = std::move(script);
    if (!s.certificateFolder.isValid())
        throw std::runtime_error("no folder for the certificate");
    const testsupport::TestCertificate certificate = testsupport::makeTestCertificate(s.certificateFolder.path());
    s.tls = SSL_CTX_new(TLS_server_method());
    if (!s.tls || SSL_CTX_use_certificate_chain_file(s.tls, certificate.certFile.toLocal8Bit().constData()) != 1 ||
        SSL_CTX_use_PrivateKey_file(s.tls, certificate.keyFile.toLocal8Bit().constData(), SSL_FILETYPE_PEM) != 1)
        throw std::runtime_error("the stand-in's certificate cannot be used");
    // TLS 1.2 without session tickets: nothing of TLS follows the handshake inside pre-login packets.
    SSL_CTX_set_max_proto_version(s.tls, TLS1_2_VERSION);
    SSL_CTX_set_num_tickets(s.tls, 0);

    s.listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port, which getsockname reads back, so several
    // instances can run side by side.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (s.listener < 0 || ::bind(s.listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(s.listener, 8) != 0 || ::getsockname(s.listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("the stand-in cannot listen on loopback");
    s.port = ntohs(address.sin_port);
    // Started last, because it uses the listener and its connections use the TLS context and the
    // script.
    s.acceptor = std::thread([&s] {
        while (!s.stopping) {
            pollfd wait{s.listener, POLLIN, 0};
            // The short time-out lets the loop notice the stopping flag within about 100
            // milliseconds when no client connects.
            if (::poll(&wait, 1, 100) <= 0)
                continue;
            const int socket = ::accept(s.listener, nullptr, nullptr);
            if (socket < 0)
                continue;
            const std::lock_guard lock(s.mutex);
            s.sockets.push_back(socket);
            s.connections.emplace_back([&s, socket] { s.Serve(socket); });
        }
    });
}

TdsStandIn::~TdsStandIn()
{
    State& s = *m_state;
    s.stopping = true;
    // Joined first, so that no socket or connection thread can be added while the lists are walked
    // below.
    s.acceptor.join();
    {
        const std::lock_guard lock(s.mutex);
        for (const int socket : s.sockets)
            ::shutdown(socket, SHUT_RDWR);
    }
    // The shutdown above has woken threads blocked on their sockets. The mutex must be free by
    // now, because a finishing thread may need it to record something and joining it would
    // otherwise hang.
    for (std::thread& t : s.connections)
        t.join();
    // Closed only after the joins: a descriptor closed earlier could be reused while it is still
    // in the list.
    for (const int socket : s.sockets)
        ::close(socket);
    ::close(s.listener);
    SSL_CTX_free(s.tls);
}

QString RegisterFreeTdsDriver()
{
    // The installer expects strings that each end in a null byte, the driver's name first and then
    // its keyword=value pairs, with one more null byte closing the list.
    const QByteArray entry = QByteArray("FreeTDS") + '\0' + "Driver=" ZYN_TDS_ODBC_DRIVER + '\0' + "FileUsage=0" + '\0' + '\0';
    char path[1024] = {};
    WORD pathLength = 0;
    DWORD usageCount = 0;
    const QByteArray target = QFile::encodeName(OdbcSandbox::Instance().Folder());
    if (!SQLInstallDriverEx(entry.constData(), target.constData(), path, sizeof path, &pathLength, ODBC_INSTALL_COMPLETE,
                            &usageCount))
        throw std::runtime_error("the FreeTDS ODBC driver could not be registered");
    return QStringLiteral("FreeTDS");
}

// Needs no lock: the port is set before the acceptor starts and does not change afterwards.
int TdsStandIn::Port() const { return m_state->port; }

// Returns a copy taken under the lock, so a test may look at it while connections are still adding
// requests.
QList<TdsRequest> TdsStandIn::Requests() const
{
    const std::lock_guard lock(m_state->mutex);
    return m_state->requests;
}

QStringList TdsStandIn::Problems() const
{
    const std::lock_guard lock(m_state->mutex);
    return m_state->problems;
}

} // namespace testing_support
