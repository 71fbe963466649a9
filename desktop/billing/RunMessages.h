#pragma once
// What every billing run says and asks through the message routine: the failure's own text, the
// Yes/No questions, and the offer to send the e-mails queued so far.
#include "desktop/core/MailQueue.h"

#include <QString>
#include <QStringList>
#include <exception>

namespace desktop {

// Two line breaks between a message's parts.
inline const QString kTwoLines = QStringLiteral("\r\r");

// The text of a failure as the user should read it (the database's or the program's message).
QString FailureText(const std::exception& e);

// A Yes/No question with the question icon (Yes the default button unless mrNo is given); true on
// Yes only.
bool AskYes(const QString& instruction, const QString& content, int defaultButton = 0);

struct PrintedInstead;

// Tells which documents of a run that chose e-mail were printed because their customer has no
// address for documents, and which no printer took (and why); says nothing when there are none.
void TellPrintedForWantOfAddress(const PrintedInstead& documents);

// When documents wait in the e-mail queue, offers to send them now and sends them on Yes.
void OfferQueuedEmails(bool saveEmlLocal, const MailContext& mail);

} // namespace desktop
