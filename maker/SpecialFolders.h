#pragma once
// Special folders by the program's folder kinds, mapped onto the XDG folders.
#include <QString>

namespace maker {

// Sets path to the folder of a kind 0..24 (taken modulo 128), or to the empty text when that folder
// does not exist here; a kind without a folder leaves path as it was.
//   4 documents, 5 the user's application data ($XDG_CONFIG_HOME), 9 the common application data
//   ($XDG_DATA_HOME), 13 common documents, 17 local application data ($XDG_DATA_HOME); the table in
//   SpecialFolders.cpp has the rest.
void GetSpecialFolder(int kind, QString& path);

// The folder of the running program, with a trailing "/".
QString AppFolder();
// The suite's folder: the common application data folder followed by "ZYN Tolvan/". The programs
// keep their logs there; the settings folder is inside it.
QString SuiteFolder();
// The common application data folder followed by "ZYN Tolvan/ZYN719/".
QString SettingsFolder();
// Makes the suite's folder and the settings folder, both readable by the user alone (0700). False
// when either cannot be made.
bool PrepareSettingsFolder();

} // namespace maker
