/*
 * Keeps a sorted list of scheduled tasks in memory on top of a task store, and finds, creates and
 * deletes tasks through both. RunningVistaOrLater chooses between two modes: the newer one works
 * in the current folder with names as given, the older one in the root folder with listed names
 * ending in .job. Open has to come first, because NeedStore throws while no store is open. Refresh
 * fills the list; ActivateTask and CreateNewItem look a name up with FindTask and insert a missing
 * item at the position it returns. Clear, Refresh and DeleteTask destroy items, which ends the
 * life of pointers handed out earlier.
 */
#include "components/taskscheduler/TTaskScheduler.h"
#include "components/taskscheduler/TaskErrors.h"
#include "platform/scheduler/PlatformError.h"
#include "platform/scheduler/ServiceControl.h"
#include <QSysInfo>
#include <algorithm>

namespace components {

namespace ps = platform::scheduler;

namespace {

const QString JobExtension = QStringLiteral(".job");
const QString RootFolder = QStringLiteral("\\");

[[noreturn]] void notRunning()
{
    throw ESchedulerError(QString::fromLatin1(TaskTexts::ServiceNotRunning));
}

// Names this computer answers to; there are no remote schedulers here.
bool isLocalComputer(QString name)
{
    name.remove(0, name.startsWith(QLatin1String("\\\\")) ? 2 : 0);
    return name.isEmpty() || name == QLatin1String(".") || name.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0
           || name.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) == 0;
}

} // namespace

TTaskScheduler::TTaskScheduler(QObject* AOwner) : QObject(AOwner), FVistaOrLater(IsVistaOrLater()) {}

// Items are destroyed here, while the scheduler they point back to still has all its members.
TTaskScheduler::~TTaskScheduler() { Clear(); }

// The test ignores case, so "Backup" becomes "Backup.job" while "Backup.JOB" is returned
// unchanged.
QString TTaskScheduler::AddJobExtension(const QString& Name)
{
    return Name.endsWith(JobExtension, Qt::CaseInsensitive) ? Name : Name + JobExtension;
}

// Removes one extension at most: "Backup.job" has 10 characters, 10 - 4 leaves "Backup", and
// "a.job.job" becomes "a.job".
QString TTaskScheduler::StripJobExtension(const QString& Name)
{
    return Name.endsWith(JobExtension, Qt::CaseInsensitive) ? Name.left(Name.size() - JobExtension.size()) : Name;
}

// Decides which of the two store pointers is consulted. If FUseTaskScheduler1Only changes while a
// store is open on a newer system, the other pointer is empty, so Active turns false until Open is
// called again.
bool TTaskScheduler::RunningVistaOrLater() const { return FVistaOrLater && !FUseTaskScheduler1Only; }

bool TTaskScheduler::Active() const { return RunningVistaOrLater() ? bool(FTaskService) : bool(FITS); }

void TTaskScheduler::SetActive(bool Value) { Value ? Open() : Close(); }

void TTaskScheduler::Open()
{
    // Closing first means that a failed start leaves the scheduler inactive instead of holding on
    // to the earlier store.
    Close();
    if (!StartScheduler())
        notRunning();
    auto store = std::make_shared<ps::TaskStore>(ps::TaskStore::defaultRoot());
    (RunningVistaOrLater() ? FTaskService : FITS) = store;
}

void TTaskScheduler::Close()
{
    // Both pointers are reset whatever the mode, since the mode may have changed since Open. The
    // item list is left as it is.
    FITS.reset();
    FTaskService.reset();
}

bool TTaskScheduler::StartScheduler() { return ps::ServiceControl(ps::TaskStore::defaultRoot()).start(); }

bool TTaskScheduler::SchedulerServiceRunning() { return ps::ServiceControl(ps::TaskStore::defaultRoot()).isRunning(); }

// Single gate to the store: throws when the interface in use has none open. The reference is only
// good while that store stays open, so fetch it anew for each operation.
ps::TaskStore& TTaskScheduler::NeedStore() const
{
    const auto& store = RunningVistaOrLater() ? FTaskService : FITS;
    if (!store)
        notRunning();
    return *store;
}

QString TTaskScheduler::FolderPath() const { return CurrentFolderPath.isEmpty() ? RootFolder : CurrentFolderPath; }

void TTaskScheduler::Clear() { FItems.clear(); }

std::unique_ptr<WorkItem> TTaskScheduler::workItemOf(const ps::StoredTask& Task) const
{
    auto item = std::make_unique<WorkItem>();
    item->task = Task;
    // The path depends on the task's name, so the name must be filled in before this call.
    item->file = NeedStore().taskFile(RootFolder, Task.definition.name);
    return item;
}

std::unique_ptr<TTaskItem> TTaskScheduler::itemFor(const ps::StoredTask& Task, const QString& StoredName)
{
    auto item = std::make_unique<TTaskItem>(this);
    item->SetStoredName(StoredName);
    // Only the newer interface attaches data here, and it does so with a clone, so edits to the
    // item do not reach the StoredTask passed in. Under the older interface the item leaves with
    // its stored name alone.
    if (RunningVistaOrLater())
        item->HoldDefinition(std::make_shared<ps::TaskDefinition>(Task.definition.clone()),
                             std::make_shared<RegisteredTask>(RegisteredTask{Task.folder, Task.definition.name}));
    return item;
}

void TTaskScheduler::Refresh()
{
    // The old list goes before the store is checked, so if anything below throws, the list stays
    // empty or partly filled.
    Clear();
    ps::TaskStore& store = NeedStore();
    const bool v2 = RunningVistaOrLater();
    if (v2 && !store.folderExists(FolderPath()))
        notRunning();
    const auto tasks = v2 ? store.list(FolderPath(), FShowHidden) : store.list(RootFolder, false);
    for (const ps::StoredTask& task : tasks) {
        const QString name = v2 ? task.definition.name : AddJobExtension(task.definition.name);
        auto item = itemFor(task, name);
        bool canAdd = true;
        // The handler sees the item before it is listed and can refuse it by clearing canAdd. A
        // refused item is destroyed at the end of this pass, so the handler must not keep the
        // pointer.
        if (FOnBeforeTaskAdded)
            FOnBeforeTaskAdded(this, item.get(), canAdd);
        if (canAdd)
            FItems.push_back(std::move(item));
    }
    std::stable_sort(FItems.begin(), FItems.end(), [](const auto& a, const auto& b) {
        const int order = TextCompareNoCase(a->StoredName(), b->StoredName());
        return order != 0 ? order < 0 : TextCompareCase(a->StoredName(), b->StoredName()) < 0;
    });
}

// Binary search over the sorted list; returns whether the name was found and its index, or else
// the index to insert it at. With "a", "c", "e", a search for "d" tries index 1, then 2, and
// returns {false, 2}. A search for "c" hits index 1, sets high to 0 and low to 1, which ends the
// loop with {true, 1}. An empty list gives {false, 0}.
std::pair<bool, int> TTaskScheduler::FindTask(const QString& Name) const
{
    int low = 0;
    int high = Count() - 1;
    bool found = false;
    while (low <= high) {
        const int middle = (low + high) / 2;
        const int order = TextCompareCase(FItems[size_t(middle)]->StoredName(), Name);
        if (order < 0) {
            low = middle + 1;
        } else {
            high = middle - 1;
            if (order == 0) {
                found = true;
                low = middle;
            }
        }
    }
    return {found, low};
}

TTaskItem* TTaskScheduler::insertItem(int Position, std::unique_ptr<TTaskItem> Item)
{
    return FItems.insert(FItems.begin() + Position, std::move(Item))->get();
}

TTaskItem* TTaskScheduler::GetItem(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw ESchedulerError(QString::fromLatin1(TaskTexts::TaskIndexOutOfBounds).arg(Index));
    return FItems[size_t(Index)].get();
}

TTaskItem* TTaskScheduler::ActivateTask(const QString& ATaskName)
{
    // Replaces all items, so with FAutoRefresh on, each call invalidates the item pointers
    // returned before it.
    if (FAutoRefresh)
        Refresh();
    const bool v2 = RunningVistaOrLater();
    const QString lookup = v2 ? ATaskName : AddJobExtension(ATaskName);
    // The position stays valid for the insertions below because nothing in between changes FItems.
    const auto [found, position] = FindTask(lookup);
    if (found)
        return GetItem(position);
    if (v2) {
        try {
            const auto task = NeedStore().load(FolderPath(), ATaskName);
            return task ? insertItem(position, itemFor(*task, lookup)) : nullptr;
        } catch (const std::exception&) {
            return nullptr; // an unreadable task file is no task of that name
        }
    }
    // The store knows tasks by their bare names, so the extension added for the lookup is taken
    // off again. Unlike the branch above, errors from loading reach the caller.
    const auto task = NeedStore().load(RootFolder, StripJobExtension(lookup));
    return task ? insertItem(position, itemFor(*task, lookup)) : nullptr;
}

TTaskItem* TTaskScheduler::CreateNewItem(const QString& ATaskName)
{
    if (FAutoRefresh)
        Refresh();
    const bool v2 = RunningVistaOrLater();
    const QString lookup = v2 ? ATaskName : AddJobExtension(ATaskName);
    const auto [found, position] = FindTask(lookup);
    // Reports the name as the caller gave it, without the extension added for the lookup.
    const auto duplicate = [&] { return ETaskError(QString::fromLatin1(TaskTexts::TaskExists).arg(ATaskName)); };
    if (found) {
        if (FDuplicate == tdError)
            throw duplicate();
        return GetItem(position);
    }
    ps::TaskStore& store = NeedStore();
    auto item = std::make_unique<TTaskItem>(this);
    item->SetStoredName(lookup);
    if (v2) {
        if (!store.folderExists(FolderPath()))
            throw ps::PlatformError(ps::ResultCode::FileNotFound,
                                    QStringLiteral("The folder \"%1\" does not exist.").arg(FolderPath()));
        auto definition = std::make_shared<ps::TaskDefinition>();
        definition->settings.enabled = true;
        definition->settings.hidden = false;
        definition->logonType = ps::LogonInteractiveToken;
        // Null registration: so far the task exists only in this item, and nothing has been
        // written to the store.
        item->HoldDefinition(definition, nullptr);
        return insertItem(position, std::move(item));
    }
    const QString name = StripJobExtension(lookup);
    // The store is asked as well, because the list can lack a stored task, for example when it was
    // never refreshed or when the handler refused the item. Unless duplicates are errors, the
    // stored task is then opened instead of a blank one.
    if (const auto existing = store.load(RootFolder, name)) {
        if (FDuplicate == tdError)
            throw duplicate();
        item->HoldWorkItem(workItemOf(*existing));
        return insertItem(position, std::move(item));
    }
    ps::StoredTask fresh;
    fresh.folder = RootFolder;
    fresh.definition.name = name;
    auto work = workItemOf(fresh);
    work->dirty = true;
    item->HoldWorkItem(std::move(work));
    TTaskItem* added = insertItem(position, std::move(item));
    // Set last, when the item already holds its work item.
    added->SetFlags(TTaskFlags{tfDontStartIfOnBatteries, tfKillIfGoingOnBatteries});
    return added;
}

void TTaskScheduler::DeleteTask(const QString& ATaskName)
{
    const bool v2 = RunningVistaOrLater();
    const QString lookup = v2 ? ATaskName : AddJobExtension(ATaskName);
    const auto [found, position] = FindTask(lookup);
    if (found)
        FItems.erase(FItems.begin() + position);
    NeedStore().remove(v2 ? FolderPath() : RootFolder, StripJobExtension(lookup));
}

QString TTaskScheduler::TargetComputer() const
{
    if (RunningVistaOrLater()) {
        NeedStore();
        return QSysInfo::machineHostName();
    }
    return FITS ? QStringLiteral("\\\\") + QSysInfo::machineHostName() : QString();
}

void TTaskScheduler::SetTargetComputer(const QString& Value)
{
    // Called for its check alone: a closed scheduler is reported before the name is looked at.
    NeedStore();
    if (!isLocalComputer(Value))
        throw ps::PlatformError(ps::ResultCode::RemoteUnavailable,
                                QStringLiteral("The computer \"%1\" cannot be reached; only this computer's tasks are kept here.")
                                    .arg(Value));
}

std::optional<TTaskFolder> TTaskScheduler::CreateFolder(const QString& FullPath)
{
    if (!RunningVistaOrLater())
        return std::nullopt;
    NeedStore().createFolder(FullPath);
    return TTaskFolder{FullPath};
}

// Does nothing under the older interface, which has no folders here; the caller gets no sign of
// it.
void TTaskScheduler::DeleteFolder(const QString& FullPath)
{
    if (RunningVistaOrLater())
        NeedStore().deleteFolder(FullPath);
}

bool TTaskScheduler::FolderExists(const QString& FullPath)
{
    if (!RunningVistaOrLater())
        return false;
    // Fetched outside the try block, so a scheduler that is not open still raises its error
    // instead of being reported as a missing folder.
    ps::TaskStore& store = NeedStore();
    try {
        return store.folderExists(FullPath);
    } catch (const std::exception&) {
        return false; // a probe: a folder that cannot be looked at is not there for the caller
    }
}

std::optional<TTaskFolder> TTaskScheduler::VistaRootFolder()
{
    if (!RunningVistaOrLater())
        return std::nullopt;
    // The result does not depend on the store; the call only makes a closed scheduler throw, as
    // the other folder methods do in this mode.
    NeedStore();
    return TTaskFolder{RootFolder};
}

std::vector<TTaskFolder> TTaskScheduler::VistaRootFolders()
{
    std::vector<TTaskFolder> folders;
    if (!RunningVistaOrLater())
        return folders;
    for (const QString& path : NeedStore().subFolders(RootFolder))
        folders.push_back(TTaskFolder{path});
    return folders;
}

} // namespace components
