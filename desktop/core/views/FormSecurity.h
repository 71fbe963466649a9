#pragma once
// The security policies of the program's windows over the company's security tables.
#include <QString>

class QWidget;

namespace desktop {

// Disables or hides the window's actions and buttons that its stored policy refuses to the
// logged-in user. Without a connection or a policy nothing changes.
void ApplyFormPolicy(QWidget* form, const QString& formName);
// The policy dialog for the window's actions and buttons.
void EditFormPolicy(QWidget* form, const QString& formName, const QString& caption);
// "Users and Permissions Management".
void ShowUsersAndPermissions(QWidget* parent);

} // namespace desktop
