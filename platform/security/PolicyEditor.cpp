/*
 * Holds an editable copy of one form's policy, grouped by item. The constructor merges the stored
 * rules into m_rules, the setters change that copy and mark it modified, and Policy flattens it
 * back into one rule per item and permission for Save to write.
 */
#include "platform/security/PolicyEditor.h"

namespace platform::security {

PolicyEditor::PolicyEditor(SecurityStore& store, const QString& formName, QList<FormItem> items)
    : m_store(store), m_formName(formName), m_items(std::move(items))
{
    m_permissions = KnownPermissions(m_store.ReadDirectory(), m_store.ReadPolicies());
    for (const PolicyRule& rule : m_store.ReadPolicy(formName).rules) {
        ItemRule& r = m_rules[rule.item];
        r.permissions.insert(rule.permission);
        // One Hide rule is enough to hide the item, whatever the order; Policy then writes Hide
        // for all its permissions.
        if (rule.action == RefusedAction::Hide)
            r.action = RefusedAction::Hide; // as the layer reads disagreeing rules
    }
}

void PolicyEditor::AddPermission(const QString& name)
{
    const QString permission = name.trimmed();
    if (permission.isEmpty())
        throw SecurityError(QStringLiteral("Permission: enter the name of the new permission"));
    if (m_permissions.contains(permission, Qt::CaseInsensitive))
        throw SecurityError(QStringLiteral("Permission: %1 exists already").arg(permission));
    // The name lives only in this list until SetAllows uses it in a rule, so m_modified is not set
    // here.
    m_permissions.append(permission);
}

bool PolicyEditor::Allows(const QString& item, const QString& permission) const
{
    return m_rules.value(item).permissions.contains(permission);
}

void PolicyEditor::SetAllows(const QString& item, const QString& permission, bool allows)
{
    // Setting the value already held must not mark the policy as modified.
    if (Allows(item, permission) == allows)
        return;
    if (allows)
        m_rules[item].permissions.insert(permission);
    else
        m_rules[item].permissions.remove(permission);
    m_modified = true;
}

RefusedAction PolicyEditor::Action(const QString& item) const { return m_rules.value(item).action; }

void PolicyEditor::SetAction(const QString& item, RefusedAction action)
{
    if (Action(item) == action)
        return;
    m_rules[item].action = action;
    m_modified = true;
}

FormPolicy PolicyEditor::Policy() const
{
    FormPolicy policy{m_formName, {}};
    for (auto it = m_rules.cbegin(); it != m_rules.cend(); ++it) {
        // A set has no fixed order; sorting gives the same rules in the same order each time.
        QStringList permissions(it.value().permissions.cbegin(), it.value().permissions.cend());
        permissions.sort();
        for (const QString& permission : std::as_const(permissions))
            policy.rules.append({it.key(), permission, it.value().action});
    }
    return policy;
}

void PolicyEditor::Save()
{
    m_store.WritePolicy(Policy());
    // Reached only when the write succeeded; if it throws, the edits still count as unsaved.
    m_modified = false;
}

} // namespace platform::security
