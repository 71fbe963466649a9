#pragma once
#include <QString>

namespace desktop {

// The program-version step after every connect: the running program's version against the stored
// APVERSION, compared as texts (so 2.0.1.10 sorts before 2.0.1.9). A later program stores its
// version; an earlier one shows "Version out of date".
void CheckProgramVersion(const QString& programVersion);

} // namespace desktop
