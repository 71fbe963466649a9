/*
 * Turns the destination and e-mail choices of a wizard run into Name=Value lines, and holds the
 * variables through which the wizard and the report window pass those choices and the report's
 * file and title.
 */
#include "scheduledreports/TaskOptions.h"

namespace scheduledreports {

TTaskOptions TaskOptions;
QString ScheduledReportFile;
QString ScheduledReportTitle;

QStringList TaskOptionLines(const TTaskOptions& options)
{
    QString body;
    // The body has to fit into one setting, so line ends become markers: "Hello", "" and "Bye"
    // give "Hello<cr><cr>Bye<cr>".
    for (const QString& line : options.EmailBody)
        body += line.trimmed() + QStringLiteral("<cr>");
    QStringList lines{QStringLiteral("Destination=%1").arg(options.Destination),
                      QStringLiteral("DestinationName=") + options.DestinationName,
                      QStringLiteral("ReportPath=") + options.ReportPath,
                      QStringLiteral("EmailFrom=") + options.EmailFrom,
                      QStringLiteral("EmailTo=") + options.EmailTo,
                      QStringLiteral("Emailcc=") + options.Emailcc,
                      QStringLiteral("Emailbcc=") + options.Emailbcc,
                      QStringLiteral("EmailSubject=") + options.EmailSubject,
                      QStringLiteral("EmailRealName=") + options.EmailRealName,
                      QStringLiteral("EmailBody=") + body};
    static const char* const destinationKeys[] = {"Printer=", "PDF=", "SMTPPDF="};
    // The check keeps the index inside the three-entry table: destination 2 takes entry 1, "PDF=",
    // while 0 or 4 adds no line.
    if (options.Destination >= 1 && options.Destination <= 3)
        lines << QLatin1String(destinationKeys[options.Destination - 1]) + options.DestinationName;
    return lines;
}

} // namespace scheduledreports
