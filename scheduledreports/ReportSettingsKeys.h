#pragma once
#include <QString>

namespace scheduledreports::keys {

// The names of the scheduled report settings: the Name=Value lines a report window stores as the
// data of its scheduled task and the report runner reads back. Both sides use only these names.
//
// Connection of the report's data (the password enciphered, see ReportSettings.h):
inline const QString DataLocation = QStringLiteral("DataLocation");
inline const QString DataUserName = QStringLiteral("DataUserName");
inline const QString DataPassword = QStringLiteral("DataPasssword"); // spelled with three s, as stored
inline const QString DataClientDll = QStringLiteral("DataClientDll");
// Destination and e-mail (written by TaskOptionLines):
inline const QString Destination = QStringLiteral("Destination");
inline const QString DestinationName = QStringLiteral("DestinationName");
inline const QString ReportPath = QStringLiteral("ReportPath");
inline const QString EmailFrom = QStringLiteral("EmailFrom");
inline const QString EmailTo = QStringLiteral("EmailTo");
inline const QString Emailcc = QStringLiteral("Emailcc");
inline const QString Emailbcc = QStringLiteral("Emailbcc");
inline const QString EmailSubject = QStringLiteral("EmailSubject");
inline const QString EmailRealName = QStringLiteral("EmailRealName");
inline const QString EmailBody = QStringLiteral("EmailBody");
inline const QString BodyLineEnd = QStringLiteral("<cr>");
inline const QString Printer = QStringLiteral("Printer");
inline const QString Pdf = QStringLiteral("PDF");
inline const QString SmtpPdf = QStringLiteral("SMTPPDF");

// Read by the report runner only; no window of this program writes them (a task made by other
// means may carry them):
inline const QString PastelLink = QStringLiteral("PastelLink");   // Pastel company folder for report functions
inline const QString SystemID = QStringLiteral("SystemID");       // PASTELCOMPANY row of the server swap
inline const QString DataServer = QStringLiteral("DataServer");   // server of a DataLocation without one
inline const QString SavePreview = QStringLiteral("SavePreview"); // "Yes": keep the prepared report
inline const QString ReportID = QStringLiteral("ReportID");       // REPORTHISTORY's report id
inline const QString Xls = QStringLiteral("XLS");                 // spreadsheet folder (destination 4)
inline const QString XlsSmtp = QStringLiteral("XLSSMTP");         // spreadsheet folder (destination 5)
inline const QString DialogPrefix = QStringLiteral("dlg_");       // "dlg_<control>": a dialog control's value

// Datasets of a report window. The first dataset's keys carry no number, dataset k (1, 2, 3) has
// "_k" appended; "RepDBNo" gives the number of datasets when there is more than one.
inline const QString DatasetCount = QStringLiteral("RepDBNo");
inline const QString ParamCount = QStringLiteral("ParamCount"); // parameters 0 .. ParamCount-1
inline const QString Sql = QStringLiteral("SQL");
inline const QString ParamName = QStringLiteral("Param");
inline const QString ParamValue = QStringLiteral("VParam");
inline const QString DatasetName = QStringLiteral("repDB");

// Report variables: "Variables" is the index of the last one (count - 1, -1 for none), then the
// pairs "Var_i" (value, an expression text) and "VName_i" for i = 0 .. Variables.
inline const QString Variables = QStringLiteral("Variables");
inline const QString VariableValue = QStringLiteral("Var");
inline const QString VariableName = QStringLiteral("VName");

// User reports: "User_Report=Yes", then per template query k = 0, 1, ...: "User_ParamCount_k",
// "User_SQL_k", "User_Param_k_i", "User_VParam_k_i" and "User_repDB_k" (the query's name).
inline const QString UserReport = QStringLiteral("User_Report");
inline const QString UserPrefix = QStringLiteral("User_");

// "base" for dataset 0 of a report window, "base_k" for dataset k.
inline QString DatasetKey(const QString& base, int k)
{
    return k == 0 ? base : base + QLatin1Char('_') + QString::number(k);
}

// "base_i" for dataset 0 of a report window, "base_k_i" for dataset k.
inline QString IndexedKey(const QString& base, int k, int i)
{
    return DatasetKey(base, k) + QLatin1Char('_') + QString::number(i);
}

// User-report keys always carry the query's number: "User_base_k", "User_base_k_i".
inline QString UserKey(const QString& base, int k) { return UserPrefix + base + QLatin1Char('_') + QString::number(k); }
inline QString UserKey(const QString& base, int k, int i) { return UserKey(base, k) + QLatin1Char('_') + QString::number(i); }

} // namespace scheduledreports::keys
