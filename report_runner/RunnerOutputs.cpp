/*
 * Delivers one loaded report to the printer, to a file, or to a file that is then mailed.
 * OutputReport checks the destination and picks the branch; the four file destinations share
 * Export and differ only in their FileDestination and exporter. Export writes to the path of an
 * OutputFile and gives the result its final name last, so Mail attaches a finished file. Failures
 * found here and exceptions while mailing are logged and give false, while exceptions from
 * preparing, printing or exporting pass to the caller.
 */
#include "report_runner/RunnerOutputs.h"

#include "report_runner/OutputFile.h"
#include "report_runner/OutputFileName.h"
#include "report_runner/ReportRun.h"
#include "report_runner/RunnerLog.h"
#include "report_runner/RunnerSettings.h"

#include "platform/report/Output.h"
#include "platform/report/Report.h"

#include <QFileInfo>
#include <exception>
#include <memory>

namespace runner {

namespace {

struct FileDestination {
    QString folder;
    QString prefix;
    QString extension;
    bool mail;
};

// The default case stands for dXlsMail alone, because OutputReport turns other values away first.
// The prefix tells the uses apart: "zyn_" for files that are kept, "eml_" for mailed ones.
FileDestination FileDestinationOf(const RunnerSettings& s, int destination)
{
    switch (destination) {
    case dPdf: return {s.pdfFolder, QStringLiteral("zyn_"), QStringLiteral(".pdf"), false};
    case dPdfMail: return {s.smtpPdfFolder, QStringLiteral("eml_"), QStringLiteral(".pdf"), true};
    case dXls: return {s.xlsFolder, QStringLiteral("zyn_"), QStringLiteral(".xlsx"), false};
    default: return {s.xlsSmtpFolder, QStringLiteral("eml_"), QStringLiteral(".xlsx"), true};
    }
}

bool Print(OutputRun& run)
{
    // PrintReport works on the prepared pages, so this has to come first.
    run.report.Prepare();
    platform::report::PrintOptions options = run.report.Print();
    options.printerName = run.settings.printer;
    // The run is unattended, so a print dialog would wait for an answer that never comes.
    options.showDialog = false;
    platform::report::OutputUi headless;
    if (platform::report::PrintReport(run.report.PreparedPages(), options, headless))
        return true;
    run.log.Error(QStringLiteral("The report %1 could not be printed on the printer \"%2\"")
                      .arg(run.reportFile, options.printerName));
    return false;
}

// Exports into the destination's folder; the file written, or empty when nothing was written.
QString Export(OutputRun& run, const FileDestination& d, bool pdf)
{
    if (d.folder.isEmpty()) {
        run.log.Error(QStringLiteral("The task names no output folder for the report %1; nothing is written").arg(run.reportFile));
        return {};
    }
    if (!QFileInfo(d.folder).isDir()) {
        run.log.Error(QStringLiteral("The output folder %1 does not exist; nothing is written").arg(d.folder));
        return {};
    }
    const QString reportName = QFileInfo(run.reportFile).fileName();
    // Starts from the template's file name on each call, so a repeated try does not build on the
    // name made before. Place() receives it too and can ask for another name.
    const auto nextFree = [&](QString& name) {
        name = reportName;
        return MakeOutputFileName(name, d.prefix, d.folder, d.extension, run.ports.now);
    };
    const auto noFreeName = [&] {
        run.log.Error(QStringLiteral("No free file name is left for the report %1 in %2; nothing is written")
                          .arg(run.reportFile, d.folder));
        return QString();
    };
    QString fileName;
    // Asked before the report is prepared, so a folder with no free name costs no export.
    if (!nextFree(fileName))
        return noFreeName();
    OutputFile out(d.folder);
    if (out.Path().isEmpty()) {
        run.log.Error(QStringLiteral("The report %1 cannot be written into %2: %3; nothing is written")
                          .arg(run.reportFile, d.folder, out.Error()));
        return {};
    }
    std::unique_ptr<platform::report::ReportExport> exporter;
    if (pdf)
        exporter = std::make_unique<platform::report::PdfExport>();
    else
        exporter = std::make_unique<platform::report::XlsxExport>();
    // The export goes to the OutputFile's path, not to fileName, which is only taken by Place()
    // afterwards.
    exporter->Options() = {out.Path(), false, false, false};
    run.report.Prepare();
    platform::report::OutputUi headless;
    exporter->Export(run.report.PreparedPages(), headless);
    if (!out.Place(fileName, nextFree)) {
        // A refusal without an error text means that the names ran out; with a text, the reason is
        // logged.
        if (out.Error().isEmpty())
            return noFreeName();
        run.log.Error(QStringLiteral("The report %1 cannot be put in place in %2: %3; nothing is written")
                          .arg(run.reportFile, d.folder, out.Error()));
        return {};
    }
    return fileName;
}

bool Mail(OutputRun& run, const QString& file, int oauthPort)
{
    // Building the message is inside the try as well, so an exception there is logged like one
    // from sending.
    try {
        const platform::mail::MailMessage message = ReportMessage(run.settings, file, run.ports.now());
        SendReportMessage(run.database, run.read, run.write, message, oauthPort, run.ports.mail);
        return true;
    } catch (const std::exception& e) {
        run.log.Error(QStringLiteral("The report %1 could not be sent (%2 stays in its folder): %3")
                          .arg(run.reportFile, file, QString::fromUtf8(e.what())));
        return false;
    }
}

} // namespace

bool OutputReport(OutputRun& run)
{
    const int destination = run.settings.report.options.Destination;
    if (destination == dPrint)
        return Print(run);
    // The printer, 1, is already handled. Values such as 0 or 6 must stop here, since
    // FileDestinationOf would treat them as a mailed spreadsheet.
    if (destination < dPdf || destination > dXlsMail) {
        run.log.Error(QStringLiteral("The task's destination %1 is none of 1 to 5; nothing is output").arg(destination));
        return false;
    }
    const FileDestination d = FileDestinationOf(run.settings, destination);
    // A port that cannot be read logs an error but does not stop the run, so the log can show a
    // failure even when this function returns true.
    const int oauthPort = d.mail ? GetOAuthPortNo(run.database, run.read, run.log) : 0;
    const QString file = Export(run, d, destination == dPdf || destination == dPdfMail);
    if (file.isEmpty())
        return false;
    return !d.mail || Mail(run, file, oauthPort);
}

} // namespace runner
