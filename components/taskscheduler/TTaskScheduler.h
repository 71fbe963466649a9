#pragma once
#include "components/taskscheduler/TTaskItem.h"
#include "platform/scheduler/TaskStore.h"
#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace components {

enum TTaskDuplicate { tdError, tdActivateFirst };

// A task folder of the newer interface.
struct TTaskFolder {
    QString Path;
};

class TTaskScheduler;
using TOnBeforeTaskAddedEvent = std::function<void(TTaskScheduler* Sender, TTaskItem* Task, bool& CanAdd)>;

// The scheduled tasks of the current user: lists, finds, creates and deletes them, and
// starts the schedule service when it is stopped. It offers the two scheduler interfaces
// over one task store: the older one (work items named "<task>.job", loaded on Activate
// and saved as a whole) and the newer one (task definitions, registered by name, in
// folders). A task written through either reads back through the other with the same
// name, comment and stored data.
class TTaskScheduler : public QObject {
public:
    explicit TTaskScheduler(QObject* AOwner = nullptr);
    ~TTaskScheduler() override;

    bool RunningVistaOrLater() const;
    void Open();
    void Close();
    bool StartScheduler();
    bool SchedulerServiceRunning();
    void Refresh();
    void Clear();
    TTaskItem* GetItem(int Index) const;
    TTaskItem* ActivateTask(const QString& ATaskName);
    TTaskItem* CreateNewItem(const QString& ATaskName);
    void DeleteTask(const QString& ATaskName);
    std::optional<TTaskFolder> CreateFolder(const QString& FullPath);
    void DeleteFolder(const QString& FullPath);
    bool FolderExists(const QString& FullPath);
    std::optional<TTaskFolder> VistaRootFolder();
    std::vector<TTaskFolder> VistaRootFolders();

    bool Active() const;
    void SetActive(bool Value);
    bool AutoRefresh() const { return FAutoRefresh; }
    void SetAutoRefresh(bool Value) { FAutoRefresh = Value; }
    TTaskDuplicate Duplicate() const { return FDuplicate; }
    void SetDuplicate(TTaskDuplicate Value) { FDuplicate = Value; }
    TOnBeforeTaskAddedEvent OnBeforeTaskAdded() const { return FOnBeforeTaskAdded; }
    void SetOnBeforeTaskAdded(TOnBeforeTaskAddedEvent Value) { FOnBeforeTaskAdded = std::move(Value); }
    bool UseTaskScheduler1Only() const { return FUseTaskScheduler1Only; }
    void SetUseTaskScheduler1Only(bool Value) { FUseTaskScheduler1Only = Value; }
    QString Version() const { return QStringLiteral("2.0.21"); }
    void SetVersion(const QString&) {}
    bool ShowHidden() const { return FShowHidden; }
    void SetShowHidden(bool Value) { FShowHidden = Value; }
    TTaskItem* Items(int Index) const { return GetItem(Index); }
    int Count() const { return int(FItems.size()); }
    QString TargetComputer() const;
    void SetTargetComputer(const QString& Value);
    void SetVistaSelectedFolder(const TTaskFolder& Folder) { CurrentFolderPath = Folder.Path; }

    QString CurrentFolderPath;

    // The store of the interface in use; raises "not running" when the scheduler is closed.
    platform::scheduler::TaskStore& NeedStore() const;
    // The folder the newer interface works in ("\" for the root).
    QString FolderPath() const;

    static QString AddJobExtension(const QString& Name);
    static QString StripJobExtension(const QString& Name);

private:
    std::pair<bool, int> FindTask(const QString& Name) const;
    TTaskItem* insertItem(int Position, std::unique_ptr<TTaskItem> Item);
    std::unique_ptr<TTaskItem> itemFor(const platform::scheduler::StoredTask& Task, const QString& StoredName);
    std::unique_ptr<WorkItem> workItemOf(const platform::scheduler::StoredTask& Task) const;

    std::shared_ptr<platform::scheduler::TaskStore> FITS;         // older interface
    std::shared_ptr<platform::scheduler::TaskStore> FTaskService; // newer interface
    std::vector<std::unique_ptr<TTaskItem>> FItems;
    bool FAutoRefresh = false;
    TTaskDuplicate FDuplicate = tdError;
    TOnBeforeTaskAddedEvent FOnBeforeTaskAdded;
    bool FUseTaskScheduler1Only = false;
    bool FShowHidden = false;
    bool FVistaOrLater;
};

} // namespace components
