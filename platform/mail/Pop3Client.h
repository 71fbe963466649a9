#pragma once
#include "platform/mail/MailSettings.h"

namespace platform::mail {

// Logs in to a POP3 server and out again: the test of the POP3 settings. Raises MailError with
// the server's reply when the connection or the log-in fails.
void testPop3Login(const ServerSettings& settings);

} // namespace platform::mail
