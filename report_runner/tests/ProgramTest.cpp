#include "report_runner/RunnerLog.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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
    }
}
