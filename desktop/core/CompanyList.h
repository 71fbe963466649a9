#pragma once
#include <QString>
#include <QStringList>

namespace desktop {

// The company databases known on this workstation: "CompanyList.dat" in the settings folder, one
// database path (as the server sees it) or alias per line.
QString CompanyListFileName();
QStringList LoadCompanyList(const QString& fileName);
// Writes the list; false when the file cannot be written.
bool SaveCompanyList(const QString& fileName, const QStringList& companies);
// Adds one entry at the end of the file.
bool AppendCompany(const QString& fileName, const QString& company);

} // namespace desktop
