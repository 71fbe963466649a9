#pragma once
#include "platform/security/UserAdministration.h"

#include <QDialog>

class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTabWidget;

namespace platform::security {

// "Users and Permissions Management": the users with their groups and permissions, and the groups
// with theirs. A tick is stored at once. A group is added by name and description and deleted after
// a question (its permissions and memberships go with it).
class SecurityDialog : public QDialog {
    Q_OBJECT
public:
    explicit SecurityDialog(SecurityStore& store, QWidget* parent = nullptr);

    QTabWidget* pages = nullptr;
    QListWidget* lstUsers = nullptr;
    QListWidget* lstUserGroups = nullptr;      // ticked: the user is a member
    QListWidget* lstUserPermissions = nullptr; // ticked: the user holds it himself
    QListWidget* lstGroups = nullptr;
    QListWidget* lstGroupPermissions = nullptr;
    QLineEdit* edtGroupName = nullptr;
    QLineEdit* edtGroupDescription = nullptr;
    QPushButton* btnAddGroup = nullptr;
    QPushButton* btnDeleteGroup = nullptr;

private:
    QWidget* buildUsersPage();
    QWidget* buildGroupsPage();
    void fillUsers();
    void fillGroups(const QString& select);
    void showUser();
    void showGroup();
    void userTicked(QListWidgetItem* item);
    void groupTicked(QListWidgetItem* item);
    void addGroup();
    void deleteGroup();
    QString currentUser() const;
    QString currentGroup() const;
    // Runs a change; a refusal or failure is shown and the lists show what is stored.
    template <typename Change>
    bool attempt(Change change);

    UserAdministration m_model;
    bool m_filling = false;
};

} // namespace platform::security
