#include "platform/ui/GridExport.h"

#include "maker/EZYNError.h"
#include "platform/ui/DataGrid.h"

#include <QHeaderView>
#include <QTableView>
#include <vector>
#include <xlsxwriter.h>

namespace platform::ui {

void ExportGridToXlsx(const platform::ui::DataGrid& grid, const QString& fileName)
{
    // Rows are written one after the other with their texts inline, so that a long list goes out
    // at the pace of the disk and in little memory.
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* book = workbook_new_opt(fileName.toUtf8().constData(), &options);
    if (!book)
        throw maker::EZYNError(QStringLiteral("The spreadsheet \"%1\" cannot be created").arg(fileName));
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);
    const QAbstractItemModel* model = grid.view()->model();
    const QHeaderView* header = grid.view()->horizontalHeader();
    std::vector<int> shown; // the visible columns in their visual order
    for (int visual = 0; visual < header->count(); ++visual)
        if (const int c = header->logicalIndex(visual); !header->isSectionHidden(c))
            shown.push_back(c);
    for (size_t out = 0; out < shown.size(); ++out)
        worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(out),
                               model->headerData(shown[out], Qt::Horizontal).toString().toUtf8().constData(), bold);
    for (int r = 0; r < model->rowCount(); ++r) {
        const auto row = static_cast<lxw_row_t>(r + 1);
        for (size_t out = 0; out < shown.size(); ++out) {
            const QModelIndex cell = model->index(r, shown[out]);
            const QVariant raw = cell.data(Qt::EditRole);
            const auto col = static_cast<lxw_col_t>(out);
            if (raw.typeId() == QMetaType::Double || raw.typeId() == QMetaType::Int || raw.typeId() == QMetaType::LongLong)
                worksheet_write_number(sheet, row, col, raw.toDouble(), nullptr);
            else if (const QString text = cell.data(Qt::DisplayRole).toString(); !text.isEmpty())
                worksheet_write_string(sheet, row, col, text.toUtf8().constData(), nullptr);
        }
    }
    if (workbook_close(book) != LXW_NO_ERROR)
        throw maker::EZYNError(QStringLiteral("The spreadsheet \"%1\" cannot be written").arg(fileName));
}

} // namespace platform::ui
