#include "RunnerFixture.h"

#include "report_runner/RunnerLog.h"

#include "maker/ZYNCommon.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <memory>
#include <random>
#include <thread>
#include <vector>

// The program as the schedule service or cron starts it: no display, the user's folders only.
TEST(Program, FailuresGoToTheUsersLogFolderAndTheExitCode)
{
    const struct {
        QStringList arguments;
        const char* logged;
    } cases[] = {
        {{}, "ERROR: No scheduled task was named"},
        {{QStringLiteral("No such task")}, "ERROR: No scheduled task is named \"No such task\""},
    };
    for (const auto& c : cases) {
        QTemporaryDir home;
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("DISPLAY"));
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(ZYNREPRUN_PATH), c.arguments);
        ASSERT_TRUE(program.waitForFinished(60000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 1);
        EXPECT_TRUE(QString::fromUtf8(program.readAllStandardError()).contains(QLatin1String(c.logged)));
        // The log folder did not exist: it is made.
        QFile log(home.filePath(QStringLiteral("data/ZYN Tolvan/")) + runner::RunLog::FileName());
        ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << log.fileName().toStdString();
        const QString text = QString::fromUtf8(log.readAll());
        EXPECT_TRUE(text.startsWith(QStringLiteral(".:: zynreprun.log file created ::."))) << text.toStdString();
        EXPECT_TRUE(text.contains(QLatin1String(c.logged))) << text.toStdString();
        // The log and its folder are the user's alone.
        const QFile::Permissions anyone = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                          QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther |
                                          QFile::ExeOther;
        EXPECT_EQ(log.permissions() & anyone, QFile::ReadOwner | QFile::WriteOwner);
        EXPECT_EQ(QFile::permissions(home.filePath(QStringLiteral("data/ZYN Tolvan"))) & anyone,
                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

namespace {

using runner_tests::RunnerFixture;

// The program run by a task of the user's own store: a home folder with that store, the task saved
// with the password in the scrambled form older tasks keep (no pass phrase involved).
class ProgramRun : public RunnerFixture {
protected:
    void SetUp() override
    {
        RunnerFixture::SetUp();
        SaveUserTask(QStringLiteral("Runner rows"), WindowSettings());
        db.Disconnect(); // the program opens the database through its own embedded engine
    }

    // `extra`: lines of the runner's own keys.
    void SaveUserTask(const QString& name, const scheduledreports::ReportSettings& settings, const QStringList& extra = {})
    {
        QStringList lines = scheduledreports::WriteReportSettings(settings, runner_tests::kPhrase) + extra;
        for (QString& line : lines) {
            if (line.startsWith(QLatin1String("DataPasssword=")))
                line = QStringLiteral("DataPasssword=") + maker::ScrambleText(testing_support::TempDatabase::password());
        }
        platform::scheduler::TaskStore userStore(home.filePath(QStringLiteral("data/ZYN Tolvan/ZYN719/Tasks")));
        platform::scheduler::TaskDefinition d;
        d.name = name;
        d.description = templateFile;
        d.data = scheduledreports::ReportSettingsText(lines);
        userStore.save(QStringLiteral("\\"), d);
    }

    // Starts the program on the task, as the schedule service does.
    void Start(QProcess& p, const QString& program = QStringLiteral(ZYNREPRUN_PATH))
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("DISPLAY"));
        for (auto it = environment.cbegin(); it != environment.cend(); ++it)
            env.insert(it.key(), it.value());
        p.setProcessEnvironment(env);
        p.start(program, {task});
    }

    QString LogText() const
    {
        QFile log(home.filePath(QStringLiteral("data/ZYN Tolvan/")) + runner::RunLog::FileName());
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }

    int Run(const QString& program, QString* errors)
    {
        QProcess p;
        Start(p, program);
        EXPECT_TRUE(p.waitForFinished(120000));
        *errors = QString::fromUtf8(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    QTemporaryDir home;
    QString task = QStringLiteral("Runner rows");
    QMap<QString, QString> environment; // set for the program besides the user's folders
};

} // namespace

// The program finds the task and hands it to its run library, which lays the report out into a PDF.
TEST_F(ProgramRun, ATaskRunsThroughTheRunLibraryIntoItsPdf)
{
    QString errors;
    ASSERT_EQ(Run(QStringLiteral(ZYNREPRUN_PATH), &errors), 0) << errors.toStdString();
    ASSERT_EQ(outFiles().size(), 1);
    const QString text = PdfText(QDir(outFolder()).filePath(outFiles().first()));
    EXPECT_TRUE(text.contains(QLatin1String("Heading Scheduled heading"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("Row 10"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QLatin1String("Row 09"))) << text.toStdString();
}

// A program without its run library beside it says so, and runs nothing.
TEST_F(ProgramRun, AMissingRunLibraryIsLoggedAndRunsNothing)
{
    QTemporaryDir alone;
    const QString program = alone.filePath(QStringLiteral("zynreprun"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZYNREPRUN_PATH), program));
    QString errors;
    EXPECT_EQ(Run(program, &errors), 1);
    EXPECT_TRUE(errors.contains(QStringLiteral("ERROR: The report runner's library %1/libzynreprun_run.so cannot be loaded")
                                    .arg(QFileInfo(alone.path()).canonicalFilePath())))
        << errors.toStdString();
    EXPECT_TRUE(outFiles().isEmpty());
    EXPECT_TRUE(LogText().contains(QLatin1String("cannot be loaded")));
}

// The mail and spreadsheet libraries are loaded only by the runs that need them. Where one cannot
// be loaded, a run that does not need it delivers as before; a run that needs it fails and its log
// names the library (a mailed report is still written into its folder).
TEST_F(ProgramRun, ALibraryThatCannotBeLoadedFailsOnlyTheRunsThatNeedIt)
{
    db.Connect(temp.path(), testing_support::TempDatabase::user(), testing_support::TempDatabase::password());
    Exec("INSERT INTO SMTPSETTING (ID, SMTPSERVER, SMTPPORT, SMTPAUTH, SMTPSSL, MSAZPORTNO) VALUES (1, 'mail.zyn.test', 25, 1, 1, 0)");
    db.Disconnect();
    // What the system's loader finds first under the libraries' names is no library.
    QTemporaryDir libraries;
    WriteFile(libraries.filePath(QStringLiteral("libcurl.so.4")), "not a library");
    WriteFile(libraries.filePath(QStringLiteral("libxlsxwriter.so.4")), "not a library");
    environment.insert(QStringLiteral("LD_LIBRARY_PATH"), libraries.path());

    const struct {
        int destination;
        int exitCode;
        const char* written; // the prefix of the file written, none for no file
        const char* logged;
    } cases[] = {
        {2, 0, "zyn_", nullptr},
        {3, 1, "eml_", "The mail library libcurl.so.4 cannot be used"},
        {4, 1, nullptr, "The spreadsheet library libxlsxwriter.so.4 cannot be used"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.destination);
        scheduledreports::ReportSettings settings = WindowSettings();
        settings.options.Destination = c.destination;
        settings.options.EmailFrom = QStringLiteral("reports@zyn.test");
        settings.options.EmailTo = QStringLiteral("ann@zyn.test");
        settings.options.EmailSubject = QStringLiteral("Rows");
        task = QStringLiteral("Destination %1").arg(c.destination);
        // The spreadsheet folder is a key of the runner's own, which the report windows do not write.
        SaveUserTask(task, settings, {QStringLiteral("XLS=") + outFolder()});
        for (const QString& f : outFiles())
            QFile::remove(QDir(outFolder()).filePath(f));

        QString errors;
        EXPECT_EQ(Run(QStringLiteral(ZYNREPRUN_PATH), &errors), c.exitCode) << errors.toStdString();
        if (c.written) {
            ASSERT_EQ(outFiles().size(), 1) << errors.toStdString();
            EXPECT_TRUE(outFiles().first().startsWith(QLatin1String(c.written))) << outFiles().first().toStdString();
            EXPECT_TRUE(PdfText(QDir(outFolder()).filePath(outFiles().first())).contains(QLatin1String("Row 10")));
        } else {
            EXPECT_TRUE(outFiles().isEmpty()) << outFiles().join(u' ').toStdString();
        }
        if (c.logged) {
            EXPECT_TRUE(LogText().contains(QLatin1String(c.logged))) << LogText().toStdString();
        }
    }
}

// The schedule service stops a run at its time limit (SIGKILL), or the machine goes down, while the
// report is being written: no cut-off report is left under a report's name, and the next run
// delivers the whole report and removes what the stopped one left.
TEST_F(ProgramRun, ARunKilledWhileWritingLeavesNoCutOffReportAndTheNextRunDelivers)
{
    // Enough rows that writing the report takes a while (some 400 pages).
    db.Connect(temp.path(), testing_support::TempDatabase::user(), testing_support::TempDatabase::password());
    Exec("INSERT INTO RUNROWS (NAME, WORKDAY) SELECT FIRST 20000 'Many ' || A.RDB$TYPE || '.' || B.RDB$TYPE, "
         "DATE '2024-03-15' FROM RDB$TYPES A CROSS JOIN RDB$TYPES B");
    db.Disconnect();
    const QDir out(outFolder());
    const auto everything = [&out] { return out.entryList(QDir::Files | QDir::Hidden, QDir::Name); };

    const auto writing = [&out] {
        const QFileInfoList files = out.entryInfoList(QDir::Files | QDir::Hidden);
        return std::any_of(files.begin(), files.end(), [](const QFileInfo& f) { return f.size() > 0; });
    };

    // Killed once the report is being written into the folder.
    QProcess killed;
    Start(killed);
    QElapsedTimer clock;
    clock.start();
    while (!writing() && killed.state() != QProcess::NotRunning && clock.elapsed() < 120000)
        std::this_thread::yield();
    ASSERT_TRUE(writing()) << "the run wrote nothing";
    ::kill(static_cast<pid_t>(killed.processId()), SIGKILL);
    ASSERT_TRUE(killed.waitForFinished(120000));
    ASSERT_EQ(killed.exitStatus(), QProcess::CrashExit) << "the run ended before it was killed";
    const auto finishedPdf = [&out](const QString& name) {
        QFile file(out.filePath(name));
        return file.open(QIODevice::ReadOnly) && file.size() > 0 && file.readAll().right(1024).contains("%%EOF");
    };
    for (const QString& name : outFiles())
        EXPECT_TRUE(finishedPdf(name)) << name.toStdString() << " is cut off";

    QString errors;
    ASSERT_EQ(Run(QStringLiteral(ZYNREPRUN_PATH), &errors), 0) << errors.toStdString();
    const QStringList files = everything();
    ASSERT_FALSE(files.isEmpty());
    for (const QString& name : files) {
        EXPECT_TRUE(name.startsWith(QLatin1String("zyn_"))) << name.toStdString() << " was left";
        EXPECT_TRUE(finishedPdf(name)) << name.toStdString() << " is cut off";
    }
    EXPECT_TRUE(PdfText(out.filePath(files.last())).contains(QLatin1String("Many "))) << files.last().toStdString();
}

// Tasks of one report due at the same moment (the same report for several recipients, or kept under
// two names) run at once into one folder: each run's report is a file of its own, none overwritten.
TEST_F(ProgramRun, RunsOfOneReportAtOnceEachDeliverAFileOfTheirOwn)
{
    constexpr int kRuns = 6;
    std::vector<std::unique_ptr<QProcess>> runs;
    for (int i = 0; i < kRuns; ++i) {
        runs.push_back(std::make_unique<QProcess>());
        Start(*runs.back());
    }
    for (const auto& run : runs) {
        ASSERT_TRUE(run->waitForFinished(120000));
        EXPECT_EQ(run->exitCode(), 0) << run->readAllStandardError().toStdString();
    }
    const QStringList files = QDir(outFolder()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    EXPECT_EQ(files.size(), kRuns) << files.join(QLatin1String(", ")).toStdString();
    for (const QString& name : files)
        EXPECT_TRUE(PdfText(QDir(outFolder()).filePath(name)).contains(QLatin1String("Row 10"))) << name.toStdString();
}

// The schedule service, or the user logging out, stops a run (SIGTERM) at a random point, its start
// and its attachment to the company database included, over and over: each time it ends within a
// second, as killed by the signal (or, where the signal came after its work, as a run that
// delivered), never as a run that failed because the database client was shut down under it, nor
// after waiting on the client's shutdown.
TEST_F(ProgramRun, ARunToldToStopAtAnyPointEndsWithinASecondAsTerminated)
{
    constexpr qint64 kStopsWithinMs = 1000;
    qint64 runMs = 0; // what a whole run takes
    {
        QProcess timed;
        QElapsedTimer clock;
        clock.start();
        Start(timed);
        ASSERT_TRUE(timed.waitForFinished(120000));
        runMs = clock.elapsed();
        ASSERT_EQ(timed.exitCode(), 0) << timed.readAllStandardError().toStdString();
    }
    constexpr int kRounds = 25;
    const unsigned seed = std::random_device()();
    std::mt19937 random(seed);
    int stopped = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(QStringLiteral("round %1, seed %2, run %3 ms").arg(round).arg(seed).arg(runMs).toStdString());
        QProcess run;
        Start(run);
        ASSERT_TRUE(run.waitForStarted(120000));
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % (runMs + 1))); // the random point
        if (run.waitForFinished(0))
            continue; // it ended before the signal
        ASSERT_EQ(::kill(static_cast<pid_t>(run.processId()), SIGTERM), 0);
        QElapsedTimer clock;
        clock.start();
        ASSERT_TRUE(run.waitForFinished(120000));
        EXPECT_LT(clock.elapsed(), kStopsWithinMs);
        const QString errors = QString::fromUtf8(run.readAllStandardError());
        if (run.exitStatus() == QProcess::NormalExit) {
            EXPECT_EQ(run.exitCode(), 0) << errors.toStdString();
            continue;
        }
        EXPECT_EQ(run.exitCode(), SIGTERM) << errors.toStdString();
        ++stopped;
    }
    EXPECT_GE(stopped, kRounds / 2);
}
