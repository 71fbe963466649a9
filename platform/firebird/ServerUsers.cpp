/*
 * Looks up, adds, changes and deletes users of a Firebird server through its services API. Each
 * public method writes its request in a callback and hands it to runService, which attaches,
 * starts that one action and detaches. Only the look-up passes a second callback to read an
 * answer. The object holds just the service name and the login, so no connection outlives a call
 * and the methods can be called in any order.
 */
#include "platform/firebird/ServerUsers.h"
#include "platform/firebird/EmbeddedEngine.h"
#include "platform/firebird/EngineHold.h"
#include "platform/firebird/FbApi.h"

#include "maker/AnsiText.h"

#include <algorithm>
#include <functional>

namespace platform::firebird {

namespace {

using Builder = Firebird::IXpbBuilder;

// A builder is freed by dispose(), not by delete. The destructor does this also when an insert,
// the attach or the start throws.
struct BuilderOwner {
    Builder* b;
    ~BuilderOwner() { b->dispose(); }
};

// Attaches to the services manager, runs one action built by fill, and lets inspect read the answer.
void runService(const QString& service, const QString& user, const QString& password,
                const std::function<void(Firebird::ThrowStatusWrapper*, Builder*)>& fill,
                const std::function<void(Firebird::ThrowStatusWrapper*, Firebird::IService*)>& inspect = {})
{
    const QByteArray name = maker::ToAnsi(service);
    const bool embedded = OpensThroughEmbeddedEngine(name);
    if (embedded)
        PrepareEmbeddedEngine();
    // Declared outside fbCall, so it is destroyed only after the service has been detached, on the
    // error path too.
    const EmbeddedEngineHeldAfterwards holdEngine(embedded);
    fbCall([&](auto* st) {
        Builder* attach = util()->getXpbBuilder(st, Builder::SPB_ATTACH, nullptr, 0);
        BuilderOwner attachOwner{attach};
        attach->insertString(st, isc_spb_user_name, maker::ToAnsi(user).constData());
        attach->insertString(st, isc_spb_password, maker::ToAnsi(password).constData());
        Firebird::IService* svc = provider()->attachServiceManager(st, name.constData(), attach->getBufferLength(st), attach->getBuffer(st));
        // From here on the service is attached, and both ways out must detach it.
        try {
            Builder* start = util()->getXpbBuilder(st, Builder::SPB_START, nullptr, 0);
            BuilderOwner startOwner{start};
            fill(st, start);
            svc->start(st, start->getBufferLength(st), start->getBuffer(st));
            if (inspect)
                inspect(st, svc);
        } catch (...) {
            // The detach gets a status of its own, so that it cannot overwrite the action's error
            // in st. CheckStatusWrapper records a failure without throwing, so the rethrow below
            // is reached.
            Firebird::IStatus* quiet = master()->getStatus();
            Firebird::CheckStatusWrapper wrapper(quiet);
            svc->detach(&wrapper); // the action's error is the one to report
            quiet->dispose();
            throw;
        }
        // With no earlier error to protect, a failing detach is reported like any other failure.
        svc->detach(st);
        return 0;
    });
}

} // namespace

ServerUsers::ServerUsers(QString service, QString user, QString password)
    : m_service(std::move(service)), m_user(std::move(user)), m_password(std::move(password))
{
}

// Asks for this one user and scans the reply for a user name item. Errors from runService pass
// through to the caller and are not turned into false.
bool ServerUsers::Exists(const QString& userName) const
{
    bool found = false;
    const QByteArray wanted = maker::ToAnsi(userName.trimmed());
    runService(
        m_service, m_user, m_password,
        [&](auto* st, Builder* b) {
            b->insertTag(st, isc_action_svc_display_user);
            b->insertString(st, isc_spb_sec_username, wanted.constData());
        },
        [&](auto* st, Firebird::IService* svc) {
            const unsigned char items[] = {isc_info_svc_get_users};
            unsigned char buffer[8192] = {};
            svc->query(st, 0, nullptr, sizeof items, items, sizeof buffer, buffer);
            // isc_info_svc_get_users, 2-byte length, then tagged items; a user name item means the user exists.
            if (buffer[0] != isc_info_svc_get_users)
                return;
            // The length is sent low byte first: bytes 44 and 1 give 44 + 256 = 300. The items
            // then fill positions 3 to 302, and end is 303, capped at the size of the buffer.
            const unsigned length = buffer[1] | (buffer[2] << 8);
            const unsigned end = std::min<unsigned>(3 + length, sizeof buffer);
            for (unsigned pos = 3; pos < end;) {
                const unsigned char tag = buffer[pos++];
                // These numeric items are a tag and a 4-byte value with no length in front.
                // Reading them like the strings below would put every later tag out of step.
                if (tag == isc_spb_sec_userid || tag == isc_spb_sec_groupid || tag == isc_spb_sec_admin) {
                    pos += 4;
                    continue;
                }
                if (pos + 2 > end)
                    break; // a truncated answer: what was read so far counts
                const unsigned len = buffer[pos] | (buffer[pos + 1] << 8);
                pos += 2;
                if (tag == isc_spb_sec_username && len > 0)
                    found = true;
                // This may step past end when the item was cut off; the loop condition then stops
                // the scan.
                pos += len;
            }
        });
    return found;
}

void ServerUsers::Add(const QString& userName, const QString& password, const QString& firstName) const
{
    // The name is trimmed as in Exists, so both refer to the same user. The password goes as
    // typed, spaces included.
    runService(m_service, m_user, m_password, [&](auto* st, Builder* b) {
        b->insertTag(st, isc_action_svc_add_user);
        b->insertString(st, isc_spb_sec_username, maker::ToAnsi(userName.trimmed()).constData());
        b->insertString(st, isc_spb_sec_password, maker::ToAnsi(password).constData());
        b->insertString(st, isc_spb_sec_firstname, maker::ToAnsi(firstName).constData());
    });
}

// Password and first name both go into every request; there is no way to leave one of them out.
void ServerUsers::Modify(const QString& userName, const QString& password, const QString& firstName) const
{
    runService(m_service, m_user, m_password, [&](auto* st, Builder* b) {
        b->insertTag(st, isc_action_svc_modify_user);
        b->insertString(st, isc_spb_sec_username, maker::ToAnsi(userName.trimmed()).constData());
        b->insertString(st, isc_spb_sec_password, maker::ToAnsi(password).constData());
        b->insertString(st, isc_spb_sec_firstname, maker::ToAnsi(firstName).constData());
    });
}

void ServerUsers::Delete(const QString& userName) const
{
    runService(m_service, m_user, m_password, [&](auto* st, Builder* b) {
        b->insertTag(st, isc_action_svc_delete_user);
        b->insertString(st, isc_spb_sec_username, maker::ToAnsi(userName.trimmed()).constData());
    });
}

} // namespace platform::firebird
