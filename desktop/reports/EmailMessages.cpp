/*
 * Holds the fixed parts of the message editor: the type choices, the table description MasterTable
 * works from, the help text on codes and the delete prompt. The RECTYPE numbers 1 and 2 link the
 * choice list to the CASE in the select, so a new type has to be added in both places.
 */
#include "desktop/reports/EmailMessages.h"

#include "maker/zynTaskDialog.h"

#include <QStringList>

namespace desktop {

PickList EmailMessageTypes()
{
    return {{1, QStringLiteral("Fee Invoice Message")}, {2, QStringLiteral("Fee Credit Message")}};
}

MasterTableSpec EmailMessagesSpec()
{
    // The type names are 19 and 18 characters long; TRIM removes the blank that padding to a
    // common length can add. A RECTYPE other than 1 or 2 gives a null MSGTYPE.
    return {
        .selectSQL = QStringLiteral("SELECT M.*, TRIM(CASE M.RECTYPE WHEN 1 THEN 'Fee Invoice Message' WHEN 2 THEN "
                                    "'Fee Credit Message' END) AS MSGTYPE FROM EMAILMSG M ORDER BY M.RECTYPE"),
        .tableName = QStringLiteral("EMAILMSG"),
        .keyField = QStringLiteral("RECTYPE"),
        .beforePost =
            [](platform::firebird::Dataset& row) {
                // The key is chosen by the user, not given by the database, so a row still without
                // one is refused before the post.
                if (row.FieldByName(QStringLiteral("RECTYPE")).IsNull())
                    throw MasterTable::Refusal("Please choose the Message type of the email message.");
            },
    };
}

QString EmailMessageCodesText()
{
    return QStringList{QStringLiteral("Use the following codes to include the information within the subject or message details "),
                       QString(),
                       QStringLiteral("%BILLNO% - Display the bill number "),
                       QStringLiteral("%BILLTOTAl%  - Display the bill total "),
                       QStringLiteral("%BILLACCOUNT% - Account Number "),
                       QStringLiteral("%BILLNAME% - Customer name "),
                       QStringLiteral("%BILLCONTACT% - Contact name "),
                       QStringLiteral("%EMAILTO% - Email address")}
        .join(QStringLiteral("\r\n"));
}

bool ConfirmEmailMessageDelete()
{
    return maker::ShowTaskMessage(QString(), kEmailMsgDeleteInstruction, kEmailMsgDeleteQuestion, maker::cbYes | maker::cbNo,
                                  maker::tiQuestion, maker::mrYes)
           != maker::mrNo;
}

} // namespace desktop
