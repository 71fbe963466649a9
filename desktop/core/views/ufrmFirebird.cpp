/*
 * Lets the user edit the Firebird connection settings and stores them. The constructor fills the
 * fields from the connection globals, and btnOKClick writes the fields back to those globals and
 * then to the settings file. The caller must set IniFileName and CacheFileName between
 * construction and showing, because showEvent and the delayed FormPaint read them. Key presses in
 * the four text fields pass through eventFilter, which moves on with Enter and opens the same
 * pickers as the browse buttons with F5.
 */
#include "desktop/core/views/ufrmFirebird.h"
#include "desktop/core/views/BrowseField.h"
#include "desktop/core/Deployment.h"
#include "desktop/core/FBDefaultLibrary.h"

#include "maker/SpecialFolders.h"
#include "maker/ZYNFiles.h"
#include "maker/ZYNForms.h"
#include "maker/zynTaskDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace desktop {

namespace {
QLabel* note(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

TfrmFirebird::TfrmFirebird(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmFirebird"));
    setWindowTitle(QStringLiteral("Firebird Connection Settings"));
    edtClientDLL = new QLineEdit(FBClientLibrary, this);
    edtServer = new QLineEdit(FBServerAddress, this);
    edtProtocol = new QComboBox(this);
    edtProtocol->addItems({QStringLiteral("TCP"), QStringLiteral("NetBeui"), QStringLiteral("SPX")});
    // A workstation without settings is offered the local engine and its administrator.
    const bool firstStart = FBAdminUser.trimmed().isEmpty();
    const QString protocol = FBProtocol.isEmpty() ? QStringLiteral("TCP") : FBProtocol;
    // MatchFixedString ignores case, so a stored "tcp" selects "TCP". A protocol that is not in
    // the list gives -1 from findText, which max turns into 0, again "TCP".
    edtProtocol->setCurrentIndex(std::max(0, edtProtocol->findText(protocol, Qt::MatchFixedString)));
    edtUser = new QLineEdit(firstStart ? QStringLiteral("SYSDBA") : FBAdminUser, this);
    edtPassword = new QLineEdit(FBAdminPassword, this);
    edtPassword->setEchoMode(QLineEdit::Password);

    // WithBrowseButton returns the row and hands back its button through the pointer, so both form
    // rows must be built before the connects below use these.
    QToolButton* dllButton = nullptr;
    QToolButton* serverButton = nullptr;
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note(QStringLiteral("This application uses the Firebird RDBMS database. The following settings are required to make a "
                                          "successful connection. Failure to set this correctly will result in the application terminating"),
                           this));
    auto* form = new QFormLayout;
    form->addRow(note(QStringLiteral("Please enter/select the Firebird Client DLL - this is the component that communicates with the firebird server"), this));
    form->addRow(QStringLiteral("Client library:"), WithBrowseButton(edtClientDLL, &dllButton, this));
    form->addRow(note(QStringLiteral("Enter or select the machine that is running your Firebird Server, if it is on this machine then leave blank"), this));
    form->addRow(QStringLiteral("Server:"), WithBrowseButton(edtServer, &serverButton, this));
    form->addRow(note(QStringLiteral("A communication protocol is required to connect to the firebird server, the default is TCP"), this));
    form->addRow(QStringLiteral("Protocol:"), edtProtocol);
    form->addRow(note(QStringLiteral("Initial Connection user for data creation and communication testing. This could be the system "
                                     "administrator user such as SYSDBA"),
                      this));
    form->addRow(QStringLiteral("User:"), edtUser);
    form->addRow(note(QStringLiteral("Enter the password for the user entered above. The initial password for the SYSDBA user is ")
                          + FactoryAdminPassword() + QStringLiteral(" (if it has not been changed). Passwords are case sensitive."),
                      this));
    form->addRow(QStringLiteral("Password:"), edtPassword);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    QPushButton* cancel = buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    ok->setObjectName(QStringLiteral("btnOK"));
    cancel->setObjectName(QStringLiteral("btnCancel"));
    // Without this a button in a dialog becomes the default one as soon as it gets the focus.
    ok->setAutoDefault(false);
    cancel->setAutoDefault(false);
    layout->addWidget(buttons);
    m_status = new QLabel(this);
    layout->addWidget(m_status);

    connect(ok, &QPushButton::clicked, this, &TfrmFirebird::btnOKClick);
    connect(cancel, &QPushButton::clicked, this, &TfrmFirebird::btnCancelClick);
    connect(dllButton, &QToolButton::clicked, this, &TfrmFirebird::selectClientLibrary);
    connect(serverButton, &QToolButton::clicked, this, &TfrmFirebird::selectServer);
    for (QLineEdit* edit : {edtClientDLL, edtServer, edtUser, edtPassword})
        edit->installEventFilter(this);
}

void TfrmFirebird::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Set here and not in the constructor, where IniFileName is still empty.
    m_status->setText(QStringLiteral("Settings: ") + maker::SettingsFolder() + IniFileName);
    // Later shows must not repeat the checks. The zero timer runs FormPaint once control is back
    // in the event loop, so its messages do not come up in the middle of the show event.
    if (!m_painted) {
        m_painted = true;
        QTimer::singleShot(0, this, &TfrmFirebird::FormPaint);
    }
}

// Tells the user about a file name the caller did not set. The two checks are independent, so one
// message can follow the other, and the dialog stays open afterwards.
void TfrmFirebird::FormPaint()
{
    if (IniFileName.isEmpty())
        maker::ShowTaskMessage(QString(), QString(), QStringLiteral("INI Filename has not been supplied"), maker::cbOK,
                               maker::tiInformation, 0);
    if (CacheFileName.isEmpty())
        maker::ShowTaskMessage(QString(), QString(), QStringLiteral("FIB Cache filename has not been supplied"), maker::cbOK,
                               maker::tiInformation, 0);
}

bool TfrmFirebird::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Returning true ends the key press here, so Enter in a text field does not reach the dialog
    // and press its default button.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        maker::PostNextControl(this);
        return true;
    }
    // Only the library and the server have a picker. In these two, Delete empties the whole field;
    // in the user and password fields it goes on to the line edit and removes text as usual.
    const bool browsable = watched == edtClientDLL || watched == edtServer;
    if (browsable && key == Qt::Key_F5) {
        watched == edtClientDLL ? selectClientLibrary() : selectServer();
        return true;
    }
    if (browsable && key == Qt::Key_Delete) {
        static_cast<QLineEdit*>(watched)->clear();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmFirebird::selectClientLibrary()
{
    // The picker starts in the folder of the present entry: "/opt/fb/libfbclient.so" opens
    // "/opt/fb", and a bare file name opens the current directory. The star after "so" also lets
    // in names with a version suffix.
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Select Firebird Client DLL"),
                                                      QFileInfo(edtClientDLL->text()).absolutePath(),
                                                      QStringLiteral("Firebird Client (libfbclient.so*);;All Files (*)"));
    // An empty result means the picker was cancelled, and the old entry stays.
    if (!file.isEmpty())
        edtClientDLL->setText(file);
}

void TfrmFirebird::selectServer()
{
    // No network neighbourhood to browse here: the computer's name is typed.
    bool ok = false;
    const QString name = QInputDialog::getText(this, QStringLiteral("Please select Firebird server"), QStringLiteral("Computer:"),
                                               QLineEdit::Normal, edtServer->text(), &ok);
    edtServer->setText(ok ? name : QString());
}

void TfrmFirebird::btnOKClick()
{
    // SaveConnectionSettings is given just the path, so the globals must hold the new values
    // before it is called.
    FBClientLibrary = edtClientDLL->text();
    FBServerAddress = edtServer->text();
    FBProtocol = edtProtocol->currentText();
    FBAdminUser = edtUser->text();
    FBAdminPassword = edtPassword->text();
    SaveConnectionSettings(maker::FixTrailingBackslash(maker::SettingsFolder(), 0) + IniFileName);
    accept();
}

void TfrmFirebird::btnCancelClick()
{
    // Any answer but mrNo closes the dialog. What was typed is then dropped, as nothing has been
    // copied to the globals.
    if (maker::ShowTaskMessage(maker::ApplicationTitle(), QString(), QStringLiteral("Are you sure that you do not want to change the settings"),
                               maker::cbYes | maker::cbNo, maker::tiQuestion, 0)
        != maker::mrNo)
        reject();
}

} // namespace desktop
