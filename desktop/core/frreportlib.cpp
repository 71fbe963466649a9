/*
 * Turns texts and numbers into report variables and sends a report to the preview, a printer or a
 * PDF file. The setters build an expression string and pass it to one guarded helper that ignores
 * a missing report. The output routine prepares the report first in each known mode, because
 * preview, printing and export work on the prepared pages.
 */
#include "desktop/core/frreportlib.h"

#include "maker/WholeFile.h"
#include "maker/ZYNFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QPrinterInfo>
#include <exception>

namespace desktop {

namespace {

// The file name without its folder; both separators count, as paths may come from Windows.
QString FileNameOnly(const QString& path)
{
    // A separator that is absent gives -1, so a bare name yields mid(0), the whole text;
    // "C:\jobs/inv.fr3" is cut at the slash and gives "inv.fr3".
    const int cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

QString WithExtension(const QString& fileName, const QString& extension)
{
    // Just the last dot counts: "bill.v2.fr3" becomes "bill.v2.pdf" and "bill" becomes "bill.pdf".
    // The folder must be cut off first, or a dot in a folder name could be taken for the
    // extension.
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    return (dot < 0 ? fileName : fileName.left(dot)) + extension;
}

void SetVariable(platform::report::Report* report, const QString& name, const QString& expression)
{
    if (!report)
        return;
    try {
        report->SetVariable(name, expression);
    } catch (const std::exception&) {
        // A variable that cannot be set leaves the report as it was.
    }
}

} // namespace

QString QuotedReportText(const QString& text)
{
    // The inner quotes are doubled before the outer ones are added; the other order would double
    // the delimiters too. An empty text gives two quotes, an empty literal.
    return QLatin1Char('\'') + DoubleQuoteChars(text, QLatin1Char('\'')) + QLatin1Char('\'');
}

void SetReportVarStr(platform::report::Report* report, const QString& name, const QString& text)
{
    SetVariable(report, name, QuotedReportText(text));
}

void SetReportVarFloat(platform::report::Report* report, const QString& name, double value)
{
    // QString::number writes a decimal point whatever the locale, so 1234.5 becomes "1234.5". From
    // 1e15 upwards this format switches to an exponent.
    SetVariable(report, name, QString::number(value, 'g', 15));
}

void SetReportFullName(platform::report::Report* report, const QString& fileName)
{
    SetReportVarStr(report, QStringLiteral("ReportFullName"), fileName);
}

void OutputReport(platform::report::Report& report, platform::report::PdfExport& pdfExport, int mode,
                  const QString& reportFile, const QString& folder, platform::report::OutputUi& ui)
{
    switch (mode) {
    case omWindow:
        report.Print().printerName = QPrinterInfo::defaultPrinterName();
        report.Prepare();
        ui.ShowPreview(report);
        return;
    case omPrinter:
        report.Prepare();
        platform::report::PrintReport(report.PreparedPages(), report.Print(), ui);
        return;
    case omPdfDialog:
    case omPdfSilent: {
        const QString target = AdjustTrailingBackslash(folder, 0);
        QDir().mkpath(target); // a folder that cannot be made shows when the file is written
        const platform::report::ProgressHandler previous = report.Progress();
        report.SetProgressHandler([&ui](const QString& stage, int done, int total) { ui.Progress(stage, done, total); });
        try {
            report.Prepare();
        } catch (...) {
            // The temporary handler refers to ui, so the earlier one goes back on failure as well
            // as on success; otherwise the report would keep a reference that may outlive its
            // object.
            report.SetProgressHandler(previous);
            throw;
        }
        report.SetProgressHandler(previous);
        QString file = target + WithExtension(FileNameOnly(reportFile), QStringLiteral(".pdf"));
        if (mode == omPdfDialog) {
            file = ui.AskSaveFileName(file, QStringLiteral("PDF files (*.pdf)"), QStringLiteral("Export"));
            // Cancelling leaves the report prepared and the folder created, but no PDF is written.
            if (file.isEmpty())
                return;
        }
        // Written whole and put in place, the user's own as every document in the PDF folder.
        const QFileInfo place(file);
        // The folder is taken from the final name, as the dialog may have led away from the target
        // folder.
        maker::WholeFile pdf(place.absolutePath());
        pdfExport.Options().fileName = file;
        pdfExport.Options().showProgress = true;
        pdfExport.ExportTo(report.PreparedPages(), pdf.device(), QDir::toNativeSeparators(file), ui);
        // Reached only when the export did not throw, so a failed export does not get as far as
        // replacing an existing PDF.
        pdf.PutInPlace(place.fileName(), maker::WholeFile::Existing::Replace);
        if (mode == omPdfDialog)
            ui.OpenDocument(file);
        return;
    }
    default:
        return;
    }
}

QString AdjustTrailingBackslash(const QString& path, int mode)
{
    return maker::FixTrailingBackslash(path, mode);
}

QString DoubleQuoteChars(const QString& text, QChar quote)
{
    QString doubled = text;
    doubled.replace(quote, QString(2, quote));
    return doubled;
}

} // namespace desktop
