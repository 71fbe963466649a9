// zynschedd: the schedule service. Starts the scheduled tasks of one user's task store.
//
//   zynschedd [--store <folder>] [--clock-file <file>]
//   zynschedd [--store <folder>] --once --since <time> --now <time>
//
// The service keeps the lock "zynschedd.lock" in the store while it runs, so that the
// programs can tell that it is running and a second service does not start. With
// --clock-file the current time is read from that file (an ISO 8601 date and time) each
// time the file changes, in place of the system clock. --once runs what is due after
// --since up to --now, waits for those runs to end and exits.
#include "platform/scheduler/ScheduleService.h"
#include "platform/scheduler/ServiceControl.h"
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileSystemWatcher>
#include <QLockFile>
#include <QTimer>

using namespace platform::scheduler;

namespace {

constexpr int RescanMs = 60000;

QDateTime readClock(const QString& clockFile)
{
    if (clockFile.isEmpty())
        return QDateTime::currentDateTime();
    QFile f(clockFile);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QDateTime::fromString(QString::fromUtf8(f.readAll()).trimmed(), Qt::ISODateWithMs);
}

// Keeps the service running: a pass whenever the store or the clock file changes, when a
// task falls due, and once a minute.
class Daemon : public QObject {
public:
    // started: the clock as read before the service took its lock, so that a clock that moves
    // while the service starts up is still seen as a move.
    Daemon(ScheduleService& service, TaskStore store, QString clockFile, QDateTime started)
        : service_(service), store_(std::move(store)), clockFile_(std::move(clockFile)), last_(std::move(started))
    {
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, &Daemon::tick);
        connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &Daemon::tick);
        connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &Daemon::tick);
        connect(&service_, &ScheduleService::runEnded, this, &Daemon::tick);
    }

    void begin()
    {
        service_.recoverStaleRuns();
        if (last_.isValid())
            service_.startEventTasks(last_);
        tick();
    }

private:
    void tick()
    {
        watch();
        const QDateTime now = readClock(clockFile_);
        if (now.isValid()) {
            // A clock set back starts counting again from the new time.
            if (!last_.isValid() || now < last_)
                last_ = now;
            service_.pass(last_, now);
            last_ = now;
        }
        int wait = RescanMs;
        if (clockFile_.isEmpty() && now.isValid()) {
            const QDateTime due = service_.nextDueTime(now);
            if (due.isValid())
                wait = int(qBound(qint64(0), now.msecsTo(due), qint64(RescanMs)));
        }
        timer_.start(wait);
    }

    void watch()
    {
        QStringList paths;
        for (const QString& folder : store_.allFolders())
            paths << store_.directoryOf(folder);
        if (!clockFile_.isEmpty())
            paths << clockFile_;
        const QStringList watched = watcher_.files() + watcher_.directories();
        for (const QString& p : paths)
            if (!watched.contains(p))
                watcher_.addPath(p);
    }

    ScheduleService& service_;
    TaskStore store_;
    QString clockFile_;
    QDateTime last_;
    QTimer timer_;
    QFileSystemWatcher watcher_;
};

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zynschedd"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Schedule service: starts scheduled tasks."));
    parser.addHelpOption();
    const QCommandLineOption storeOption(QStringLiteral("store"), QStringLiteral("Task store folder."),
                                         QStringLiteral("folder"), TaskStore::defaultRoot());
    const QCommandLineOption clockOption(QStringLiteral("clock-file"),
                                         QStringLiteral("Read the current time from this file."),
                                         QStringLiteral("file"));
    const QCommandLineOption onceOption(QStringLiteral("once"), QStringLiteral("Run one pass and exit."));
    const QCommandLineOption sinceOption(QStringLiteral("since"), QStringLiteral("Start of the pass."),
                                         QStringLiteral("time"));
    const QCommandLineOption nowOption(QStringLiteral("now"), QStringLiteral("End of the pass."),
                                       QStringLiteral("time"));
    parser.addOptions({storeOption, clockOption, onceOption, sinceOption, nowOption});
    parser.process(app);

    TaskStore store(parser.value(storeOption));
    ScheduleService service(store, QTimeZone::systemTimeZone());

    const QDateTime started = readClock(parser.value(clockOption));
    // One service per store, also for a single pass.
    QLockFile lock(store.root() + QLatin1Char('/') + ServiceControl::lockFileName());
    if (!lock.tryLock(2000)) {
        qInfo("zynschedd: the service already runs for %s", qUtf8Printable(store.root()));
        return 1;
    }

    if (parser.isSet(onceOption)) {
        const QDateTime since = QDateTime::fromString(parser.value(sinceOption), Qt::ISODateWithMs);
        const QDateTime now = QDateTime::fromString(parser.value(nowOption), Qt::ISODateWithMs);
        if (!since.isValid() || !now.isValid()) {
            qCritical("zynschedd: --once needs --since and --now as ISO 8601 times");
            return 2;
        }
        service.pass(since, now);
        service.waitForRuns();
        return 0;
    }

    Daemon daemon(service, store, parser.value(clockOption), started);
    QTimer::singleShot(0, &daemon, [&daemon] { daemon.begin(); });
    return app.exec();
}
