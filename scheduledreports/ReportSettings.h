#pragma once
#include "scheduledreports/TaskOptions.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace scheduledreports {

// The scheduled report settings: what a report window stores as its task's data so that the report
// runner can produce the same report later on its own. The key names are in ReportSettingsKeys.h.
//
//   ReportSettings s;                       // filled by the window from its queries and report
//   const QByteArray data = ReportSettingsText(WriteReportSettings(s, passPhrase));
//   ...                                     // the task keeps the bytes
//   const ReportSettings back = ReadReportSettings(data, passPhrase);   // in the runner
//
// A dataset is a select statement with its :NAME parameters and the name the template knows it
// by; the runner opens it as a template query of that name, so the report needs nothing of the
// window. Parameter values are texts: dates "yyyy-mm-dd", date-times "yyyy-mm-dd hh:mm:ss".

struct ReportConnection {
    QString location;      // the database (server:path or path)
    QString userName;
    QString password;      // stored enciphered with EncryptText
    QString clientLibrary;
};

struct ReportParameter {
    QString name;
    QString value;
};

struct ReportVariable {
    QString name;
    QString value; // an expression text ('O''Brien', 12.5)
};

struct ReportDataset {
    QString name; // the dataset's name in the template ("dbActivity")
    QString sql;  // one line (see JoinSqlLines)
    std::vector<ReportParameter> params;
};

struct ReportSettings {
    ReportConnection connection;
    TTaskOptions options;
    bool userReport = false; // the datasets are the queries of a user's own template
    std::vector<ReportDataset> datasets;
    std::vector<ReportVariable> variables;
};

bool operator==(const ReportParameter& a, const ReportParameter& b);
bool operator==(const ReportVariable& a, const ReportVariable& b);
bool operator==(const ReportDataset& a, const ReportDataset& b);

// The lines of the settings, in the order the runner's reader expects. A value holding a line
// break cannot be stored and raises EZYNError naming its key (the select text and the e-mail body
// are joined into one line beforehand).
QStringList WriteReportSettings(const ReportSettings& settings, const QString& passPhrase);
// The lines as the task keeps them: code-page bytes, every line ended by CR LF.
QByteArray ReportSettingsText(const QStringList& lines);

// Reads the settings back; what follows the last line break is ignored. The password may be enciphered (EncryptText) or, as older tasks kept
// it, scrambled (ScrambleText). Raises EZYNError naming the key when "Destination" or a dataset's
// parameter count is missing or not a number, and when a count (datasets, parameters, variables)
// is larger than the settings the text holds; missing variables give none.
ReportSettings ReadReportSettings(const QByteArray& text, const QString& passPhrase);
// The value of a name (matched without regard to case) in Name=Value lines; empty when missing.
QString SettingsValue(const QStringList& lines, const QString& name);
// The lines of a stored text. Like ReadReportSettings it ignores what follows the last line break.
QStringList SettingsLines(const QByteArray& text);

// A select text as one line: every line trimmed and followed by one blank.
QString JoinSqlLines(const QString& sql);
// A parameter's value as stored: null empty, dates and times in the fixed forms above, numbers
// in the C locale, anything else as its text.
QString ParamValueText(const QVariant& value);

} // namespace scheduledreports
