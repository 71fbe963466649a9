/*
 * Works out which items of a form a user is refused, from a directory of grants and the form's
 * rules. SecurityManager keeps the user's own and group permissions merged in m_granted; Activate
 * and Login recompute that set, and Refused passes it to Refuse. A changed directory therefore
 * takes effect only through another Activate.
 */
#include "platform/security/Permissions.h"

#include <QStringList>
#include <algorithm>

namespace platform::security {

QString ActionTypeText(RefusedAction action)
{
    return action == RefusedAction::Hide ? QStringLiteral("Hide") : QStringLiteral("Disable");
}

RefusedAction ParseActionType(const QString& text)
{
    return text.trimmed().compare(QStringLiteral("Hide"), Qt::CaseInsensitive) == 0 ? RefusedAction::Hide
                                                                                     : RefusedAction::Disable;
}

bool SameForm(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

QSet<QString> GrantedPermissions(const SecurityDirectory& directory, const QString& user)
{
    // An unknown user, or a group without permissions, adds nothing: value() yields an empty set.
    QSet<QString> granted = directory.userPermissions.value(user);
    for (const QString& group : directory.memberships.value(user))
        granted.unite(directory.groupPermissions.value(group));
    return granted;
}

RefusedItems Refuse(const FormPolicy& policy, const QSet<QString>& granted)
{
    RefusedItems refused;
    QSet<QString> allowed;
    for (const PolicyRule& rule : policy.rules) {
        // A Disable never replaces an earlier verdict, a Hide does. With Partners/Disable and
        // Owners/Hide on actBill, neither held, either order ends in Hide.
        if (granted.contains(rule.permission))
            allowed.insert(rule.item);
        else if (rule.action == RefusedAction::Hide || !refused.contains(rule.item))
            refused.insert(rule.item, rule.action);
    }
    // Struck out only after the loop, since the rule that allows an item may stand before or after
    // those that refuse it.
    for (const QString& item : allowed)
        refused.remove(item);
    return refused;
}

QStringList KnownPermissions(const SecurityDirectory& directory, const QList<FormPolicy>& policies)
{
    QSet<QString> names;
    for (const QSet<QString>& held : directory.userPermissions)
        names.unite(held);
    for (const QSet<QString>& held : directory.groupPermissions)
        names.unite(held);
    for (const FormPolicy& policy : policies)
        for (const PolicyRule& rule : policy.rules)
            names.insert(rule.permission);
    names.remove(QString());
    QStringList sorted(names.cbegin(), names.cend());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

void SecurityManager::Activate(SecurityDirectory directory)
{
    m_directory = std::move(directory);
    m_active = true;
    // Login may have come before activation, when there was no directory to look in.
    m_granted = GrantedPermissions(m_directory, m_user);
}

void SecurityManager::Deactivate()
{
    // m_user stays, so a later Activate finds the same user logged in.
    m_directory = {};
    m_granted.clear();
    m_active = false;
}

void SecurityManager::Login(const QString& user)
{
    m_user = user;
    m_granted = GrantedPermissions(m_directory, m_user);
}

void SecurityManager::Logout()
{
    m_user.clear();
    m_granted.clear();
}

RefusedItems SecurityManager::Refused(const FormPolicy& policy) const
{
    if (!LoggedIn())
        return {};
    return Refuse(policy, m_granted);
}

} // namespace platform::security
