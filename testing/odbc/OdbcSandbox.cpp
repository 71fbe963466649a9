/*
 * Redirects the ODBC installer and driver manager to a temporary folder by environment variables,
 * then registers the SQLite driver there. All of this happens in the constructor, on the first
 * call of Instance(). The static SQLiteConnectString does not trigger it, so Instance() has to be
 * called before a test connects.
 */
#include "testing/odbc/OdbcSandbox.h"

#include <QFile>
#include <odbcinst.h>
#include <stdexcept>

namespace testing_support {

OdbcSandbox& OdbcSandbox::Instance()
{
    static OdbcSandbox sandbox;
    return sandbox;
}

OdbcSandbox::OdbcSandbox()
{
    if (!m_dir.isValid())
        throw std::runtime_error("no temporary folder for the ODBC configuration");
    const QByteArray folder = QFile::encodeName(m_dir.path());
    qputenv("ODBCSYSINI", folder);
    qputenv("ODBCINI", folder + "/user-odbc.ini");
    for (const char* name : {"/odbcinst.ini", "/odbc.ini", "/user-odbc.ini"}) {
        QFile file(m_dir.path() + QLatin1String(name));
        if (!file.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write the ODBC configuration");
    }
    RegisterSQLiteDriver(SQLiteDriver(), 2);
}

void OdbcSandbox::RegisterSQLiteDriver(const QString& description, int fileUsage)
{
    // The installer takes a list of strings that each end in a null, closed by one more null: "ZYN
    // SQLite3", "Driver=...", "Setup=...", "FileUsage=2", then the empty end. A negative fileUsage
    // leaves that keyword out.
    QByteArray entry = description.toUtf8() + '\0' + "Driver=" ZYN_SQLITE_ODBC_DRIVER + '\0' + "Setup=" ZYN_SQLITE_ODBC_DRIVER + '\0';
    if (fileUsage >= 0)
        entry += "FileUsage=" + QByteArray::number(fileUsage) + '\0';
    entry += '\0';
    char path[1024] = {};
    WORD pathLength = 0;
    DWORD usageCount = 0;
    const QByteArray target = QFile::encodeName(m_dir.path());
    if (!SQLInstallDriverEx(entry.constData(), target.constData(), path, sizeof path, &pathLength, ODBC_INSTALL_COMPLETE,
                            &usageCount))
        throw std::runtime_error("the SQLite ODBC driver could not be registered");
}

void OdbcSandbox::RemoveDataSource(const QString& name)
{
    // False when there was none, which is fine.
    SQLRemoveDSNFromIni(name.toUtf8().constData());
}

QString OdbcSandbox::SQLiteConnectString(const QString& databaseFile)
{
    // Both values go into one arg() call, which replaces in a single pass, so a "%1" within the
    // file name stays as it is.
    return QStringLiteral("DRIVER={%1};Database=%2").arg(SQLiteDriver(), databaseFile);
}

} // namespace testing_support
