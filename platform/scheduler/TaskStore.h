#pragma once
#include "platform/scheduler/TaskDefinition.h"
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace platform::scheduler {

// The tasks of one user: a folder tree under the settings area, one file per task
// (owner read and write only). Task and folder names keep their letter case and are found
// without regard to it; every name is escaped into a file name of its own, so no name can
// point outside its folder. Folder paths are written "\" (the root) or "\A\B".
// Writers take the store's lock and replace files atomically, so the service and the
// programs can work on the store at the same time; a program's save keeps the run state
// that the service recorded meanwhile.
class TaskStore {
public:
    explicit TaskStore(QString rootFolder);

    // "<generic data folder>/ZYN Tolvan/ZYN719/Tasks".
    static QString defaultRoot();

    const QString& root() const { return root_; }

    // Folders. createFolder fails when the folder exists or its parent is missing,
    // deleteFolder when it is missing or not empty.
    bool folderExists(const QString& path) const;
    void createFolder(const QString& path) const;
    void deleteFolder(const QString& path) const;
    QStringList subFolders(const QString& path) const;      // full paths, case kept
    QStringList allFolders() const;                         // the root and every folder below

    // Tasks of a folder in no particular order; hidden ones only when asked for.
    std::vector<StoredTask> list(const QString& folder, bool includeHidden) const;
    std::optional<StoredTask> load(const QString& folder, const QString& name) const;
    bool exists(const QString& folder, const QString& name) const;
    QString taskFile(const QString& folder, const QString& name) const;
    QString directoryOf(const QString& folder) const;

    // Writes the definition under its name (the stored name keeps the case it already has
    // when the task exists); the run state on disk is kept. Returns the stored task.
    StoredTask save(const QString& folder, const TaskDefinition& definition) const;
    void remove(const QString& folder, const QString& name) const;

    // Changes the run state of an existing task under the store's lock.
    void updateRunState(const QString& folder, const QString& name,
                        const std::function<void(RunState&)>& change) const;

    // The file name a task or folder name is kept under (escaped, letter case folded).
    static QString escapedName(const QString& name);

private:
    std::optional<StoredTask> readFile(const QString& file, const QString& folder) const;
    void writeFile(const QString& file, const StoredTask& task) const;
    template <typename F> auto locked(F&& work) const;

    QString root_;
};

} // namespace platform::scheduler
