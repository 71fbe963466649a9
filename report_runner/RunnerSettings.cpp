/*
 * Turns a task's data into the runner's settings and derives the database path and the mail body
 * from them. ReadRunnerSettings uses the same bytes twice: the shared reader fills the report
 * part, then the split lines are searched for the runner's own keys.
 */
#include "report_runner/RunnerSettings.h"

#include "scheduledreports/ReportSettingsKeys.h"

namespace runner {

namespace keys = scheduledreports::keys;

RunnerSettings ReadRunnerSettings(const QByteArray& data, const QString& passPhrase)
{
    RunnerSettings s;
    s.report = scheduledreports::ReadReportSettings(data, passPhrase);
    const QStringList lines = scheduledreports::SettingsLines(data);
    const auto value = [&lines](const QString& name) { return scheduledreports::SettingsValue(lines, name); };
    s.pastelLink = value(keys::PastelLink).trimmed();
    s.systemId = value(keys::SystemID);
    s.dataServer = value(keys::DataServer).trimmed();
    s.savePreview = value(keys::SavePreview) == QLatin1String("Yes");
    bool ok = false;
    s.reportId = value(keys::ReportID).trimmed().toLongLong(&ok);
    // toLongLong gives 0 on failure, so -1 keeps a missing number apart from a real 0.
    if (!ok)
        s.reportId = -1;
    s.printer = value(keys::Printer).trimmed();
    s.pdfFolder = value(keys::Pdf).trimmed();
    s.smtpPdfFolder = value(keys::SmtpPdf).trimmed();
    s.xlsFolder = value(keys::Xls).trimmed();
    s.xlsSmtpFolder = value(keys::XlsSmtp).trimmed();
    for (const QString& line : lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // At least one character must stand between prefix and "=": "dlg_=x" is skipped,
        // "dlg_Ed=5" gives "ed" with "5".
        if (eq > keys::DialogPrefix.size() && line.startsWith(keys::DialogPrefix, Qt::CaseInsensitive)) {
            const QString control = line.mid(keys::DialogPrefix.size(), eq - keys::DialogPrefix.size()).toLower();
            // The first line for a control wins; later ones are ignored.
            if (!s.dialogValues.contains(control))
                s.dialogValues.insert(control, line.mid(eq + 1));
        }
    }
    // Only the success flag is kept; the number itself is dropped.
    value(keys::Variables).trimmed().toInt(&s.hasVariableCount);
    return s;
}

QString ConnectionPath(const RunnerSettings& settings)
{
    const QString location = settings.report.connection.location.trimmed();
    // "host:path" and "host/port:path" name their server; so does a Windows drive path ("C:\...")
    // only by accident, which is why a one-letter part before ":" does not count.
    const qsizetype colon = location.indexOf(QLatin1Char(':'));
    // With DataServer "srv", "C:\db" (colon at 1) becomes "srv:C:\db", while "host:db" (colon at
    // 4) stays as it is.
    const bool namesServer = colon > 1;
    if (settings.dataServer.isEmpty() || namesServer)
        return location;
    return settings.dataServer + QLatin1Char(':') + location;
}

QString EmailBodyText(const RunnerSettings& settings)
{
    return settings.report.options.EmailBody.join(QStringLiteral("\r\n"));
}

} // namespace runner
