#pragma once
#include "platform/security/SecurityStore.h"

#include <QStringList>

namespace platform::security {

// The rules behind the users-and-permissions dialog: the users, the groups, who belongs to which
// group and which permissions a user or a group holds. Every change is stored at once; a change the
// store refuses is raised and the model reads the stored state again.
class UserAdministration {
public:
    explicit UserAdministration(SecurityStore& store);

    void Reload();

    const QList<UserAccount>& Users() const { return m_directory.users; }
    const QList<Group>& Groups() const { return m_directory.groups; }
    // Every permission the policies or the grants name, sorted.
    const QStringList& Permissions() const { return m_permissions; }

    bool IsMember(const QString& user, const QString& group) const;
    void SetMember(const QString& user, const QString& group, bool member);
    bool UserHolds(const QString& user, const QString& permission) const;
    void SetUserPermission(const QString& user, const QString& permission, bool granted);
    bool GroupHolds(const QString& group, const QString& permission) const;
    void SetGroupPermission(const QString& group, const QString& permission, bool granted);

    // A new group. The name is trimmed; an empty name or one in use is refused (SecurityError).
    void AddGroup(const QString& name, const QString& description);
    // Deletes the group with its permissions and memberships.
    void DeleteGroup(const QString& name);

private:
    // Runs a change in the store and in the model; a failure reads the stored state again.
    template <typename Change>
    void change(Change work);

    SecurityStore& m_store;
    SecurityDirectory m_directory;
    QStringList m_permissions;
};

} // namespace platform::security
