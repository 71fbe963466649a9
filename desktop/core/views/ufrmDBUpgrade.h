#pragma once
#include "desktop/core/CoreSettings.h"
#include "desktop/core/SchemaUpgrade.h"
#include "platform/firebird/Database.h"
#include "platform/firebird/Transaction.h"

#include <QDialog>

class QCommandLinkButton;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace desktop {

// "Time / Billing Database Upgrade": brings the connected company database up to the program's
// version through a connection of its own as the database administrator. Needs the data module
// (fbData()) connected to the database; its guards and version reads go through that connection.
class TfrmDBUpgrade : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDBUpgrade(QWidget* parent = nullptr);
    ~TfrmDBUpgrade() override;

    QLabel* lbl_Current = nullptr;
    QLabel* lbl_New = nullptr;
    QPlainTextEdit* vwResults = nullptr; // newest line at the top
    QPushButton* btnProceed = nullptr;
    QPushButton* btnCancel = nullptr;

    void btnProceedClick();
    void AddLogLine(const QString& line);

    // True once an upgrade run failed: the program must end.
    bool UpgradeFailed() const { return m_failed; }

private:
    void dbUpgradeBeforeConnect();

    platform::firebird::Database dbUpgrade;
    platform::firebird::Transaction TransCheck; // on the data module's connection, for the column guards
    bool m_failed = false;
};

// The upgrade question before the window: "Upgrade my Data" gives kUpgradeMyData, "Cancel" (the
// default, also Escape) kUpgradeCancel.
class TdlgUpgrade : public QDialog {
    Q_OBJECT
public:
    explicit TdlgUpgrade(QWidget* parent = nullptr);
    QCommandLinkButton* btnUpgrade = nullptr;
    QCommandLinkButton* btnCancel = nullptr;
};

// The version check after a connect with its windows: the question, then the upgrade window.
// The main window applies the answer (ends the program, or logs out and connects again).
DBVersionCheck CheckDBVersionWithUpgrade(QWidget* parent);

} // namespace desktop
