#pragma once
// What the billing outputs ask of the user, answered as a user would and recorded: files are saved
// where suggested, a printer chosen through the dialog prints into a PDF file, previews are counted
// by their pages, and nothing is opened for real.
#include "platform/report/Output.h"

#include <QPrinter>
#include <QProcess>

class OutputRecorder : public platform::report::OutputUi {
public:
    QString printToPdf; // where a printer chosen in the dialog prints
    QStringList opened;
    int printDialogs = 0;
    int previews = 0;
    int previewPages = 0;

    bool AskPrinter(QPrinter& printer) override
    {
        ++printDialogs;
        if (printToPdf.isEmpty())
            return false;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printToPdf);
        return true;
    }
    void OpenDocument(const QString& fileName) override { opened << fileName; }
    void ShowPreview(platform::report::Report& report) override
    {
        ++previews;
        previewPages += report.PreparedPages().PageCount();
    }
};

// The text of a PDF as pdftotext reads it.
inline QString PdfText(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}
