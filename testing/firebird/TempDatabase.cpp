/*
 * Makes Firebird database files for tests, each in a temporary folder of its own. The private
 * constructor only picks the path; Empty() has the engine create a database there, while Company()
 * copies in a template that the first call builds from the SQL script. Tests then attach through
 * connect(), with the same log-in that created the file.
 */
#include "testing/firebird/TempDatabase.h"

#include "platform/firebird/FbError.h"
#include "platform/firebird/Script.h"
#include "testing/TestPaths.h"

#include <QDir>
#include <QFile>
#include <QTextStream>
#include <mutex>
#include <stdexcept>

namespace testing_support {

namespace {

QString sourceFile(const QString& relative) { return QDir(SourceDir()).filePath(relative); }

// Test databases need no forced writes: nothing in them has to survive a power cut.
platform::firebird::Database::CreateOptions throwAway()
{
    platform::firebird::Database::CreateOptions options;
    options.forcedWrites = false;
    return options;
}

QString readText(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        throw std::runtime_error(("Cannot read " + path).toStdString());
    return QString::fromUtf8(f.readAll());
}

} // namespace

TempDatabase::TempDatabase() : m_dir(std::make_unique<QTemporaryDir>())
{
    if (!m_dir->isValid())
        throw std::runtime_error("Cannot create a temporary folder");
    // Only the name is fixed here. The file must not exist yet, because QFile::copy in Company()
    // refuses to overwrite one.
    m_path = m_dir->filePath(QStringLiteral("company.fdb"));
}

void TempDatabase::connect(platform::firebird::Database& db) const { db.Connect(m_path, user(), password()); }

TempDatabase TempDatabase::Empty()
{
    TempDatabase t;
    platform::firebird::Database db;
    db.Create(t.m_path, user(), password(), throwAway());
    return t;
}

TempDatabase TempDatabase::Company()
{
    static std::once_flag once;
    static QTemporaryDir templateDir;
    static QString templatePath = templateDir.filePath(QStringLiteral("template.fdb"));
    // The Database lives only inside the lambda, so it is gone before the template is copied.
    // Threads that arrive meanwhile wait in call_once until the script has run.
    std::call_once(once, [] {
        platform::firebird::Database db;
        db.Create(templatePath, user(), password(), throwAway());
        platform::firebird::RunScript(db, readText(sourceFile(QStringLiteral("sqlscript/SQLScript.sql"))));
    });
    TempDatabase t;
    if (!QFile::copy(templatePath, t.m_path))
        throw std::runtime_error("Cannot copy the template company database");
    QFile::setPermissions(t.m_path, QFile::ReadOwner | QFile::WriteOwner);
    return t;
}

} // namespace testing_support
