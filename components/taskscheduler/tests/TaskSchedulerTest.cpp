/*
 * Checks the scheduler component against a real task store and, except in one test, a running
 * service. Most tests write through one interface and look at the result through the other,
 * through a fresh scheduler or directly in the store, so that in-memory state cannot hide a
 * missing save. The older interface shows names with ".job" and wants an item activated before its
 * details are read, while the newer one offers folders, actions and further settings. Each test
 * has its own temporary store, so task names may repeat between tests.
 */
#include "SchedulerFixture.h"
#include "platform/scheduler/PlatformError.h"
#include "platform/scheduler/ScheduleService.h"
#include <QTimeZone>

using namespace components;
using testing_support::SchedulerTest;
namespace ps = platform::scheduler;

namespace {

const QString Root = QStringLiteral("\\");

// Builds a definition to be saved without going through the component, with one program action and
// no triggers. The description is the name plus ".fr3", which lets a test tell through Comment()
// which stored task an item stands for.
ps::TaskDefinition storedTask(const QString& name)
{
    ps::TaskDefinition d;
    d.name = name;
    d.author = QStringLiteral("Vaza vud Udurivo (ZYN719)");
    d.description = name + QStringLiteral(".fr3");
    auto action = std::make_shared<ps::ActionDef>();
    action->path = QStringLiteral("/opt/zyn/zynreprun.exe");
    d.actions.push_back(action);
    return d;
}

// Returns the text of an E thrown by the call. An exception of another type passes through and
// fails the test, and a call that throws nothing gives a text that no expected message equals.
template <typename E> QString errorText(const std::function<void()>& call)
{
    try {
        call();
    } catch (const E& e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("<no error>");
}

// Has a store but no service process, since SetUp asks withService() before starting one.
class NoServiceTest : public SchedulerTest {
    bool withService() const override { return false; }
};

} // namespace

// ---- the scheduler ------------------------------------------------------------------

TEST_F(NoServiceTest, OpenWithoutTheServiceFails)
{
    // A refused SetActive(true) leaves the scheduler inactive, and Refresh() reports the same
    // error instead of showing an empty list.
    TTaskScheduler scheduler;
    EXPECT_FALSE(scheduler.SchedulerServiceRunning());
    EXPECT_EQ(errorText<ESchedulerError>([&] { scheduler.SetActive(true); }),
              QStringLiteral("Task Scheduler service is not running."));
    EXPECT_FALSE(scheduler.Active());
    EXPECT_EQ(errorText<ESchedulerError>([&] { scheduler.Refresh(); }),
              QStringLiteral("Task Scheduler service is not running."));
}

TEST_F(SchedulerTest, VersionFollowsUseTaskScheduler1OnlyAndActiveReadsBack)
{
    for (bool version1 : {true, false}) {
        auto scheduler = open(version1);
        // The answer follows the chosen interface and not the platform: choosing the older one
        // makes it false, although IsVistaOrLater() is always true.
        EXPECT_EQ(scheduler->RunningVistaOrLater(), !version1);
        EXPECT_TRUE(scheduler->Active());
        EXPECT_TRUE(scheduler->SchedulerServiceRunning());
        EXPECT_EQ(scheduler->Version(), QStringLiteral("2.0.21"));
        scheduler->SetActive(false);
        EXPECT_FALSE(scheduler->Active());
    }
}

TEST_F(SchedulerTest, RefreshListsByNameIgnoringCaseWithEachInterfacesNames)
{
    // Saved in the reverse of the expected order, so a list that merely kept the order of saving
    // would fail.
    for (const char* name : {"gamma", "beta", "Alpha"})
        store->save(Root, storedTask(QString::fromLatin1(name)));
    auto v1 = open(true);
    v1->Refresh();
    ASSERT_EQ(v1->Count(), 3);
    // With the older interface StoredName() carries the extension and Name() does not. Refresh()
    // lists the items without activating them, which is why Comment() raises for Alpha.
    EXPECT_EQ(v1->Items(0)->StoredName(), QStringLiteral("Alpha.job"));
    EXPECT_EQ(v1->Items(1)->Name(), QStringLiteral("beta"));
    EXPECT_EQ(errorText<ETaskError>([&] { v1->Items(0)->Comment(); }), QStringLiteral("Task \"Alpha\" is not activated."));

    auto v2 = open(false);
    v2->Refresh();
    ASSERT_EQ(v2->Count(), 3);
    EXPECT_EQ(v2->Items(0)->StoredName(), QStringLiteral("Alpha"));
    // Items of the newer interface can be read right after Refresh(), with their definition
    // already loaded.
    EXPECT_EQ(v2->Items(2)->Comment(), QStringLiteral("gamma.fr3"));
    EXPECT_NE(v2->Items(0)->TaskDefinition(), nullptr);
}

TEST_F(SchedulerTest, LookupCountsLetterCase)
{
    store->save(Root, storedTask(QStringLiteral("Alpha")));
    auto v2 = open(false);
    v2->Refresh();
    EXPECT_EQ(v2->ActivateTask(QStringLiteral("Alpha")), v2->Items(0));
    // The list is searched with letter case counted, so "alpha" does not match the listed "Alpha".
    // The store does find it, and a second item is added for the same stored task, as its comment
    // "Alpha.fr3" shows.
    TTaskItem* other = v2->ActivateTask(QStringLiteral("alpha")); // asked of the store, listed again
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(v2->Count(), 2);
    EXPECT_EQ(other->Comment(), QStringLiteral("Alpha.fr3"));
    EXPECT_EQ(v2->ActivateTask(QStringLiteral("missing")), nullptr);

    auto v1 = open(true);
    // Nothing has been listed yet, so the next lookup can succeed only by asking the store.
    EXPECT_EQ(v1->Count(), 0);
    TTaskItem* found = v1->ActivateTask(QStringLiteral("Alpha"));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->StoredName(), QStringLiteral("Alpha.job"));
    EXPECT_EQ(v1->ActivateTask(QStringLiteral("missing")), nullptr);
}

TEST_F(SchedulerTest, JobNameRules)
{
    // The extension is recognised in any letter case but only at the very end: "Report.JOB" stays
    // as it is, while "Report.jobs" gets ".job" added. An empty name becomes just ".job".
    const std::pair<const char*, const char*> adds[] = {
        {"Report", "Report.job"}, {"Report.JOB", "Report.JOB"}, {"Report.jobs", "Report.jobs.job"}, {"", ".job"}};
    for (const auto& [name, expected] : adds)
        EXPECT_EQ(TTaskScheduler::AddJobExtension(QString::fromLatin1(name)), QString::fromLatin1(expected));
    // One extension is removed at most, so "Report.job.job" keeps its first.
    const std::pair<const char*, const char*> strips[] = {
        {"Report.JOB", "Report"}, {"Report.jobs", "Report.jobs"}, {"Report.job.job", "Report.job"}, {"Report", "Report"}};
    for (const auto& [name, expected] : strips)
        EXPECT_EQ(TTaskScheduler::StripJobExtension(QString::fromLatin1(name)), QString::fromLatin1(expected));

    // Saved without an extension, then looked up with one in capitals: the extension is dropped
    // before the store is asked.
    store->save(Root, storedTask(QStringLiteral("Report")));
    auto v1 = open(true);
    TTaskItem* task = v1->ActivateTask(QStringLiteral("Report.JOB"));
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->Name(), QStringLiteral("Report"));
}

TEST_F(SchedulerTest, DuplicatePolicy)
{
    // Each round uses a name of its own, because the task saved in the first round is still in the
    // store during the second.
    for (bool version1 : {true, false}) {
        const QString name = version1 ? QStringLiteral("Fees 1") : QStringLiteral("Fees 2");
        store->save(Root, storedTask(name));
        auto scheduler = open(version1);
        scheduler->Refresh();
        scheduler->SetDuplicate(tdActivateFirst);
        TTaskItem* existing = scheduler->ActivateTask(name);
        // Under tdActivateFirst the very item already listed comes back, not a copy; under tdError
        // the same call raises.
        EXPECT_EQ(scheduler->CreateNewItem(name), existing);
        scheduler->SetDuplicate(tdError);
        EXPECT_EQ(errorText<ETaskError>([&] { scheduler->CreateNewItem(name); }),
                  QStringLiteral("Task with the name \"%1\" already exists.").arg(name));
    }
    // Not listed, but on disk: the older interface still refuses it under tdError.
    auto v1 = open(true);
    v1->SetDuplicate(tdError);
    EXPECT_EQ(errorText<ETaskError>([&] { v1->CreateNewItem(QStringLiteral("Fees 1")); }),
              QStringLiteral("Task with the name \"Fees 1\" already exists."));
}

TEST_F(SchedulerTest, ItemIndexOutOfBounds)
{
    store->save(Root, storedTask(QStringLiteral("One")));
    auto scheduler = open(false);
    scheduler->Refresh();
    // The two nearest bad indexes are tried: one below the first item, and 1, which equals the
    // count. The message carries the index asked for.
    EXPECT_EQ(errorText<ESchedulerError>([&] { scheduler->GetItem(-1); }), QStringLiteral("Task index out of bounds (-1)"));
    EXPECT_EQ(errorText<ESchedulerError>([&] { scheduler->Items(1); }), QStringLiteral("Task index out of bounds (1)"));
}

TEST_F(SchedulerTest, NewTaskExistsOnlyOnceSavedAndDeleteRemovesIt)
{
    auto v2 = open(false);
    // A created item is listed at once but not stored. Refresh() rebuilds the list from the store,
    // so the unsaved draft disappears.
    v2->CreateNewItem(QStringLiteral("Draft"));
    EXPECT_EQ(v2->Count(), 1);
    v2->Refresh();
    EXPECT_EQ(v2->Count(), 0);
    TTaskItem* task = v2->CreateNewItem(QStringLiteral("Kept"));
    task->SetApplicationName(QStringLiteral("/bin/true"));
    task->Save();
    v2->Refresh();
    ASSERT_EQ(v2->Count(), 1);
    v2->DeleteTask(QStringLiteral("Kept"));
    EXPECT_EQ(v2->Count(), 0);
    EXPECT_FALSE(store->exists(Root, QStringLiteral("Kept")));
    // Deleting a task that is already gone raises the platform's error and is not silently
    // accepted.
    EXPECT_THROW(v2->DeleteTask(QStringLiteral("Kept")), ps::PlatformError);

    auto v1 = open(true);
    TTaskItem* draft = v1->CreateNewItem(QStringLiteral("Draft1"));
    // A new task of the older interface starts with two flag bits set: 1024 + 512 = 1536.
    EXPECT_EQ(draft->Flags().bits(), 1536u);
    EXPECT_FALSE(store->exists(Root, QStringLiteral("Draft1")));
    // Deactivate(true) saves, so the draft reaches the store without a call to Save().
    draft->Deactivate(true);
    EXPECT_TRUE(store->exists(Root, QStringLiteral("Draft1")));
    v1->DeleteTask(QStringLiteral("Draft1"));
    EXPECT_FALSE(store->exists(Root, QStringLiteral("Draft1")));
}

TEST_F(SchedulerTest, OnBeforeTaskAddedCanDropTasks)
{
    store->save(Root, storedTask(QStringLiteral("Keep")));
    store->save(Root, storedTask(QStringLiteral("Drop")));
    auto scheduler = open(false);
    int asked = 0;
    // The handler is asked about both stored tasks before they enter the list. Clearing canAdd
    // keeps a task out of the list but does not touch the store.
    scheduler->SetOnBeforeTaskAdded([&](TTaskScheduler* sender, TTaskItem* task, bool& canAdd) {
        EXPECT_EQ(sender, scheduler.get());
        ++asked;
        canAdd = task->Name() != QLatin1String("Drop");
    });
    scheduler->Refresh();
    EXPECT_EQ(asked, 2);
    ASSERT_EQ(scheduler->Count(), 1);
    EXPECT_EQ(scheduler->Items(0)->Name(), QStringLiteral("Keep"));
}

TEST_F(SchedulerTest, FoldersAndHiddenTasks)
{
    auto v2 = open(false);
    EXPECT_FALSE(v2->FolderExists(QStringLiteral("\\Reports")));
    const auto folder = v2->CreateFolder(QStringLiteral("\\Reports"));
    ASSERT_TRUE(folder);
    EXPECT_TRUE(v2->FolderExists(QStringLiteral("\\Reports")));
    EXPECT_EQ(v2->VistaRootFolder()->Path, Root);
    ASSERT_EQ(v2->VistaRootFolders().size(), 1u);
    // The selected folder decides where the new task is saved and which tasks Refresh() lists. The
    // store check further down looks for the task under this folder.
    v2->SetVistaSelectedFolder(*folder);
    TTaskItem* task = v2->CreateNewItem(QStringLiteral("In folder"));
    task->SetVistaFlag(tfvHidden, true);
    task->Save();
    v2->Refresh();
    // The task is saved but hidden, so it is counted only after SetShowHidden(true) and another
    // Refresh().
    EXPECT_EQ(v2->Count(), 0);
    v2->SetShowHidden(true);
    v2->Refresh();
    EXPECT_EQ(v2->Count(), 1);
    EXPECT_TRUE(store->exists(QStringLiteral("\\Reports"), QStringLiteral("In folder")));
    // The folder still holds the hidden task, and deleting it raises an error.
    EXPECT_THROW(v2->DeleteFolder(QStringLiteral("\\Reports")), ps::PlatformError);

    auto v1 = open(true);
    // The older interface knows no folders: it answers false even for the one just made, and its
    // folder calls return nothing instead of raising.
    EXPECT_FALSE(v1->FolderExists(QStringLiteral("\\Reports")));
    EXPECT_FALSE(v1->CreateFolder(QStringLiteral("\\Other")));
    EXPECT_FALSE(v1->VistaRootFolder());
}

TEST_F(SchedulerTest, TargetComputerIsThisComputerOnly)
{
    auto v1 = open(true);
    EXPECT_TRUE(v1->TargetComputer().startsWith(QLatin1String("\\\\")));
    // An empty name and "localhost" are both accepted as this computer; the name of another host
    // raises.
    v1->SetTargetComputer(QString());
    v1->SetTargetComputer(QStringLiteral("localhost"));
    EXPECT_THROW(v1->SetTargetComputer(QStringLiteral("\\\\other-host")), ps::PlatformError);
    auto v2 = open(false);
    EXPECT_FALSE(v2->TargetComputer().isEmpty());
    v2->SetActive(false);
    // With the newer interface the name can be read only while the scheduler is active.
    EXPECT_THROW(v2->TargetComputer(), ESchedulerError);
}

// ---- task items ---------------------------------------------------------------------

TEST_F(SchedulerTest, DesktopTaskReadsBackThroughTheRunnersInterface)
{
    // Holds bytes outside ASCII as well as line ends, so a conversion to text along the way would
    // show up in the comparison.
    const QByteArray settings("DataLocation=server:/data/zyn.fdb\r\nDataPasssword=\x9e\x9a\r\nDestination=2\r\nPDF=/pdf/\r\n");
    {
        auto desktop = open(true);
        TTaskItem* task = desktop->CreateNewItem(QStringLiteral("Fees 2024 25"));
        task->SetApplicationName(QStringLiteral("/opt/zyn/zynreprun.exe"));
        task->SetParameters(QStringLiteral("\"Fees 2024 25\""));
        task->SetCreator(QStringLiteral("Vaza vud Udurivo (ZYN719)"));
        task->SetComment(QStringLiteral("/reports/Fees.fr3"));
        task->SetWorkingDirectory(QString());
        task->Triggers()->Add(ttDaily);
        task->Triggers()->UpdateTriggers();
        task->SetAccountInformation(QStringLiteral("anna"), QStringLiteral("s3cret-Pw"));
        task->SetFlags(task->Flags() + TTaskFlags{tfRunOnlyIfLoggedOn});
        // The first save happens here. After the scheduler is closed and opened again, the item is
        // fetched anew and activated before the data is added, so the task is saved in two steps
        // and the second must keep what the first stored.
        task->Deactivate(true);
        desktop->SetActive(false);
        desktop->SetActive(true);
        task = desktop->ActivateTask(QStringLiteral("Fees 2024 25"));
        task->Activate();
        setData(task, settings);
        task->Save();
    }
    auto runner = open(false);
    runner->Refresh();
    TTaskItem* found = nullptr;
    // Searches the refreshed list by name, without the lookup in the store that ActivateTask()
    // could fall back on.
    for (int i = 0; i < runner->Count(); ++i)
        if (runner->Items(i)->Name() == QLatin1String("Fees 2024 25"))
            found = runner->Items(i);
    ASSERT_NE(found, nullptr);
    found->Activate();
    EXPECT_EQ(found->Comment(), QStringLiteral("/reports/Fees.fr3"));
    EXPECT_EQ(found->ApplicationName(), QStringLiteral("/opt/zyn/zynreprun.exe"));
    EXPECT_EQ(found->Parameters(), QStringLiteral("\"Fees 2024 25\""));
    EXPECT_EQ(found->AccountName(), QStringLiteral("anna"));
    // The older flag tfRunOnlyIfLoggedOn, set above, reads as tfvNeedLogon here.
    EXPECT_TRUE(found->GetVistaFlag(tfvNeedLogon));
    QByteArray read = data(found);
    // The newer interface gives the data an even length, so a zero byte may follow. The next check
    // therefore compares only as many bytes as were written.
    EXPECT_EQ(read.size() % 2, 0);
    EXPECT_EQ(read.left(settings.size()), settings);

    // The password went nowhere.
    QFile file(store->taskFile(Root, QStringLiteral("Fees 2024 25")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("s3cret-Pw"));
}

TEST_F(SchedulerTest, RunnerTaskReadsBackThroughTheDesktopsInterface)
{
    {
        auto v2 = open(false);
        TTaskItem* task = v2->CreateNewItem(QStringLiteral("Weekly hours"));
        task->SetApplicationName(QStringLiteral("/opt/zyn/zynreprun"));
        task->SetComment(QStringLiteral("hours.fr3"));
        setData(task, QByteArray("A=1\r\n"));
        task->Save();
    }
    auto v1 = open(true);
    TTaskItem* task = v1->ActivateTask(QStringLiteral("Weekly hours"));
    ASSERT_NE(task, nullptr);
    task->Activate();
    EXPECT_EQ(task->Comment(), QStringLiteral("hours.fr3"));
    EXPECT_EQ(task->ApplicationName(), QStringLiteral("/opt/zyn/zynreprun"));
    // Five bytes were written through the newer interface and six come back, the last a zero. The
    // explicit length 6 is needed because the array would otherwise end at that zero.
    EXPECT_EQ(data(task), QByteArray("A=1\r\n\0", 6));
    // Asking the older interface for something that only the newer one has raises this error even
    // though the task is activated.
    EXPECT_EQ(errorText<ETaskError>([&] { task->TaskCompatibility(); }),
              QStringLiteral("Use of Task Service 2.0 API is required! (Be sure to set UseTaskScheduler1Only to False)"));
}

TEST_F(SchedulerTest, StoredDataRules)
{
    auto v1 = open(true);
    TTaskItem* task = v1->CreateNewItem(QStringLiteral("Data"));
    setData(task, QByteArray("first"));
    setData(task, QByteArray("second"), 6); // stream at its end: nothing stored
    EXPECT_EQ(data(task), QByteArray("first"));
    setData(task, QByteArray("xxsecond"), 2); // from the stream's position
    EXPECT_EQ(data(task), QByteArray("second"));
    // 65535 bytes is the most a task takes, the largest count that fits in 16 bits; one byte more
    // raises an error.
    EXPECT_THROW(setData(task, QByteArray(65536, 'a')), ps::PlatformError);
    setData(task, QByteArray(65535, 'a'));
    EXPECT_EQ(data(task).size(), 65535);

    QBuffer appended;
    appended.open(QIODevice::WriteOnly);
    appended.write("head:");
    setData(task, QByteArray("tail"));
    // GetBinaryData() writes at the device's current position and does not clear it, so the data
    // lands after "head:".
    task->GetBinaryData(appended);
    EXPECT_EQ(appended.data(), QByteArray("head:tail"));

    auto v2 = open(false);
    TTaskItem* odd = v2->CreateNewItem(QStringLiteral("Odd"));
    // Five bytes again become six with the newer interface, while the five bytes of "first" came
    // back unchanged from the older one.
    setData(odd, QByteArray("\x41\x3D\x31\x0D\x0A"));
    EXPECT_EQ(data(odd), QByteArray("\x41\x3D\x31\x0D\x0A\x00", 6));
}

TEST_F(SchedulerTest, ActionsOfTheNewerInterface)
{
    auto v2 = open(false);
    TTaskItem* task = v2->CreateNewItem(QStringLiteral("Actions"));
    // With no action at all, the program name reads as the word "Empty".
    EXPECT_EQ(task->ApplicationName(), QStringLiteral("Empty"));
    EXPECT_EQ(task->ActionsCount(), 0);
    EXPECT_EQ(task->WorkingDirectory(), QString()); // reading adds an empty program action
    EXPECT_EQ(task->ActionsCount(), 1);
    // Actions are counted from 1, and the action that the read added has become the current one.
    EXPECT_EQ(task->CurrentAction(), 1);
    task->SetApplicationName(QStringLiteral("/bin/true"));
    task->InsertAction(6);
    // Current action 0 stands for no single action: with two present, the program name reads
    // "Multiple actions" and the mail fields are empty.
    task->SetCurrentAction(0);
    EXPECT_EQ(task->ApplicationName(), QStringLiteral("Multiple actions"));
    EXPECT_EQ(task->MailSendTo(), QString());
    task->SetCurrentAction(2);
    EXPECT_EQ(task->ApplicationName(), QStringLiteral("Send e-mail"));
    task->SetMailSendTo(QStringLiteral("office@example.com"));
    task->SetMailSubject(QStringLiteral("Fees"));
    // The current action is the e-mail, so setting a message title does not fit it and raises.
    EXPECT_THROW(task->SetMessTitle(QStringLiteral("x")), ps::PlatformError);
    task->InsertAction(7);
    task->SetCurrentAction(3);
    task->SetMessTitle(QStringLiteral("Hello"));
    task->Save();
    QStringList details, kinds;
    TIntegerArray types;
    // Fills three lists that run in parallel, one entry for each action in order. The detail of an
    // e-mail is its address, a space and the subject.
    task->GetTasksLists(details, kinds, types);
    EXPECT_EQ(kinds, (QStringList{QStringLiteral("Start a programm"), QStringLiteral("Send e-mail"),
                                  QStringLiteral("Display message")}));
    EXPECT_EQ(details, (QStringList{QStringLiteral("/bin/true"), QStringLiteral("office@example.com Fees"),
                                    QStringLiteral("Hello")}));
    EXPECT_EQ(types, (TIntegerArray{0, 6, 7}));
    // Positions count from 1 here too, so this removes the e-mail. Position 9 does not exist and
    // is ignored, which leaves two of the three actions.
    task->RemoveAction(2);
    task->RemoveAction(9);
    EXPECT_EQ(task->ActionsCount(), 2);

    auto v1 = open(true);
    TTaskItem* legacy = v1->ActivateTask(QStringLiteral("Actions"));
    legacy->Activate();
    // The older interface shows none of the stored actions. Mail fields read as empty, while
    // writing one raises the "not activated" error although Activate() was called.
    EXPECT_EQ(legacy->ActionsCount(), 0);
    EXPECT_EQ(legacy->MailSendTo(), QString());
    EXPECT_EQ(errorText<ETaskError>([&] { legacy->SetMailSendTo(QStringLiteral("x")); }),
              QStringLiteral("Task \"Actions\" is not activated."));
}

TEST_F(SchedulerTest, SettingsOfTheNewerInterface)
{
    auto v2 = open(false);
    TTaskItem* task = v2->CreateNewItem(QStringLiteral("Settings"));
    std::array<QString, 6> times;
    // The largest 32-bit value is written as "PT0S".
    task->SetMaxRunTime(4294967295u);
    task->GetTimeProperties(times);
    EXPECT_EQ(times[0], QStringLiteral("PT0S"));
    // 90000 ms is one and a half minutes; the limit is kept in whole minutes and the rest is
    // dropped, giving "PT1M".
    task->SetMaxRunTime(90000);
    task->GetTimeProperties(times);
    EXPECT_EQ(times[0], QStringLiteral("PT1M"));
    // With the newer interface the limit can be set in milliseconds but is read back through
    // GetTimeProperties(); this getter raises, and so does Flags().
    EXPECT_THROW(task->MaxRunTime(), ps::PlatformError);
    EXPECT_THROW(task->Flags(), ps::PlatformError);

    // The set replaces all flags. Leaving out tfvNeedLogon selects the password logon, and
    // switching that flag on selects the interactive token.
    task->SetVistaFlags(TTaskVistaFlags{tfvEnabled});
    EXPECT_EQ(task->VistaFlags(), TTaskVistaFlags{tfvEnabled});
    EXPECT_EQ(task->TaskDefinition()->logonType, ps::LogonPassword);
    task->SetVistaFlag(tfvNeedLogon, true);
    EXPECT_EQ(task->TaskDefinition()->logonType, ps::LogonInteractiveToken);

    const std::pair<TTaskCompatibility, TTaskCompatibility> compat[] = {
        {tcCompatibilityAT, tcCompatibilityAT}, {tcCompatibilityVista, tcCompatibilityVista},
        {tcCompatibilityWin10, tcCompatibilityWin10}};
    for (const auto& [written, read] : compat) {
        task->SetTaskCompatibility(written);
        EXPECT_EQ(task->TaskCompatibility(), read);
    }
    // Written straight into the definition, past the setter, to show that a number without a
    // matching enumerator reads as a default. The instance policy below does the same with 7.
    task->TaskDefinition()->settings.compatibility = 9;
    EXPECT_EQ(task->TaskCompatibility(), tcCompatibilityVista);
    task->SetTaskInstancesPolicy(tipQueue);
    EXPECT_EQ(task->TaskInstancesPolicy(), tipQueue);
    task->TaskDefinition()->settings.multipleInstances = 7;
    EXPECT_EQ(task->TaskInstancesPolicy(), tipIgnoreNew);

    // The order of the six texts is fixed, with the run time limit first. The third is a plain
    // number, which is why "three" raises EConvertError.
    times = {QStringLiteral("PT2H"), QStringLiteral("PT5M"), QStringLiteral("3"), QStringLiteral("P30D"),
             QStringLiteral("PT1H"), QStringLiteral("PT10M")};
    task->SetTimeProperties(times);
    std::array<QString, 6> back;
    task->GetTimeProperties(back);
    EXPECT_EQ(back, times);
    times[2] = QStringLiteral("three");
    EXPECT_THROW(task->SetTimeProperties(times), EConvertError);
}

TEST_F(SchedulerTest, SettingsOfTheOlderInterface)
{
    auto v1 = open(true);
    TTaskItem* task = v1->CreateNewItem(QStringLiteral("Legacy"));
    task->SetFlags(TTaskFlags{tfInteractive, tfDisabled, tfHidden, tfRunOnlyIfLoggedOn, tfSystemRequired});
    task->SetPriority(tpHigh);
    // The older interface keeps whole seconds and rounds up, so 90500 ms reads back as 91000.
    task->SetMaxRunTime(90500);
    task->SetIdleTime(TIdleTime{10, 60});
    EXPECT_TRUE(task->IsDirty());
    task->Deactivate(true);

    // A second scheduler reads the task from the store, so the values below were really saved.
    // Activation also leaves the item not dirty.
    auto again = open(true);
    TTaskItem* read = again->ActivateTask(QStringLiteral("Legacy"));
    read->Activate();
    EXPECT_FALSE(read->IsDirty());
    EXPECT_EQ(read->Flags(), (TTaskFlags{tfInteractive, tfDisabled, tfHidden, tfRunOnlyIfLoggedOn, tfSystemRequired}));
    EXPECT_EQ(read->Priority(), tpHigh);
    EXPECT_EQ(read->MaxRunTime(), 91000u);
    EXPECT_EQ(read->IdleTime().wIdleMinutes, 10);
    EXPECT_EQ(read->IdleTime().wDeadlineMinutes, 60);
    EXPECT_EQ(read->Status(), tsDisabled);
    EXPECT_TRUE(read->CurFile().endsWith(QLatin1String(".task")));
    // Settings that belong to the newer interface read as defaults here and do not raise.
    EXPECT_EQ(read->TaskInstancesPolicy(), tipIgnoreNew);
    EXPECT_TRUE(read->VistaFlags().isEmpty());

    auto v2 = open(false);
    // Set before the lookup because the task was saved with tfHidden.
    v2->SetShowHidden(true);
    TTaskItem* modern = v2->ActivateTask(QStringLiteral("Legacy"));
    // The same stored settings in the newer terms: tfDisabled shows as a missing tfvEnabled, and
    // tfSystemRequired as tfvWakeToRun.
    EXPECT_FALSE(modern->GetVistaFlag(tfvEnabled));
    EXPECT_TRUE(modern->GetVistaFlag(tfvHidden));
    EXPECT_TRUE(modern->GetVistaFlag(tfvWakeToRun));
    EXPECT_EQ(modern->Status(), ts2Disabled);
}

TEST_F(SchedulerTest, AccountsOfTheNewerInterface)
{
    auto v2 = open(false);
    TTaskItem* task = v2->CreateNewItem(QStringLiteral("Account"));
    // An empty account name selects the "System" service account. The store is read straight
    // afterwards, so with the newer interface this call saves by itself.
    task->SetAccountInformation(QString(), QString());
    auto stored = store->load(Root, QStringLiteral("Account"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->definition.userId, QStringLiteral("System"));
    EXPECT_EQ(stored->definition.logonType, ps::LogonServiceAccount);

    task->SetAccountInformation(QStringLiteral("anna"), QStringLiteral("pw-not-kept"));
    // Loaded again, since the earlier result shows the task as it was before the second call.
    stored = store->load(Root, QStringLiteral("Account"));
    EXPECT_EQ(stored->definition.userId, QStringLiteral("anna"));
    EXPECT_EQ(stored->definition.logonType, ps::LogonPassword);
    task->Save();
    QFile file(store->taskFile(Root, QStringLiteral("Account")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("pw-not-kept"));
}

TEST_F(SchedulerTest, ActivationErrors)
{
    store->save(Root, storedTask(QStringLiteral("Gone")));
    auto v1 = open(true);
    v1->Refresh();
    TTaskItem* task = v1->Items(0);
    // Removed directly from the store, so the scheduler still lists an item whose task no longer
    // exists.
    store->remove(Root, QStringLiteral("Gone"));
    EXPECT_EQ(errorText<ESchedulerError>([&] { task->Activate(); }), QStringLiteral("Could not activate \"Gone\" task."));
    // Once the scheduler is closed, the service error comes first, although the service process is
    // still running and the task is still missing.
    v1->SetActive(false);
    EXPECT_EQ(errorText<ESchedulerError>([&] { task->Activate(); }),
              QStringLiteral("Task Scheduler service is not running."));
    // No activation succeeded, so the triggers cannot be reached.
    EXPECT_EQ(errorText<ETaskError>([&] { task->Triggers(); }), QStringLiteral("Task \"Gone\" is not activated."));
}

TEST_F(SchedulerTest, SaveUnderAnotherName)
{
    auto v1 = open(true);
    TTaskItem* task = v1->CreateNewItem(QStringLiteral("First"));
    task->SetComment(QStringLiteral("c"));
    // Saving under another name renames the item itself. "First" had never been saved, so just one
    // task ends up in the store.
    task->Save(QStringLiteral("Second"));
    EXPECT_EQ(task->StoredName(), QStringLiteral("Second.job"));
    EXPECT_EQ(task->Name(), QStringLiteral("Second"));
    EXPECT_TRUE(store->exists(Root, QStringLiteral("Second")));
    EXPECT_FALSE(store->exists(Root, QStringLiteral("First")));
}

TEST_F(SchedulerTest, RunTimesStatusAndResultsOfRuns)
{
    // Far beyond the service's fixed clock in the year 2000, so the trigger cannot start the task
    // by itself during the test.
    const QDateTime start(QDate(2030, 1, 7), QTime(6, 15));
    {
        auto v1 = open(true);
        TTaskItem* task = v1->CreateNewItem(QStringLiteral("Runs"));
        task->SetApplicationName(QStringLiteral("/bin/sh"));
        task->SetParameters(QStringLiteral("-c \"exit 7\""));
        TTrigger* trigger = task->Triggers()->Add(ttDaily);
        trigger->SetBeginDate(ToTDateTime(start));
        // Subtracting the whole days leaves the time of day as a fraction: 06:15 is 6.25 / 24,
        // about 0.2604.
        trigger->SetStartTime(ToTDateTime(start) - int(ToTDateTime(start)));
        // Zeroed first, because only the member for a daily trigger is filled in; an interval of 2
        // runs the task on alternate days.
        _TRIGGER_TYPE_UNION details{};
        details.Daily.DaysInterval = 2;
        trigger->SetDetails(details);
        task->Triggers()->UpdateTriggers();
        task->Deactivate(true);
    }
    auto v1 = open(true);
    TTaskItem* task = v1->ActivateTask(QStringLiteral("Runs"));
    task->Activate();
    EXPECT_EQ(task->Status(), tsHasNotRun);
    // 0 stands for "no run yet".
    EXPECT_DOUBLE_EQ(task->MostRecentRunTime(), 0);
    EXPECT_DOUBLE_EQ(task->NextRunTime(), ToTDateTime(start));
    quint16 count = 3;
    TDateTimeArray times;
    // count goes in as the largest number of times wanted and comes out as the number found. The
    // end of 0 sets no limit, so three runs two days apart are returned.
    task->GetRunTimes(ToTDateTime(start), 0, count, times);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(times, (TDateTimeArray{ToTDateTime(start), ToTDateTime(start) + 2, ToTDateTime(start) + 4}));
    task->Deactivate(false);

    // The running service starts the task when asked.
    task->Activate();
    task->Run();
    // The shell exits with 7, and the service process writes that to the store when the run ends,
    // so the store is polled for up to 20 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return store->load(Root, QStringLiteral("Runs"))->run.lastResult == 7; }, 20000));
    // Activating again reads the task anew, so that the item shows the finished run.
    task->Activate();
    EXPECT_EQ(task->ExitCode(), 7u);
    EXPECT_EQ(task->Status(), tsReady);
    EXPECT_GT(task->MostRecentRunTime(), 1);
    EXPECT_THROW(task->Terminate(), ps::PlatformError); // not running any more

    auto v2 = open(false);
    TTaskItem* modern = v2->ActivateTask(QStringLiteral("Runs"));
    EXPECT_EQ(modern->ExitCode(), 7u);
    EXPECT_EQ(modern->Status(), ts2Ready);
    count = 0; // all in the period
    // Runs fall on days 0, 2, 4, 6, 8 and 10 after the start. The end of the period is included,
    // which makes six.
    modern->GetRunTimes(ToTDateTime(start), ToTDateTime(start) + 10, count, times);
    EXPECT_EQ(count, 6);
}
