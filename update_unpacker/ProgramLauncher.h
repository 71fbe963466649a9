#pragma once
#include <QStringList>

namespace unpacker {

// Starts a program apart from this one: it goes on running when the unpacker ends.
class ProgramLauncher {
public:
    virtual ~ProgramLauncher() = default;
    // Starts `program` (a full path) with `arguments` (never through a shell) in `folder`; true when it started.
    virtual bool startDetached(const QString& program, const QStringList& arguments, const QString& folder) = 0;
};

class DetachedLauncher : public ProgramLauncher {
public:
    bool startDetached(const QString& program, const QStringList& arguments, const QString& folder) override;
};

} // namespace unpacker
