#pragma once
#include "platform/security/SecurityStore.h"

#include <QMap>
#include <QStringList>

namespace platform::security {

// The rules behind the policy dialog of one form: for each action or button of the form, which
// permissions allow it and whether it is disabled or hidden for everyone else. Nothing is stored
// until Save. Rules of items the form no longer has are kept as they were.
class PolicyEditor {
public:
    PolicyEditor(SecurityStore& store, const QString& formName, QList<FormItem> items);

    const QString& FormName() const { return m_formName; }
    const QList<FormItem>& Items() const { return m_items; }
    const QStringList& Permissions() const { return m_permissions; }

    // A new permission name for the columns. The name is trimmed; an empty name or one in use is
    // refused (SecurityError).
    void AddPermission(const QString& name);

    bool Allows(const QString& item, const QString& permission) const;
    void SetAllows(const QString& item, const QString& permission, bool allows);
    RefusedAction Action(const QString& item) const;
    void SetAction(const QString& item, RefusedAction action);

    bool Modified() const { return m_modified; }
    // The policy as edited; an item no permission allows has no rules (the form sets it alone).
    FormPolicy Policy() const;
    void Save();

private:
    struct ItemRule {
        QSet<QString> permissions;
        RefusedAction action = RefusedAction::Disable;
    };

    SecurityStore& m_store;
    QString m_formName;
    QList<FormItem> m_items;
    QStringList m_permissions;
    QMap<QString, ItemRule> m_rules; // by item
    bool m_modified = false;
};

} // namespace platform::security
