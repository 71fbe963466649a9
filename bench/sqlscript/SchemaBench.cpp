// How long a new company database takes to make from the creation script, and how long the
// upgrade takes from the version 1.0 fixture to the current version. Both on the embedded engine.
#include "desktop/core/SchemaUpgrade.h"
#include "platform/firebird/Database.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Script.h"
#include "platform/firebird/Transaction.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace platform::firebird;

namespace {

const QString kUser = QStringLiteral("SYSDBA");
const QString kPassword = QStringLiteral("masterkey");

QString sourceText(const QString& relative)
{
    // ZYN_SOURCE_DIR from the environment wins over the path compiled in, so one binary can run
    // against another source tree.
    QFile f(QDir(qEnvironmentVariable("ZYN_SOURCE_DIR", QStringLiteral(ZYN_SOURCE_DIR_DEFAULT))).filePath(relative));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        throw std::runtime_error("cannot read " + relative.toStdString());
    return QString::fromUtf8(f.readAll());
}

// Each call opens its own read transaction, so it sees whatever was committed before the call.
QString readVersion(Database& db)
{
    Transaction tr(db, TransactionKind::Read);
    Query q(db, tr, "SELECT DBVERSION FROM SYSTEMOPT");
    q.ExecQuery();
    return q.FieldByName("DBVERSION").AsString();
}

bool columnExists(Database& db, const QString& field, const QString& table)
{
    Transaction tr(db, TransactionKind::Read);
    // Firebird stores unquoted names in upper case and the match is exact, so callers must pass
    // both names that way.
    Query q(db, tr,
            "SELECT RDB$FIELD_NAME FROM RDB$RELATION_FIELDS WHERE RDB$FIELD_NAME = :F AND RDB$RELATION_NAME = :T");
    q.SetParam("F", field);
    q.SetParam("T", table);
    q.ExecQuery();
    return !q.Eof();
}

void CreateCompanyDatabase(benchmark::State& state)
{
    const QString script = sourceText("sqlscript/SQLScript.sql");
    for (auto _ : state) {
        // A new directory each pass means Create finds no earlier company.fdb. It is declared
        // before db, so it is removed only after db is gone. Both steps count in the time.
        QTemporaryDir dir;
        Database db;
        db.Create(dir.filePath("company.fdb"), kUser, kPassword);
        RunScript(db, script);
        db.Disconnect();
    }
}

void UpgradeVersionOneToCurrent(benchmark::State& state)
{
    QTemporaryDir templateDir;
    const QString templatePath = templateDir.filePath("v1.fdb");
    {
        // The block ends db's life before the loop copies the file, as copying a database still
        // being written can give a broken copy.
        Database db;
        db.Create(templatePath, kUser, kPassword);
        RunScript(db, sourceText("sqlscript/upgrade-1.0.sql"));
    }
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        const QString path = dir.filePath("company.fdb");
        QFile::copy(templatePath, path);
        // The copy takes over the template's permissions, and the embedded engine needs to write
        // to the file as this process's user.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        // admin carries the upgrade while user answers its questions about columns and version, so
        // those answers show only what admin has committed.
        Database admin, user;
        admin.Connect(path, kUser, kPassword);
        user.Connect(path, kUser, kPassword);
        state.ResumeTiming();

        desktop::SchemaUpgrade upgrade(
            admin, [&](const QString& f, const QString& t) { return columnExists(user, f, t); },
            [&] { return readVersion(user); }, [](const QString&) {});
        if (!upgrade.Run())
            state.SkipWithError("upgrade failed");
    }
}

} // namespace

// Wall time is measured because waiting for the disk would not show in CPU time.
BENCHMARK(CreateCompanyDatabase)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(UpgradeVersionOneToCurrent)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK_MAIN();
