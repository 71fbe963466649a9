/*
 * Registers an ODBC data source for an outside report writer. Register asks first whether the
 * driver is installed, then has ReportDataSourceAttributes turn the connection into one attribute
 * block and passes that block to the driver manager. Failures reach the user as messages only; the
 * caller gets no result.
 */
#include "desktop/core/ReportDataSource.h"

#include "maker/zynTaskDialog.h"
#include "platform/odbc/ODBCLink.h"

namespace desktop {

QByteArray ReportDataSourceAttributes(const ReportDataSourceConnection& connection)
{
    const QString attributes[] = {
        QStringLiteral("DSN=") + kReportDataSourceName,
        QStringLiteral("Description=ZYN719 FB External Report Link"),
        QStringLiteral("Client=") + connection.clientLibrary,
        QStringLiteral("DBNAME=") + connection.database,
        QStringLiteral("Dialect=3"),
        QStringLiteral("USER=") + connection.user,
        QStringLiteral("SAVEDSN"),
    };
    QByteArray bytes;
    // The NUL is appended as a char, since a string literal holding only a NUL would count as
    // empty text and add nothing. The block therefore contains NULs inside it, and its length must
    // come from the QByteArray.
    for (const QString& attribute : attributes)
        bytes += attribute.toUtf8() + '\0';
    return bytes;
}

void ReportDataSourceRegistration::Register(const ReportDataSourceConnection& connection)
{
    using platform::odbc::TODBCLink;
    if (!TODBCLink::DriverInstalled(m_driver)) {
        // The flag silences only the message. The driver is looked for again on every call, so one
        // installed later is used at the next connect.
        if (!m_missingDriverReported)
            maker::ShowTaskMessage(QString(), QStringLiteral("No ODBC driver for external report writers"),
                                   QStringLiteral("The ODBC driver \"%1\" is not installed on this workstation, so the "
                                                  "data source \"%2\" for external report writers was not registered.\r\r"
                                                  "Everything else works as usual. Install the driver to let an external "
                                                  "report writer read the company database.")
                                       .arg(m_driver, kReportDataSourceName),
                                   maker::cbOK, maker::tiWarning, 0);
        m_missingDriverReported = true;
        return;
    }
    const QByteArray attributes = ReportDataSourceAttributes(connection);
    if (TODBCLink::AddDataSource(m_driver, attributes) || TODBCLink::ConfigureDataSource(m_driver, attributes))
        return;
    maker::ShowTaskMessage(QString(), QString(), QStringLiteral("ERROR Creating External reporting ODBC for external report writer"),
                           maker::cbOK, maker::tiInformation, 0);
}

} // namespace desktop
