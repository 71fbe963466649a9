#pragma once
#include "platform/firebird/Reader.h"

#include <QString>
#include <QVariant>

namespace desktop {

// The rules of "Fee eMail Documents": the queued document e-mails (EMAILSEND) as two mailboxes, the
// rows that change mailbox, the document a row opens and the workstation's choice to keep copies.

enum class Mailbox { Outbox, SentItems };

// The mailbox an entry of the list stands for, by its trimmed text.
Mailbox MailboxOf(const QString& entryText);

// The rows of a mailbox: the queue's columns, the document type as DOCUMENTTYPE, the customer's
// NAME, DOCSEMAIL and EMAIL and the standard attachment's DETAILS, by ACCOUNT and CREATEDON.
platform::firebird::ReadTable ReadMailbox(Mailbox box);

// Ticks or clears "Email Sent" of a row, committed at once; a cleared row goes out again with the
// next send. Raises when the database refuses.
void SetEmailSent(const QVariant& id, bool sent);

// Why the document of a row may not be opened (empty: it may): it must exist, lie in one of the
// folders the queue may send from, and not be a program (opening a program would run it).
QString RefusedDocumentReason(const QString& documentFile);

// [SECTION_BILL] Save_EML_Local of the workstation's settings file (checked when absent).
bool LoadSaveEmlLocal();
void StoreSaveEmlLocal(bool save);

} // namespace desktop
