#pragma once
#include <QDialog>

class QLabel;
class QTableWidget;

namespace platform::firebird {
class Database;
}

namespace desktop {

// "Users connected": the attachments of the program's database, read as the administrator.
class TfrmFBUsersConnected : public QDialog {
    Q_OBJECT
public:
    explicit TfrmFBUsersConnected(QWidget* parent = nullptr);

    QString AdminUser;
    QString AdminPassword;

    QTableWidget* grdUsers = nullptr; // "User", "Remote Address", "Time stamp", "Application"

    // Remembers the connection and lists the attachments of its database; a failure to connect as
    // the administrator is raised to the caller.
    void LoadAttachments(platform::firebird::Database& database);
    void btnRefreshClick();

private:
    platform::firebird::Database* m_database = nullptr;
    QLabel* m_label = nullptr;
};

} // namespace desktop
