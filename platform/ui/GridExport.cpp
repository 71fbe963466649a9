#include "platform/ui/GridExport.h"

#include "maker/EZYNError.h"
#include "platform/ui/DataGrid.h"

#include <QHeaderView>
#include <QTableView>
#include <xlsxwriter.h>

namespace platform::ui {

void ExportGridToXlsx(const platform::ui::DataGrid& grid, const QString& fileName)
{
    lxw_workbook* book = workbook_new(fileName.toUtf8().constData());
    if (!book)
        throw maker::EZYNError(QStringLiteral("The spreadsheet \"%1\" cannot be created").arg(fileName));
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);
    const QAbstractItemModel* model = grid.view()->model();
    const QHeaderView* header = grid.view()->horizontalHeader();
    lxw_col_t out = 0;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int c = header->logicalIndex(visual);
        if (header->isSectionHidden(c))
            continue;
        worksheet_write_string(sheet, 0, out, model->headerData(c, Qt::Horizontal).toString().toUtf8().constData(), bold);
        for (int r = 0; r < model->rowCount(); ++r) {
            const QVariant raw = model->index(r, c).data(Qt::EditRole);
            const auto row = static_cast<lxw_row_t>(r + 1);
            if (raw.typeId() == QMetaType::Double || raw.typeId() == QMetaType::Int || raw.typeId() == QMetaType::LongLong)
                worksheet_write_number(sheet, row, out, raw.toDouble(), nullptr);
            else
                worksheet_write_string(sheet, row, out, model->index(r, c).data(Qt::DisplayRole).toString().toUtf8().constData(),
                                       nullptr);
        }
        ++out;
    }
    if (workbook_close(book) != LXW_NO_ERROR)
        throw maker::EZYNError(QStringLiteral("The spreadsheet \"%1\" cannot be written").arg(fileName));
}

} // namespace platform::ui
