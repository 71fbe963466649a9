#pragma once
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace platform::ui {

class DataGrid;

// Writes what the grid shows (every row that passes its filter, in its order; the visible columns
// with their captions) into a spreadsheet file (.xlsx). Raises when the file cannot be written.
void ExportGridToXlsx(const platform::ui::DataGrid& grid, const QString& fileName);

// Writes a header row of captions and then `rows` rows whose cells `cell(row, column)` gives:
// numbers as numbers, anything else as its text. Rows go out one after the other, in little
// memory. Raises when the file cannot be written.
void ExportRowsToXlsx(const QStringList& captions, int rows, const std::function<QVariant(int row, int column)>& cell,
                      const QString& fileName);

} // namespace platform::ui
