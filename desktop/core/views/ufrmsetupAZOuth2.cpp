/*
 * Edits the OAuth2 values of a settings row that the caller owns and that must outlive the dialog,
 * since only a reference is kept. The constructor builds the form, has stored secrets enciphered
 * and then fills the fields from the row. From there the fields hold the working copy: Save hands
 * them to the row in one call, while Cancel drops what is pending in it. ClearTokens works on the
 * database directly and touches neither the fields nor the row.
 */
#include "desktop/core/views/ufrmsetupAZOuth2.h"

#include "desktop/core/MasterData.h"
#include "desktop/core/OAuthSettings.h"
#include "desktop/core/ufbData.h"

#include "maker/zynTaskDialog.h"
#include "platform/firebird/Dataset.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace desktop {

namespace {
constexpr int kHighestPort = 65535;
} // namespace

TfrmSetupOAuth2::TfrmSetupOAuth2(platform::firebird::Dataset& settingsRow, QWidget* parent) : QDialog(parent), m_row(settingsRow)
{
    setObjectName(QStringLiteral("frmSetupOAuth2"));
    setWindowTitle(QStringLiteral("Azure Directory - OAUTH2 "));
    setWindowFlags(windowFlags() | Qt::MSWindowsFixedSizeDialogHint);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    m_auth = new QLineEdit(this);
    m_auth->setObjectName(QStringLiteral("edtAuthEndPoint"));
    m_token = new QLineEdit(this);
    m_token->setObjectName(QStringLiteral("edtTokenEndPoint"));
    m_port = new QSpinBox(this);
    m_port->setObjectName(QStringLiteral("edtPortNo"));
    m_port->setRange(0, kHighestPort);
    m_clientId = new QLineEdit(this);
    m_clientId->setObjectName(QStringLiteral("edtClientID"));
    // Password mode masks the display only; text() still returns the real characters, which Save
    // relies on.
    m_clientId->setEchoMode(QLineEdit::Password);
    m_secret = new QLineEdit(this);
    m_secret->setObjectName(QStringLiteral("edtSecret"));
    m_secret->setEchoMode(QLineEdit::Password);
    for (QLineEdit* edit : {m_auth, m_token})
        edit->setMinimumWidth(420);
    form->addRow(QStringLiteral("Authorization End-Point: "), m_auth);
    form->addRow(QStringLiteral("Token End-Point: "), m_token);
    form->addRow(QStringLiteral("Oauth2 redirect port no: "), m_port);
    form->addRow(QStringLiteral("Application ID"), m_clientId);
    form->addRow(QStringLiteral("Secret Value"), m_secret);

    auto* buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    const auto button = [this, buttons](const QString& caption, void (TfrmSetupOAuth2::*slot)()) {
        auto* b = new QPushButton(caption, this);
        // Inside a dialog push buttons are auto-default, so Return in a text field would press one
        // of them, and "Clear Tokens" is the first created.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
        return b;
    };
    button(QStringLiteral("Clear Tokens"), &TfrmSetupOAuth2::ClearTokens);
    buttons->addStretch();
    button(QStringLiteral("&Save"), &TfrmSetupOAuth2::Save);
    button(QStringLiteral("Cancel"), &TfrmSetupOAuth2::Cancel);

    // A secret an older program left in clear is enciphered as soon as it is read here.
    try {
        // This works on the database, not on m_row, so the row is reread afterwards to pick up the
        // change, unless it is being edited. A failure is shown and the form is still filled.
        SealOAuthSecrets(fbData().zynDB);
        if (!Editing(m_row))
            m_row.Refresh();
    } catch (const std::exception& e) {
        ShowFailure(QString::fromUtf8(e.what()));
    }
    const OAuthValues values = ReadOAuthValues(m_row);
    m_auth->setText(values.authEndpoint);
    m_token->setText(values.tokenEndpoint);
    // The spin box pulls a value outside its range to the nearer end: a stored 70000 shows as
    // 65535.
    m_port->setValue(values.port);
    m_clientId->setText(values.clientId);
    m_secret->setText(values.clientSecret);
}

void TfrmSetupOAuth2::Save()
{
    // Takes digits still being typed into value() before it is read below.
    m_port->interpretText();
    try {
        SaveOAuthValues(m_row, {m_auth->text().trimmed(), m_token->text().trimmed(), m_port->value(), m_clientId->text().trimmed(),
                                m_secret->text().trimmed()});
    } catch (const std::exception& e) {
        ShowFailure(QString::fromUtf8(e.what())); // what was typed stays to be put right
        return;
    }
    accept();
}

void TfrmSetupOAuth2::Cancel()
{
    m_row.Cancel();
    // The base class is called by name because this class's own reject() leads back here and would
    // recurse without end.
    QDialog::reject();
}

void TfrmSetupOAuth2::reject()
{
    Cancel();
}

void TfrmSetupOAuth2::ClearTokens()
{
    try {
        // The success message is reached only when this call doesn't throw. Either way the dialog
        // stays open, with whatever was typed still unsaved.
        ClearOAuthTokens(fbData().zynDB);
    } catch (const std::exception& e) {
        ShowFailure(QString::fromUtf8(e.what()));
        return;
    }
    maker::ShowTaskMessage(QString(), QString(), QStringLiteral("Access and Refresh Tokens have been cleared"), maker::cbOK,
                           maker::tiInformation, maker::mrOK);
}

} // namespace desktop
