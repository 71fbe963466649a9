/*
 * Gives scheduler tests an isolated store, a service process and short helpers for opening a
 * scheduler and moving task data. SetUp points the settings area at a temporary directory before
 * it asks for the store's root, then starts the service on that root; TearDown stops the process.
 */
#pragma once
#include "components/taskscheduler/saTask.h"
#include "platform/scheduler/ServiceControl.h"
#include "platform/scheduler/TaskStore.h"
#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace testing_support {

// QCoreApplication keeps references to argc and argv, so they are static like the instance, which
// all tests of the process share.
inline QCoreApplication& app()
{
    static int argc = 1;
    static char name[] = "components_taskscheduler_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication instance(argc, argv);
    return instance;
}

// A private settings area (XDG_DATA_HOME) with its own task store and, unless a test
// asks otherwise, a running schedule service whose clock stands still in the year 2000,
// so that nothing falls due while a test runs.
class SchedulerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        qputenv("XDG_DATA_HOME", dir.path().toUtf8());
        store = std::make_unique<platform::scheduler::TaskStore>(platform::scheduler::TaskStore::defaultRoot());
        if (withService())
            startService();
    }

    void TearDown() override
    {
        // A test without the service never started the process and skips this.
        if (service.state() != QProcess::NotRunning) {
            service.kill();
            service.waitForFinished(10000);
        }
    }

    // Called from SetUp and not from a constructor, so a derived fixture's answer counts.
    virtual bool withService() const { return true; }

    void startService()
    {
        QFile clock(dir.filePath(QStringLiteral("clock")));
        // The clock file is written before the process that reads it starts. A failed assertion
        // here is fatal, and googletest then skips the test body.
        ASSERT_TRUE(clock.open(QIODevice::WriteOnly));
        clock.write("2000-01-01T00:00:00");
        clock.close();
        service.start(QStringLiteral(ZYNSCHEDD_PATH),
                      {QStringLiteral("--store"), store->root(), QStringLiteral("--clock-file"), clock.fileName()});
        platform::scheduler::ServiceControl control(store->root());
        ASSERT_TRUE(QTest::qWaitFor([&] { return control.isRunning(); }, 10000));
    }

    // A scheduler open on the older (desktop program) or newer (report runner) interface.
    std::unique_ptr<components::TTaskScheduler> open(bool version1)
    {
        auto scheduler = std::make_unique<components::TTaskScheduler>();
        // Interface and duplicate policy are chosen before the scheduler is opened.
        scheduler->SetUseTaskScheduler1Only(version1);
        scheduler->SetDuplicate(version1 ? components::tdActivateFirst : components::tdError);
        scheduler->SetActive(true);
        return scheduler;
    }

    // The bytes are taken by value because QBuffer needs an array it may modify; position is where
    // the task starts reading.
    static void setData(components::TTaskItem* task, QByteArray bytes, qint64 position = 0)
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        buffer.seek(position);
        task->SetBinaryData(buffer);
    }

    static QByteArray data(components::TTaskItem* task)
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        task->GetBinaryData(buffer);
        return buffer.data();
    }

    // Declared first and so destroyed last, after the store and the process that use the
    // directory.
    QTemporaryDir dir;
    std::unique_ptr<platform::scheduler::TaskStore> store;
    QProcess service;
};

} // namespace testing_support
