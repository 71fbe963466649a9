#pragma once
#include <QString>
#include <QStringList>

namespace scheduledreports {

// The destination and e-mail choices of the last scheduled-report wizard run, handed back to
// the report window that opened the wizard.
struct TTaskOptions {
    int Destination = 0; // 1 printer, 2 PDF file in a folder, 3 PDF sent by e-mail
    QString DestinationName; // printer name, PDF folder or the e-mail description
    QString ReportPath;      // the shared report folder with a trailing separator
    QString EmailFrom;
    QString EmailTo;
    QString Emailcc;
    QString Emailbcc;
    QString EmailSubject;
    QStringList EmailBody;   // the message, line by line
    QString EmailRealName;
};

// The wizard's last choices; they stay until the next wizard run.
extern TTaskOptions TaskOptions;
// The template file and the title of the report about to be scheduled, set by the report window
// before it opens the wizard.
extern QString ScheduledReportFile;
extern QString ScheduledReportTitle;

// The scheduled report settings lines of the options, in this order: "Destination=",
// "DestinationName=", "ReportPath=", "EmailFrom=", "EmailTo=", "Emailcc=", "Emailbcc=",
// "EmailSubject=", "EmailRealName=", "EmailBody=" (every body line trimmed and followed by
// "<cr>"), then "Printer=", "PDF=" or "SMTPPDF=" with the destination name for destination 1, 2
// or 3 (no line for another destination).
QStringList TaskOptionLines(const TTaskOptions& options);

} // namespace scheduledreports
