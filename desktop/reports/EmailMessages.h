#pragma once
#include "desktop/core/MasterData.h"
#include "desktop/core/MasterTable.h"

#include <QString>

namespace desktop {

// "Email Messages": one stored subject and body per kind of e-mailed document (EMAILMSG, keyed by
// RECTYPE: 1 fee invoice, 2 fee credit note). The sender replaces the codes (BuildEmailMessage).

inline const QString kEmailMsgExplanation = QStringLiteral(
    "Please create your email message(s) that will be sent when you email information from Vaza vud Udurivo. A message can "
    "contain the Subject and body of the text, one message per category can be created.");
inline const QString kEmailMsgDeleteInstruction = QStringLiteral("Delete");
inline const QString kEmailMsgDeleteQuestion = QStringLiteral(
    "Remove the selected email message. All future emails will be sent with no Subject and no message text. Are you sure that "
    "you wish to do this");

// The message types of the choice list.
PickList EmailMessageTypes();

// The list: every row in RECTYPE order with the type's name as MSGTYPE; a post the database
// refuses (a second message of one type) is shown and the row stays in edit.
MasterTableSpec EmailMessagesSpec();

// The text of the information button: the codes a subject or body may hold.
QString EmailMessageCodesText();

// Asks the delete question; true unless the answer is No.
bool ConfirmEmailMessageDelete();

} // namespace desktop
