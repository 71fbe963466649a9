#pragma once
#include <QString>

namespace palladium {

// How this installation reaches the ledger database: the section [Palladium] of
// "zyntbpalladium.ini" in the settings folder.
//   Driver=FreeTDS             ODBC driver description. A driver of a file database (file usage 1
//                              or 2, the SQLite driver in tests) opens the company database setting
//                              as its file; any other is spoken to as FreeTDS.
//   TaxObjectFile=/path/IMGTAXOBJ.bin   the tax-line object every invoice line carries (it belongs
//                              to the ledger product); without it nothing is posted.
//   LockTimeout=30             seconds a posting run waits for another workstation's run.
//   QueryTimeout=30            seconds any statement may run before the driver cancels it, so that
//                              a ledger that stops answering fails the member instead of hanging.
struct ServerSettings {
    QString driver = QStringLiteral("FreeTDS");
    QString taxObjectFile;
    int lockTimeoutSeconds = 30;
    int queryTimeoutSeconds = 30;
};

QString ServerSettingsFile();
// The settings of `iniFile`; a missing file or key keeps the default.
ServerSettings ReadServerSettings(const QString& iniFile = ServerSettingsFile());

} // namespace palladium
