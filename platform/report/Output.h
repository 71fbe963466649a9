#pragma once
#include "platform/report/PreparedReport.h"
#include "platform/report/Report.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <vector>

class QIODevice;
class QPdfWriter;
class QPrinter;

namespace platform::report {

// What an output asks of the person in front of the program. The base class is the headless
// answer (no dialogs: the suggested file, the configured printer, nothing opened, no progress);
// the desktop uses WidgetOutputUi.
class OutputUi {
public:
    virtual ~OutputUi() = default;
    // The file to write, asked under the caption; empty when the user cancelled.
    virtual QString AskSaveFileName(const QString& suggested, const QString& filter, const QString& caption);
    // Lets the user choose printer and options; false when cancelled.
    virtual bool AskPrinter(QPrinter& printer);
    virtual void OpenDocument(const QString& fileName);
    virtual void Progress(const QString& stage, int done, int total);
    // Shows the report's prepared pages in the preview window (headless: nothing).
    virtual void ShowPreview(Report& report);
};

// Export switches, as the report windows set them before each export.
struct ExportOptions {
    QString fileName;
    bool showDialog = true;
    bool openAfterExport = true;
    bool showProgress = true;
};

// A file export of prepared pages: asks for the file when the dialog is on, writes it, shows
// progress when asked and opens the file afterwards when asked.
class ReportExport {
public:
    virtual ~ReportExport() = default;
    ExportOptions& Options() { return m_options; }
    // False when the user cancelled the file dialog. Raises ReportError when writing fails.
    bool Export(const PreparedReport& pages, OutputUi& ui);

protected:
    virtual QString FileFilter() const = 0;
    virtual void Write(const PreparedReport& pages, const QString& fileName, const ProgressHandler& progress) = 0;

private:
    ExportOptions m_options;
};

// PDF through QPdfWriter; PDF/A-1b when `pdfA` is set.
class PdfExport : public ReportExport {
public:
    bool pdfA = false;
    QString title;
    QString author;

    // Writes the pages as PDF into a device open for writing (a file the caller made), with progress
    // when the options ask for it; no dialog, nothing opened. `name` names it in errors.
    void ExportTo(const PreparedReport& pages, QIODevice& device, const QString& name, OutputUi& ui);

    // One document of ExportEach: its pages and the title its file gets (instead of `title`).
    struct Document {
        const PreparedReport* pages = nullptr;
        QString title;
    };
    // Each document as a PDF of its own (in order), painted through one writer so that each font's
    // subset is built once for them all; every file holds one copy of it, and of its pages alone. An
    // empty document is a blank page, as on its own. `name` names them in errors. No progress.
    QList<QByteArray> ExportEach(const std::vector<Document>& documents, const QString& name);

protected:
    QString FileFilter() const override { return QStringLiteral("PDF files (*.pdf)"); }
    void Write(const PreparedReport& pages, const QString& fileName, const ProgressHandler& progress) override;

private:
    // The documents' pages one after the other.
    void writePages(QPdfWriter& writer, QIODevice& device, const std::vector<const PreparedReport*>& documents,
                    const QString& name, const ProgressHandler& progress);
};

// A text of the document information (title, creator) as the PDF export writes it: UTF-16, high
// byte first, brackets and backslashes escaped (without the byte order mark and the brackets around).
QByteArray PdfInfoText(const QString& text);

// A spreadsheet (.xlsx): the text items of all pages laid out on one sheet by their positions;
// numbers and dates stay numbers and dates with the template's formats.
class XlsxExport : public ReportExport {
protected:
    QString FileFilter() const override { return QStringLiteral("Excel workbooks (*.xlsx)"); }
    void Write(const PreparedReport& pages, const QString& fileName, const ProgressHandler& progress) override;
};

// Paints every page on an open printer (also the preview's printer). False when it cannot start.
bool PrintPages(const PreparedReport& pages, QPrinter& printer, const ProgressHandler& progress = {});

// Prints on the printer the options name, with the print dialog when they say so.
// Returns whether the printer took the pages; when it did not, `why` (when given) says why:
// "printing was cancelled", "no printer is installed", "the printer "X" is not installed", ...
bool PrintReport(const PreparedReport& pages, const PrintOptions& options, OutputUi& ui, QString* why = nullptr);

} // namespace platform::report
