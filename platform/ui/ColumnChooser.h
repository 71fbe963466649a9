#pragma once
// The column chooser of a grid: a small tool window beside the grid listing every column by its
// caption, ticked when shown. Ticking a column shows it, clearing hides it; the grid's layout files
// keep the choice like any other arrangement.
//
//   auto* chooser = platform::ui::ShowColumnChooser(*grid);
//   chooser->setWindowOpacity(200.0 / 255.0);
class QDialog;

namespace platform::ui {

class DataGrid;

// Shows the grid's chooser (one per grid: an open one comes to the front) and returns it. It closes
// with Esc and goes with the grid.
QDialog* ShowColumnChooser(DataGrid& grid);

} // namespace platform::ui
