#pragma once
// The permission layer: named permissions granted to users directly or through their groups, and
// form policies that say, for each action or button of a form, which permissions allow it and what
// happens to it otherwise (disabled or hidden). It knows nothing of the program that uses it: the
// program stores the rows (SecurityStore) and applies the verdicts to its windows.
//
//     SecurityManager manager;
//     manager.Activate(store.ReadDirectory());
//     manager.Login("ANNA");
//     const RefusedItems refused = manager.Refused(store.ReadPolicy("frmOrders"));
//     // refused["btnDelete"] == RefusedAction::Hide: hide the delete button
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <stdexcept>

namespace platform::security {

// What happens to an item of a form that the user may not use.
enum class RefusedAction { Disable, Hide };

// The stored text of an action type ("Disable", "Hide"); any other text reads as Disable, so that a
// row written by hand still refuses its item.
QString ActionTypeText(RefusedAction action);
RefusedAction ParseActionType(const QString& text);

// A refusal of the permission layer (an empty or taken name, ...); its text names the field.
class SecurityError : public std::runtime_error {
public:
    explicit SecurityError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// An action or button of a form that a policy can name, with the text the user sees.
struct FormItem {
    QString name;
    QString caption;
};

// One stored rule: the permission allows the item (an action or button, by its object name).
struct PolicyRule {
    QString item;
    QString permission;
    RefusedAction action = RefusedAction::Disable;
    bool operator==(const PolicyRule&) const = default;
};

// The rules of one form. An item without rules is left as the form sets it; an item with rules is
// allowed when the user holds any of their permissions.
struct FormPolicy {
    QString formName;
    QList<PolicyRule> rules;
};

// Form names are compared without regard to case.
bool SameForm(const QString& a, const QString& b);

struct UserAccount {
    QString name; // the log-in id
    QString fullName;
};

struct Group {
    QString name;
    QString description;
};

// Users, groups and who holds what.
struct SecurityDirectory {
    QList<UserAccount> users;
    QList<Group> groups;
    QHash<QString, QSet<QString>> userPermissions;  // user -> permissions
    QHash<QString, QSet<QString>> groupPermissions; // group -> permissions
    QHash<QString, QSet<QString>> memberships;      // user -> groups
};

// The permissions of a user: his own and those of every group he belongs to.
QSet<QString> GrantedPermissions(const SecurityDirectory& directory, const QString& user);

// The items of a form refused to a holder of these permissions, with what happens to each. When the
// rules of one item disagree, hiding wins.
using RefusedItems = QHash<QString, RefusedAction>;
RefusedItems Refuse(const FormPolicy& policy, const QSet<QString>& granted);

// Every permission name the directory and the policies know, sorted.
QStringList KnownPermissions(const SecurityDirectory& directory, const QList<FormPolicy>& policies);

// The security component: the directory in use and the logged-in user. The program checks the
// user's password before it logs him in here. Inactive or logged out, nothing is refused.
class SecurityManager {
public:
    void Activate(SecurityDirectory directory);
    void Deactivate();
    bool Active() const { return m_active; }

    void Login(const QString& user);
    void Logout();
    QString CurrentUser() const { return m_user; }
    bool LoggedIn() const { return m_active && !m_user.isEmpty(); }

    const SecurityDirectory& Directory() const { return m_directory; }
    RefusedItems Refused(const FormPolicy& policy) const;

private:
    SecurityDirectory m_directory;
    QSet<QString> m_granted;
    QString m_user;
    bool m_active = false;
};

} // namespace platform::security
