#pragma once
#include "desktop/core/CoreSettings.h"
#include "desktop/core/UpdateCheck.h"
#include "desktop/core/views/DesktopWindows.h"
#include "platform/report/Output.h"
#include "platform/report/Report.h"
#include "platform/security/views/FormPolicyEffects.h"

#include <QHash>
#include <QMainWindow>
#include <functional>

class QAction;
class QLabel;
class QMdiArea;

namespace desktop {

struct ActionSpec;
class Presence;

// "ZYN719 Time & Billing": the MDI main window. Loads the settings when created, runs the start-up
// (connection settings, update folder, update check, company, log-in) after its first paint,
// offers every function as an action of its menus and closes the connection and saves its layout
// when it closes. Other windows reach its report component through frmDesktop().
class TfrmDesktop : public QMainWindow {
    Q_OBJECT
public:
    TfrmDesktop();
    ~TfrmDesktop() override;

    // Every action on or off; log-out, exit, about and help contents stay on. Actions whose window
    // is not built here stay off.
    void EnableActions(bool on);
    // Shows or hides actions (the ledger actions of the configured link); an action the security
    // policy hides stays hidden.
    void ApplyActionVisibility(const QList<ActionVisibility>& actions);
    // Closes every child window and the connection; actions off.
    void CloseDatabase();
    // The log-in window; without an accepted user the database is closed again.
    void ShowLogin();
    // Shows the window in front, restored when it was minimized.
    void BringToFront();

    QMdiArea* mdiArea() const { return m_mdi; }
    QAction* Action(const QString& name) const { return m_actions.value(name); }
    // Gives an action its window (replacing the one of the window table).
    void SetWindow(const QString& action, DesktopWindow window);
    // Runs an action as its menu entry does.
    void Execute(const QString& action);
    // The mail panel of the status bar (beside the database and user panels): the mail image when
    // image is not -1, and the text; (-1, "") clears it.
    void ShowMailStatus(int image, const QString& text);

    // The report component the report and billing windows share, with its PDF export (PDF/A).
    platform::report::Report zynReport;
    platform::report::PdfExport zynPDFExport;

    // The presence listener and sender (the billing windows ask through it before a billing run).
    Presence* zynUDPClient = nullptr;

    // The update question (dlgUpdate): UpdateMySoftware or AbortTheUpdate.
    std::function<int(const UpdateOffer&)> AskForUpdate;

public slots:
    void File_OpenExecute();
    void File_LogOutExecute();
    void Setup_FirebirdExecuteExecute();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormCreate();
    void FormPaint();
    void createActions();
    void createToolbars();
    void wireDataModule();
    bool runnable(const QString& action) const;
    void openChild(const ActionSpec& spec, const DesktopWindow& window);
    void openModal(const DesktopWindow& window);
    // True when the program ends for an update.
    bool UpdateCheck();
    void StartPresence();
    void CheckDBVersionStep();
    // Runs a security dialog with every action enabled, then opens the security tables again so that
    // the policies as edited apply.
    void EditSecurity(const std::function<void()>& dialog);
    void loadLayout();
    void saveLayout() const;
    QString toolbarFile() const;

    QMdiArea* m_mdi = nullptr;
    QLabel* m_statusImage = nullptr;
    QLabel* m_statusDatabase = nullptr;
    QLabel* m_statusUser = nullptr;
    QLabel* m_statusMailImage = nullptr;
    QLabel* m_statusMail = nullptr;
    QHash<QString, QAction*> m_actions;
    QHash<QString, DesktopWindow> m_windows;
    QHash<QString, std::function<void()>> m_commands;
    platform::security::FormPolicyEffects m_policy; // what PolicyMain disabled or hid
    bool m_painted = false;
};

// The program's main window; nullptr before it is created.
TfrmDesktop* frmDesktop();

} // namespace desktop
