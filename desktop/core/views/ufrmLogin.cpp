/*
 * Asks for a user id and password and hands them to LogIn with the shared data module.
 * btnLoginClick acts on the outcome: an accepted user closes the window with OK, the other two
 * outcomes show a message and leave it open for another try. The constructor restores the last
 * user id and position, and done stores them again when the window closes. The owner sets
 * closeDatabase and showUser before showing the window; an unset one is skipped.
 */
#include "desktop/core/views/ufrmLogin.h"
#include "desktop/core/FBDefaultLibrary.h"
#include "desktop/core/Login.h"
#include "desktop/core/ufbData.h"

#include "maker/SpecialFolders.h"
#include "maker/ZYNFiles.h"
#include "maker/ZYNForms.h"
#include "maker/zynTaskDialog.h"
#include "platform/ini/IniFile.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace desktop {

namespace {
const QString kSection = QStringLiteral("TSLogin");
} // namespace

TfrmLogin::TfrmLogin(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("User Log-in"));
    // A first guess; restoreStorage replaces it when a user id was saved before.
    edtUserID = new QLineEdit(maker::GetWindowsUserName().toUpper(), this);
    edtUserID->setObjectName(QStringLiteral("edtUserID"));
    edtUserID->setMaxLength(30);
    // setText puts the cursor at the end, so its place is kept and restored: typing "b" between
    // "A" and "C" gives "ABC" with the cursor still after the "B". setText does not emit
    // textEdited, so the handler does not call itself.
    connect(edtUserID, &QLineEdit::textEdited, this, [this](const QString& text) {
        const int at = edtUserID->cursorPosition();
        edtUserID->setText(text.toUpper());
        edtUserID->setCursorPosition(at);
    });
    edtPWD = new QLineEdit(this);
    edtPWD->setObjectName(QStringLiteral("edtPWD"));
    edtPWD->setMaxLength(30);
    edtPWD->setEchoMode(QLineEdit::Password);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("User ID: "), edtUserID);
    form->addRow(QStringLiteral("Password:"), edtPWD);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* login = buttons->addButton(QStringLiteral("&Login"), QDialogButtonBox::AcceptRole);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    login->setObjectName(QStringLiteral("btnLogin"));
    cancel->setObjectName(QStringLiteral("btnCancel"));
    login->setAutoDefault(false);
    cancel->setAutoDefault(false);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    if (UsesLocalEngine()) {
        auto* notice = new QLabel(QStringLiteral("A local database opened without a server does not check passwords; a server does."), this);
        notice->setObjectName(QStringLiteral("lblLocalEngine"));
        layout->addWidget(notice);
    }
    layout->addWidget(buttons);
    connect(login, &QPushButton::clicked, this, &TfrmLogin::btnLoginClick);
    connect(cancel, &QPushButton::clicked, this, &TfrmLogin::btnCancelClick);
    for (QLineEdit* edit : {edtUserID, edtPWD})
        edit->installEventFilter(this);
    // Must come after the fields are built, because it overwrites the user id set above.
    restoreStorage();
}

TfrmLogin::~TfrmLogin() = default;

QString TfrmLogin::SettingsFile()
{
    const QString folder = maker::SettingsFolder() + QStringLiteral("RURuduviv/");
    // mkpath also succeeds when the folder already exists, so reading and writing can both come
    // through here.
    QDir().mkpath(folder);
    return folder + QStringLiteral("TSSettings.ini");
}

void TfrmLogin::restoreStorage()
{
    const platform::ini::IniFile ini(SettingsFile());
    if (ini.ValueExists(kSection, QStringLiteral("edtUserID.Text")))
        edtUserID->setText(ini.ReadString(kSection, QStringLiteral("edtUserID.Text"), QString()));
    // "Left" stands for the pair: without it the window is not moved, and a missing "Top" keeps
    // the present y.
    if (ini.ValueExists(kSection, QStringLiteral("Left")))
        move(ini.ReadInteger(kSection, QStringLiteral("Left"), x()), ini.ReadInteger(kSection, QStringLiteral("Top"), y()));
}

void TfrmLogin::saveStorage() const
{
    platform::ini::IniFile ini(SettingsFile());
    ini.WriteInteger(kSection, QStringLiteral("Left"), x());
    ini.WriteInteger(kSection, QStringLiteral("Top"), y());
    ini.WriteString(kSection, QStringLiteral("edtUserID.Text"), edtUserID->text());
    ini.UpdateFile();
}

void TfrmLogin::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Position and focus are set on the first show only. With a user id already filled in, the
    // cursor starts in the password field.
    if (m_painted)
        return;
    m_painted = true;
    move(x(), 100);
    (edtUserID->text().isEmpty() ? edtUserID : edtPWD)->setFocus();
}

bool TfrmLogin::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter is consumed in both fields, so it moves on and does not press a button of the
        // dialog.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            maker::PostNextControl(this);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmLogin::btnLoginClick()
{
    const LoginAttempt attempt = LogIn(fbData(), edtUserID->text(), edtPWD->text());
    switch (attempt.outcome) {
    case LoginOutcome::Accepted:
        if (showUser)
            showUser(LoginFullName);
        accept();
        return;
    case LoginOutcome::Refused:
        // The user was turned down after connecting, so the connection is closed again once the
        // message has been read. The window stays open for another try.
        maker::ShowTaskMessage(QString(), QString(), attempt.message, maker::cbOK, maker::tiInformation, 0);
        if (closeDatabase)
            closeDatabase();
        return;
    case LoginOutcome::ConnectFailed:
        // There is no connection to close here, so closeDatabase is not called.
        maker::ShowTaskMessage(QString(), QString(), attempt.message, maker::cbOK, maker::tiError, 0);
        return;
    }
}

void TfrmLogin::btnCancelClick()
{
    if (closeDatabase)
        closeDatabase();
    reject();
}

void TfrmLogin::done(int result)
{
    // accept, reject, Escape and the window's close button all end here, so position and user id
    // are kept after a cancelled log-in too. The password is not stored.
    saveStorage();
    QDialog::done(result);
}

} // namespace desktop
