#pragma once
#include <QString>

namespace platform::ui {

class DataGrid;

// Writes what the grid shows (every row that passes its filter, in its order; the visible columns
// with their captions) into a spreadsheet file (.xlsx). Raises when the file cannot be written.
void ExportGridToXlsx(const platform::ui::DataGrid& grid, const QString& fileName);

} // namespace platform::ui
