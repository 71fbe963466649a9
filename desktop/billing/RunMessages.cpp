/*
 * Words what a billing run tells its user and shows it through maker::ShowTaskMessage. The
 * functions keep no state: each works from its arguments, or from the mail queue as it stands at
 * the call. AskYes turns a dialog's answer into a bool, and OfferQueuedEmails builds on it.
 */
#include "desktop/billing/RunMessages.h"
#include "desktop/billing/DocumentOutput.h"

#include "maker/EZYNError.h"
#include "maker/zynTaskDialog.h"
#include "platform/firebird/FbError.h"

namespace desktop {

QString FailureText(const std::exception& e)
{
    // The casts go by the runtime type, so a caller may catch plain std::exception and still get
    // the specific message; what() serves only the remaining types.
    if (const auto* fb = dynamic_cast<const platform::firebird::FbError*>(&e))
        return fb->message();
    if (const auto* zyn = dynamic_cast<const maker::EZYNError*>(&e))
        return zyn->message();
    return QString::fromUtf8(e.what());
}

bool AskYes(const QString& instruction, const QString& content, int defaultButton)
{
    // Whatever the dialog returns other than mrYes counts as a refusal.
    return maker::ShowTaskMessage(QString(), instruction, content, maker::cbYes | maker::cbNo, maker::tiQuestion, defaultButton)
           == maker::mrYes;
}

void TellPrintedForWantOfAddress(const PrintedInstead& documents)
{
    // The two lists are tested separately, so one run can show both messages, either one or
    // neither.
    if (!documents.printed.isEmpty())
        maker::ShowTaskMessage(QString(), QStringLiteral("Printed instead of e-mailed"),
                               QStringLiteral("These documents were printed because their customer has no e-mail address for "
                                              "documents:")
                                   + kTwoLines + documents.printed.join(QStringLiteral(", ")),
                               maker::cbOK, maker::tiInformation, 0);
    if (documents.notPrinted.isEmpty())
        return;
    QStringList lines;
    // Number "BI000001 " with reason "offline" gives the line "BI000001: offline".
    for (const PrintedInstead::NotPrinted& d : documents.notPrinted)
        lines << d.number.trimmed() + QStringLiteral(": ") + d.why;
    maker::ShowTaskMessage(QString(), QStringLiteral("Neither e-mailed nor printed"),
                           QStringLiteral("These documents were not e-mailed because their customer has no e-mail address "
                                          "for documents, and they were not printed:")
                               + kTwoLines + lines.join(u'\r') + kTwoLines
                               + QStringLiteral("They were shown in the preview, to be printed from there."),
                           maker::cbOK, maker::tiWarning, 0);
}

void OfferQueuedEmails(bool saveEmlLocal, const MailContext& mail)
{
    // The queue is tested first, so an empty one raises no question.
    if (HasQueuedEmails()
        && AskYes(QStringLiteral("Emails to send"),
                  QStringLiteral("There are invoice emails ready to send ") + kTwoLines + QStringLiteral("Would you like to send them now")))
        SendQueuedEmails(saveEmlLocal, mail);
}

} // namespace desktop
