/*
 * Takes the current password and the new one twice, and passes them with UserID and UserName to
 * ChangePassword, which decides the outcome and words the message. The opener sets both names
 * before the button is pressed, since they are read at that moment. The dialog accepts after a
 * change; after another outcome it stays open with the entries kept for a new try.
 */
#include "desktop/core/views/ufrmChangePWD.h"
#include "desktop/core/PasswordChange.h"

#include "maker/ZYNForms.h"
#include "maker/zynTaskDialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace desktop {

// Without a frame there is no title bar or close box, so the user leaves by Cancel or by Escape,
// which QDialog turns into reject().
TfrmChangePWD::TfrmChangePWD(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmChangePWD"));
    setWindowTitle(QStringLiteral("Password change"));
    auto* form = new QFormLayout;
    edtCurrent = new QLineEdit(this);
    edtNew = new QLineEdit(this);
    edtCheck = new QLineEdit(this);
    for (QLineEdit* edit : {edtCurrent, edtNew, edtCheck}) {
        edit->setEchoMode(QLineEdit::Password);
        // The filter sees a key before the field does, which lets Enter move on to the next
        // control.
        edit->installEventFilter(this);
    }
    form->addRow(QStringLiteral("Please enter current password: "), edtCurrent);
    form->addRow(QStringLiteral("New password for user:"), edtNew);
    form->addRow(QStringLiteral("Re-enter password: "), edtCheck);
    auto* change = new QPushButton(QStringLiteral("Change Password"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    change->setObjectName(QStringLiteral("btnChange"));
    change->setAutoDefault(false);
    cancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(change);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    connect(change, &QPushButton::clicked, this, &TfrmChangePWD::btnChangeClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TfrmChangePWD::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            maker::PostNextControl(this);
            // Returning true ends the key's handling here, so neither the field nor the dialog
            // acts on it.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmChangePWD::btnChangeClick()
{
    const PasswordChangeResult result = ChangePassword(UserID, UserName, edtCurrent->text(), edtNew->text(), edtCheck->text());
    maker::ShowTaskMessage(QString(), QString(), result.message, maker::cbOK,
                           result.outcome == PasswordChangeOutcome::Changed ? maker::tiInformation : maker::tiError, 0);
    // A mismatch sends the user back to the first of the two new entries; other refusals leave the
    // focus alone.
    if (result.outcome == PasswordChangeOutcome::Mismatch)
        edtNew->setFocus();
    else if (result.outcome == PasswordChangeOutcome::Changed)
        accept();
}

} // namespace desktop
