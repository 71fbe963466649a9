#pragma once
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace platform::ui {

class DataGrid;

// Writes what the grid shows (every row that passes its filter, in its order; the visible columns
// with their captions) into a spreadsheet file (.xlsx). A grouped grid goes out as it reads with
// every group open: each group's line "<caption> : <value> (<n> rows)" in the first column, its rows,
// then its footer line with the summaries; group and footer lines in bold. Raises when the file
// cannot be written.
void ExportGridToXlsx(const platform::ui::DataGrid& grid, const QString& fileName);

// Writes a header row of captions and then `rows` rows whose cells `cell(row, column)` gives:
// numbers as numbers, anything else as its text. Rows go out one after the other, in little
// memory; a row for which `bold` says so is written in bold. Raises when the file cannot be written.
void ExportRowsToXlsx(const QStringList& captions, int rows, const std::function<QVariant(int row, int column)>& cell,
                      const QString& fileName, const std::function<bool(int row)>& bold = nullptr);

// A list window's "Export to Excel...": asks for the file (nothing happens when the user cancels),
// adds ".xlsx" to a name without extension, writes it, then asks "Would you like to open the Excel
// file now " and opens it unless the answer is No. Raises what writing raises.
void ExportAndOfferToOpen(const std::function<QString()>& askFile, const std::function<void(const QString& file)>& write,
                          const std::function<void(const QString& file)>& open);

} // namespace platform::ui
