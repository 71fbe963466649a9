/*
 * Checks how TaskStore keeps tasks on disk, with a new temporary folder for each test. Tasks are
 * saved from a common sample and read back through load, list or the file itself. Between them the
 * tests fix the rules callers rely on: names match regardless of case, a name cannot lead out of
 * the store's folder, a save leaves the recorded run state alone, and invalid requests throw
 * PlatformError.
 */
#include "platform/scheduler/PlatformError.h"
#include "platform/scheduler/TaskStore.h"
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace platform::scheduler;

namespace {

// Fills text, binary data, an action and a trigger, so that a round trip covers each kind of
// content. The name also goes into the action's arguments, in quotes.
TaskDefinition sample(const QString& name)
{
    TaskDefinition d;
    d.name = name;
    d.author = QStringLiteral("Vaza vud Udurivo (ZYN719)");
    d.description = QStringLiteral("/reports/fees.fr3");
    d.userId = QStringLiteral("anna");
    auto action = std::make_shared<ActionDef>();
    action->path = QStringLiteral("/opt/zyn/zynreprun");
    action->arguments = QStringLiteral("\"%1\"").arg(name);
    d.actions.push_back(action);
    auto trigger = std::make_shared<TriggerDef>();
    trigger->type = TriggerWeekly;
    trigger->startBoundary = QStringLiteral("2024-01-01T08:00:00");
    // 42 is 2 + 8 + 32, which is Monday, Wednesday and Friday when bit 0 is Sunday.
    trigger->daysOfWeek = 42;
    d.triggers.push_back(trigger);
    // The length is given because the data contains a zero byte; without it QByteArray would stop
    // there and keep 7 more or fewer bytes than intended.
    d.data = QByteArray("A=1\r\nB=\xff\x00\x01", 10);
    return d;
}

class TaskStoreTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    TaskStore store{dir.path() + QStringLiteral("/Tasks")};
};

} // namespace

TEST_F(TaskStoreTest, SavedTaskReadsBackWholeAndPrivate)
{
    store.save(QStringLiteral("\\"), sample(QStringLiteral("Fees Report")));
    const auto task = store.load(QStringLiteral("\\"), QStringLiteral("Fees Report"));
    ASSERT_TRUE(task);
    const TaskDefinition& d = task->definition;
    EXPECT_EQ(d.name, QStringLiteral("Fees Report"));
    EXPECT_EQ(d.author, QStringLiteral("Vaza vud Udurivo (ZYN719)"));
    EXPECT_EQ(d.description, QStringLiteral("/reports/fees.fr3"));
    EXPECT_EQ(d.data, QByteArray("A=1\r\nB=\xff\x00\x01", 10));
    ASSERT_EQ(d.actions.size(), 1u);
    EXPECT_EQ(d.actions[0]->arguments, QStringLiteral("\"Fees Report\""));
    ASSERT_EQ(d.triggers.size(), 1u);
    EXPECT_EQ(d.triggers[0]->daysOfWeek, 42);
    const QFileInfo file(store.taskFile(QStringLiteral("\\"), QStringLiteral("Fees Report")));
    // Qt gives each class of user one hex digit: 0x7000 owner, 0x0700 current user, 0x0070 group
    // and 0x0007 others. The mask drops the owner digit, and the rest must be exactly read and
    // write for the user.
    EXPECT_EQ(file.permissions() & 0x0777, QFileDevice::ReadUser | QFileDevice::WriteUser);
    EXPECT_EQ(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
}

TEST_F(TaskStoreTest, NamesMatchWithoutCaseAndKeepTheirCase)
{
    store.save(QStringLiteral("\\"), sample(QStringLiteral("Fees Report")));
    EXPECT_TRUE(store.exists(QStringLiteral("\\"), QStringLiteral("FEES report")));
    // A save under another spelling replaces the existing task instead of adding a second one, and
    // the spelling of the first save stays.
    store.save(QStringLiteral("\\"), sample(QStringLiteral("fees REPORT")));
    const auto all = store.list(QStringLiteral("\\"), true);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].definition.name, QStringLiteral("Fees Report"));
}

TEST_F(TaskStoreTest, NoTaskNameReachesOutsideTheStore)
{
    // Mixes path tricks with an ordinary name that happens to contain a slash. All of them must be
    // accepted and stored, not refused.
    const QStringList names{QStringLiteral("../../escape"), QStringLiteral(".."), QStringLiteral("a/b"),
                            QStringLiteral("/etc/passwd"), QStringLiteral("..\\up"), QStringLiteral("Fees 2024/25")};
    for (const QString& name : names) {
        store.save(QStringLiteral("\\"), sample(name));
        EXPECT_TRUE(store.load(QStringLiteral("\\"), name)) << name.toStdString();
    }
    QStringList files;
    // Searches the whole temporary folder and not just the store, including hidden files, so a
    // task written beside the store would be found.
    QDirIterator it(dir.path(), QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        if (info.fileName().endsWith(QLatin1String(".task"))) {
            files << info.fileName();
            EXPECT_EQ(info.absolutePath(), QDir(store.root()).absolutePath());
        }
    }
    // Also catches a file written above the temporary folder, which the search cannot see: one of
    // the six would then be missing.
    EXPECT_EQ(files.size(), names.size());
    // The dots are percent-encoded, so the name ".." becomes a normal file name and not the parent
    // folder.
    EXPECT_TRUE(files.contains(QStringLiteral("%2E%2E.task")));
    EXPECT_EQ(store.list(QStringLiteral("\\"), true).size(), size_t(names.size()));
    EXPECT_THROW(store.save(QStringLiteral("\\"), sample(QString())), PlatformError);
    // 300 characters exceed the 255 bytes that common file systems allow for a file name, and the
    // store reports this as an error instead of shortening the name.
    EXPECT_THROW(store.save(QStringLiteral("\\"), sample(QString(300, QLatin1Char('x')))), PlatformError);
}

TEST_F(TaskStoreTest, SaveKeepsTheRunStateTheServiceRecorded)
{
    store.save(QStringLiteral("\\"), sample(QStringLiteral("Daily")));
    const QDateTime ran(QDate(2024, 5, 1), QTime(8, 0));
    // The callback changes the state in place and updateRunState stores the result. A task that
    // does not exist is an error, as the last check shows, and is not created.
    store.updateRunState(QStringLiteral("\\"), QStringLiteral("Daily"), [&](RunState& r) {
        r.lastRunTime = ran;
        r.lastResult = 7;
    });
    TaskDefinition changed = sample(QStringLiteral("Daily"));
    changed.description = QStringLiteral("other.fr3");
    // The new definition carries no run state, so the values checked below must come from what was
    // stored before.
    store.save(QStringLiteral("\\"), changed);
    const auto task = store.load(QStringLiteral("\\"), QStringLiteral("daily"));
    ASSERT_TRUE(task);
    EXPECT_EQ(task->definition.description, QStringLiteral("other.fr3"));
    EXPECT_EQ(task->run.lastRunTime, ran);
    EXPECT_EQ(task->run.lastResult, 7u);
    EXPECT_THROW(store.updateRunState(QStringLiteral("\\"), QStringLiteral("missing"), [](RunState&) {}),
                 PlatformError);
}

TEST_F(TaskStoreTest, HiddenTasksAndRemoval)
{
    TaskDefinition hidden = sample(QStringLiteral("Hidden"));
    hidden.settings.hidden = true;
    store.save(QStringLiteral("\\"), hidden);
    store.save(QStringLiteral("\\"), sample(QStringLiteral("Shown")));
    // The second argument of list decides whether hidden tasks are included; exists and remove
    // find them either way.
    EXPECT_EQ(store.list(QStringLiteral("\\"), false).size(), 1u);
    EXPECT_EQ(store.list(QStringLiteral("\\"), true).size(), 2u);
    store.remove(QStringLiteral("\\"), QStringLiteral("HIDDEN"));
    EXPECT_FALSE(store.exists(QStringLiteral("\\"), QStringLiteral("Hidden")));
    // Removing a task that is already gone throws, so a caller cannot mistake it for a successful
    // removal.
    EXPECT_THROW(store.remove(QStringLiteral("\\"), QStringLiteral("Hidden")), PlatformError);
}

TEST_F(TaskStoreTest, Folders)
{
    store.createFolder(QStringLiteral("\\Reports"));
    store.createFolder(QStringLiteral("\\Reports\\Monthly"));
    EXPECT_TRUE(store.folderExists(QStringLiteral("\\reports\\MONTHLY")));
    EXPECT_FALSE(store.folderExists(QStringLiteral("\\Missing")));
    EXPECT_THROW(store.createFolder(QStringLiteral("\\Reports")), PlatformError);
    // A parent folder is not created along the way; it has to exist first.
    EXPECT_THROW(store.createFolder(QStringLiteral("\\None\\Child")), PlatformError);
    // Gives direct children only, as full paths, whereas allFolders goes through all levels and
    // begins with the root.
    EXPECT_EQ(store.subFolders(QStringLiteral("\\")), QStringList{QStringLiteral("\\Reports")});
    EXPECT_EQ(store.allFolders(),
              (QStringList{QStringLiteral("\\"), QStringLiteral("\\Reports"), QStringLiteral("\\Reports\\Monthly")}));
    store.save(QStringLiteral("\\Reports"), sample(QStringLiteral("In folder")));
    // A listing covers one folder and does not descend, so the task in Reports is absent from the
    // root.
    EXPECT_EQ(store.list(QStringLiteral("\\"), true).size(), 0u);
    // At this point the folder holds both a task and a subfolder. The empty Monthly can be deleted
    // on the next line.
    EXPECT_THROW(store.deleteFolder(QStringLiteral("\\Reports")), PlatformError);
    store.deleteFolder(QStringLiteral("\\Reports\\Monthly"));
    EXPECT_FALSE(store.folderExists(QStringLiteral("\\Reports\\Monthly")));
    EXPECT_THROW(store.save(QStringLiteral("\\Gone"), sample(QStringLiteral("x"))), PlatformError);
}
