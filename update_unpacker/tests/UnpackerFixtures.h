#pragma once
// Fixtures of the unpacker tests: real cabinets made by gcab in a temporary folder, a picture of a
// folder tree to compare before and after, and a launcher that records what it was asked to start.
#include "update_unpacker/ProgramLauncher.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <optional>

namespace unpacker_tests {

struct SourceFile {
    QString name;       // relative, "/" between folders
    QByteArray content;
    QDateTime stamp = {}; // the file's modification time when the cabinet is made (even seconds)
};

// Writes the files under `folder` + "/src" and packs them with gcab into `folder` + "/" + cabName;
// MSZIP when compressed, stored otherwise. Returns the cabinet's path.
QString BuildCabinet(const QString& folder, const QString& cabName, const QList<SourceFile>& files, bool compressed = true);

// A cabinet of one file in an LZX folder (content below 32 KB, stored as an uncompressed LZX block,
// which gcab cannot write), dated 1 June 2025 08:15.
QByteArray BuildLzxCabinet(const QByteArray& name, const QByteArray& content);

// Rewrites a stored entry of a cabinet in place: its name (to one of the same length) and/or its
// attribute bits. Entry names and attributes are not covered by the cabinet's checksums.
void PatchEntry(const QString& cabinet, int index, std::optional<QByteArray> name, std::optional<quint16> attributes);

// Flips one byte `fromEnd` bytes before the end of the file (inside the last data block of a cabinet).
void DamageByte(const QString& file, qint64 fromEnd);

QByteArray RandomBytes(int size, quint32 seed);

// Every file and folder below `root` (hidden ones included): path -> content, mode and time.
struct Item {
    bool folder = false;
    QByteArray content;
    int mode = 0;
    qint64 mtime = 0;
    bool operator==(const Item&) const = default;
};
using Tree = QMap<QString, Item>;
Tree Snapshot(const QString& root);
std::string Describe(const Tree& tree);

void WriteFile(const QString& path, const QByteArray& content, int mode = 0644);
QByteArray ReadFile(const QString& path);
int ModeOf(const QString& path); // permission bits

class RecordingLauncher : public unpacker::ProgramLauncher {
public:
    struct Start {
        QString program;
        QStringList arguments;
        QString folder;
    };
    bool startDetached(const QString& program, const QStringList& arguments, const QString& folder) override
    {
        starts.append({program, arguments, folder});
        if (onStart)
            onStart();
        return result;
    }
    QList<Start> starts;
    bool result = true;
    std::function<void()> onStart;
};

} // namespace unpacker_tests
