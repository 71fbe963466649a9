/*
 * Tests a POP3 log-in by running one harmless command in a libcurl session.
 */
#include "platform/mail/Pop3Client.h"
#include "platform/mail/CurlSession.h"
#include "platform/mail/CurlLibrary.h"

namespace platform::mail {

void testPop3Login(const ServerSettings& settings)
{
    CurlSession session(settings, QStringLiteral("pop3"));
    Curl().easy_setopt(session.handle(), CURLOPT_CUSTOMREQUEST, "NOOP");
    // NOOP answers with a single line, so no message data is awaited.
    Curl().easy_setopt(session.handle(), CURLOPT_NOBODY, 1L);
    session.perform();
}

} // namespace platform::mail
