#include "desktop/core/QueuedEmail.h"
#include "desktop/core/MailQueue.h"
#include "desktop/core/SettingsFile.h"

#include "maker/zynTaskDialog.h"

namespace desktop {

void ProcessQueuedEmail(const MailContext& context)
{
    const bool saveLocal = LoadBillSettings(SettingsFileName()).saveEmlLocal;
    if (!HasQueuedEmails()) {
        ShowNothingToSend();
        return;
    }
    if (maker::ShowTaskMessage(QString(), QStringLiteral("Emails to send"),
                               QStringLiteral("There are document emails ready to send \r\rWould you like to send them now"),
                               maker::cbYes | maker::cbNo, maker::tiQuestion, 0)
        == maker::mrYes)
        SendQueuedEmails(saveLocal, context);
}

void ShowNothingToSend()
{
    const QStringList waiting = QueuedAccountsWithoutAddress();
    if (waiting.isEmpty()) {
        maker::ShowTaskMessage(QString(), QStringLiteral("No queued emails"), QStringLiteral("There are no queued documents to send out"),
                               maker::cbOK, maker::tiInformation, 0);
        return;
    }
    maker::ShowTaskMessage(QString(), QStringLiteral("The queued emails have no address to go to"),
                           QStringLiteral("The documents in the Outbox stay queued: their customer has no \"Email address for "
                                          "Documents\" and no \"Email Address\". Give these customers an address, then send "
                                          "again:\r\r")
                               + waiting.join(QStringLiteral(", ")),
                           maker::cbOK, maker::tiInformation, 0);
}

} // namespace desktop
