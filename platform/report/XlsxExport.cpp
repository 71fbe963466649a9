/*
 * Writes the text items of a prepared report to a single worksheet, rebuilding a grid from their
 * positions in millimetres. XlsxExport::Write first gathers the left edges of all pages into one
 * shared set of columns, then gives each page its own rows below those of the page before.
 * Workbook owns the libxlsxwriter handle and the formats made from styles, and reaches the library
 * through the function table that Xlsx loads on first use. Write must end with Close, since only
 * that reports a failure to save.
 */
#include "platform/report/Output.h"
#include "platform/report/ReportError.h"

#include "maker/LateLibrary.h"

#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <cmath>
#include <xlsxwriter.h>

namespace platform::report {

namespace {

// libxlsxwriter, loaded when a report is first exported as a spreadsheet rather than with the
// program: a run that writes a PDF loads neither it nor the libraries it brings (OpenSSL, minizip).
struct XlsxLibrary {
    // decltype takes each pointer's type from the library's header, so calls are checked at
    // compile time, yet it is never evaluated and so needs no symbol at link time.
    decltype(&::workbook_new) workbook_new;
    decltype(&::workbook_add_worksheet) workbook_add_worksheet;
    decltype(&::workbook_add_format) workbook_add_format;
    decltype(&::workbook_close) workbook_close;
    decltype(&::format_set_bold) format_set_bold;
    decltype(&::format_set_italic) format_set_italic;
    decltype(&::format_set_align) format_set_align;
    decltype(&::format_set_num_format) format_set_num_format;
    decltype(&::worksheet_set_column) worksheet_set_column;
    decltype(&::worksheet_write_datetime) worksheet_write_datetime;
    decltype(&::worksheet_write_number) worksheet_write_number;
    decltype(&::worksheet_write_string) worksheet_write_string;
    decltype(&::lxw_strerror) lxw_strerror;
};

// The name the system's loader knows the library by (its ABI since release 0.9).
constexpr char kXlsxLibrary[] = "libxlsxwriter.so.4";

// Resolves the functions in a chain that stops at the first one missing, so the table is returned
// complete or not at all. A function added to XlsxLibrary must be added here too, or its pointer
// stays null.
XlsxLibrary LoadXlsx()
{
    maker::LateLibrary library(kXlsxLibrary);
    XlsxLibrary x{};
    const bool complete = library.Resolve(x.workbook_new, "workbook_new") &&
                          library.Resolve(x.workbook_add_worksheet, "workbook_add_worksheet") &&
                          library.Resolve(x.workbook_add_format, "workbook_add_format") &&
                          library.Resolve(x.workbook_close, "workbook_close") &&
                          library.Resolve(x.format_set_bold, "format_set_bold") &&
                          library.Resolve(x.format_set_italic, "format_set_italic") &&
                          library.Resolve(x.format_set_align, "format_set_align") &&
                          library.Resolve(x.format_set_num_format, "format_set_num_format") &&
                          library.Resolve(x.worksheet_set_column, "worksheet_set_column") &&
                          library.Resolve(x.worksheet_write_datetime, "worksheet_write_datetime") &&
                          library.Resolve(x.worksheet_write_number, "worksheet_write_number") &&
                          library.Resolve(x.worksheet_write_string, "worksheet_write_string") &&
                          library.Resolve(x.lxw_strerror, "lxw_strerror");
    if (!complete)
        throw ReportError(QStringLiteral("The spreadsheet library %1 cannot be used: %2")
                              .arg(QLatin1String(kXlsxLibrary), library.Error()));
    return x;
}

// Loaded once per process; raises ReportError naming the library when it cannot be used (the next
// export tries again).
const XlsxLibrary& Xlsx()
{
    static const XlsxLibrary library = LoadXlsx();
    return library;
}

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
        m_book = Xlsx().workbook_new(fileName.toUtf8().constData());
        if (!m_book)
            throw ReportError(QStringLiteral("The spreadsheet \"%1\" cannot be created").arg(fileName));
        // A null name lets the library choose its default sheet name.
        m_sheet = Xlsx().workbook_add_worksheet(m_book, nullptr);
    }
    ~Workbook()
    {
        // Reached with an open book only when an exception skipped Close. Closing is also what
        // frees the book; its error is dropped here, as a destructor must not throw.
        if (m_book)
            Xlsx().workbook_close(m_book);
    }
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    lxw_worksheet* Sheet() const { return m_sheet; }

    // The cell format of a style (created once per style).
    lxw_format* Format(const PreparedReport& pages, int styleIndex)
    {
        // The formats belong to the workbook and are freed with it, so the cache holds plain
        // pointers that are valid only until it is closed.
        const auto it = m_formats.constFind(styleIndex);
        if (it != m_formats.constEnd())
            return *it;
        const ItemStyle& style = pages.Style(styleIndex);
        lxw_format* f = Xlsx().workbook_add_format(m_book);
        if (style.font.bold())
            Xlsx().format_set_bold(f);
        if (style.font.italic())
            Xlsx().format_set_italic(f);
        // With neither flag set no alignment is given, which leaves the spreadsheet's default for
        // the kind of cell.
        if (style.align & Qt::AlignRight)
            Xlsx().format_set_align(f, LXW_ALIGN_RIGHT);
        else if (style.align & Qt::AlignHCenter)
            Xlsx().format_set_align(f, LXW_ALIGN_CENTER);
        // Number patterns pass unchanged. Date patterns are lowercased and their nn becomes mm, so
        // DD/MM/YYYY HH:NN turns into dd/mm/yyyy hh:mm; spreadsheets read mm next to hours as
        // minutes.
        if (style.format.kind == DisplayFormat::Kind::Number)
            Xlsx().format_set_num_format(f, style.format.pattern.toUtf8().constData());
        else if (style.format.kind == DisplayFormat::Kind::Date)
            Xlsx().format_set_num_format(f, style.format.pattern.toLower().replace(QLatin1String("nn"), QLatin1String("mm")).toUtf8().constData());
        else
            Xlsx().format_set_num_format(f, "dd/mm/yyyy");
        m_formats.insert(styleIndex, f);
        return f;
    }

    void Close()
    {
        const lxw_error error = Xlsx().workbook_close(m_book);
        // workbook_close frees the book even when it fails, so the pointer is cleared before the
        // throw to keep the destructor from closing it again. The sheet and the formats are gone
        // as well.
        m_book = nullptr;
        if (error != LXW_NO_ERROR)
            throw ReportError(QStringLiteral("The spreadsheet \"%1\" cannot be written: %2")
                                  .arg(m_fileName, QString::fromUtf8(Xlsx().lxw_strerror(error))));
    }

private:
    QString m_fileName;
    lxw_workbook* m_book = nullptr;
    lxw_worksheet* m_sheet = nullptr;
    QHash<int, lxw_format*> m_formats;
};

// A plain date is taken as midnight, so 5 March 2024 gives 2024, 3, 5, 0, 0, 0.0. Fractions of a
// second are dropped.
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
            // A new key starts at width 0, and the widest text at that edge wins: lefts of 9.8 and
            // 10.2 with widths 45 and 30 give key 10, width 45.
            double& width = columnWidth[Snap(item.rect.left())];
            width = std::max(width, item.rect.width());
        }
    }
    QHash<int, int> columnOf;
    int column = 0;
    // QMap iterates in key order, so edges 10, 52 and 90 become columns 0, 1 and 2 from left to
    // right.
    for (auto it = columnWidth.cbegin(); it != columnWidth.cend(); ++it)
        columnOf.insert(it.key(), column++);

    Workbook book(fileName);
    lxw_worksheet* sheet = book.Sheet();
    column = 0;
    for (auto it = columnWidth.cbegin(); it != columnWidth.cend(); ++it, ++column) {
        const auto next = std::next(it);
        // The last column has no next edge, so it takes the width of its widest text.
        const double gap = next == columnWidth.cend() ? it.value() : (next.key() - it.key()) * kGrid;
        // The library measures widths in characters, counted here as 2 mm each: edges 10 and 52
        // are 42 mm apart and give 21. A gap of 3 mm would give 1.5 and is raised to the minimum
        // of 2.
        Xlsx().worksheet_set_column(sheet, column, column, std::max(2.0, gap / 2.0), nullptr);
    }

    lxw_row_t rowBase = 0;
    const int count = pages.PageCount();
    for (int p = 0; p < count; ++p) {
        // Collects the tops first and numbers them afterwards, because items need not come in
        // vertical order. Tops 35, 20.1 and 19.8 give keys 20 and 35, hence two rows; vertical
        // gaps leave no blank rows.
        QMap<int, lxw_row_t> rowOf;
        for (const PreparedItem& item : pages.Pages()[p].items) {
            if (item.kind == PreparedItem::Kind::Text && !item.text.trimmed().isEmpty())
                rowOf.insert(Snap(item.rect.top()), 0);
        }
        lxw_row_t row = rowBase;
        for (auto it = rowOf.begin(); it != rowOf.end(); ++it)
            *it = row++;
        for (const PreparedItem& item : pages.Pages()[p].items) {
            // Must stay the same test as in the passes that filled columnOf and rowOf. An item
            // those had skipped would not be found, and value() would send it to row 0 or column
            // 0.
            if (item.kind != PreparedItem::Kind::Text || item.text.trimmed().isEmpty())
                continue;
            const lxw_row_t r = rowOf.value(Snap(item.rect.top()));
            const lxw_col_t c = static_cast<lxw_col_t>(columnOf.value(Snap(item.rect.left())));
            lxw_format* format = book.Format(pages, item.style);
            const int type = item.value.typeId();
            if (type == QMetaType::QDate || type == QMetaType::QDateTime) {
                lxw_datetime dt = ToExcel(item.value);
                Xlsx().worksheet_write_datetime(sheet, r, c, &dt, format);
            } else if (item.value.isValid() && !item.value.isNull()) {
                // The typed value is written in place of the printed text, so the cell can be used
                // in calculations and its look comes from the format.
                Xlsx().worksheet_write_number(sheet, r, c, item.value.toDouble(), format);
            } else {
                QString text = item.text;
                // Line breaks are replaced before the other tags are removed, as the second
                // pattern would delete them too: a<br/>b <b>c</b> becomes a, a new line, then b c.
                if (pages.Style(item.style).html)
                    text.replace(QRegularExpression(QStringLiteral("<br\\s*/?>"), QRegularExpression::CaseInsensitiveOption), QStringLiteral("\n")).remove(QRegularExpression(QStringLiteral("<[^>]*>")));
                Xlsx().worksheet_write_string(sheet, r, c, text.toUtf8().constData(), format);
            }
        }
        // The next page starts right after this one's last row; a page without text leaves the
        // base where it was.
        rowBase = row;
        // The handler is optional. It gets the number of pages done, so the last call reports
        // count out of count.
        if (progress)
            progress(QStringLiteral("Exporting"), p + 1, count);
    }
    // The file is saved here, so a disk error surfaces as a ReportError only after the last
    // progress call.
    book.Close();
}

} // namespace platform::report
