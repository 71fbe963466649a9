/*
 * Keeps tasks as JSON files in a directory tree below root_. Task and folder names pass through
 * escapedName and directoryOf to become file paths; serialise and deserialise turn a StoredTask
 * into bytes and back, and readFile and writeFile move those bytes. save, remove and
 * updateRunState do their file work inside locked, so that a read followed by a write is one step
 * for the other writers. Reads and the folder methods take no lock: a reader relies on writeFile
 * replacing a file in one go. Writers report failure as PlatformError, while a task file that
 * cannot be read counts as an absent task.
 */
#include "platform/scheduler/TaskStore.h"
#include "platform/scheduler/PlatformError.h"

#include "maker/SpecialFolders.h"
#include "maker/ZYNFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>

namespace platform::scheduler {

namespace {

// The dot keeps the store's own file names apart from user names: escapedName writes a dot as
// "%2E", so no task or folder can collide with ".name", ".lock" or the suffix.
const QString TaskSuffix = QStringLiteral(".task");
const QString FolderNameFile = QStringLiteral(".name");
// Counted after escaping, where every character is one ASCII byte. With the suffix a name stays
// below the 255 bytes that common file systems allow.
constexpr int MaxEscapedLength = 200;
constexpr auto OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
// Directories also need the execute bit, without which the owner could not open anything inside
// them.
constexpr auto OwnerOnlyDir = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// ---- JSON form of a task ------------------------------------------------------------

QJsonObject toJson(const TriggerDef& t)
{
    // The keys must match those in triggerFromJson. daysOfMonth goes in as qint64, which holds any
    // 32-bit mask without a change of sign.
    return QJsonObject{
        {"type", t.type}, {"startBoundary", t.startBoundary}, {"endBoundary", t.endBoundary},
        {"enabled", t.enabled}, {"repetitionInterval", t.repetitionInterval},
        {"repetitionDuration", t.repetitionDuration}, {"stopAtDurationEnd", t.stopAtDurationEnd},
        {"randomDelay", t.randomDelay}, {"daysInterval", t.daysInterval}, {"weeksInterval", t.weeksInterval},
        {"daysOfWeek", t.daysOfWeek}, {"daysOfMonth", qint64(t.daysOfMonth)}, {"monthsOfYear", t.monthsOfYear},
        {"weeksOfMonth", t.weeksOfMonth}, {"runOnLastDayOfMonth", t.runOnLastDayOfMonth},
        {"runOnLastWeekOfMonth", t.runOnLastWeekOfMonth}, {"userId", t.userId}, {"stateChange", t.stateChange}};
}

// Reads a trigger leniently: a missing key does not fail but takes a fallback. A missing "enabled"
// means true and missing intervals mean 1, so a sparse record still describes an active trigger.
TriggerDef triggerFromJson(const QJsonObject& o)
{
    TriggerDef t;
    t.type = o["type"].toInt(t.type);
    t.startBoundary = o["startBoundary"].toString();
    t.endBoundary = o["endBoundary"].toString();
    t.enabled = o["enabled"].toBool(true);
    t.repetitionInterval = o["repetitionInterval"].toString();
    t.repetitionDuration = o["repetitionDuration"].toString();
    t.stopAtDurationEnd = o["stopAtDurationEnd"].toBool();
    t.randomDelay = o["randomDelay"].toString();
    t.daysInterval = o["daysInterval"].toInt(1);
    t.weeksInterval = o["weeksInterval"].toInt(1);
    t.daysOfWeek = o["daysOfWeek"].toInt();
    // toInteger reads 64 bits. toInt would give its fallback 0 for a mask above 2147483647.
    t.daysOfMonth = quint32(o["daysOfMonth"].toInteger());
    t.monthsOfYear = o["monthsOfYear"].toInt();
    t.weeksOfMonth = o["weeksOfMonth"].toInt();
    t.runOnLastDayOfMonth = o["runOnLastDayOfMonth"].toBool();
    t.runOnLastWeekOfMonth = o["runOnLastWeekOfMonth"].toBool();
    t.userId = o["userId"].toString();
    t.stateChange = o["stateChange"].toInt();
    return t;
}

// Writes the same keys for every action whatever its type, so actionFromJson needs no branches.
QJsonObject toJson(const ActionDef& a)
{
    return QJsonObject{
        {"type", a.type}, {"path", a.path}, {"arguments", a.arguments}, {"workingDirectory", a.workingDirectory},
        {"classId", a.classId}, {"mailTo", a.mailTo}, {"mailFrom", a.mailFrom}, {"mailSubject", a.mailSubject},
        {"mailBody", a.mailBody}, {"mailServer", a.mailServer}, {"messageTitle", a.messageTitle},
        {"messageBody", a.messageBody}};
}

ActionDef actionFromJson(const QJsonObject& o)
{
    ActionDef a;
    a.type = o["type"].toInt();
    a.path = o["path"].toString();
    a.arguments = o["arguments"].toString();
    a.workingDirectory = o["workingDirectory"].toString();
    a.classId = o["classId"].toString();
    a.mailTo = o["mailTo"].toString();
    a.mailFrom = o["mailFrom"].toString();
    a.mailSubject = o["mailSubject"].toString();
    a.mailBody = o["mailBody"].toString();
    a.mailServer = o["mailServer"].toString();
    a.messageTitle = o["messageTitle"].toString();
    a.messageBody = o["messageBody"].toString();
    return a;
}

QJsonObject toJson(const TaskSettings& s)
{
    return QJsonObject{
        {"enabled", s.enabled}, {"hidden", s.hidden}, {"allowDemandStart", s.allowDemandStart},
        {"allowHardTerminate", s.allowHardTerminate}, {"disallowStartIfOnBatteries", s.disallowStartIfOnBatteries},
        {"stopIfGoingOnBatteries", s.stopIfGoingOnBatteries}, {"runOnlyIfIdle", s.runOnlyIfIdle},
        {"stopOnIdleEnd", s.stopOnIdleEnd}, {"restartOnIdle", s.restartOnIdle},
        {"runOnlyIfNetworkAvailable", s.runOnlyIfNetworkAvailable}, {"startWhenAvailable", s.startWhenAvailable},
        {"wakeToRun", s.wakeToRun}, {"compatibility", s.compatibility}, {"multipleInstances", s.multipleInstances},
        {"priorityClass", s.priorityClass}, {"executionTimeLimit", s.executionTimeLimit},
        {"restartInterval", s.restartInterval}, {"restartCount", s.restartCount},
        {"deleteExpiredTaskAfter", s.deleteExpiredTaskAfter}, {"idleWaitTimeout", s.idleWaitTimeout},
        {"idleDuration", s.idleDuration}, {"legacyFlags", qint64(s.legacyFlags)}};
}

// Starts from a default TaskSettings and passes most of its values as fallbacks, so a file without
// a key behaves like a new task. The fallback applies only when the key is missing or of another
// JSON type: an empty executionTimeLimit that was stored stays empty.
TaskSettings settingsFromJson(const QJsonObject& o)
{
    TaskSettings s;
    s.enabled = o["enabled"].toBool(s.enabled);
    s.hidden = o["hidden"].toBool(s.hidden);
    s.allowDemandStart = o["allowDemandStart"].toBool(s.allowDemandStart);
    s.allowHardTerminate = o["allowHardTerminate"].toBool(s.allowHardTerminate);
    s.disallowStartIfOnBatteries = o["disallowStartIfOnBatteries"].toBool(s.disallowStartIfOnBatteries);
    s.stopIfGoingOnBatteries = o["stopIfGoingOnBatteries"].toBool(s.stopIfGoingOnBatteries);
    s.runOnlyIfIdle = o["runOnlyIfIdle"].toBool(s.runOnlyIfIdle);
    s.stopOnIdleEnd = o["stopOnIdleEnd"].toBool(s.stopOnIdleEnd);
    s.restartOnIdle = o["restartOnIdle"].toBool(s.restartOnIdle);
    s.runOnlyIfNetworkAvailable = o["runOnlyIfNetworkAvailable"].toBool(s.runOnlyIfNetworkAvailable);
    s.startWhenAvailable = o["startWhenAvailable"].toBool(s.startWhenAvailable);
    s.wakeToRun = o["wakeToRun"].toBool(s.wakeToRun);
    s.compatibility = o["compatibility"].toInt(s.compatibility);
    s.multipleInstances = o["multipleInstances"].toInt(s.multipleInstances);
    s.priorityClass = o["priorityClass"].toInt(s.priorityClass);
    s.executionTimeLimit = o["executionTimeLimit"].toString(s.executionTimeLimit);
    s.restartInterval = o["restartInterval"].toString();
    s.restartCount = o["restartCount"].toInt();
    s.deleteExpiredTaskAfter = o["deleteExpiredTaskAfter"].toString();
    s.idleWaitTimeout = o["idleWaitTimeout"].toString(s.idleWaitTimeout);
    s.idleDuration = o["idleDuration"].toString(s.idleDuration);
    s.legacyFlags = quint32(o["legacyFlags"].toInteger());
    return s;
}

QJsonObject toJson(const RunState& r)
{
    // An invalid lastRunTime is stored as an empty string, which runFromJson parses back to an
    // invalid time.
    return QJsonObject{
        {"lastRunTime", r.lastRunTime.isValid() ? r.lastRunTime.toString(Qt::ISODateWithMs) : QString()},
        {"lastResult", qint64(r.lastResult)}, {"running", r.running}, {"pid", r.pid},
        {"terminated", r.terminated}, {"runRequested", r.runRequested},
        {"terminateRequested", r.terminateRequested}};
}

RunState runFromJson(const QJsonObject& o)
{
    RunState r;
    r.lastRunTime = QDateTime::fromString(o["lastRunTime"].toString(), Qt::ISODateWithMs);
    // Result codes can have the top bit set, such as 0x80070005, which does not fit an int; hence
    // the 64-bit read before the cast.
    r.lastResult = quint32(o["lastResult"].toInteger(r.lastResult));
    r.running = o["running"].toBool();
    r.pid = o["pid"].toInteger();
    r.terminated = o["terminated"].toBool();
    r.runRequested = o["runRequested"].toBool();
    r.terminateRequested = o["terminateRequested"].toBool();
    return r;
}

// The folder is not written: it follows from where the file lies, and readFile fills it in. The
// action and trigger lists must hold no null pointers, since each one is dereferenced here and in
// clone.
QByteArray serialise(const StoredTask& task)
{
    const TaskDefinition& d = task.definition;
    QJsonArray actions, triggers;
    for (const auto& a : d.actions)
        actions.append(toJson(*a));
    for (const auto& t : d.triggers)
        triggers.append(toJson(*t));
    const QJsonObject o{{"name", d.name}, {"author", d.author}, {"description", d.description},
                        {"userId", d.userId}, {"logonType", d.logonType}, {"settings", toJson(d.settings)},
                        {"actions", actions}, {"triggers", triggers},
                        {"data", QString::fromLatin1(d.data.toBase64())}, {"run", toJson(task.run)}};
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

std::optional<StoredTask> deserialise(const QByteArray& bytes)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    // Only bytes that are not a JSON object are refused. An object with missing keys is accepted
    // and filled with fallbacks, so "{}" gives a task with an empty name.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    StoredTask task;
    TaskDefinition& d = task.definition;
    d.name = o["name"].toString();
    d.author = o["author"].toString();
    d.description = o["description"].toString();
    d.userId = o["userId"].toString();
    d.logonType = o["logonType"].toInt(LogonInteractiveToken);
    d.settings = settingsFromJson(o["settings"].toObject());
    for (const auto& a : o["actions"].toArray())
        d.actions.push_back(std::make_shared<ActionDef>(actionFromJson(a.toObject())));
    for (const auto& t : o["triggers"].toArray())
        d.triggers.push_back(std::make_shared<TriggerDef>(triggerFromJson(t.toObject())));
    // The data is arbitrary bytes, which a JSON string cannot hold, so it travels as Base64.
    d.data = QByteArray::fromBase64(o["data"].toString().toLatin1());
    task.run = runFromJson(o["run"].toObject());
    return task;
}

// Empty parts are dropped, so "\A\B", "A\B" and "\A\B\" all give A and B, while "" and "\" give an
// empty list, which stands for the root.
QStringList pathParts(const QString& path)
{
    return path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
}

// The root already ends in a backslash: "\" and "A" give "\A", then "\A" and "B" give "\A\B".
QString joinPath(const QString& parent, const QString& name)
{
    return parent.endsWith(QLatin1Char('\\')) ? parent + name : parent + QLatin1Char('\\') + name;
}

} // namespace

// A plain copy would share the action and trigger objects through their shared pointers, and a
// change in one definition would show in the other. The copied pointers are therefore dropped and
// replaced by new objects.
TaskDefinition TaskDefinition::clone() const
{
    TaskDefinition copy = *this;
    copy.actions.clear();
    copy.triggers.clear();
    for (const auto& a : actions)
        copy.actions.push_back(std::make_shared<ActionDef>(*a));
    for (const auto& t : triggers)
        copy.triggers.push_back(std::make_shared<TriggerDef>(*t));
    return copy;
}

TaskStore::TaskStore(QString rootFolder) : root_(std::move(rootFolder))
{
    maker::MakePrivateFolder(root_); // a store that cannot be made shows when a task is written
}

QString TaskStore::defaultRoot()
{
    // Nothing is put between the two parts, so SettingsFolder has to end with a separator.
    return maker::SettingsFolder() + QStringLiteral("Tasks");
}

// Folds the case, then keeps ASCII letters, digits, space, "-" and "_" and writes every other
// UTF-8 byte as "%" and two hex digits. "Ärger 1" becomes "%C3%A4rger 1" and ".." becomes
// "%2E%2E". As "%" itself is escaped too, two names share a file only when they differ in nothing
// but case.
QString TaskStore::escapedName(const QString& name)
{
    if (name.isEmpty())
        throw PlatformError(ResultCode::InvalidArgument, QStringLiteral("A task or folder name must not be empty."));
    QString out;
    for (const char c : name.toCaseFolded().toUtf8()) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                           || c == ' ' || c == '-' || c == '_';
        // The cast through uchar matters where char is signed: byte 0xC3 would otherwise widen to
        // 0xFFFFFFC3 and print eight digits.
        out += plain ? QString(QLatin1Char(c))
                     : QStringLiteral("%%1").arg(uint(uchar(c)), 2, 16, QLatin1Char('0')).toUpper();
    }
    // The limit applies to the escaped form, so other scripts reach it sooner: a letter of two
    // UTF-8 bytes takes six characters, and 34 of them make 204.
    if (out.size() > MaxEscapedLength)
        throw PlatformError(ResultCode::InvalidArgument, QStringLiteral("The name \"%1\" is too long.").arg(name));
    return out;
}

// Escapes part by part, so that only the backslashes of the path create levels. The directory need
// not exist; a part that is too long throws, also from callers such as folderExists and exists.
QString TaskStore::directoryOf(const QString& path) const
{
    QString dir = root_;
    for (const QString& part : pathParts(path))
        dir += QLatin1Char('/') + escapedName(part);
    return dir;
}

bool TaskStore::folderExists(const QString& path) const
{
    return QFileInfo(directoryOf(path)).isDir();
}

void TaskStore::createFolder(const QString& path) const
{
    const QStringList parts = pathParts(path);
    // The root has no parts and counts as existing.
    if (parts.isEmpty() || folderExists(path))
        throw PlatformError(ResultCode::AlreadyExists, QStringLiteral("The folder \"%1\" already exists.").arg(path));
    // "\A\B" gives the parent "\A", and "\A" gives "\", which is the root.
    const QString parent = QLatin1Char('\\') + parts.mid(0, parts.size() - 1).join(QLatin1Char('\\'));
    if (!folderExists(parent))
        throw PlatformError(ResultCode::FileNotFound, QStringLiteral("The folder \"%1\" does not exist.").arg(parent));
    const QString dir = directoryOf(path);
    // mkdir makes a single level, which is why the parent is checked first.
    if (!QDir().mkdir(dir))
        throw PlatformError(ResultCode::AccessDenied, QStringLiteral("The folder \"%1\" cannot be created.").arg(path));
    QFile::setPermissions(dir, OwnerOnlyDir);
    // The directory name is folded and escaped, so the name as typed is kept in this file. If it
    // cannot be written the folder still stands, and subFolders shows the directory name instead.
    QFile nameFile(dir + QLatin1Char('/') + FolderNameFile);
    if (nameFile.open(QIODevice::WriteOnly))
        nameFile.write(parts.last().toUtf8());
}

void TaskStore::deleteFolder(const QString& path) const
{
    if (pathParts(path).isEmpty() || !folderExists(path))
        throw PlatformError(ResultCode::FileNotFound, QStringLiteral("The folder \"%1\" does not exist.").arg(path));
    const QString dir = directoryOf(path);
    QDir d(dir);
    // Hidden entries are not asked for, so on Unix the ".name" file does not count as content.
    if (!d.entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty())
        throw PlatformError(ResultCode::DirectoryNotEmpty, QStringLiteral("The folder \"%1\" is not empty.").arg(path));
    // rmdir removes only an empty directory, so the name file has to go first.
    QFile::remove(dir + QLatin1Char('/') + FolderNameFile);
    if (!QDir().rmdir(dir))
        throw PlatformError(ResultCode::AccessDenied, QStringLiteral("The folder \"%1\" cannot be deleted.").arg(path));
}

// Sorted by escaped directory name, not by the name shown. A folder that does not exist gives an
// empty list.
QStringList TaskStore::subFolders(const QString& path) const
{
    QStringList result;
    const QDir dir(directoryOf(path));
    for (const QString& entry : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        QFile nameFile(dir.filePath(entry) + QLatin1Char('/') + FolderNameFile);
        const QString name = nameFile.open(QIODevice::ReadOnly) ? QString::fromUtf8(nameFile.readAll()) : entry;
        result << joinPath(path.isEmpty() ? QStringLiteral("\\") : path, name);
    }
    return result;
}

QStringList TaskStore::allFolders() const
{
    QStringList result{QStringLiteral("\\")};
    // The list is also the work queue: subfolders are appended while the loop advances, so a
    // parent comes before its children, as in "\", "\A", "\B", "\A\C". An index is used because
    // appending can move the elements and would invalidate an iterator.
    for (int i = 0; i < result.size(); ++i)
        result << subFolders(result.at(i));
    return result;
}

// Folder "\Work" and name "Backup" give "work/backup.task" below the root. The file need not
// exist.
QString TaskStore::taskFile(const QString& folder, const QString& name) const
{
    return directoryOf(folder) + QLatin1Char('/') + escapedName(name) + TaskSuffix;
}

// A missing, unreadable or malformed file gives nullopt alike; callers cannot tell these apart.
std::optional<StoredTask> TaskStore::readFile(const QString& file, const QString& folder) const
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    auto task = deserialise(f.readAll());
    if (task)
        task->folder = folder;
    return task;
}

void TaskStore::writeFile(const QString& file, const StoredTask& task) const
{
    // QSaveFile writes to a temporary file and renames it in commit, so a reader sees the old or
    // the new content, not half of it. The permissions are set before the content is written, so
    // the data does not lie in a file that others may read. A failure at any step leaves the old
    // file in place.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || !out.setPermissions(OwnerOnly)
        || out.write(serialise(task)) < 0 || !out.commit())
        throw PlatformError(ResultCode::AccessDenied,
                            QStringLiteral("The task file \"%1\" cannot be written.").arg(file));
}

// Runs work under the store's lock and returns its result; the lock is released on return and also
// when work throws. work must not call save, remove or updateRunState, because their own lock
// would wait for this one. The definition has to precede its callers, as its return type is
// deduced from the body.
template <typename F> auto TaskStore::locked(F&& work) const
{
    QLockFile lock(root_ + QStringLiteral("/.lock"));
    // In milliseconds. An older lock file counts as left behind and may be taken over, so work has
    // to finish well within 30 seconds.
    lock.setStaleLockTime(30000);
    if (!lock.lock())
        throw PlatformError(ResultCode::AccessDenied, QStringLiteral("The task store is locked."));
    return work();
}

std::vector<StoredTask> TaskStore::list(const QString& folder, bool includeHidden) const
{
    std::vector<StoredTask> tasks;
    const QDir dir(directoryOf(folder));
    for (const QString& entry : dir.entryList({QLatin1Char('*') + TaskSuffix}, QDir::Files)) {
        // A file that cannot be read or parsed is left out without an error, so one damaged task
        // does not hide the others.
        auto task = readFile(dir.filePath(entry), folder);
        if (task && (includeHidden || !task->definition.settings.hidden))
            tasks.push_back(std::move(*task));
    }
    return tasks;
}

std::optional<StoredTask> TaskStore::load(const QString& folder, const QString& name) const
{
    return readFile(taskFile(folder, name), folder);
}

// Looks only for the file, so it can be true for a task whose content load cannot parse.
bool TaskStore::exists(const QString& folder, const QString& name) const
{
    return QFileInfo::exists(taskFile(folder, name));
}

StoredTask TaskStore::save(const QString& folder, const TaskDefinition& definition) const
{
    if (!folderExists(folder))
        throw PlatformError(ResultCode::FileNotFound, QStringLiteral("The folder \"%1\" does not exist.").arg(folder));
    const QString file = taskFile(folder, definition.name);
    // Reading the old task and writing the new one share one lock; otherwise a run state written
    // between the two steps by updateRunState would be lost.
    return locked([&] {
        StoredTask task;
        task.folder = folder;
        // The returned task must not share actions or triggers with the caller's definition.
        task.definition = definition.clone();
        // Saving "backup" over "Backup" keeps the name "Backup" and its run state. If the old file
        // cannot be parsed, it is replaced and the task starts with a default run state.
        if (auto old = readFile(file, folder)) {
            task.run = old->run;
            task.definition.name = old->definition.name;
        }
        writeFile(file, task);
        return task;
    });
}

void TaskStore::remove(const QString& folder, const QString& name) const
{
    const QString file = taskFile(folder, name);
    locked([&] {
        // Tested apart from the removal so that a missing task and a refused deletion give
        // different result codes.
        if (!QFile::exists(file))
            throw PlatformError(ResultCode::FileNotFound, QStringLiteral("The task \"%1\" does not exist.").arg(name));
        if (!QFile::remove(file))
            throw PlatformError(ResultCode::AccessDenied, QStringLiteral("The task \"%1\" cannot be deleted.").arg(name));
        return 0;
    });
}

void TaskStore::updateRunState(const QString& folder, const QString& name,
                               const std::function<void(RunState&)>& change) const
{
    const QString file = taskFile(folder, name);
    locked([&] {
        // The task is read afresh under the lock, so change works on the latest state and the
        // definition written back is the current one.
        auto task = readFile(file, folder);
        if (!task)
            throw PlatformError(ResultCode::FileNotFound, QStringLiteral("The task \"%1\" does not exist.").arg(name));
        // Runs while the lock is held, so it should be short. If it throws, nothing is written.
        change(task->run);
        writeFile(file, *task);
        return 0;
    });
}

} // namespace platform::scheduler
