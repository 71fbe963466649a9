/*
 * Keeps a list of company databases as UTF-8 text, one entry per line. Appending loads the list,
 * adds the entry and saves everything again, without looking for duplicates.
 */
#include "desktop/core/CompanyList.h"

#include "maker/SpecialFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace desktop {

QString CompanyListFileName() { return maker::SettingsFolder() + QStringLiteral("CompanyList.dat"); }

QStringList LoadCompanyList(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList companies;
    for (QByteArray line : file.readAll().split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        // Also drops the empty piece that split yields after the final newline.
        if (!line.trimmed().isEmpty())
            companies << QString::fromUtf8(line); // as typed: blanks around an entry stay
    }
    return companies;
}

bool SaveCompanyList(const QString& fileName, const QStringList& companies)
{
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    // QSaveFile replaces the old list only in commit, which returns false if a write failed; until
    // then the former file stays intact.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    for (const QString& company : companies)
        file.write(company.toUtf8() + '\n');
    return file.commit();
}

bool AppendCompany(const QString& fileName, const QString& company)
{
    QStringList companies = LoadCompanyList(fileName);
    companies << company;
    return SaveCompanyList(fileName, companies);
}

} // namespace desktop
