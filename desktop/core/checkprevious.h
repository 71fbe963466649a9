#pragma once
#include <QString>
#include <functional>

namespace desktop {

// Lets one instance of the program file run per user session. The first instance holds a lock
// named after its program path and listens on a local socket of the same name; a later start of
// the same file asks it to come to the front and is refused. A crashed instance leaves no lock
// behind that counts (the lock names a dead process and is taken over).
//
// Returns true when an instance already runs: the caller must end at once.
// bringToFront runs in the admitted instance whenever a later start knocks.
// programPath defaults to the running program file.
bool CheckPreviousInstance(const std::function<void()>& bringToFront, const QString& programPath = QString());

// Gives the place back; also done when the process ends.
void ReleaseInstance();

// The instance name for a program path: the path with every "\" and "/" removed.
QString InstanceName(const QString& programPath);

} // namespace desktop
