/*
 * Sets up the master-table window for the subjects and bodies of e-mail messages. The base class
 * supplies the list and its buttons; the constructor opens the table, puts an explanation on top,
 * and adds a button that lists the codes. Deleting is rerouted through deleteMessage so that this
 * list can ask its own question.
 */
#include "desktop/reports/views/ufrmEmailMsg.h"

#include "desktop/reports/EmailMessages.h"
#include "maker/zynTaskDialog.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace desktop {

TfrmEmailMsg::TfrmEmailMsg(QWidget* parent)
    : TMasterTableWindow(std::make_unique<MasterTable>(EmailMessagesSpec()), QStringLiteral("frmEmailMsg"),
                         QStringLiteral("Email Messages"), parent)
{
    table().Open();
    auto* explanation = new QLabel(kEmailMsgExplanation, this);
    explanation->setObjectName(QStringLiteral("lblExplanation"));
    explanation->setWordWrap(true);
    // Relies on the base window having a QVBoxLayout; the cast does not check it.
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, explanation);

    setStandardCaptions(QStringLiteral("&New"), QStringLiteral("&Delete"), QStringLiteral("&Close"));
    button(QStringLiteral("Print List"))->hide();
    // the question of this list names what a removal means for the e-mails sent afterwards
    QPushButton* del = button(QStringLiteral("&Delete"));
    // Drops the click handler the base connected. Otherwise one click would run both that handler
    // and deleteMessage.
    del->disconnect();
    connect(del, &QPushButton::clicked, this, &TfrmEmailMsg::deleteMessage);
    QPushButton* info = addButton(QString(), [this] { showCodes(); });
    info->setObjectName(QStringLiteral("btnInfo"));
    info->setIcon(style()->standardIcon(QStyle::SP_MessageBoxInformation));
    info->setToolTip(QStringLiteral("The codes a subject or message may hold"));

    setColumns({{.field = "MSGTYPE", .caption = "Message type", .width = 160},
                {.field = "MSGSUBJECT", .caption = "Subject for email", .width = 300},
                {.field = "MSGTEXT", .caption = "Message Body Text", .width = 400}});
    setEditors({{.field = "RECTYPE", .caption = "Message type", .kind = FieldEditor::Choice, .choices = EmailMessageTypes()},
                {.field = "MSGSUBJECT", .caption = "Subject for email"},
                {.field = "MSGTEXT", .caption = "Message Body Text", .kind = FieldEditor::Memo, .postAtOnce = true}});
    resize(900, 420);
}

void TfrmEmailMsg::deleteMessage()
{
    // An empty list normally has nothing to delete, but a first row still being entered may be
    // dropped, hence the test for editing.
    if (!table().data().Active() || (table().data().IsEmpty() && !Editing(table().data())))
        return;
    if (!ConfirmEmailMessageDelete())
        return;
    table().DeleteAsked(); // the list has no question of its own: the one above is the only one
    showRows();
}

void TfrmEmailMsg::showCodes()
{
    maker::ShowTaskMessage(QString(), QString(), EmailMessageCodesText(), maker::cbOK, maker::tiInformation, maker::mrOK);
}

} // namespace desktop
