#pragma once

namespace desktop {

// Adds the e-mail set-up windows (message texts, standard attachments, the document queue and
// the e-mailed timesheet field mapping) to the main window's table.
void RegisterMailWindows();

} // namespace desktop
