#pragma once
// What a form policy changed on a form: the actions and buttons it disabled or hid, kept so that
// clearing the policy gives them back as the form had set them.
//
//     FormPolicyEffects effects;
//     effects.Apply(window, manager.Refused(policy)); // refused actions and buttons off or hidden
//     effects.Around([&] { action->setVisible(true); }); // the policy still hides what it refuses
//     effects.Clear();                               // every item as before Apply
#include "platform/security/Permissions.h"

#include <QList>
#include <QPointer>
#include <functional>

class QObject;

namespace platform::security {

// The actions (QAction) and command buttons (QPushButton, QToolButton) of a form, by object name, with their texts
// (dialogs it owns and the windows of an MDI area are forms of their own and left out):
// the items a policy of that form can name. Items without a name are left out.
QList<FormItem> PolicyItems(const QObject* form);

// For a key that stands for a button or an action: true when a user could press it with the mouse,
// that is when it is enabled and not hidden (by a policy or otherwise).
bool UsableByUser(const QObject* item);
// Presses (clicks or triggers) the button or action when UsableByUser; true when it was pressed.
bool PressAsUser(QObject* item);

class FormPolicyEffects {
public:
    // Gives back an earlier application, then disables or hides every refused item of the form.
    // Items the form does not have are passed over.
    void Apply(QObject* form, const RefusedItems& refused);
    // Every item the policy changed is enabled or shown again; the refusal is forgotten.
    void Clear();
    // Runs a change of the form's own item states with the policy given back meanwhile, then applies
    // it again, so that the change neither undoes the policy nor is undone by a later Clear.
    void Around(const std::function<void()>& change);

private:
    void restore();

    QPointer<QObject> m_form;
    RefusedItems m_refused;
    QList<QPointer<QObject>> m_disabled;
    QList<QPointer<QObject>> m_hidden;
};

} // namespace platform::security
