/*
 * Runs SQL with :NAME placeholders on a Firebird attachment and turns the rows into QVariants. The
 * constructor has the text parsed, SetParam fills one slot per placeholder, and ExecQuery obtains
 * the statement, packs the slots into an input message, executes it and calls Next for the first
 * row. The message buffers and their layout live in the prepared statement, so they outlast one
 * Query and go back to the cache with it. Next fills the current row, Close resets it, and the
 * field methods read it.
 */
#include "platform/firebird/Query.h"
#include "platform/firebird/Database.h"
#include "platform/firebird/FbApi.h"
#include "platform/firebird/StatementCache.h"
#include "platform/firebird/Transaction.h"

#include "maker/AnsiText.h"

#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform::firebird {

namespace {

// Any id other than OCTETS and UTF8, CS_NONE included, takes the ANSI conversion in encodeText and
// decodeText.
constexpr unsigned CS_NONE = 0;
constexpr unsigned CS_OCTETS = 1;
constexpr unsigned CS_UTF8 = 4;

bool isIdentChar(QChar c) { return c.isLetterOrNumber() || c == '_' || c == '$'; }

QByteArray encodeText(const QString& text, unsigned charset)
{
    switch (charset) {
    case CS_UTF8:
        return text.toUtf8();
    case CS_OCTETS:
        return text.toLatin1();
    default:
        return maker::ToAnsi(text);
    }
}

QVariant decodeText(const char* data, unsigned length, unsigned charset)
{
    const QByteArrayView bytes(data, static_cast<qsizetype>(length));
    switch (charset) {
    case CS_OCTETS:
        return bytes.toByteArray();
    case CS_UTF8:
        return QString::fromUtf8(bytes);
    default:
        return maker::FromAnsi(bytes);
    }
}

ISC_DATE encodeDate(const QDate& d)
{
    return util()->encodeDate(static_cast<unsigned>(d.year()), static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()));
}

// Firebird counts fractions of a second in ten-thousandths, so milliseconds are multiplied by ten:
// 123 ms becomes 1230.
ISC_TIME encodeTime(const QTime& t)
{
    return util()->encodeTime(static_cast<unsigned>(t.hour()), static_cast<unsigned>(t.minute()), static_cast<unsigned>(t.second()),
                              static_cast<unsigned>(t.msec()) * 10);
}

QDate decodeDate(ISC_DATE value)
{
    unsigned y = 0, m = 0, d = 0;
    util()->decodeDate(value, &y, &m, &d);
    return QDate(static_cast<int>(y), static_cast<int>(m), static_cast<int>(d));
}

// The division drops the digit that QTime cannot hold: a fraction of 1239 reads as 123 ms.
QTime decodeTime(ISC_TIME value)
{
    unsigned h = 0, m = 0, s = 0, f = 0;
    util()->decodeTime(value, &h, &m, &s, &f);
    return QTime(static_cast<int>(h), static_cast<int>(m), static_cast<int>(s), static_cast<int>(f / 10));
}

// Dividing by the exact power of ten gives the nearest double of the stored decimal; multiplying
// by an inexact 10^-n would be one unit off for many amounts (0.35 read as 0.35000000000000003).
double scaled(qint64 value, int scale)
{
    // A negative scale counts decimals: 35 with scale -2 is 35 / 100 = 0.35.
    return scale < 0 ? static_cast<double>(value) / std::pow(10.0, -scale) : static_cast<double>(value) * std::pow(10.0, scale);
}

} // namespace

// Each branch that consumes several characters leaves i on the last of them, because the loop's
// own increment then steps past it. A repeated name is listed again: "A = :ID OR B = :id" becomes
// "A = ? OR B = ?" with the names ID, ID, so a name's position is its placeholder's position.
QString ParseParams(const QString& sql, QStringList* names)
{
    QString out;
    out.reserve(sql.size());
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql[i];
        // A doubled quote needs no case of its own: 'it''s' is copied as 'it' and then 's'.
        // Without a closing quote the rest of the text is copied.
        if (c == '\'' || c == '"') { // a literal or quoted name runs to its closing quote
            const qsizetype end = sql.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? n : end + 1;
            out += sql.mid(i, stop - i);
            i = stop - 1;
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            const qsizetype end = sql.indexOf('\n', i);
            const qsizetype stop = end < 0 ? n : end;
            out += sql.mid(i, stop - i);
            i = stop - 1;
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            const qsizetype stop = end < 0 ? n : end + 2;
            out += sql.mid(i, stop - i);
            // A colon right after an identifier character is no placeholder: in A[1:5] it follows
            // the 1 and stays in the text.
            i = stop - 1;
        } else if (c == ':' && i + 1 < n && isIdentChar(sql[i + 1]) && !(i > 0 && isIdentChar(sql[i - 1]))) {
            qsizetype j = i + 1;
            while (j < n && isIdentChar(sql[j]))
                ++j;
            names->append(sql.mid(i + 1, j - i - 1).toUpper());
            out += '?';
            i = j - 1;
        } else {
            out += c;
        }
    }
    return out;
}

// Members are destroyed in reverse order, so the cursor goes before the statement it was opened
// from. cacheKey points into text->keys and is valid while text is held.
struct Query::Impl {
    std::unique_ptr<PreparedStatement> prepared; // taken from the cache, or prepared for it
    std::shared_ptr<const ParsedText> text;
    const std::string* cacheKey = nullptr;
    std::weak_ptr<StatementCache> cache; // the database's; gone when the database is
    FbRef<Firebird::IResultSet> cursor;
};

// Nothing is prepared and no transaction is started here. A name used twice gets two slots, both
// empty until SetParam.
Query::Query(Database& database, Transaction& transaction, const QString& sql)
    : m_impl(std::make_unique<Impl>()), m_database(database), m_transaction(transaction), m_sql(sql)
{
    m_impl->text = database.statements().Parse(sql);
    m_paramNames = m_impl->text->names;
    m_values.resize(static_cast<size_t>(m_paramNames.size()));
}

// Close comes first, so that no statement with an open cursor reaches the next Query. A failure is
// swallowed because an exception leaving a destructor ends the program. When the cache is gone,
// lock() gives null and the statement is freed with m_impl.
Query::~Query()
{
    try {
        Close();
    } catch (const FbError&) {
        m_impl->prepared.reset(); // its cursor could not be closed: not to be used again
    }
    if (m_impl->prepared)
        if (const auto cache = m_impl->cache.lock())
            cache->Give(*m_impl->cacheKey, std::move(m_impl->prepared));
}

// Tries the name as given and upper-cases it only when that finds nothing. Values stay bound
// between runs, so a repeated execution needs only the changed ones.
void Query::SetParam(const QString& name, const QVariant& value)
{
    // The names are kept upper-cased; most callers spell them so, and need no upper-cased copy.
    const auto bind = [&](const QString& key) {
        bool found = false;
        // The loop goes on after a hit, because each occurrence of the name has its own slot.
        for (size_t i = 0; i < m_values.size(); ++i)
            if (m_paramNames[static_cast<qsizetype>(i)] == key) {
                m_values[i] = value;
                found = true;
            }
        return found;
    };
    if (!bind(name) && !bind(name.toUpper()))
        throw FbError(QStringLiteral("Parameter \"%1\" not found in: %2").arg(name, m_sql));
}

// An empty slot is not a NULL: ExecQuery refuses the first but sends a null QVariant as NULL.
void Query::ClearParams() { std::fill(m_values.begin(), m_values.end(), std::nullopt); }

// Later calls return at the first test. The transaction must run before a statement is prepared,
// because its handle is passed along.
void Query::Prepare()
{
    if (m_impl->prepared)
        return;
    m_transaction.StartIfNeeded();
    Firebird::IAttachment* att = m_database.attachment();
    StatementCache& cache = m_database.statements();
    m_impl->cache = m_database.sharedStatements();
    // The || binds tighter than the ?:, so Read and ReadOnly both select key 0 and other kinds key
    // 1. The destructor gives the statement back under the key chosen here.
    m_impl->cacheKey = &m_impl->text->keys[m_transaction.kind() == TransactionKind::Read
                                                     || m_transaction.kind() == TransactionKind::ReadOnly ? 0 : 1];
    m_impl->prepared = cache.Take(*m_impl->cacheKey);
    if (!m_impl->prepared) {
        m_impl->prepared = guarded(m_database, [&] { return PrepareStatement(att, m_transaction.handle(), m_impl->text->text); });
        cache.Prepared(*m_impl->prepared);
    }
    // Values are matched to parameters by position, so a different count would pair them wrongly.
    if (m_impl->prepared->inMeta && m_impl->prepared->inCount != static_cast<unsigned>(m_paramNames.size()))
        throw FbError(QStringLiteral("The statement's parameters do not match its :NAME placeholders: %1").arg(m_sql));
}

bool Query::IsSelect() const { return m_impl->prepared && m_impl->prepared->isSelect(); }

namespace {

using InputSlot = PreparedStatement::InputSlot;

// The scale is set to 0 because values go out unscaled. The builder starts from the declared
// parameters, so for a NUMERIC with two decimals the integer 5 would otherwise be read as 0.05.
void setParamType(Firebird::ThrowStatusWrapper* st, Firebird::IMetadataBuilder* b, unsigned i, unsigned type, unsigned length,
                  unsigned charset, int subType)
{
    b->setType(st, i, type);
    b->setLength(st, i, length);
    b->setScale(st, i, 0);
    b->setSubType(st, i, subType);
    b->setCharSet(st, i, charset);
}

// Returns the id of the new blob, which is what the message carries. Content goes out in segments
// of at most 32768 bytes: 70000 bytes become 32768, 32768 and 4464. Empty input writes no segment
// but still creates a blob.
ISC_QUAD writeBlob(Firebird::ThrowStatusWrapper* st, Firebird::IAttachment* att, Firebird::ITransaction* tr, const QByteArray& bytes)
{
    ISC_QUAD id{};
    FbRef<Firebird::IBlob> blob(att->createBlob(st, tr, &id, 0, nullptr));
    constexpr qsizetype segment = 32768;
    for (qsizetype pos = 0; pos < bytes.size(); pos += segment) {
        const qsizetype len = std::min(segment, bytes.size() - pos);
        blob->putSegment(st, static_cast<unsigned>(len), bytes.constData() + pos);
    }
    blob->close(st);
    blob.detach(); // close released the interface
    return id;
}

// A segment longer than the buffer arrives in pieces over several calls, so the loop ends only on
// RESULT_NO_DATA.
QByteArray readBlob(Firebird::ThrowStatusWrapper* st, Firebird::IAttachment* att, Firebird::ITransaction* tr, ISC_QUAD id)
{
    FbRef<Firebird::IBlob> blob(att->openBlob(st, tr, &id, 0, nullptr));
    QByteArray bytes;
    char buffer[32768];
    for (;;) {
        unsigned len = 0;
        const int rc = blob->getSegment(st, sizeof buffer, buffer, &len);
        if (rc == Firebird::IStatus::RESULT_NO_DATA)
            break;
        bytes.append(buffer, len);
    }
    blob->close(st);
    blob.detach();
    return bytes;
}

} // namespace

// Works in two passes over the values: the first settles type and length of each slot, the second
// copies the data into a message laid out from those slots.
void Query::ExecQuery()
{
    Close();
    Prepare();
    // Prepare returns early when it already has a statement, so on a repeated run the transaction
    // may have ended since and is started again here.
    m_transaction.StartIfNeeded();
    Firebird::IAttachment* att = m_database.attachment();
    Firebird::ITransaction* tr = m_transaction.handle();
    const unsigned count = static_cast<unsigned>(m_paramNames.size());
    PreparedStatement& ps = *m_impl->prepared;

    for (size_t i = 0; i < m_values.size(); ++i)
        if (!m_values[i])
            throw FbError(QStringLiteral("No value was given for parameter \"%1\"").arg(m_paramNames[static_cast<qsizetype>(i)]));
    if (ps.type == isc_info_sql_stmt_ddl)
        m_database.statements().Clear(); // kept statements would hold the tables that DDL changes

    // How each value goes to the server: in the type of the value, and the server converts it to the
    // parameter's type. Texts take at least the parameter's declared length, so that the message keeps
    // its layout from one run to the next and is built once per statement.
    QVarLengthArray<InputSlot, 16> inputs(count);
    // Holds converted texts between the passes: the first needs their byte length, the second
    // copies them into the message.
    QVarLengthArray<QByteArray, 16> encoded(count);
    for (unsigned i = 0; i < count; ++i) {
        const QVariant& v = *m_values[i];
        const PreparedStatement::Column& declared = ps.params[i];
        InputSlot& slot = inputs[i];
        if (v.isNull() || !v.isValid()) {
            slot = {declared.type, 0, 0, 0, true};
            continue;
        }
        if (declared.type == SQL_BLOB) {
            slot = {SQL_BLOB, sizeof(ISC_QUAD), CS_NONE, declared.subType};
            continue;
        }
        const unsigned declaredText = declared.type == SQL_TEXT || declared.type == SQL_VARYING ? declared.length : 0;
        auto text = [&](QByteArray bytes, unsigned charset) {
            // With a declared length of 10, a text of 3 bytes gets a slot of 10 and one of 12
            // bytes a slot of 12. The 1 keeps an empty text from asking for length 0.
            slot = {SQL_VARYING, std::max({1u, declaredText, static_cast<unsigned>(bytes.size())}), charset, 0};
            encoded[i] = std::move(bytes);
        };
        switch (v.typeId()) {
        case QMetaType::Bool:
            slot = declared.type == SQL_BOOLEAN ? InputSlot{SQL_BOOLEAN, 1} : InputSlot{SQL_INT64, 8};
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
            slot = {SQL_INT64, 8};
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            slot = {SQL_DOUBLE, 8};
            break;
        case QMetaType::QDate:
            slot = {SQL_TYPE_DATE, sizeof(ISC_DATE)};
            break;
        case QMetaType::QTime:
            slot = {SQL_TYPE_TIME, sizeof(ISC_TIME)};
            break;
        case QMetaType::QDateTime:
            slot = {SQL_TIMESTAMP, sizeof(ISC_TIMESTAMP)};
            break;
        case QMetaType::QByteArray:
            text(v.toByteArray(), declared.charset == CS_NONE ? CS_NONE : CS_OCTETS);
            break;
        default:
            // Strings land here, and so do types without a case of their own, through toString.
            // Text for a number or date parameter is converted by the server.
            text(encodeText(v.toString(), declared.charset), declared.charset);
            break;
        }
    }

    dbCall(m_database, [&](auto* st) {
        std::vector<unsigned char>& buffer = ps.inputBuffer;
        if (count > 0) {
            // The slots of the last run are kept with the statement, and while they are equal its
            // metadata and offsets are reused. A text longer than declared changes its slot and
            // forces a rebuild, as does the return to a shorter one.
            if (!ps.input || !std::equal(ps.inputSlots.cbegin(), ps.inputSlots.cend(), inputs.cbegin(), inputs.cend())) {
                FbRef<Firebird::IMetadataBuilder> b(ps.inMeta->getBuilder(st));
                for (unsigned i = 0; i < count; ++i) {
                    const InputSlot& slot = inputs[i];
                    if (slot.asDeclared)
                        b->setType(st, i, slot.type);
                    else
                        setParamType(st, b.get(), i, slot.type, slot.length, slot.charset, slot.subType);
                }
                ps.input.reset(b->getMetadata(st));
                ps.inputSlots.assign(inputs.cbegin(), inputs.cend());
                ps.inputLength = ps.input->getMessageLength(st);
                ps.inputLayout.clear();
                for (unsigned i = 0; i < count; ++i)
                    ps.inputLayout.push_back({ps.input->getOffset(st, i), ps.input->getNullOffset(st, i)});
            }
            // The whole message is zeroed, so nothing of the previous run remains behind NULLs or
            // shorter texts.
            buffer.assign(ps.inputLength, 0);
            for (unsigned i = 0; i < count; ++i) {
                const QVariant& v = *m_values[i];
                unsigned char* data = buffer.data() + ps.inputLayout[i].offset;
                auto* nullFlag = reinterpret_cast<short*>(buffer.data() + ps.inputLayout[i].nullOffset);
                *nullFlag = inputs[i].asDeclared ? -1 : 0;
                if (*nullFlag)
                    continue;
                switch (inputs[i].type) {
                case SQL_BLOB: {
                    // Subtype 1 is text and takes the parameter's character set. A string for
                    // another subtype goes as UTF-8, and a QByteArray is stored as it is.
                    const bool textBlob = inputs[i].subType == 1;
                    const QByteArray bytes = v.typeId() == QMetaType::QByteArray ? v.toByteArray()
                                             : textBlob ? encodeText(v.toString(), ps.params[i].charset)
                                                        : v.toString().toUtf8();
                    const ISC_QUAD id = writeBlob(st, att, tr, bytes);
                    std::memcpy(data, &id, sizeof id);
                    break;
                }
                case SQL_BOOLEAN:
                    *data = v.toBool() ? 1 : 0;
                    break;
                case SQL_INT64: {
                    const qint64 x = v.typeId() == QMetaType::Bool ? (v.toBool() ? 1 : 0) : v.toLongLong();
                    std::memcpy(data, &x, sizeof x);
                    break;
                }
                case SQL_DOUBLE: {
                    const double x = v.toDouble();
                    std::memcpy(data, &x, sizeof x);
                    break;
                }
                case SQL_TYPE_DATE: {
                    const ISC_DATE x = encodeDate(v.toDate());
                    std::memcpy(data, &x, sizeof x);
                    break;
                }
                case SQL_TYPE_TIME: {
                    const ISC_TIME x = encodeTime(v.toTime());
                    std::memcpy(data, &x, sizeof x);
                    break;
                }
                case SQL_TIMESTAMP: {
                    const QDateTime dt = v.toDateTime();
                    const ISC_TIMESTAMP x{encodeDate(dt.date()), encodeTime(dt.time())};
                    std::memcpy(data, &x, sizeof x);
                    break;
                }
                // A VARCHAR in the message is a two-byte length and then the bytes: "abc" is the
                // number 3 followed by three bytes.
                case SQL_VARYING: {
                    const QByteArray& bytes = encoded[i];
                    const auto len = static_cast<unsigned short>(bytes.size());
                    std::memcpy(data, &len, sizeof len);
                    std::memcpy(data + sizeof len, bytes.constData(), static_cast<size_t>(bytes.size()));
                    break;
                }
                default:
                    break;
                }
            }
        }
        void* inBuffer = count > 0 ? buffer.data() : nullptr;
        Firebird::IMessageMetadata* inMeta = count > 0 ? ps.input.get() : nullptr;
        if (ps.isSelect()) {
            m_impl->cursor.reset(ps.statement->openCursor(st, tr, inMeta, inBuffer, ps.outMeta.get(), 0));
            m_eof = false;
        } else {
            // Without a cursor, execute itself writes the output row, if there is one, into
            // outputBuffer. With none, m_eof is true and Next is not called below.
            const bool hasOutput = !ps.columns.empty();
            ps.statement->execute(st, tr, inMeta, inBuffer, hasOutput ? ps.outMeta.get() : nullptr,
                                  hasOutput ? ps.outputBuffer.data() : nullptr);
            // Set in this branch alone, so for a select it stays 0.
            m_rowsAffected = static_cast<qint64>(ps.statement->getAffectedRecords(st));
            m_eof = !hasOutput;
        }
        return 0;
    });
    if (IsSelect())
        Next();
    else if (!m_eof)
        Next(); // EXECUTE PROCEDURE / RETURNING: the one output row is current
}

// With a cursor, fetches the next row into outputBuffer and decodes it. Without one, the buffer
// already holds the single row from execute: the first call finds m_row empty and m_eof false and
// decodes it, the second finds m_row filled and ends. Before any run m_eof is true, so the call
// only clears the row.
void Query::Next()
{
    Firebird::IAttachment* att = m_database.attachment();
    Firebird::ITransaction* tr = m_transaction.handle();
    dbCall(m_database, [&](auto* st) {
        if (m_impl->cursor) {
            if (m_impl->cursor->fetchNext(st, m_impl->prepared->outputBuffer.data()) != Firebird::IStatus::RESULT_OK) {
                m_eof = true;
                m_row.clear();
                return 0;
            }
        } else if (m_row.size() > 0 || m_eof) { // a singleton output row is read once
            m_eof = true;
            m_row.clear();
            return 0;
        }
        const std::vector<PreparedStatement::Column>& columns = m_impl->prepared->columns;
        const std::vector<unsigned char>& output = m_impl->prepared->outputBuffer;
        const size_t count = columns.size();
        // NULL columns keep the invalid QVariant they are given here.
        m_row.assign(count, QVariant());
        for (size_t i = 0; i < count; ++i) {
            const PreparedStatement::Column& column = columns[i];
            const unsigned char* data = output.data() + column.offset;
            const auto* nullFlag = reinterpret_cast<const short*>(output.data() + column.nullOffset);
            const unsigned type = column.type;
            if (*nullFlag)
                continue;
            const int scale = column.scale;
            const unsigned charset = column.charset;
            QVariant& value = m_row[i];
            switch (type) {
            // CHAR comes at its full declared length, so the blanks that pad it are part of the
            // value.
            case SQL_TEXT:
                value = decodeText(reinterpret_cast<const char*>(data), column.length, charset);
                break;
            case SQL_VARYING: {
                unsigned short len = 0;
                std::memcpy(&len, data, sizeof len);
                value = decodeText(reinterpret_cast<const char*>(data) + sizeof len, len, charset);
                break;
            }
            case SQL_SHORT: {
                short x = 0;
                std::memcpy(&x, data, sizeof x);
                // The scale decides the result's type: 1250 with scale -2 becomes the double 12.5,
                // with scale 0 the integer 1250. The three integer widths all come out as
                // qlonglong.
                value = scale ? QVariant(scaled(x, scale)) : QVariant(static_cast<qlonglong>(x));
                break;
            }
            case SQL_LONG: {
                ISC_LONG x = 0;
                std::memcpy(&x, data, sizeof x);
                value = scale ? QVariant(scaled(x, scale)) : QVariant(static_cast<qlonglong>(x));
                break;
            }
            case SQL_INT64: {
                ISC_INT64 x = 0;
                std::memcpy(&x, data, sizeof x);
                value = scale ? QVariant(scaled(x, scale)) : QVariant(static_cast<qlonglong>(x));
                break;
            }
            case SQL_FLOAT: {
                float x = 0;
                std::memcpy(&x, data, sizeof x);
                value = static_cast<double>(x);
                break;
            }
            case SQL_DOUBLE:
            case SQL_D_FLOAT: {
                double x = 0;
                std::memcpy(&x, data, sizeof x);
                value = x;
                break;
            }
            case SQL_TYPE_DATE: {
                ISC_DATE x = 0;
                std::memcpy(&x, data, sizeof x);
                value = decodeDate(x);
                break;
            }
            case SQL_TYPE_TIME: {
                ISC_TIME x = 0;
                std::memcpy(&x, data, sizeof x);
                value = decodeTime(x);
                break;
            }
            case SQL_TIMESTAMP: {
                ISC_TIMESTAMP x{};
                std::memcpy(&x, data, sizeof x);
                value = QDateTime(decodeDate(x.timestamp_date), decodeTime(x.timestamp_time));
                break;
            }
            case SQL_BOOLEAN:
                value = *data != 0;
                break;
            case SQL_BLOB: {
                ISC_QUAD id{};
                std::memcpy(&id, data, sizeof id);
                // The content is read at once, while the transaction runs, so the value does not
                // depend on the cursor or the blob id afterwards.
                const QByteArray bytes = readBlob(st, att, tr, id);
                value = column.subType == 1 ? decodeText(bytes.constData(), static_cast<unsigned>(bytes.size()), charset)
                                            : QVariant(bytes);
                break;
            }
            default:
                break;
            }
        }
        return 0;
    });
}

// m_row keeps its size and holds emptied values, so Next still sees that a singleton row has been
// read.
void Query::MoveRowTo(QVariantList& out)
{
    for (QVariant& value : m_row)
        out.append(std::move(value));
}

// Ends the run but keeps the statement and the bound values for another ExecQuery. Row and flag
// are reset first, so that they hold even when closing the cursor throws.
void Query::Close()
{
    m_row.clear();
    m_eof = true;
    if (m_impl->cursor) {
        Firebird::IResultSet* cursor = m_impl->cursor.get();
        try {
            fbCall([&](auto* st) { cursor->close(st); });
            // A successful close has already released the interface, so the pointer is only let
            // go; after a failure reset releases it.
            m_impl->cursor.detach();
        } catch (const FbError&) {
            m_impl->cursor.reset();
            throw;
        }
    }
}

namespace {
// fieldNames returns a reference, so it needs a lasting empty list to refer to before Prepare.
const QStringList kNoFields;
}

const QStringList& Query::fieldNames() const { return m_impl->prepared ? m_impl->prepared->fieldNames : kNoFields; }

int Query::FieldCount() const { return static_cast<int>(fieldNames().size()); }

QStringList Query::FieldNames() const { return fieldNames(); }

QStringList Query::FieldRelations() const { return m_impl->prepared ? m_impl->prepared->fieldRelations : kNoFields; }

// Takes the first match, so of two columns called ID the left one is returned. An unknown name
// throws even when no row is current.
Field Query::FieldByName(const QString& name) const
{
    const qsizetype index = fieldNames().indexOf(name.toUpper());
    if (index < 0)
        throw FbError(QStringLiteral("Field \"%1\" not found in: %2").arg(name, m_sql));
    return Fields(static_cast<int>(index));
}

// The index must lie between 0 and FieldCount() - 1, as at() accepts no other. Without a current
// row the field still carries its column's name.
Field Query::Fields(int index) const
{
    const QString& name = fieldNames().at(index);
    if (m_eof || static_cast<size_t>(index) >= m_row.size())
        return Field(name, QVariant());
    return Field(name, m_row[static_cast<size_t>(index)]);
}

} // namespace platform::firebird
