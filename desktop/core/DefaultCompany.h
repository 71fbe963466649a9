#pragma once
#include <QString>

namespace desktop {

class TCreateDatabase;

// The company database to open when the workstation has no choice of its own yet: the first entry
// of the company list. At the very first start (no company list file yet) on a workstation with a
// local (embedded) server, the default company "Default.fdb" is created in the settings folder,
// which only its owner may enter, and listed. A list the user emptied is never filled again.
// creator makes the database (its script and log as the caller set them).
// Returns an empty text when there is nothing to open; errorText says why when creation failed.
QString DefaultCompanyDatabase(TCreateDatabase& creator, QString* errorText);

} // namespace desktop
