/*
 * Drives the application's main window from tables: menu entries, shortcuts and toolbar buttons
 * carry an action name, and Execute turns that name into a command or, failing that, a window. The
 * constructor builds widgets, then actions, then toolbars, and restores the saved layout last,
 * since the later stages use the earlier ones. Work that opens dialogs waits for the first show
 * and then runs in a fixed order: callbacks for the data module, update check, choice of database,
 * log-in. The connection itself lives in fbData(), which reports back through the callbacks set in
 * wireDataModule.
 */
#include "desktop/core/views/ufrmDesktop.h"
#include "platform/firebird/FbError.h"
#include "desktop/core/ActionRegistry.h"
#include "desktop/core/CoreSettings.h"
#include "desktop/core/Presence.h"
#include "desktop/core/ProgramVersion.h"
#include "desktop/core/QueuedEmail.h"
#include "desktop/core/ReportDataSource.h"
#include "desktop/core/FBDefaultLibrary.h"
#include "desktop/core/SecurityReset.h"
#include "desktop/core/SettingsFile.h"
#include "desktop/core/Spelling.h"
#include "desktop/core/ufbData.h"
#include "desktop/core/views/FormSecurity.h"
#include "desktop/core/views/ufrmDBUpgrade.h"
#include "desktop/core/views/ufrmLogin.h"
#include "desktop/core/views/UserReportsMenu.h"
#include "desktop/core/views/ufrmOpenData.h"

#include "maker/EZYNError.h"
#include "maker/SpecialFolders.h"
#include "maker/ZYNFiles.h"
#include "maker/ZYNForms.h"
#include "maker/zynTaskDialog.h"
#include "platform/ini/IniFile.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QStandardPaths>
#include <QStatusBar>
#include <QIcon>
#include <QStyle>
#include <QTimer>
#include <QToolBar>

namespace desktop {

namespace {
// Not an owner: the constructor sets it and the destructor clears it.
TfrmDesktop* g_desktop = nullptr;

const QString kIniFileName = QStringLiteral("vozurev.ini");
const QString kCacheFileName = QStringLiteral("zynfb.cache");

// dlgUpdate: the update question with its two command links.
int AskUpdateDialog(QWidget* parent)
{
    // NoButton keeps standard buttons out, so the two added below are the only answers.
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Application Auto Updater"),
                    QStringLiteral("Your version of the software is out of date and needs to be updated."), QMessageBox::NoButton,
                    parent);
    box.setInformativeText(QStringLiteral("Aborting the update will close your software"));
    QPushButton* update = box.addButton(QStringLiteral("Update my Software"), QMessageBox::AcceptRole);
    QPushButton* abort = box.addButton(QStringLiteral("Abort the Update"), QMessageBox::RejectRole);
    box.setDefaultButton(update);
    box.exec();
    // Escape or the title bar's close button counts as the abort button, because it is the only
    // one with the reject role.
    return box.clickedButton() == abort ? AbortTheUpdate : UpdateMySoftware;
}

// The calculator of the desktop in use, if any is installed.
QString FindCalculator()
{
    // The order is the preference: with both kcalc and xcalc installed, kcalc is returned.
    for (const char* program : {"gnome-calculator", "kcalc", "galculator", "mate-calc", "qalculate-gtk", "xcalc"}) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(program));
        if (!path.isEmpty())
            return path;
    }
    return {};
}

// The hourglass on (true) or off (false).
void SetBusyCursor(bool busy)
{
    // Qt keeps override cursors on a stack, so calls must come in pairs: true, true, false still
    // leaves the hourglass showing.
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

// The help file: the program's path with the extension ".hlp".
QString HelpFile()
{
    // completeBaseName drops just the last extension: /opt/app/billing.v2.bin gives
    // /opt/app/billing.v2.hlp.
    const QFileInfo program(QCoreApplication::applicationFilePath());
    return program.absolutePath() + QLatin1Char('/') + program.completeBaseName() + QStringLiteral(".hlp");
}
} // namespace

TfrmDesktop* frmDesktop() { return g_desktop; }

TfrmDesktop::TfrmDesktop()
{
    // Set before anything else, so that code called further down in the constructor already gets
    // this window from frmDesktop().
    g_desktop = this;
    setObjectName(QStringLiteral("frmDesktop"));
    setWindowTitle(QStringLiteral("ZYN719 Time & Billing"));
    m_mdi = new QMdiArea(this);
    setCentralWidget(m_mdi);
    m_statusImage = new QLabel(this);
    m_statusDatabase = new QLabel(this);
    m_statusDatabase->setObjectName(QStringLiteral("appStatus0"));
    m_statusUser = new QLabel(this);
    m_statusUser->setObjectName(QStringLiteral("appStatus1"));
    // The image panels have no stretch factor and keep their own size; the database, user and mail
    // texts share the remaining width 3:1:3, so 700 spare pixels split into about 300, 100 and
    // 300.
    statusBar()->addWidget(m_statusImage);
    statusBar()->addWidget(m_statusDatabase, 3);
    statusBar()->addWidget(m_statusUser, 1);
    m_statusMailImage = new QLabel(this);
    m_statusMailImage->setObjectName(QStringLiteral("appStatus4Image"));
    m_statusMail = new QLabel(this);
    m_statusMail->setObjectName(QStringLiteral("appStatus4"));
    statusBar()->addWidget(m_statusMailImage);
    statusBar()->addWidget(m_statusMail, 3);
    // Must be filled before FormCreate, whose EnableActions call looks in this table to see which
    // actions have a window.
    m_windows = DesktopWindows();
    zynUDPClient = new Presence(this);
    // This does more than ask: when the entry form is open, the call also makes it the active
    // child.
    zynUDPClient->EntryFormOpen = [this] { return maker::ActivateMDIChild(m_mdi, QStringLiteral("frmTSEntry")); };
    // A replaceable member, so UpdateCheck does not depend on a message box; this default ignores
    // the offer's details.
    AskForUpdate = [this](const UpdateOffer&) { return AskUpdateDialog(this); };
    createActions();
    createToolbars();
    InstallReportAndSpellingServices(*this);
    auto* reset = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+9")), this);
    // Application-wide context lets the key work while another window of the program, such as a
    // dialog, has the focus.
    reset->setContext(Qt::ApplicationShortcut);
    connect(reset, &QShortcut::activated, this, [this] {
        if (!fbData().Connected())
            return;
        ResetSecurityPolicies(fbData(), [this] { EnableActions(true); }, SetBusyCursor);
    });
    // Comes last because it restores toolbar positions and switches actions off, so both must
    // exist by now.
    FormCreate();
}

TfrmDesktop::~TfrmDesktop()
{
    // The check keeps a newer window registered if an older one is destroyed after it.
    if (g_desktop == this)
        g_desktop = nullptr;
}

void TfrmDesktop::createActions()
{
    QHash<QString, QMenu*> menus;
    // The menus are kept by name only while the actions are placed; the menu bar owns them
    // afterwards.
    for (const MenuSpec& m : DesktopMenus()) {
        QMenu* menu = menuBar()->addMenu(m.caption);
        menu->setObjectName(m.name);
        menus.insert(m.name, menu);
    }
    for (const ActionSpec& spec : DesktopActions()) {
        auto* action = new QAction(spec.caption, this);
        action->setObjectName(spec.name);
        if (!spec.shortcut.isEmpty())
            action->setShortcut(QKeySequence(spec.shortcut));
        // The menu name of an action must be one from DesktopMenus(), since value() yields null
        // for an unknown name.
        menus.value(spec.menu)->addAction(action);
        // The handler holds its own copy of the name and looks up the work at the click, so
        // commands added below and windows replaced through SetWindow are found.
        const QString name = spec.name;
        connect(action, &QAction::triggered, this, [this, name] { Execute(name); });
        m_actions.insert(spec.name, action);
    }
    // Filled with the user's own reports after each log-in.
    QMenu* userReports = menus.value(QStringLiteral("mnuReports"))->addMenu(QStringLiteral("User Reports"));
    userReports->setObjectName(QStringLiteral("cxUserReport"));

    // Commands registered here take precedence over a window of the same action name, and they
    // make the action count as runnable.
    m_commands.insert(QStringLiteral("File_Open"), [this] { File_OpenExecute(); });
    m_commands.insert(QStringLiteral("File_LogOut"), [this] { File_LogOutExecute(); });
    m_commands.insert(QStringLiteral("File_Exit"), [this] { close(); });
    // The mail run knows nothing of this window; it reports through these two callbacks, one for
    // the status bar panel and one for the cursor.
    m_commands.insert(QStringLiteral("Process_QueEmail"), [this] {
        MailContext progress;
        progress.showStatus = [this](int image, const QString& text) { ShowMailStatus(image, text); };
        progress.setBusy = SetBusyCursor;
        ProcessQueuedEmail(progress);
    });
    m_commands.insert(QStringLiteral("Setup_UsergrpMembership"), [this] { EditSecurity([this] { ShowUsersAndPermissions(this); }); });
    m_commands.insert(QStringLiteral("Setup_MenuPolicy"), [this] {
        EditSecurity([this] { EditFormPolicy(this, QStringLiteral("FrmDesktop"), QStringLiteral("Menu Security Policies")); });
    });
    m_commands.insert(QStringLiteral("Help_Content"), [] {
        if (QFileInfo::exists(HelpFile()))
            maker::ShellExecuteVerb(HelpFile(), QString(), QString(), QStringLiteral("open"));
        else
            maker::ShowTaskMessage(QString(), QStringLiteral("No help installed"),
                                   QStringLiteral("No help is installed with this program: ") + HelpFile() + QStringLiteral(" was not found"),
                                   maker::cbOK, maker::tiInformation, 0);
    });
    // The search runs once, at start-up. When nothing is found no command is registered, so this
    // code gives Help_Calc nothing to run.
    if (const QString calculator = FindCalculator(); !calculator.isEmpty())
        m_commands.insert(QStringLiteral("Help_Calc"), [calculator] { maker::LaunchProcess(calculator, {}, false); });
}

void TfrmDesktop::createToolbars()
{
    // The buttons are the same QAction objects as the menu entries, so enabling, hiding or a
    // policy change shows in both places at once.
    const struct {
        const char* title;
        const char* name;
        QStringList actions;
    } bars[] = {
        {"Main Toolbar", "MainToolbar",
         {"File_LogOut", "Process_TSEmp", "Edit_Customers", "Edit_Projects", "Process_nonbilled", "Process_BillItems"}},
        {"Quick Access", "QuickAccess", {"Help_UsersConnected", "Help_Calc", "File_Exit"}},
    };
    for (const auto& bar : bars) {
        QToolBar* toolbar = addToolBar(QString::fromLatin1(bar.title));
        // saveState and restoreState recognise toolbars by object name; renaming one makes its
        // stored position unusable.
        toolbar->setObjectName(QString::fromLatin1(bar.name));
        for (const QString& name : bar.actions)
            toolbar->addAction(m_actions.value(name));
    }
}

void TfrmDesktop::FormCreate()
{
    // File names are appended to this path directly, here and in toolbarFile, so it has to end
    // with a separator.
    const QString settings = maker::SettingsFolder();
    // A failure is only reported and start-up continues; the program then runs with settings it
    // may be unable to store.
    if (!maker::PrepareSettingsFolder())
        maker::ShowTaskMessage(QString(), QString(),
                               QStringLiteral("Failed to create common settings folder \r\r") + settings + QStringLiteral("\r\r") +
                                   QStringLiteral("This will need creating to ensure your local settings are saved"),
                               maker::cbOK, maker::tiInformation, 0);
    // mkpath also succeeds when the folder exists, so this can run at each start.
    QDir().mkpath(settings + QStringLiteral("EmailBill"));
    QDir().mkpath(settings + QStringLiteral("emlMsg"));
    loadLayout();
    LoadConnectionSettings(SettingsFileName());
    zynPDFExport.pdfA = true;
    // No database is open yet, so the actions that need one start disabled.
    EnableActions(false);
}

QString TfrmDesktop::toolbarFile() const { return maker::SettingsFolder() + QStringLiteral("toolbar.ini"); }

void TfrmDesktop::loadLayout()
{
    // The state is binary data kept as base64 text so that it fits in an ini value. Without a
    // stored value, as on a first start, the toolbars stay as createToolbars placed them.
    const platform::ini::IniFile ini(toolbarFile());
    const QString state = ini.ReadString(QStringLiteral("Layout"), QStringLiteral("State"), QString());
    if (!state.isEmpty())
        restoreState(QByteArray::fromBase64(state.toLatin1()));
}

void TfrmDesktop::saveLayout() const
{
    platform::ini::IniFile ini(toolbarFile());
    ini.WriteString(QStringLiteral("Layout"), QStringLiteral("State"), QString::fromLatin1(saveState().toBase64()));
    ini.UpdateFile();
}

void TfrmDesktop::ApplyActionVisibility(const QList<ActionVisibility>& actions)
{
    // The changes are made inside the policy's Around, which is how a hidden action stays hidden
    // by policy whatever the list asks for. Names without an action are skipped.
    m_policy.Around([&] {
        for (const ActionVisibility& a : actions)
            if (QAction* action = Action(a.action))
                action->setVisible(a.visible);
    });
}

void TfrmDesktop::wireDataModule()
{
    // Has to run before the first connection, because these callbacks are how connecting and
    // disconnecting reach the window. They capture this window, so they may be called only while
    // it exists.
    TfbData& data = fbData();
    // The registration object lives inside the callback and is used again at the next connection;
    // mutable is needed because a lambda's captured copies are otherwise const.
    data.steps.registerReportDataSource = [&data, registration = ReportDataSourceRegistration()]() mutable {
        registration.Register({FBClientLibrary, data.zynDB.DatabaseName(), data.zynDB.UserName()});
    };
    data.steps.showConnected = [this, &data] {
        m_statusImage->setPixmap(style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(16, 16));
        m_statusDatabase->setText(data.zynDB.DatabaseName());
        m_statusDatabase->setToolTip(data.zynDB.DatabaseName());
        // Shows the log-in name; the showUser callback in ShowLogin writes the full name to this
        // same label.
        m_statusUser->setText(LoginUserID);
    };
    data.steps.showDisconnected = [this] {
        m_statusImage->setPixmap(style()->standardIcon(QStyle::SP_DialogCancelButton).pixmap(16, 16));
        m_statusDatabase->clear();
        m_statusDatabase->setToolTip(QString());
        m_statusUser->clear();
    };
    data.steps.enableActions = [this](bool on) { EnableActions(on); };
    data.steps.showAccountsLinkActions = [this] { ApplyActionVisibility(ShowAccountsLinkActions()); };
    data.steps.checkDBVersion = [this] { CheckDBVersionStep(); };
    data.steps.setSpellingFiles = [] { SetSpellingFiles(); };
    data.steps.checkProgramVersion = [] { CheckProgramVersion(maker::GetExeVersion()); };
    // The refusals are asked for at each call rather than kept here, so a call made after a policy
    // edit works with a fresh answer.
    data.steps.activateSecurity = [this, &data] { m_policy.Apply(this, data.zynSecurityManager.Refused(data.PolicyMain)); };
    data.steps.clearFormPolicies = [this] { m_policy.Clear(); };
}

void TfrmDesktop::CheckDBVersionStep()
{
    // Runs as a step of connecting, so the two failing outcomes only disconnect here and put their
    // follow-up on the event loop.
    switch (CheckDBVersionWithUpgrade(this)) {
    case DBVersionCheck::Current:
        return;
    case DBVersionCheck::Terminate:
        fbData().Disconnect();
        // A zero timer lets the calls now on the stack return to the event loop first; closing
        // directly would tear the window down in the middle of connecting.
        QTimer::singleShot(0, this, &QWidget::close);
        return;
    case DBVersionCheck::Reconnect:
        // The log-in in progress ends without a connection; then the upgraded database is opened afresh.
        fbData().Disconnect();
        QTimer::singleShot(0, this, &TfrmDesktop::File_LogOutExecute);
        return;
    }
}

void TfrmDesktop::EditSecurity(const std::function<void()>& dialog)
{
    EnableActions(true);
    dialog();
    // Delivers events the dialog left pending before the tables are closed and read again.
    QCoreApplication::processEvents();
    // Execute calls commands outside its own try block, so an error from reopening the tables has
    // to be shown here.
    try {
        fbData().CloseSecurityTables();
        fbData().OpenSecurityTables();
    } catch (const std::exception& e) {
        maker::ShowTaskMessage(QString(), QString(), QString::fromUtf8(e.what()), maker::cbOK, maker::tiError, 0);
    }
}

void TfrmDesktop::StartPresence()
{
    try {
        zynUDPClient->Start(BroadcastPort, LoadBroadcastAddress(SettingsFileName()));
    } catch (const std::exception&) {
        // the workstation then neither answers nor warns
    }
}

// Asks the same two tables that Execute uses, so an action found here has something to run.
bool TfrmDesktop::runnable(const QString& action) const { return m_commands.contains(action) || m_windows.contains(action); }

void TfrmDesktop::EnableActions(bool on)
{
    // Goes through the whole action table, so it can be repeated at will; the result depends on
    // the action's name, the requested state and whether it is runnable.
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it)
        it.value()->setEnabled(ActionEnabled(it.key(), on, runnable(it.key())));
}

void TfrmDesktop::ShowMailStatus(int image, const QString& text)
{
    // Only -1 is special: 0 and 5 both show the same mail icon, taken from the desktop theme or,
    // if that has none, a standard arrow.
    if (image == -1)
        m_statusMailImage->clear();
    else
        m_statusMailImage->setPixmap(QIcon::fromTheme(QStringLiteral("mail-send"), style()->standardIcon(QStyle::SP_ArrowRight)).pixmap(16, 16));
    m_statusMail->setText(text);
}

void TfrmDesktop::SetWindow(const QString& action, DesktopWindow window)
{
    // Replaces an existing entry but does not refresh the action, so an action that had no window
    // stays disabled until the next EnableActions call.
    m_windows.insert(action, std::move(window));
}

void TfrmDesktop::Execute(const QString& name)
{
    // Unknown names are ignored without a message, as are known actions that have neither a
    // command nor a window.
    const ActionSpec* spec = FindAction(name);
    if (!spec)
        return;
    if (const auto command = m_commands.constFind(name); command != m_commands.cend()) {
        command.value()();
        return;
    }
    const auto window = m_windows.constFind(name);
    if (window == m_windows.cend())
        return;
    // Creating, preparing and running a window all happen under this block, so a form may report a
    // failure by throwing. Database errors are caught first because a lost connection needs the
    // data module's own handling and not just a message.
    try {
        if (spec->kind == ActionKind::Child)
            openChild(*spec, window.value());
        else
            openModal(window.value());
    } catch (const platform::firebird::FbError& e) {
        if (e.isConnectionLost())
            fbData().zynDBLostConnect(e); // retry or close, as the user says
        else
            maker::ShowTaskMessage(QString(), QString(), e.message(), maker::cbOK, maker::tiError, 0);
    } catch (const std::exception& e) {
        maker::ShowTaskMessage(QString(), QString(), QString::fromUtf8(e.what()), maker::cbOK, maker::tiError, 0);
    }
}

void TfrmDesktop::openChild(const ActionSpec& spec, const DesktopWindow& window)
{
    // At most one child per name: a second request activates the open one and does not create
    // another.
    if (maker::ActivateMDIChild(m_mdi, spec.childName)) {
        QMdiSubWindow* sub = m_mdi->activeSubWindow();
        // showNormal also undoes a minimized or maximized state, while show leaves the state as it
        // is.
        if (spec.restoreChild)
            sub->showNormal();
        else
            sub->show();
        // Prepare runs again on a form that is already open, so it must bear being called
        // repeatedly on the same widget.
        if (window.prepare)
            window.prepare(sub->widget());
        return;
    }
    QWidget* form = window.create(*this);
    if (!form)
        return;
    // This is the name the next request passes to ActivateMDIChild.
    form->setObjectName(spec.childName);
    if (window.prepare)
        window.prepare(form);
    QMdiSubWindow* sub = m_mdi->addSubWindow(form);
    // Without this flag a closed child would only be hidden and would remain in the area's list of
    // windows.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    form->show();
}

void TfrmDesktop::openModal(const DesktopWindow& window)
{
    QPointer<QWidget> form = window.create(*this);
    if (!form)
        return;
    if (window.prepare)
        window.prepare(form);
    // Only a QDialog is run; another kind of widget would be prepared and deleted without being
    // shown.
    if (auto* dialog = qobject_cast<QDialog*>(form.data()))
        dialog->exec();
    delete form.data(); // a window that freed itself on closing left a null pointer
}

void TfrmDesktop::BringToFront()
{
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

void TfrmDesktop::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (m_painted)
        return;
    // Show events can come again, for instance after the window was hidden. The flag is set before
    // the timer fires, so start-up is queued once.
    m_painted = true;
    QTimer::singleShot(0, this, &TfrmDesktop::FormPaint);
}

void TfrmDesktop::FormPaint()
{
    wireDataModule();
    // Goes through Execute, so errors are shown there and start-up continues afterwards.
    if (FBAdminUser.trimmed().isEmpty())
        Setup_FirebirdExecuteExecute();
    if (AutoUpdateFolder.trimmed().isEmpty()) {
        AutoUpdateFolder = maker::SelectUpdateFolder(); // cancelled: asked again at the next start
        try {
            SaveConnectionSettings(SettingsFileName());
        } catch (const std::exception&) {
            // the settings folder is read-only: the choice holds for this run
        }
    }
    // The folder can still be empty if the choice was cancelled; the check is then skipped. A true
    // result means the window is about to close, so no database is opened.
    if (!AutoUpdateFolder.trimmed().isEmpty() && UpdateCheck())
        return;
    File_OpenExecute();
    // Reached once the database and log-in dialogs have finished, even if the user cancelled them.
    StartPresence();
}

bool TfrmDesktop::UpdateCheck()
{
    const UpdateOffer offer = CheckForUpdate(AutoUpdateFolder, maker::GetExeVersion());
    if (!offer.offered)
        return false;
    // Aborting skips the copy but reaches the same close below, so declining also ends the
    // program.
    if (AskForUpdate(offer) != AbortTheUpdate) {
        const QString appFolder = maker::AppFolder();
        try {
            // The cabinet is copied first because the unpacker is started with the path of that
            // copy.
            const QString copy = CopyUpdateCabinet(AutoUpdateFolder, offer.cabinet, appFolder);
            const QString unpacker = UnpackerProgram(appFolder);
            if (!maker::LaunchProcess(unpacker, UnpackerArguments(copy, appFolder, QCoreApplication::applicationFilePath()), false))
                throw maker::EZYNError(QStringLiteral("The update program %1 cannot be started").arg(unpacker));
        } catch (const std::exception& e) {
            // without the unpacker the program stays as it is and goes on
            maker::ShowTaskMessage(QString(), QString(), QString::fromUtf8(e.what()), maker::cbOK, maker::tiError, 0);
            return false;
        }
    }
    QTimer::singleShot(0, this, &QWidget::close); // ends once this handler has finished
    return true;
}

void TfrmDesktop::File_OpenExecute()
{
    CloseDatabase();
    // Emptied so that a cancelled dialog can be told from a choice: only a name set during the
    // dialog gets past the test below.
    DatabaseName.clear();
    {
        TfrmOpenData openData(this);
        openData.IniFileName = kIniFileName;
        openData.CacheFileName = kCacheFileName;
        openData.exec();
    }
    if (DatabaseName.trimmed().isEmpty())
        return;
    // Closed once more so that the log-in starts without a connection, whatever happened while the
    // dialog was open.
    CloseDatabase();
    ShowLogin();
}

void TfrmDesktop::File_LogOutExecute()
{
    CloseDatabase();
    File_OpenExecute();
}

void TfrmDesktop::Setup_FirebirdExecuteExecute() { Execute(QStringLiteral("Setup_FirebirdExecute")); }

void TfrmDesktop::ShowLogin()
{
    {
        TfrmLogin login(this);
        login.closeDatabase = [this] { CloseDatabase(); };
        login.showUser = [this](const QString& fullName) { m_statusUser->setText(fullName); };
        login.exec();
    }
    // The connection decides, not the dialog's result. If the version check disconnected during
    // log-in, this takes the closing branch.
    if (fbData().Connected())
        BuildUserReportsMenu(*this);
    else
        CloseDatabase();
}

void TfrmDesktop::CloseDatabase()
{
    // QPointer turns null when its window is destroyed, so entries that went with another child
    // are skipped below. Children close before the disconnect, while their data is still
    // reachable.
    QList<QPointer<QMdiSubWindow>> children; // taken once: closing one may take others with it
    for (QMdiSubWindow* child : m_mdi->subWindowList())
        children << child;
    for (const QPointer<QMdiSubWindow>& child : children) {
        if (child)
            child->close(); // a child that refuses stays open; its datasets close under it
    }
    try {
        fbData().Disconnect();
    } catch (const std::exception&) {
        // no data module yet, or the connection is gone already
    }
    // Stands after the try block so that the actions go off even when disconnecting fails.
    EnableActions(false);
}

void TfrmDesktop::keyPressEvent(QKeyEvent* event)
{
    // Keys that the focused widget does not take arrive here, so Escape in an idle main window
    // ends the program.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void TfrmDesktop::closeEvent(QCloseEvent* event)
{
    // A step that fails is logged and the others still run, so that the window always closes.
    CloseDatabase();
    // Takes any callable and a label for the log. Failures go to the log and not to a message box,
    // so closing does not wait for an answer.
    const auto logged = [](const char* step, const auto& work) {
        try {
            work();
        } catch (const std::exception& e) {
            qWarning("Closing the main window: %s failed: %s", step, e.what());
        }
    };
    logged("saving the broadcast port", [this] { SaveBroadcastPort(SettingsFileName(), BroadcastPort); });
    logged("saving the window layout", [this] { saveLayout(); });
    event->accept();
}

} // namespace desktop
