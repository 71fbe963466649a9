/*
 * Writes tables to .xlsx files through libxlsxwriter. The row writer knows nothing of grids: it
 * asks a callback for each cell, top to bottom, and another whether a row is bold. The grid export
 * works out the visible columns and shown rows, then supplies such callbacks, either straight over
 * the rows or over the flattened lines of the group tree. The last function wraps any writer in
 * the dialogue with the user: ask for a name, write, offer to open.
 */
#include "platform/ui/GridExport.h"

#include "maker/EZYNError.h"
#include "maker/zynTaskDialog.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/GridGroupModel.h"

#include <QAbstractProxyModel>
#include <QFileInfo>
#include <QHeaderView>
#include <QTableView>
#include <vector>
#include <xlsxwriter.h>

namespace platform::ui {

namespace {

// Other types, such as bool or a date, are written as their text.
bool IsNumber(const QVariant& v)
{
    return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong;
}

} // namespace

void ExportRowsToXlsx(const QStringList& captions, int rows, const std::function<QVariant(int row, int column)>& cell,
                      const QString& fileName, const std::function<bool(int row)>& bold)
{
    // Rows are written one after the other with their texts inline, so that a long list goes out
    // at the pace of the disk and in little memory.
    lxw_workbook_options options{};
    // In this mode the library flushes a row once a later one is begun, so cells must be written
    // row by row; going back to an earlier row would have no effect.
    options.constant_memory = LXW_TRUE;
    lxw_workbook* book = workbook_new_opt(fileName.toUtf8().constData(), &options);
    if (!book)
        throw maker::EZYNError(QStringLiteral("The spreadsheet \"%1\" cannot be created").arg(fileName));
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    lxw_format* strong = workbook_add_format(book);
    format_set_bold(strong);
    for (int c = 0; c < captions.size(); ++c)
        worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), captions[c].toUtf8().constData(), strong);
    for (int r = 0; r < rows; ++r) {
        // Sheet row 0 holds the captions, so data row 0 goes to sheet row 1.
        const auto row = static_cast<lxw_row_t>(r + 1);
        lxw_format* format = bold && bold(r) ? strong : nullptr;
        for (int c = 0; c < captions.size(); ++c) {
            const QVariant value = cell(r, c);
            const auto col = static_cast<lxw_col_t>(c);
            // The sheet stores numbers as doubles, so a 64-bit integer beyond 2^53 may lose its
            // last digits.
            if (IsNumber(value))
                worksheet_write_number(sheet, row, col, value.toDouble(), format);
            else if (const QString text = value.toString(); !text.isEmpty())
                worksheet_write_string(sheet, row, col, text.toUtf8().constData(), format);
        }
    }
    // Closing assembles the file and frees the workbook, so a full disk or a locked file may come
    // to light only here.
    if (workbook_close(book) != LXW_NO_ERROR)
        throw maker::EZYNError(QStringLiteral("The spreadsheet \"%1\" cannot be written").arg(fileName));
}

void ExportGridToXlsx(const platform::ui::DataGrid& grid, const QString& fileName)
{
    // This must be the proxy over the grid's own model: it is cast to one below without a check.
    const QAbstractItemModel* model = grid.view()->model();
    const QHeaderView* header = grid.view()->horizontalHeader();
    std::vector<int> shown; // the visible columns in their visual order
    QStringList captions;
    for (int visual = 0; visual < header->count(); ++visual)
        if (const int c = header->logicalIndex(visual); !header->isSectionHidden(c)) {
            shown.push_back(c);
            captions << model->headerData(c, Qt::Horizontal).toString();
            grid.model()->loadDeferredColumn(c); // values read when wanted: all of them at once
        }
    // The rows as the grid shows them (filtered and sorted), each read from the grid's own rows.
    std::vector<int> rows(static_cast<size_t>(model->rowCount()));
    const auto* shownRows = static_cast<const QAbstractProxyModel*>(model);
    for (size_t r = 0; r < rows.size(); ++r)
        rows[r] = shownRows->mapToSource(shownRows->index(static_cast<int>(r), 0)).row();
    const GridModel* values = grid.model();
    // Translates sheet positions into model positions. With source rows 7 and 2 shown and columns
    // 3 and 0 visible, cell (0, 1) reads row 7, column 0.
    const auto rowCell = [&](int row, int column) {
        return values->exportValue(rows[static_cast<size_t>(row)], shown[static_cast<size_t>(column)]);
    };
    if (!grid.isGrouped()) {
        ExportRowsToXlsx(captions, model->rowCount(), rowCell, fileName);
        return;
    }
    using Line = GridGroupModel::Line;
    using Kind = GridGroupModel::LineKind;
    const GridGroupModel* groups = grid.groupModel();
    std::vector<Line> lines;
    // The writer asks for lines by number, so the tree is flattened first. Groups the user has
    // closed are included, since the walk does not look at the view.
    groups->forEachLine([&lines](const Line& line) { lines.push_back(line); });
    ExportRowsToXlsx(
        captions, static_cast<int>(lines.size()),
        [&](int row, int column) -> QVariant {
            const Line& line = lines[static_cast<size_t>(row)];
            switch (line.kind) {
            case Kind::Group: return column == 0 ? QVariant(line.text) : QVariant();
            case Kind::Row: return rowCell(line.shownRow, column);
            // The footer wants the logical column, while `column` is only the position among the
            // exported ones. The raw sum or count keeps the cell a number.
            case Kind::Footer: return groups->footerValue(line.index, shown[column]);
            }
            return QVariant();
        },
        fileName, [&lines](int row) { return lines[static_cast<size_t>(row)].kind != Kind::Row; });
}

void ExportAndOfferToOpen(const std::function<QString()>& askFile, const std::function<void(const QString& file)>& write,
                          const std::function<void(const QString& file)>& open)
{
    QString file = askFile();
    if (file.isEmpty())
        return;
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".xlsx");
    // If writing raises, the question is not asked and nothing is opened.
    write(file);
    if (maker::ShowTaskMessage(QString(), QString(), QStringLiteral("Would you like to open the Excel file now "),
                               maker::cbYes | maker::cbNo, maker::tiQuestion, 0) != maker::mrNo)
        open(file);
}

} // namespace platform::ui
