#include "platform/report/Output.h"
#include "platform/report/ReportError.h"

#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <cmath>
#include <xlsxwriter.h>

namespace platform::report {

namespace {

// Positions closer than this (millimetres) share a row or a column.
constexpr double kGrid = 1.0;

int Snap(double mm)
{
    return static_cast<int>(std::lround(mm / kGrid));
}

class Workbook {
public:
    explicit Workbook(const QString& fileName) : m_fileName(fileName)
    {
        m_book = workbook_new(fileName.toUtf8().constData());
        if (!m_book)
            throw ReportError(QStringLiteral("The spreadsheet \"%1\" cannot be created").arg(fileName));
        m_sheet = workbook_add_worksheet(m_book, nullptr);
    }
    ~Workbook()
    {
        if (m_book)
            workbook_close(m_book);
    }
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    lxw_worksheet* Sheet() const { return m_sheet; }

    // The cell format of a style (created once per style).
    lxw_format* Format(const PreparedReport& pages, int styleIndex)
    {
        const auto it = m_formats.constFind(styleIndex);
        if (it != m_formats.constEnd())
            return *it;
        const ItemStyle& style = pages.Style(styleIndex);
        lxw_format* f = workbook_add_format(m_book);
        if (style.font.bold())
            format_set_bold(f);
        if (style.font.italic())
            format_set_italic(f);
        if (style.align & Qt::AlignRight)
            format_set_align(f, LXW_ALIGN_RIGHT);
        else if (style.align & Qt::AlignHCenter)
            format_set_align(f, LXW_ALIGN_CENTER);
        if (style.format.kind == DisplayFormat::Kind::Number)
            format_set_num_format(f, style.format.pattern.toUtf8().constData());
        else if (style.format.kind == DisplayFormat::Kind::Date)
            format_set_num_format(f, style.format.pattern.toLower().replace(QLatin1String("nn"), QLatin1String("mm")).toUtf8().constData());
        else
            format_set_num_format(f, "dd/mm/yyyy");
        m_formats.insert(styleIndex, f);
        return f;
    }

    void Close()
    {
        const lxw_error error = workbook_close(m_book);
        m_book = nullptr;
        if (error != LXW_NO_ERROR)
            throw ReportError(QStringLiteral("The spreadsheet \"%1\" cannot be written: %2")
                                  .arg(m_fileName, QString::fromUtf8(lxw_strerror(error))));
    }

private:
    QString m_fileName;
    lxw_workbook* m_book = nullptr;
    lxw_worksheet* m_sheet = nullptr;
    QHash<int, lxw_format*> m_formats;
};

lxw_datetime ToExcel(const QVariant& v)
{
    const QDateTime dt = v.typeId() == QMetaType::QDate ? QDateTime(v.toDate(), QTime(0, 0)) : v.toDateTime();
    return lxw_datetime{dt.date().year(), dt.date().month(), dt.date().day(),
                        dt.time().hour(), dt.time().minute(), static_cast<double>(dt.time().second())};
}

} // namespace

void XlsxExport::Write(const PreparedReport& pages, const QString& fileName, const ProgressHandler& progress)
{
    // Columns: every left edge of a text on any page; widths from the gap to the next edge.
    QMap<int, double> columnWidth; // snapped left edge -> width in mm
    for (const PreparedPage& page : pages.Pages()) {
        for (const PreparedItem& item : page.items) {
            if (item.kind != PreparedItem::Kind::Text || item.text.trimmed().isEmpty())
                continue;
            double& width = columnWidth[Snap(item.rect.left())];
            width = std::max(width, item.rect.width());
        }
    }
    QHash<int, int> columnOf;
    int column = 0;
    for (auto it = columnWidth.cbegin(); it != columnWidth.cend(); ++it)
        columnOf.insert(it.key(), column++);

    Workbook book(fileName);
    lxw_worksheet* sheet = book.Sheet();
    column = 0;
    for (auto it = columnWidth.cbegin(); it != columnWidth.cend(); ++it, ++column) {
        const auto next = std::next(it);
        const double gap = next == columnWidth.cend() ? it.value() : (next.key() - it.key()) * kGrid;
        worksheet_set_column(sheet, column, column, std::max(2.0, gap / 2.0), nullptr);
    }

    lxw_row_t rowBase = 0;
    const int count = pages.PageCount();
    for (int p = 0; p < count; ++p) {
        QMap<int, lxw_row_t> rowOf;
        for (const PreparedItem& item : pages.Pages()[p].items) {
            if (item.kind == PreparedItem::Kind::Text && !item.text.trimmed().isEmpty())
                rowOf.insert(Snap(item.rect.top()), 0);
        }
        lxw_row_t row = rowBase;
        for (auto it = rowOf.begin(); it != rowOf.end(); ++it)
            *it = row++;
        for (const PreparedItem& item : pages.Pages()[p].items) {
            if (item.kind != PreparedItem::Kind::Text || item.text.trimmed().isEmpty())
                continue;
            const lxw_row_t r = rowOf.value(Snap(item.rect.top()));
            const lxw_col_t c = static_cast<lxw_col_t>(columnOf.value(Snap(item.rect.left())));
            lxw_format* format = book.Format(pages, item.style);
            const int type = item.value.typeId();
            if (type == QMetaType::QDate || type == QMetaType::QDateTime) {
                lxw_datetime dt = ToExcel(item.value);
                worksheet_write_datetime(sheet, r, c, &dt, format);
            } else if (item.value.isValid() && !item.value.isNull()) {
                worksheet_write_number(sheet, r, c, item.value.toDouble(), format);
            } else {
                QString text = item.text;
                if (pages.Style(item.style).html)
                    text.replace(QRegularExpression(QStringLiteral("<br\\s*/?>"), QRegularExpression::CaseInsensitiveOption), QStringLiteral("\n")).remove(QRegularExpression(QStringLiteral("<[^>]*>")));
                worksheet_write_string(sheet, r, c, text.toUtf8().constData(), format);
            }
        }
        rowBase = row;
        if (progress)
            progress(QStringLiteral("Exporting"), p + 1, count);
    }
    book.Close();
}

} // namespace platform::report
