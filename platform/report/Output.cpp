#include "platform/report/Output.h"

#include "platform/report/PageRenderer.h"
#include "platform/report/PdfSplit.h"
#include "platform/report/ReportError.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScopeGuard>

#include <malloc.h>

namespace platform::report {

namespace {

QPageLayout PageLayoutOf(const PreparedPage& page)
{
    const QSizeF size = page.size;
    const bool landscape = size.width() > size.height();
    const QPageSize pageSize(landscape ? size.transposed() : size, QPageSize::Millimeter);
    return QPageLayout(pageSize, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

// Qt's PDF engine compresses each page through two 16 MB buffers taken and freed again for every
// page. With glibc's defaults a fresh process maps and unmaps them, and once the heap serves them it
// grows and trims itself by 32 MB per page (a thread's heap maps and unmaps them every time): the
// kernel's share of a run of small documents was as large as the writing itself. Buffers of up to
// 32 MB are therefore served from the heap, which keeps up to 64 MB of freed memory for the next
// page; the buffers' untouched pages cost no memory.
void KeepPageBuffersInTheHeap()
{
    static const bool kept = [] {
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
        return true;
    }();
    Q_UNUSED(kept);
}

} // namespace

QString OutputUi::AskSaveFileName(const QString& suggested, const QString&, const QString&)
{
    return suggested;
}

bool OutputUi::AskPrinter(QPrinter&)
{
    return true;
}

void OutputUi::OpenDocument(const QString&) {}

void OutputUi::Progress(const QString&, int, int) {}

void OutputUi::ShowPreview(Report&) {}

bool ReportExport::Export(const PreparedReport& pages, OutputUi& ui)
{
    QString fileName = m_options.fileName;
    if (m_options.showDialog) {
        fileName = ui.AskSaveFileName(fileName, FileFilter(), QStringLiteral("Export"));
        if (fileName.isEmpty())
            return false;
    }
    if (fileName.trimmed().isEmpty())
        throw ReportError(QStringLiteral("The export has no file name"));
    ProgressHandler progress;
    if (m_options.showProgress)
        progress = [&ui](const QString& stage, int done, int total) { ui.Progress(stage, done, total); };
    Write(pages, fileName, progress);
    if (m_options.openAfterExport)
        ui.OpenDocument(fileName);
    return true;
}

void PdfExport::Write(const PreparedReport& pages, const QString& fileName, const ProgressHandler& progress)
{
    // Opened here rather than by the PDF writer, which does not look at what the file took.
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw ReportError(QStringLiteral("The PDF file \"%1\" cannot be written: %2").arg(fileName, file.errorString()));
    try {
        QPdfWriter writer(&file);
        writePages(writer, file, {&pages}, fileName, progress);
    } catch (const ReportError&) {
        file.close();
        QFile::remove(fileName); // a file cut off is no document
        throw;
    }
}

void PdfExport::ExportTo(const PreparedReport& pages, QIODevice& device, const QString& name, OutputUi& ui)
{
    ProgressHandler progress;
    if (Options().showProgress)
        progress = [&ui](const QString& stage, int done, int total) { ui.Progress(stage, done, total); };
    QPdfWriter writer(&device);
    writePages(writer, device, {&pages}, name, progress);
}

QByteArray PdfInfoText(const QString& text)
{
    QByteArray bytes;
    for (const QChar c : text) {
        for (const char part : {char(c.unicode() >> 8), char(c.unicode() & 0xff)}) {
            if (part == '(' || part == ')' || part == '\\')
                bytes.append('\\');
            bytes.append(part);
        }
    }
    return bytes;
}

QList<QByteArray> PdfExport::ExportEach(const std::vector<Document>& documents, const QString& name)
{
    // The documents are written under one title, which each file's own then replaces: in the
    // document information and in the metadata of PDF/A.
    static const QString kTitle = QStringLiteral("ZYN719-title-of-each-document");
    const auto infoString = [](const QString& text) {
        return text.isEmpty() ? QByteArray("()") : "(\xfe\xff" + PdfInfoText(text) + ')';
    };
    QBuffer whole;
    whole.open(QIODevice::WriteOnly);
    std::vector<const PreparedReport*> pages;
    QList<PdfPart> parts;
    for (const Document& d : documents) {
        pages.push_back(d.pages);
        parts.append({std::max(1, d.pages->PageCount()), // an empty document is a blank page
                      {{infoString(kTitle), infoString(d.title)}, {kTitle.toUtf8(), d.title.toHtmlEscaped().toUtf8()}}});
    }
    {
        const QString ownTitle = std::exchange(title, kTitle);
        const auto restore = qScopeGuard([&] { title = ownTitle; });
        QPdfWriter writer(&whole);
        writePages(writer, whole, pages, name, {});
    }
    return SplitPdf(whole.data(), parts);
}

void PdfExport::writePages(QPdfWriter& writer, QIODevice& device, const std::vector<const PreparedReport*>& documents,
                           const QString& name, const ProgressHandler& progress)
{
    KeepPageBuffersInTheHeap();
    writer.setResolution(600);
    writer.setCreator(author.isEmpty() ? QStringLiteral("ZYN719") : author);
    writer.setTitle(title);
    if (pdfA)
        writer.setPdfVersion(QPagedPaintDevice::PdfVersion_A1b);
    const QPageLayout blank = writer.pageLayout();
    int count = 0;
    for (const PreparedReport* pages : documents)
        count += pages->PageCount();
    if (!documents.empty() && !documents.front()->IsEmpty())
        writer.setPageLayout(PageLayoutOf(documents.front()->Pages().front()));
    QPainter painter;
    if (!painter.begin(&writer))
        throw ReportError(QStringLiteral("The PDF file \"%1\" cannot be written").arg(name));
    int done = 0;
    bool firstPage = true;
    const auto startPage = [&](const QPageLayout& layout) {
        if (!firstPage) {
            writer.setPageLayout(layout);
            writer.newPage();
        }
        firstPage = false;
    };
    for (const PreparedReport* pages : documents) {
        if (pages->IsEmpty())
            startPage(blank);
        for (int i = 0; i < pages->PageCount(); ++i) {
            startPage(PageLayoutOf(pages->Pages()[i]));
            PaintPage(painter, *pages, i);
            if (progress)
                progress(QStringLiteral("Exporting"), ++done, count);
        }
    }
    if (!painter.end())
        throw ReportError(QStringLiteral("The PDF file \"%1\" cannot be written").arg(name));
    // The writer does not look at what its device took: a file that could not take everything (a full
    // disk) is cut off.
    auto* file = qobject_cast<QFileDevice*>(&device);
    if (file && (!file->flush() || file->error() != QFileDevice::NoError))
        throw ReportError(QStringLiteral("The PDF file \"%1\" cannot be written: %2").arg(name, file->errorString()));
}

bool PrintPages(const PreparedReport& pages, QPrinter& printer, const ProgressHandler& progress)
{
    KeepPageBuffersInTheHeap(); // printing goes through the same engine
    printer.setFullPage(true);
    if (!pages.IsEmpty())
        printer.setPageLayout(PageLayoutOf(pages.Pages().front()));
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const int count = pages.PageCount();
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            printer.setPageLayout(PageLayoutOf(pages.Pages()[i]));
            if (!printer.newPage())
                return false;
        }
        PaintPage(painter, pages, i);
        if (progress)
            progress(QStringLiteral("Printing"), i + 1, count);
    }
    return painter.end();
}

bool PrintReport(const PreparedReport& pages, const PrintOptions& options, OutputUi& ui, QString* why)
{
    const auto refused = [why](const QString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    QPrinter printer(QPrinter::HighResolution);
    if (!options.printerName.trimmed().isEmpty())
        printer.setPrinterName(options.printerName.trimmed());
    printer.setCopyCount(std::max(1, options.copies));
    if (options.showDialog && !ui.AskPrinter(printer))
        return refused(QStringLiteral("printing was cancelled"));
    if (printer.outputFileName().isEmpty()) { // not printed to a file: a printer must be there to take it
        const QString named = options.printerName.trimmed();
        const QString name = options.showDialog || named.isEmpty() ? printer.printerName() : named;
        if (name.isEmpty())
            return refused(QStringLiteral("no printer is installed"));
        if (!printer.isValid() || !QPrinterInfo::availablePrinterNames().contains(name))
            return refused(QStringLiteral("the printer \"%1\" is not installed").arg(name));
    }
    if (!PrintPages(pages, printer, [&ui](const QString& stage, int done, int total) { ui.Progress(stage, done, total); }))
        return refused(printer.outputFileName().isEmpty()
                           ? QStringLiteral("the printer \"%1\" did not take the pages").arg(printer.printerName())
                           : QStringLiteral("the file \"%1\" could not be written").arg(QDir::toNativeSeparators(printer.outputFileName())));
    return true;
}

} // namespace platform::report
