#pragma once
#include <QString>

namespace desktop {

// The deployment's pass phrase for the enciphered administrator password: setting "PassPhrase" of
// section "Security" in "zyn719.ini" beside the program, with the shipped value as its default.
// Every workstation that shares settings files must use the same pass phrase.
QString DeploymentPassPhrase();

} // namespace desktop
