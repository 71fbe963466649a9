// The embedded engine over a program's life: it takes a new attachment however long the program
// had none, and the program ends promptly and cleanly whichever way it ends.
#include "platform/firebird/Database.h"
#include "platform/firebird/Query.h"
#include "platform/firebird/Transaction.h"
#include "platform/firebird/tests/WorkTables.h"
#include "testing/firebird/SecondWorkstation.h"
#include "testing/firebird/TempDatabase.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

using namespace platform::firebird;
using testing_support::SecondWorkstation;
using testing_support::TempDatabase;

namespace {

// How long a program sits without an attachment: past the minute after which the client unloads an
// engine nothing uses (fixed in the client; an engine may ask for longer, never for less), with room
// for a loaded machine. The probe stops waiting as soon as it sees the engine unloaded.
constexpr int kIdleSeconds = 90;

// How long a program may take to end.
constexpr qint64 kEndsWithinMs = 10000;

struct ProbeRun {
    QStringList said;  // its lines of output
    QString errors;    // its standard error
    bool ended = false;
    bool crashed = false;
    int exitCode = -1;
    qint64 endedAfterMs = -1; // from the end of its last step to its end
};

// Runs the end probe with these arguments (firebird_end_probe.cpp) and waits for its end.
ProbeRun runProbe(const QStringList& arguments, int stepsMs)
{
    QProcess probe;
    probe.start(SecondWorkstation::Program(QStringLiteral("firebird_end_probe")), arguments);
    ProbeRun run;
    if (!probe.waitForStarted())
        return run;
    const int steps = int(std::count_if(arguments.begin() + 1, arguments.end(),
                                        [](const QString& a) { return !a.startsWith(QLatin1String("read:")); }));
    const int lines = steps + (arguments.first() == QLatin1String("exit") ? 1 : 0);
    while (run.said.size() < lines) {
        if (!probe.canReadLine() && !probe.waitForReadyRead(stepsMs))
            break;
        while (probe.canReadLine())
            run.said << QString::fromUtf8(probe.readLine()).trimmed();
    }
    QElapsedTimer clock;
    clock.start();
    run.ended = probe.waitForFinished(int(kEndsWithinMs) * 3);
    run.endedAfterMs = clock.elapsed();
    if (!run.ended) {
        probe.kill();
        probe.waitForFinished();
    }
    run.said += QString::fromUtf8(probe.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    run.errors = QString::fromUtf8(probe.readAllStandardError());
    run.crashed = probe.exitStatus() == QProcess::CrashExit;
    run.exitCode = probe.exitCode();
    return run;
}

QString describe(const ProbeRun& run)
{
    return QStringLiteral("said: %1; errors: %2").arg(run.said.join(QLatin1String(" | ")), run.errors);
}

struct IdleCase {
    const char* name;
    bool firstFails; // the attachment before the idle time fails (a log-in that failed)
};

void PrintTo(const IdleCase& c, std::ostream* os) { *os << c.name; }

class AfterIdleTime : public ::testing::TestWithParam<IdleCase> {};

} // namespace

// A program attaches again after sitting longer than the client keeps an idle engine: the desktop
// opening another company after closing one, a log-in tried again later, a runner that attaches
// again. The client never unloads the engine under it, and the program ends by returning from main,
// without shutting the client down, within seconds.
TEST_P(AfterIdleTime, AProgramAttachesAgainAndEnds)
{
    const TempDatabase file = TempDatabase::Empty();
    QTemporaryDir missing;
    const QString first = GetParam().firstFails ? missing.filePath(QStringLiteral("none.fdb")) : file.path();
    const ProbeRun run = runProbe({QStringLiteral("return"), first, QStringLiteral("idle:%1").arg(kIdleSeconds), file.path()},
                                  (kIdleSeconds + 60) * 1000);
    ASSERT_EQ(run.said.size(), 3) << describe(run).toStdString();
    EXPECT_EQ(run.said.at(0).startsWith(QLatin1String("error ")), GetParam().firstFails) << describe(run).toStdString();
    EXPECT_EQ(run.said.at(1).toStdString(), "engine kept") << describe(run).toStdString();
    EXPECT_TRUE(run.said.at(2).startsWith(QLatin1String("read "))) << describe(run).toStdString();
    EXPECT_TRUE(run.ended) << describe(run).toStdString();
    EXPECT_FALSE(run.crashed) << describe(run).toStdString();
    EXPECT_EQ(run.exitCode, GetParam().firstFails ? 1 : 0) << describe(run).toStdString();
    EXPECT_LT(run.endedAfterMs, kEndsWithinMs);
}

INSTANTIATE_TEST_SUITE_P(EmbeddedEngine, AfterIdleTime,
                         ::testing::Values(IdleCase{"AfterADetachedAttachment", false}, IdleCase{"AfterAFailedAttachment", true}),
                         [](const ::testing::TestParamInfo<IdleCase>& info) { return std::string(info.param.name); });

// Programs end promptly, and never crash, whichever way they end: shutting the client down first
// as the programs of the suite do, returning from main without it as test programs do, or calling
// exit() while attached. Each reads a table that two other programs change meanwhile, so that its
// engine is still answering their requests for its locks as it ends. Again and again, since a crash
// or a hang at exit comes now and then.
TEST(EmbeddedEngine, AProgramEndsPromptlyAndCleanlyWhicheverWayItEnds)
{
    const TempDatabase file = TempDatabase::Empty();
    MakeWorkTables(file);
    SecondWorkstation first(SecondWorkstation::Program(QStringLiteral("firebird_probe")), file.path());
    SecondWorkstation second(SecondWorkstation::Program(QStringLiteral("firebird_probe")), file.path());
    constexpr int kRounds = 30;
    for (const char* ending : {"shutdown", "return", "exit"}) {
        for (int round = 0; round < kRounds; ++round) {
            first.Send(QStringLiteral("work 10 first"));
            second.Send(QStringLiteral("work 10 second"));
            const ProbeRun run = runProbe({QString::fromLatin1(ending), QStringLiteral("read:WORK_LOG"), file.path()}, 120000);
            SCOPED_TRACE(QStringLiteral("%1, round %2: %3").arg(QLatin1String(ending)).arg(round).arg(describe(run)).toStdString());
            EXPECT_EQ(first.Answer(), QStringLiteral("10"));
            EXPECT_EQ(second.Answer(), QStringLiteral("10"));
            ASSERT_TRUE(run.ended);
            ASSERT_FALSE(run.crashed);
            EXPECT_EQ(run.exitCode, 0);
            EXPECT_LT(run.endedAfterMs, kEndsWithinMs);
        }
    }
}
