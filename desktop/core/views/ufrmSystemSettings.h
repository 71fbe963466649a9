#pragma once
#include "desktop/core/CoreSettings.h"
#include "desktop/core/MailQueue.h"
#include "desktop/core/SystemSettings.h"

#include "platform/report/Dataset.h"
#include "platform/report/Report.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QWidget;

namespace desktop {

// "System Settings": the settings row of the company database on five pages and the report
// registry. Shown modally by the main window's "System Settings..." and freed after. The windows
// it opens that belong to other parts of the program come in through the hooks below; a hook that
// is not set leaves its button without effect.
class TfrmSystemOpt : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSystemOpt(QWidget* parent = nullptr);
    ~TfrmSystemOpt() override;

    // The Palladium database picker: gets the current data path and this window's connection
    // values, returns the chosen name (empty: none).
    std::function<QString(QWidget* owner, const QString& current, const SystemSettings::PalladiumConnection&)>
        pickPalladiumDatabase;
    // The Office365 OAuth2 settings window, shown modally (TfrmSetupOAuth2 unless replaced).
    std::function<void(QWidget* owner)> openOAuth2Settings;
    // The main window's ledger actions, applied when this window closes.
    std::function<void(const QList<ActionVisibility>&)> showAccountsLinkActions;
    // The main window's report component for "Print Settings"; the window's own when not set.
    platform::report::Report* reportComponent = nullptr;
    // Mail choices of the program (certificates, Office365 browser).
    MailContext mailContext;

    SystemSettings& rules() { return m_rules; }
    QTabWidget* pages() const { return m_pages; }

    // The two input boxes of "Send Test Message"; replaceable for tests.
    std::function<bool(const QString& title, const QString& prompt, QString& text)> inputBox;

public slots:
    void Save();
    void Cancel();
    void SendTestMessage();
    void TestPop3Connection();
    void PrintSettings();
    void OpenOAuth2Settings();

protected:
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* generalPage();
    QWidget* accountsPage();
    QWidget* smtpPage();
    QWidget* pop3Page();
    QWidget* reportsPage();

    QLineEdit* textField(const QString& column);
    // A credential held in plain text while the window is open; column: where it is stored.
    QLineEdit* secretField(const QString& column, QString SystemSettings::*field, bool hidden, int maxLength = 0);
    QSpinBox* spinField(const QString& column);
    QCheckBox* checkField(const QString& column, const QString& caption);
    QComboBox* codeField(const QString& column, const QStringList& captions, int firstCode);
    QComboBox* listField(const QString& column, std::function<QList<SystemSettings::Choice>()> read);

    void loadFields();
    void loadReports();
    void chooseFolder(const QString& column);
    void chooseGLCode();
    void linkChanged();
    void smtpServerChanged();
    void reportEdited(int row, int column);
    // Shows the page of a refused field and puts the focus in it.
    void showRefused(const QString& column);

    SystemSettings m_rules;
    QTabWidget* m_pages = nullptr;
    QList<std::function<void()>> m_loaders; // fill each field from the row
    QHash<QString, QLineEdit*> m_texts;
    QComboBox* m_link = nullptr;
    QList<QWidget*> m_palladiumFields;
    QGroupBox* m_pastelGroup = nullptr;
    QPushButton* m_oauth = nullptr;
    QTableWidget* m_reports = nullptr;
    bool m_loading = false;
    bool m_closed = false;
    platform::report::Report m_ownReport;
    platform::report::MemoryTable m_reportSettings, m_reportRegistry;
};

} // namespace desktop
