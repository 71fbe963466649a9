#pragma once
// Another workstation's ledger transfer, run by the probe program (probe/transfer_probe.cpp) in a
// process of its own on the test's company database: stopped with SIGKILL after a number of its
// steps, or run beside a transfer of the test's own.
#include "platform/firebird/Database.h"
#include "testing/firebird/TempDatabase.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QProcess>
#include <QStringList>
#include <QTest>

class TransferProbe {
public:
    // Starts the transfer of the ledger ("pastel" or "palladium") with the settings file; logs in as
    // the test administrator unless a user and role are given.
    TransferProbe(const QString& ledger, const QString& settings, const QDate& documentDate, const QString& database,
                  const QString& user = testing_support::TempDatabase::user(), const QString& role = QString())
    {
        QStringList arguments{ledger, settings, documentDate.toString(Qt::ISODate), database, user,
                              testing_support::TempDatabase::password()};
        if (!role.isEmpty())
            arguments << role;
        m_process.start(QStringLiteral(TRANSFER_PROBE), arguments);
        EXPECT_TRUE(m_process.waitForStarted());
    }
    ~TransferProbe()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    // Waits until the run has written `count` steps (or ended); true when it got there.
    bool waitForSteps(int count)
    {
        (void)QTest::qWaitFor([&] { return read(), steps() >= count || m_process.state() == QProcess::NotRunning; }, 120000);
        read();
        return steps() >= count;
    }

    // Stops it with SIGKILL; true when it was still running.
    bool kill()
    {
        const bool running = m_process.state() != QProcess::NotRunning;
        m_process.kill();
        m_process.waitForFinished();
        read();
        return running;
    }

    // Waits for the end of the run; its exit code (-1 when it crashed or did not end).
    int finish()
    {
        m_process.waitForFinished(180000);
        read();
        return m_process.exitStatus() == QProcess::NormalExit && m_process.state() == QProcess::NotRunning
                   ? m_process.exitCode()
                   : -1;
    }

    int steps() const { return int(linesOf("step ").size()); }
    QStringList messages() const { return linesOf("message "); }
    QString errors() { return QString::fromLocal8Bit(m_process.readAllStandardError()); }

private:
    void read()
    {
        m_output += QString::fromUtf8(m_process.readAllStandardOutput());
    }
    QStringList linesOf(const char* kind) const
    {
        QStringList found;
        for (const QString& line : m_output.split(QLatin1Char('\n')))
            if (line.startsWith(QLatin1String(kind)))
                found << line.mid(int(qstrlen(kind)));
        return found;
    }

    QProcess m_process;
    QString m_output;
};

// Starts another workstation's transfer (`start` gives its probe) and stops it with SIGKILL after
// `steps` of its steps. This process's connection `db` to `database` is detached meanwhile: the
// embedded engine's processes share a lock table whose mutex a killed process can leave held, which
// would stop this one.
template <class Start>
void KillAfterSteps(platform::firebird::Database& db, const QString& database, int steps, Start start)
{
    db.Disconnect();
    {
        auto other = start();
        ASSERT_TRUE(other->waitForSteps(steps)) << other->errors().toStdString();
        other->kill();
    }
    db.Connect(database, testing_support::TempDatabase::user(), testing_support::TempDatabase::password());
}
