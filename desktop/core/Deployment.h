#pragma once
#include <QString>

namespace desktop {

// The deployment's settings: section "Security" of "zyn719.ini" beside the program, each with the
// shipped value as its default. Every workstation that shares settings files must use the same values.

// Pass phrase for the enciphered administrator password (setting "PassPhrase").
QString DeploymentPassPhrase();
// Password a new database-server user gets when none is typed for him (setting "InitialUserPassword").
QString InitialUserPassword();
// The server's factory administrator password, as the connection-settings window mentions it
// (setting "FactoryAdminPassword").
QString FactoryAdminPassword();

} // namespace desktop
