/*
 * Opens, creates, drops and closes one attachment to a Firebird database, and reads generator
 * values and the site name through it. Connect, Create and SetForcedWrites all go through
 * attachOrCreate, which builds the parameter block and, for the embedded engine, claims the
 * database file. Disconnect and Drop run the other way: the kept statements go first, then the
 * attachment, then the claim. A null m_attachment means disconnected.
 */
#include "platform/firebird/Database.h"
#include "platform/firebird/EmbeddedEngine.h"
#include "platform/firebird/EngineHold.h"
#include "platform/firebird/FbApi.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/StatementCache.h"
#include "platform/firebird/Transaction.h"

#include "maker/AnsiText.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <utility>

namespace platform::firebird {

Database::Database() : m_statements(std::make_shared<StatementCache>()) {}

Database::~Database()
{
    // An exception leaving a destructor would end the program, so the error of a failed detach
    // stops here.
    try {
        Disconnect();
    } catch (const FbError&) {
        // the attachment is released below whatever the server says
    }
}

void Database::attachOrCreate(const QString& databaseName, const QString& user, const QString& password, const QString& role,
                              const CreateOptions* create, int forcedWrites)
{
    if (Connected())
        throw FbError(QStringLiteral("Already connected to %1").arg(m_databaseName));
    if (databaseName.trimmed().isEmpty())
        throw FbError(QStringLiteral("No database name was given"));
    const QByteArray name = maker::ToAnsi(databaseName);
    const bool embedded = OpensThroughEmbeddedEngine(name);
    // The generation goes into the claim on the file; a server connection carries 0 and makes no
    // claim.
    const quint32 generation = embedded ? PrepareEmbeddedEngine() : 0;
    // A database file is marked before the engine opens it, a new one once the engine has made it.
    std::unique_ptr<EngineClaim> claim = create || !embedded ? nullptr : std::make_unique<EngineClaim>(name, generation);
    const EmbeddedEngineHeldAfterwards holdEngine(embedded);
    // If this call throws, m_attachment stays null and the local claim is destroyed on the way
    // out, so the object remains disconnected.
    m_attachment = fbCall([&](auto* st) {
        Firebird::IXpbBuilder* builder = util()->getXpbBuilder(st, Firebird::IXpbBuilder::DPB, nullptr, 0);
        struct Disposer {
            Firebird::IXpbBuilder* b;
            ~Disposer() { b->dispose(); }
        } disposer{builder};
        builder->insertString(st, isc_dpb_user_name, maker::ToAnsi(user).constData());
        builder->insertString(st, isc_dpb_password, maker::ToAnsi(password).constData());
        builder->insertInt(st, isc_dpb_sql_dialect, 3);
        if (!role.isEmpty())
            builder->insertString(st, isc_dpb_sql_role_name, maker::ToAnsi(role).constData());
        // -1, the default argument, sends nothing and leaves the database's own setting;
        // SetForcedWrites passes 0 or 1.
        if (forcedWrites >= 0)
            builder->insertInt(st, isc_dpb_force_write, forcedWrites);
        if (create) {
            builder->insertInt(st, isc_dpb_page_size, create->pageSize);
            if (!create->defaultCharacterSet.isEmpty())
                builder->insertString(st, isc_dpb_set_db_charset, create->defaultCharacterSet.toLatin1().constData());
            if (!create->forcedWrites)
                builder->insertInt(st, isc_dpb_force_write, 0);
        }
        // The buffer belongs to the builder, so it has to be used before the disposer runs; the
        // return expression is evaluated first.
        const unsigned len = builder->getBufferLength(st);
        const unsigned char* buf = builder->getBuffer(st);
        return create ? provider()->createDatabase(st, name.constData(), len, buf)
                      : provider()->attachDatabase(st, name.constData(), len, buf);
    });
    if (create && embedded) {
        try {
            claim = std::make_unique<EngineClaim>(name, generation);
        } catch (const FbError&) {
            // The member is emptied before the detach, so the object does not keep an attachment
            // without a claim even if the detach throws too.
            Firebird::IAttachment* made = std::exchange(m_attachment, nullptr);
            fbCall([&](auto* st) { made->detach(st); });
            throw;
        }
    }
    m_claim = std::move(claim);
    m_databaseName = databaseName;
    m_user = user;
}

void Database::Connect(const QString& databaseName, const QString& user, const QString& password, const QString& role)
{
    attachOrCreate(databaseName, user, password, role, nullptr);
}

void Database::Create(const QString& databaseName, const QString& user, const QString& password, const CreateOptions& options)
{
    attachOrCreate(databaseName, user, password, QString(), &options);
}

void Database::Disconnect()
{
    if (!m_attachment)
        return;
    m_statements->Clear(); // freed while the attachment can still take them
    // The member is cleared first, so the object counts as disconnected even when the detach
    // throws.
    Firebird::IAttachment* att = m_attachment;
    m_attachment = nullptr;
    const std::unique_ptr<EngineClaim> claim = std::move(m_claim); // given up once the engine let go
    try {
        // A successful detach also releases the interface, which is why release is called only in
        // the failure branch.
        fbCall([&](auto* st) { att->detach(st); });
    } catch (const FbError&) {
        att->release(); // a lost connection cannot detach cleanly; drop our reference
        throw;
    }
}

bool Database::Connected() const { return m_attachment != nullptr; }

void Database::SetForcedWrites(const QString& databaseName, const QString& user, const QString& password, bool on)
{
    // The setting travels in the parameter block of an attach, so a temporary connection is enough
    // to change it.
    Database db;
    db.attachOrCreate(databaseName, user, password, QString(), nullptr, on ? 1 : 0);
    db.Disconnect();
}

void Database::Drop()
{
    if (!m_attachment)
        throw FbError(QStringLiteral("Not connected"));
    // If dropDatabase throws, the attachment and the claim stay and the object is still connected,
    // only with its statement cache emptied.
    m_statements->Clear();
    fbCall([&](auto* st) { m_attachment->dropDatabase(st); });
    m_attachment = nullptr;
    m_claim.reset();
}

QString Database::SiteName() const
{
    if (!m_attachment)
        throw FbError(QStringLiteral("Not connected"));
    const unsigned char items[] = {isc_info_db_id, isc_info_end};
    unsigned char buffer[1024] = {};
    fbCall([&](auto* st) { m_attachment->getInfo(st, sizeof items, items, sizeof buffer, buffer); });
    // isc_info_db_id, a 2-byte length, a count, then counted texts: the database file, the site.
    if (buffer[0] != isc_info_db_id)
        return QString();
    // The length comes low byte first: the bytes 32 and 0 give 32, so the answer ends before
    // position 35.
    const unsigned length = buffer[1] | (buffer[2] << 8);
    const unsigned end = std::min<unsigned>(3 + length, sizeof buffer);
    // The first text starts after the item code, two length bytes and the count. A text of 12
    // characters at 4 fills 5 to 16, and the next length byte is at 17.
    unsigned pos = 4;
    QStringList texts;
    for (unsigned n = 0; n < buffer[3] && pos < end; ++n) {
        // A text that claims to run past the end is cut to the bytes that remain.
        const unsigned len = std::min<unsigned>(buffer[pos], end - pos - 1);
        texts << maker::FromAnsi(QByteArray(reinterpret_cast<const char*>(buffer + pos + 1), int(len)));
        pos += 1 + len;
    }
    // The second text is the site; with fewer than two the result is empty.
    return texts.value(1);
}

qint64 Database::GenId(const QString& generator, qint64 step)
{
    Transaction tr(*this, TransactionKind::Write);
    tr.Start();
    const qint64 value = GenId(generator, tr, step);
    tr.Commit();
    return value;
}

qint64 Database::GenId(const QString& generator, Transaction& transaction, qint64 step)
{
    // A generator name cannot be a statement parameter, so it is spliced into the text and must
    // pass the identifier check first.
    if (!IsPlainIdentifier(generator))
        throw FbError(QStringLiteral("Invalid generator name \"%1\"").arg(generator));
    // RDB$DATABASE holds a single row, so the generator moves once per call: at 100, a step of 5
    // returns 105.
    Query q(*this, transaction, QStringLiteral("SELECT GEN_ID(%1, %2) FROM RDB$DATABASE").arg(generator).arg(step));
    q.ExecQuery();
    const qint64 value = q.FieldByName("GEN_ID").AsInt64();
    q.Close();
    return value;
}

// Throws instead of returning null, so callers need no test of their own.
Firebird::IAttachment* Database::attachment() const
{
    if (!m_attachment)
        throw FbError(QStringLiteral("The database is not connected"));
    return m_attachment;
}

bool IsPlainIdentifier(const QString& name)
{
    // One letter and up to 62 further characters make 63 the longest name accepted; an empty text
    // fails.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,62}$"));
    return re.match(name).hasMatch();
}

} // namespace platform::firebird
