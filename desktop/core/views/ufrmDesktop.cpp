#include "desktop/core/views/ufrmDesktop.h"
#include "desktop/core/CreateDatabase.h"
#include "desktop/core/DefaultCompany.h"
#include "desktop/core/FBDefaultLibrary.h"
#include "desktop/core/SettingsFile.h"
#include "desktop/core/ufbData.h"

#include "maker/SpecialFolders.h"
#include "maker/zynTaskDialog.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>

namespace desktop {

TfrmDesktop::TfrmDesktop()
{
    setWindowTitle(QStringLiteral("ZYN719 Time & Billing"));
    m_mdi = new QMdiArea(this);
    setCentralWidget(m_mdi);
    m_statusDatabase = new QLabel(this);
    m_statusUser = new QLabel(this);
    statusBar()->addWidget(m_statusDatabase, 3);
    statusBar()->addWidget(m_statusUser, 1);

    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    m_open = file->addAction(QStringLiteral("&Open Company..."), this, &TfrmDesktop::File_OpenExecute);
    m_open->setObjectName(QStringLiteral("File_Open"));
    file->addSeparator();
    m_exit = file->addAction(QStringLiteral("E&xit"), this, &QWidget::close);
    m_exit->setObjectName(QStringLiteral("File_Exit"));
    FormCreate();
}

TfrmDesktop::~TfrmDesktop() = default;

void TfrmDesktop::FormCreate()
{
    const QString settings = maker::SettingsFolder();
    if (!QDir().mkpath(settings))
        maker::ShowTaskMessage(QString(), QString(),
                               QStringLiteral("Failed to create common settings folder \r\r") + settings + QStringLiteral("\r\r") +
                                   QStringLiteral("This will need creating to ensure your local settings are saved"),
                               maker::cbOK, maker::tiInformation, 0);
    QDir().mkpath(settings + QStringLiteral("EmailBill"));
    QDir().mkpath(settings + QStringLiteral("emlMsg"));
    LoadConnectionSettings(SettingsFileName());
    EnableActions(false);
}

void TfrmDesktop::wireDataModule()
{
    TfbData& data = fbData();
    data.steps.showConnected = [this, &data] {
        m_statusDatabase->setText(data.zynDB.DatabaseName());
        m_statusDatabase->setToolTip(data.zynDB.DatabaseName());
        m_statusUser->setText(LoginUserID);
    };
    data.steps.showDisconnected = [this] {
        m_statusDatabase->clear();
        m_statusDatabase->setToolTip(QString());
        m_statusUser->clear();
    };
    data.steps.enableActions = [this](bool on) { EnableActions(on); };
}

void TfrmDesktop::EnableActions(bool on)
{
    for (QAction* action : findChildren<QAction*>())
        action->setEnabled(on);
    m_open->setEnabled(true);
    m_exit->setEnabled(true);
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
    m_painted = true;
    QTimer::singleShot(0, this, &TfrmDesktop::FormPaint);
}

void TfrmDesktop::FormPaint()
{
    wireDataModule();
    File_OpenExecute();
}

void TfrmDesktop::File_OpenExecute()
{
    CloseDatabase();
    if (FBAdminUser.trimmed().isEmpty())
        FBAdminUser = QStringLiteral("SYSDBA"); // the embedded engine's administrator until settings name one
    QString error;
    TCreateDatabase creator;
    DatabaseName = DefaultCompanyDatabase(creator, &error);
    if (DatabaseName.isEmpty()) {
        if (!error.isEmpty())
            maker::ShowTaskMessage(QString(), QString(), QStringLiteral("Error: Creating new database\r\r") + error, maker::cbOK,
                                   maker::tiInformation, 0);
        return;
    }
    LoginUserID = FBAdminUser;
    LoginPassword = FBAdminPassword;
    try {
        fbData().Connect();
    } catch (const std::exception& e) {
        maker::ShowTaskMessage(QString(), QString(), QString::fromUtf8(e.what()), maker::cbOK, maker::tiInformation, 0);
        CloseDatabase();
    }
}

void TfrmDesktop::CloseDatabase()
{
    for (QMdiSubWindow* child : m_mdi->subWindowList())
        child->close();
    fbData().Disconnect();
    EnableActions(false);
}

void TfrmDesktop::closeEvent(QCloseEvent* event)
{
    CloseDatabase();
    try {
        SaveBroadcastPort(SettingsFileName(), BroadcastPort);
    } catch (const std::exception&) {
        // a read-only settings folder must not keep the program open
    }
    event->accept();
}

} // namespace desktop
