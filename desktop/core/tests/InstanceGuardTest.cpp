/*
 * Tests that a program started twice from the same path runs once: the second start raises the
 * first and ends. This takes separate processes, so the tests start a small probe program and read
 * the lines it prints. Each test gives its starts one runtime folder of their own, apart from that
 * of the user's session.
 */
#include <QFileInfo>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// One start of the probe program, reading its answers line by line.
class Start {
public:
    Start(const QString& program, const QString& instancePath, const QString& runtimeDir)
    {
        // Keeps the rest of the environment and changes only the runtime folder.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", runtimeDir);
        m_process.setProcessEnvironment(env);
        m_process.start(program, {instancePath});
    }
    ~Start()
    {
        // A probe still running at the end of its scope is killed, so it cannot outlive the test.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    QString nextLine()
    {
        // Waits for a whole line. After 10 seconds without output the placeholder fails the
        // caller's comparison instead of blocking.
        while (!m_process.canReadLine())
            if (!m_process.waitForReadyRead(10000))
                return QStringLiteral("<nothing>");
        return QString::fromLatin1(m_process.readLine()).trimmed();
    }
    QProcess& process() { return m_process; }

private:
    QProcess m_process;
};

// The probe is built beside the test programs.
QString probe() { return QFileInfo(QFileInfo("/proc/self/exe").symLinkTarget()).dir().filePath("instance_probe"); }

} // namespace

TEST(InstanceGuard, SecondStartOfTheSameProgramRaisesTheFirstAndEnds)
{
    QTemporaryDir runtime;
    Start first(probe(), "/opt/zyn/zyn719", runtime.path());
    ASSERT_EQ(first.nextLine(), "admitted");

    Start second(probe(), "/opt/zyn/zyn719", runtime.path());
    EXPECT_EQ(second.nextLine(), "refused");
    ASSERT_TRUE(second.process().waitForFinished(10000));
    EXPECT_EQ(second.process().exitCode(), 0);
    // Printed by the first probe, which is still running, because of the second start.
    EXPECT_EQ(first.nextLine(), "raised");

    // A copy in another folder (or the same folder in other letter case) is another program.
    for (const char* other : {"/srv/zyn/zyn719", "/opt/ZYN/zyn719"}) {
        Start copy(probe(), other, runtime.path());
        EXPECT_EQ(copy.nextLine(), "admitted") << other;
    }
}

TEST(InstanceGuard, ACrashedOrEndedInstanceLeavesNoLock)
{
    QTemporaryDir runtime;
    {
        Start crashed(probe(), "/opt/zyn/zyn719", runtime.path());
        ASSERT_EQ(crashed.nextLine(), "admitted");
        crashed.process().kill(); // no clean-up runs
        crashed.process().waitForFinished(5000);
    }
    Start next(probe(), "/opt/zyn/zyn719", runtime.path());
    EXPECT_EQ(next.nextLine(), "admitted");
    // terminate asks the probe to end, where kill above gives it no chance.
    next.process().terminate();
    next.process().waitForFinished(5000);

    Start after(probe(), "/opt/zyn/zyn719", runtime.path());
    EXPECT_EQ(after.nextLine(), "admitted");
}
