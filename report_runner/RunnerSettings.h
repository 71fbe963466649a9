#pragma once
#include "scheduledreports/ReportSettings.h"

#include <QByteArray>
#include <QMap>
#include <QString>

namespace runner {

// Everything a scheduled task's data tells the runner: the settings the report windows write (read
// with the shared reader) and the keys only the runner knows (ReportSettingsKeys.h).
struct RunnerSettings {
    scheduledreports::ReportSettings report;
    QString pastelLink;  // Pastel company folder for the report functions
    QString systemId;    // PASTELCOMPANY row of the server swap
    QString dataServer;  // server for a DataLocation that names none
    bool savePreview = false; // "SavePreview" exactly "Yes"
    qint64 reportId = -1;     // -1 when missing or not a number
    // Printer name (destination 1) or output folder (2 to 5), trimmed.
    QString printer, pdfFolder, smtpPdfFolder, xlsFolder, xlsSmtpFolder;
    // "dlg_<control>" values by the control's name in lower case.
    QMap<QString, QString> dialogValues;
    // Whether "Variables" holds a number (how many variables there are).
    bool hasVariableCount = false;
};

// Reads the task's data (bytes as the task keeps them). Raises EZYNError naming the key when
// "Destination" or a dataset's parameter count is missing or not a number.
RunnerSettings ReadRunnerSettings(const QByteArray& data, const QString& passPhrase);

// The database to connect to: DataLocation, with DataServer in front when the location names no server.
QString ConnectionPath(const RunnerSettings& settings);

// The message body: the lines of "EmailBody" joined by CR LF.
QString EmailBodyText(const RunnerSettings& settings);

} // namespace runner
