#pragma once
// Reading Microsoft cabinets (stored, MSZIP, LZX and Quantum folders) with libmspack.
//
//     unpacker::Cabinet cab("/opt/zyn719/Updates/zyn3001.cab");   // throws UnpackError
//     for (int i = 0; i < cab.entries().size(); ++i)
//         cab.extract(i, "/tmp/out/" + QString::number(i), 0644, [](qint64 written) { ... });
//
// Names are given as the cabinet stores them ("\" between folders); turning them into paths is
// the caller's business (see SafeRelativePath in CabFile.h).
#include "maker/EZYNError.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace unpacker {

// A failure to read a cabinet or to write a file from it; the text names the file and the cause.
class UnpackError : public maker::EZYNError {
public:
    using maker::EZYNError::EZYNError;
};

// Attribute bits of a cabinet entry.
enum CabinetAttribute : int { caReadOnly = 0x01, caHidden = 0x02, caSystem = 0x04, caArchive = 0x20, caExecutable = 0x40, caUtf8Name = 0x80 };

struct CabinetEntry {
    QString name;    // as stored, with any folder part ("sub\file.dll")
    qint64 size = 0; // bytes
    QDateTime stamp; // local date and time of the file; the time of listing when the cabinet stores none
    int attributes = 0;
};

class Cabinet {
public:
    explicit Cabinet(const QString& path); // reads the cabinet's headers; throws UnpackError
    ~Cabinet();
    Cabinet(const Cabinet&) = delete;
    Cabinet& operator=(const Cabinet&) = delete;

    const QList<CabinetEntry>& entries() const;
    // Writes entry `index` to the file `path` (created or truncated) with the permission bits
    // `mode`; `written` is told the bytes of the file written so far after every block. Throws
    // UnpackError; a partial file may remain.
    void extract(int index, const QString& path, int mode, const std::function<void(qint64 written)>& written);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace unpacker
