// Start of the desktop program up to a logged-in main window, driven as a user would: the company
// list (Open Company...), the log-in window (user and password, Login).
//   BM_StartToLoggedIn/existing: a fresh company database is already listed.
//   BM_StartToLoggedIn/first:    first start on the embedded engine: the company list is empty,
//                                so the default company is created from the creation script first.
#include "desktop/core/CompanyList.h"
#include "desktop/core/CreateDatabase.h"
#include "desktop/core/FBDefaultLibrary.h"
#include "desktop/core/SettingsFile.h"
#include "desktop/core/ufbData.h"
#include "desktop/core/views/ufrmDesktop.h"
#include "desktop/core/views/ufrmLogin.h"
#include "desktop/core/views/ufrmOpenData.h"

#include "maker/SpecialFolders.h"
#include "platform/firebird/Query.h"
#include "testing/TestPaths.h"
#include "testing/firebird/TempDatabase.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include "testing/ui/WindowTesting.h"

#include <benchmark/benchmark.h>

using namespace desktop;
using testing_support::TempDatabase;

namespace {

// A workstation whose settings name the administrator and an update folder without an update.
void prepareWorkstation(const QTemporaryDir& xdg, const QTemporaryDir& updates)
{
    qputenv("XDG_DATA_HOME", xdg.path().toLocal8Bit());
    FBServerAddress.clear();
    FBAdminUser = TempDatabase::user();
    FBAdminPassword = TempDatabase::password();
    AutoUpdateFolder = updates.path();
    BroadcastPort = -1; // presence off
    QDir().mkpath(maker::SettingsFolder());
    SaveConnectionSettings(SettingsFileName());
}

void addSettingsAndAdministrator(const QString& path)
{
    platform::firebird::Database db;
    db.Connect(path, TempDatabase::user(), TempDatabase::password());
    platform::firebird::Transaction tr(db, platform::firebird::TransactionKind::Write);
    for (const char* sql : {"INSERT INTO SYSTEMOPT (ID, DBVERSION, APVERSION) VALUES (1, '39.0', '0.0.0.0')",
                            "INSERT INTO ZYNUSERS (CRMID, FULLNAME, ENABLED) VALUES ('SYSDBA', 'System User', 1)"}) {
        platform::firebird::Query q(db, tr, sql);
        q.ExecQuery();
    }
    tr.Commit();
}

// From the main window's creation to the accepted log-in.
void startToLoggedIn(benchmark::State& state)
{
    TfbData data;
    TfrmDesktop window;
    // The dialogs are answered as soon as they show: 1 ms checks keep the wait out of the figure.
    testing_support::WhenModal<TfrmOpenData>(
        &window, [](TfrmOpenData* open) { QTest::mouseClick(open->btnOpen, Qt::LeftButton); }, 1);
    testing_support::WhenModal<TfrmLogin>(&window, [](TfrmLogin* login) {
        login->edtUserID->setText("SYSDBA");
        login->edtPWD->setText(TempDatabase::password());
        QTest::mouseClick(login->findChild<QPushButton*>("btnLogin"), Qt::LeftButton);
    }, 1);
    window.show();
    if (!QTest::qWaitFor([&] { return data.Connected() && !QApplication::activeModalWidget(); }, 60000))
        state.SkipWithError("no log-in");
    state.PauseTiming();
    window.close();
    state.ResumeTiming();
}

void BM_StartToLoggedIn_Existing(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir xdg, updates;
        prepareWorkstation(xdg, updates);
        const TempDatabase company = TempDatabase::Company();
        addSettingsAndAdministrator(company.path());
        SaveCompanyList(CompanyListFileName(), {company.path()});
        state.ResumeTiming();
        startToLoggedIn(state);
    }
}

void BM_StartToLoggedIn_FirstStart(benchmark::State& state)
{
    const QString script = QDir(testing_support::SourceDir()).filePath("sqlscript/SQLScript.sql");
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir xdg, updates;
        prepareWorkstation(xdg, updates);
        // The default company is made from the creation script in the program folder.
        const QString programScript = maker::AppFolder() + "sqlscript/SQLScript.sql";
        QDir().mkpath(maker::AppFolder() + "sqlscript");
        QFile::remove(programScript); // this build's script, never one an older build left there
        QFile::copy(script, programScript);
        state.ResumeTiming();
        startToLoggedIn(state);
    }
}

BENCHMARK(BM_StartToLoggedIn_Existing)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_StartToLoggedIn_FirstStart)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
