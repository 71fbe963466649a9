#include "platform/mail/Pop3Client.h"
#include "platform/mail/CurlSession.h"

namespace platform::mail {

void testPop3Login(const ServerSettings& settings)
{
    CurlSession session(settings, QStringLiteral("pop3"));
    curl_easy_setopt(session.handle(), CURLOPT_CUSTOMREQUEST, "NOOP");
    curl_easy_setopt(session.handle(), CURLOPT_NOBODY, 1L);
    session.perform();
}

} // namespace platform::mail
