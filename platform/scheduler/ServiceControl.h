#pragma once
#include <QString>

namespace platform::scheduler {

// The schedule service zynschedd of one task store: whether it runs, and starting it.
// A running service holds the lock file "zynschedd.lock" in the store's folder.
class ServiceControl {
public:
    explicit ServiceControl(QString storeRoot, QString program = defaultProgram());

    // zynschedd beside the running program, else the one on the search path.
    static QString defaultProgram();
    static QString lockFileName() { return QStringLiteral("zynschedd.lock"); }

    bool isRunning() const;

    // True when the service runs or has been started; a start waits until the new service
    // holds its lock (at most 10 seconds).
    bool start() const;

private:
    QString root_;
    QString program_;
};

} // namespace platform::scheduler
