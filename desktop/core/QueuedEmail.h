#pragma once
#include "desktop/core/MailQueue.h"

namespace desktop {

// "Send queued email messages...": tells when nothing waits, otherwise asks and sends the queue,
// keeping local copies as [SECTION_BILL] Save_EML_Local of the settings file says.
void ProcessQueuedEmail(const MailContext& context = {});

// Tells why nothing can be sent while HasQueuedEmails is false: "No queued emails" when the queue is
// empty, otherwise which customers' queued documents wait for an e-mail address.
void ShowNothingToSend();

} // namespace desktop
