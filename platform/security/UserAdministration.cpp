/*
 * Keeps a copy of the stored users, groups and grants in step with the store. Each edit goes
 * through change, which runs the store call first and touches m_directory only once that has
 * returned. Adding or deleting a group reads everything again, while the tick-style edits patch
 * the copy in place.
 */
#include "platform/security/UserAdministration.h"

namespace platform::security {

namespace {
void mark(QSet<QString>& set, const QString& value, bool on)
{
    if (on)
        set.insert(value);
    else
        set.remove(value);
}
} // namespace

UserAdministration::UserAdministration(SecurityStore& store) : m_store(store) { Reload(); }

void UserAdministration::Reload()
{
    m_directory = m_store.ReadDirectory();
    // Uses the directory just read, so the two must stay in this order.
    m_permissions = KnownPermissions(m_directory, m_store.ReadPolicies());
}

template <typename Change>
void UserAdministration::change(Change work)
{
    try {
        work();
    } catch (...) {
        // The copy may no longer match the store after a failure, so it is read afresh before the
        // caller sees the exception.
        Reload();
        throw;
    }
}

bool UserAdministration::IsMember(const QString& user, const QString& group) const
{
    return m_directory.memberships.value(user).contains(group);
}

void UserAdministration::SetMember(const QString& user, const QString& group, bool member)
{
    change([&] {
        m_store.SetMember(user, group, member);
        // operator[] creates an empty set for a user who had no memberships yet.
        mark(m_directory.memberships[user], group, member);
    });
}

bool UserAdministration::UserHolds(const QString& user, const QString& permission) const
{
    return m_directory.userPermissions.value(user).contains(permission);
}

void UserAdministration::SetUserPermission(const QString& user, const QString& permission, bool granted)
{
    change([&] {
        m_store.SetUserPermission(user, permission, granted);
        // m_permissions is not rebuilt here: a name whose last grant is taken away stays listed
        // until the next Reload.
        mark(m_directory.userPermissions[user], permission, granted);
    });
}

bool UserAdministration::GroupHolds(const QString& group, const QString& permission) const
{
    return m_directory.groupPermissions.value(group).contains(permission);
}

void UserAdministration::SetGroupPermission(const QString& group, const QString& permission, bool granted)
{
    change([&] {
        m_store.SetGroupPermission(group, permission, granted);
        mark(m_directory.groupPermissions[group], permission, granted);
    });
}

void UserAdministration::AddGroup(const QString& name, const QString& description)
{
    const QString group = name.trimmed();
    if (group.isEmpty())
        throw SecurityError(QStringLiteral("Group name: enter the name of the new group"));
    // Compared without case, so "billers" is refused while "Billers" exists; the message quotes
    // the existing spelling.
    for (const Group& g : std::as_const(m_directory.groups))
        if (g.name.compare(group, Qt::CaseInsensitive) == 0)
            throw SecurityError(QStringLiteral("Group name: a group named %1 exists already").arg(g.name));
    change([&] { m_store.AddGroup({group, description.trimmed()}); });
    Reload();
}

void UserAdministration::DeleteGroup(const QString& name)
{
    change([&] { m_store.DeleteGroup(name); });
    // Deleting a group also removes its grants and memberships, so the whole copy is read again.
    Reload();
}

} // namespace platform::security
