/*
 * Presents the e-mail queue as two mailboxes split on EMAILSENT, and moves a row between them by
 * changing that flag in a write transaction of its own. A row's document has to pass a chain of
 * checks, each giving its own reason for refusal. The choice to keep local copies is held in the
 * workstation's settings file, not in the database.
 */
#include "desktop/reports/EmailQueue.h"
#include "maker/SpecialFolders.h"

#include "desktop/core/MailQueue.h"
#include "desktop/core/SettingsFile.h"
#include "desktop/core/ufbData.h"

#include "platform/firebird/Query.h"
#include "platform/firebird/Transaction.h"

#include <QFileInfo>

namespace desktop {

using platform::firebird::Query;
using platform::firebird::Transaction;
using platform::firebird::TransactionKind;

Mailbox MailboxOf(const QString& entryText)
{
    // Any text other than "Outbox", an empty one or another spelling of the case included, stands
    // for the sent items.
    return entryText.trimmed() == u"Outbox" ? Mailbox::Outbox : Mailbox::SentItems;
}

platform::firebird::ReadTable ReadMailbox(Mailbox box)
{
    // The left joins keep a queued row whose customer or standard attachment is gone; the joined
    // columns are then null.
    return CoreReads().All(
        QStringLiteral("SELECT S.ID, S.ACCOUNT, S.ATTACHFILE, S.EMAILSENT, S.EMAILDATE, S.CREATEDON, S.CREATEDBY, "
                       "TRIM(CASE S.RECTYPE WHEN 1 THEN 'Fee Invoice' WHEN 2 THEN 'Fee Credit' ELSE '' END) AS DOCUMENTTYPE, "
                       "C.NAME, C.DOCSEMAIL, C.EMAIL, A.DETAILS "
                       "FROM EMAILSEND S LEFT JOIN ACCCUSTOMER C ON C.ACCOUNTNR = S.ACCOUNT "
                       "LEFT JOIN EMLATTACHMENT A ON A.SUBID = S.EMLATTACHMENT "
                       "WHERE S.EMAILSENT = :EMAILSEND ORDER BY S.ACCOUNT, S.CREATEDON"),
        {{QStringLiteral("EMAILSEND"), box == Mailbox::Outbox ? 0 : 1}});
}

void SetEmailSent(const QVariant& id, bool sent)
{
    TfbData& data = fbData();
    Transaction tr(data.zynDB, TransactionKind::Write);
    platform::firebird::InTransaction(tr, [&] {
        Query q(data.zynDB, tr, QStringLiteral("UPDATE EMAILSEND SET EMAILSENT = :SENT WHERE ID = :ID"));
        q.SetParam(QStringLiteral("SENT"), sent ? 1 : 0);
        q.SetParam(QStringLiteral("ID"), id);
        q.ExecQuery();
    });
}

QString RefusedDocumentReason(const QString& documentFile)
{
    const QString file = documentFile.trimmed();
    if (file.isEmpty())
        return QStringLiteral("The row names no document.");
    // This reason takes precedence over the program check below, so the user is told of one
    // obstacle at a time.
    const QString reason = RefusedAttachmentReason(file, MailDocumentFolders());
    if (!reason.isEmpty())
        return reason;
    if (QFileInfo(file).isExecutable())
        return QStringLiteral("The file %1 is a program; it is not opened from the queue.").arg(file);
    return {};
}

bool LoadSaveEmlLocal()
{
    return LoadBillSettings(SettingsFileName()).saveEmlLocal;
}

void StoreSaveEmlLocal(bool save)
{
    maker::PrepareSettingsFolder();
    // Settings are saved as a whole, so they are loaded first and one member is changed; saving a
    // fresh BillSettings would replace the other bill settings with defaults.
    BillSettings settings = LoadBillSettings(SettingsFileName());
    settings.saveEmlLocal = save;
    SaveBillSettings(SettingsFileName(), settings);
}

} // namespace desktop
