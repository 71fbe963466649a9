/*
 * Puts the verdicts of a policy on a form's actions and buttons and takes them off again. Items
 * are found by walking the object tree; Apply matches them by object name and records in m_hidden
 * and m_disabled just those it changed, so restore gives back the form's own state. Around lifts
 * the policy while the form changes itself, then applies it anew. PolicyItems lists the same items
 * for an editor, and PressAsUser triggers one only if a user could.
 */
#include "platform/security/views/FormPolicyEffects.h"

#include <QAbstractButton>
#include <QAction>
#include <QMdiArea>
#include <QPushButton>
#include <QToolButton>

namespace platform::security {

namespace {
bool isEnabled(const QObject* item)
{
    if (const auto* action = qobject_cast<const QAction*>(item))
        return action->isEnabled();
    // The cast relies on items being either actions or widgets, which collectItems ensures.
    return !static_cast<const QWidget*>(item)->testAttribute(Qt::WA_Disabled);
}

bool isShown(const QObject* item)
{
    if (const auto* action = qobject_cast<const QAction*>(item))
        return action->isVisible();
    // isHidden, not isVisible: a button on a form that is not yet on screen still counts as shown.
    return !static_cast<const QWidget*>(item)->isHidden();
}

void setEnabled(QObject* item, bool on)
{
    if (auto* action = qobject_cast<QAction*>(item))
        action->setEnabled(on);
    else
        static_cast<QWidget*>(item)->setEnabled(on);
}

void setShown(QObject* item, bool on)
{
    if (auto* action = qobject_cast<QAction*>(item))
        action->setVisible(on);
    else
        static_cast<QWidget*>(item)->setVisible(on);
}

// Push and tool buttons run commands; check boxes and radio buttons hold data and are not policy items.
bool isCommandButton(const QObject* object)
{
    return qobject_cast<const QPushButton*>(object) || qobject_cast<const QToolButton*>(object);
}

// Named by the form; Qt names the parts it makes itself "qt_..." or "_q_...".
bool named(const QObject* object)
{
    const QString name = object->objectName();
    return !name.isEmpty() && !name.startsWith(QLatin1String("qt_")) && !name.startsWith(QLatin1String("_q_"));
}

// A window of its own (a dialog) or the child windows of an MDI area are forms with their own policies.
bool otherForms(const QObject* child)
{
    const auto* widget = qobject_cast<const QWidget*>(child);
    return widget && (widget->isWindow() || qobject_cast<const QMdiArea*>(widget));
}

void collectItems(const QObject* parent, QList<QObject*>* items)
{
    // Only children are tested, never the starting form, so a top-level window can be passed in.
    for (QObject* child : parent->children()) {
        if (otherForms(child))
            continue;
        if (named(child) && (qobject_cast<QAction*>(child) || isCommandButton(child)))
            *items << child;
        // Goes on below matched and unmatched children alike, since buttons often sit inside plain
        // containers.
        collectItems(child, items);
    }
}

// The form's actions and buttons, in creation order.
QList<QObject*> formItems(const QObject* form)
{
    QList<QObject*> items;
    collectItems(form, &items);
    return items;
}
} // namespace

bool UsableByUser(const QObject* item)
{
    if (const auto* action = qobject_cast<const QAction*>(item))
        return action->isEnabled() && action->isVisible();
    // Measured against the window, so a button in a hidden panel is unusable while one in a window
    // not yet shown can be usable.
    if (const auto* button = qobject_cast<const QAbstractButton*>(item))
        return button->isEnabled() && button->isVisibleTo(button->window());
    return false;
}

bool PressAsUser(QObject* item)
{
    if (!UsableByUser(item))
        return false;
    if (auto* action = qobject_cast<QAction*>(item))
        action->trigger();
    else
        static_cast<QAbstractButton*>(item)->click();
    // The item is not touched after the press, whose handler may have deleted it.
    return true;
}

QList<FormItem> PolicyItems(const QObject* form)
{
    QList<FormItem> items;
    for (const QObject* item : formItems(form)) {
        QString caption;
        if (const auto* action = qobject_cast<const QAction*>(item))
            caption = action->text();
        else if (const auto* button = static_cast<const QAbstractButton*>(item); !button->text().isEmpty())
            caption = button->text();
        else
            caption = button->toolTip(); // a tool button shows only its icon
        items.append({item->objectName(), caption.remove(QLatin1Char('&'))});
    }
    return items;
}

void FormPolicyEffects::Apply(QObject* form, const RefusedItems& refused)
{
    // Not Clear: when Around calls, refused is m_refused itself, and clearing it would lose the
    // verdicts. Restoring first also keeps the old policy's changes from being taken for the
    // form's own.
    restore();
    m_form = form;
    m_refused = refused;
    if (!form)
        return;
    for (QObject* item : formItems(form)) {
        const auto verdict = refused.constFind(item->objectName());
        if (verdict == refused.cend())
            continue;
        if (verdict.value() == RefusedAction::Hide) {
            // An item the form had already hidden is not recorded, so lifting the policy does not
            // show it.
            if (isShown(item)) {
                setShown(item, false);
                m_hidden << item;
            }
        } else if (isEnabled(item)) {
            setEnabled(item, false);
            m_disabled << item;
        }
    }
}

void FormPolicyEffects::restore()
{
    for (const QPointer<QObject>& item : std::as_const(m_disabled))
        if (item)
            setEnabled(item, true);
    for (const QPointer<QObject>& item : std::as_const(m_hidden))
        if (item)
            setShown(item, true);
    m_disabled.clear();
    m_hidden.clear();
}

void FormPolicyEffects::Clear()
{
    restore();
    m_form.clear();
    m_refused.clear();
}

void FormPolicyEffects::Around(const std::function<void()>& change)
{
    restore();
    change();
    // Reads the state the change left behind: an action it has just shown is hidden again, but now
    // recorded to be shown on Clear. A form destroyed meanwhile arrives as null and Apply stops
    // early.
    Apply(m_form, m_refused);
}

} // namespace platform::security
