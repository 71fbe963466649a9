#pragma once
class QWidget;

namespace desktop {

// Fills the "to" editor of a report window's range from its "from" editor:
// - line editors: a "from" text that is not blank is copied; a blank one gives "Z" repeated to the
//   "from" editor's maximum length (the highest value of the range; no length set gives no "Z");
// - combo boxes (look-up lists): a value that is not blank is chosen in the "to" list; a blank one
//   chooses the "to" list's last row;
// - date editors: the date is copied.
// Editors of other kinds, or of two different kinds, are left alone.
void CopyRangeStart(QWidget* from, QWidget* to);

} // namespace desktop
