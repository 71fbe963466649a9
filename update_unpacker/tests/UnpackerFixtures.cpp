/*
 * Makes the input of the unpacker tests and reads back what they left on disk. Cabinets come
 * either from the gcab program, run over source files written first, or from bytes put together by
 * hand for LZX; a finished cabinet can then be altered in place to give it odd names, attributes
 * or damage. The functions share no state except the files themselves. Those that build or alter
 * files throw when a file cannot be opened, while the reading ones answer with an empty value or
 * -1. Snapshots of a folder taken before and after a run can be compared as a whole.
 */
#include "UnpackerFixtures.h"

#include "update_unpacker/Cabinet.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QtEndian>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace unpacker_tests {

// Makes the parent folders as needed and replaces a file that exists. The mode is set by chmod
// afterwards, so the umask does not reduce it and an existing file gets it too.
void WriteFile(const QString& path, const QByteArray& content, int mode)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        throw std::runtime_error("cannot write " + path.toStdString());
    file.close();
    ::chmod(QFile::encodeName(path).constData(), mode_t(mode));
}

// A file that cannot be opened and an empty file both give an empty result; a test that must tell
// them apart has to check that the file exists.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The mask drops the file type and keeps the permission, setuid, setgid and sticky bits. Links are
// followed, and -1 means that stat failed.
int ModeOf(const QString& path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// The sources go to a folder named after the cabinet, so cabinets with different names can share
// one parent folder. gcab runs inside that source folder and gets the names as given, which keeps
// the temporary path out of the entries.
QString BuildCabinet(const QString& folder, const QString& cabName, const QList<SourceFile>& files, bool compressed)
{
    const QString source = folder + QStringLiteral("/src-") + cabName;
    QStringList arguments{QStringLiteral("-c")};
    if (compressed)
        arguments << QStringLiteral("-z");
    const QString cabinet = folder + '/' + cabName;
    arguments << cabinet;
    for (const SourceFile& f : files) {
        const QString path = source + '/' + f.name;
        WriteFile(path, f.content);
        if (f.stamp.isValid()) {
            // The time is set after the content is written, since writing would move it to now.
            // ReadWrite opens the file without emptying it.
            QFile file(path);
            file.open(QIODevice::ReadWrite);
            file.setFileTime(f.stamp, QFileDevice::FileModificationTime);
        }
        arguments << f.name;
    }
    QProcess gcab;
    gcab.setWorkingDirectory(source);
    gcab.start(QStringLiteral("gcab"), arguments);
    if (!gcab.waitForFinished(60000) || gcab.exitStatus() != QProcess::NormalExit || gcab.exitCode() != 0)
        throw std::runtime_error("gcab failed: " + gcab.readAllStandardError().toStdString() + gcab.errorString().toStdString());
    return cabinet;
}

// Changes one entry, counted from 0, and leaves alone whatever is not given. A new name must be as
// long as the old one, because the header and folder records hold absolute offsets that a shift
// would break.
void PatchEntry(const QString& cabinet, int index, std::optional<QByteArray> name, std::optional<quint16> attributes)
{
    QFile file(cabinet);
    if (!file.open(QIODevice::ReadWrite))
        throw std::runtime_error("cannot open " + cabinet.toStdString());
    QByteArray data = file.readAll();
    // Header: coffFiles at 16 (32 bits), cFiles at 28 (16 bits). Each file entry: size, offset,
    // folder, date, time, attributes (16 bits at 14), then the name up to a zero byte.
    qsizetype at = qFromLittleEndian<quint32>(data.constData() + 16);
    const int count = qFromLittleEndian<quint16>(data.constData() + 28);
    if (index >= count)
        throw std::runtime_error("no such entry");
    // The 16 fixed bytes are skipped before looking for the zero, as they may hold zeros
    // themselves. An entry at 44 with a six-letter name has its name at 60 and its zero at 66, so
    // the next one starts at 67.
    for (int i = 0; i < index; ++i)
        at = data.indexOf('\0', at + 16) + 1;
    if (attributes)
        qToLittleEndian<quint16>(*attributes, data.data() + at + 14);
    if (name) {
        const qsizetype start = at + 16;
        const qsizetype length = data.indexOf('\0', start) - start;
        if (length != name->size())
            throw std::runtime_error("the new name must have the old one's length");
        data.replace(start, length, *name);
    }
    file.seek(0);
    file.write(data);
}

// Writes a cabinet with one folder, one file and one data block. The content may have at most
// 32767 bytes, so a single block holds it and its sizes fit their 16-bit fields.
QByteArray BuildLzxCabinet(const QByteArray& name, const QByteArray& content)
{
    if (content.size() >= 32768)
        throw std::runtime_error("one LZX frame at most");
    auto u16 = [](QByteArray& to, quint16 v) { to.append(char(v & 0xFF)).append(char(v >> 8)); };
    auto u32 = [&](QByteArray& to, quint32 v) { u16(to, quint16(v & 0xFFFF)); u16(to, quint16(v >> 16)); };

    // The LZX stream: no E8 translation (1 bit), block type 3 "uncompressed" (3 bits), the block's
    // length (24 bits) and padding to 16 bits, as 16-bit little-endian words read from their top
    // bit; then R0, R1 and R2, the bytes themselves and a pad byte when their count is odd.
    const quint32 length = quint32(content.size());
    QByteArray stream;
    // For 20000 bytes (0x4E20) the two words are 0x3004 and 0xE200: the type bits and the top 12
    // bits of the length, then its low 12 bits and four bits of padding.
    u16(stream, quint16((0b0011u << 12) | (length >> 12)));
    u16(stream, quint16((length & 0xFFF) << 4));
    for (int r = 0; r < 3; ++r)
        u32(stream, 1);
    stream += content;
    if (length & 1)
        stream.append('\0');

    // The offsets written below depend on these sizes. A five-letter name gives 16 + 5 + 1 = 22
    // bytes for the file entry, so the data block starts at 36 + 8 + 22 = 66. The further 8 in the
    // cabinet size is the block's own header.
    const quint32 headerSize = 36, folderSize = 8, fileSize = 16 + quint32(name.size()) + 1;
    const quint32 dataStart = headerSize + folderSize + fileSize;
    QByteArray cab("MSCF");
    u32(cab, 0);
    u32(cab, dataStart + 8 + quint32(stream.size())); // cabinet size
    u32(cab, 0);
    u32(cab, headerSize + folderSize); // first file entry
    u32(cab, 0);
    cab.append(char(3)).append(char(1)); // version 1.3
    u16(cab, 1);                         // folders
    u16(cab, 1);                         // files
    u16(cab, 0);                         // flags
    u16(cab, 0);                         // set id
    u16(cab, 0);                         // cabinet number
    u32(cab, dataStart);                 // folder: its first data block,
    u16(cab, 1);                         // one block,
    u16(cab, 0x0F03);                    // LZX with a 32 KB window
    u32(cab, length);                    // file: size,
    u32(cab, 0);                         // offset in the folder,
    u16(cab, 0);                         // folder,
    // Years count from 1980, so 45 stands for 2025.
    u16(cab, (45 << 9) | (6 << 5) | 1);  // 1 June 2025,
    u16(cab, (8 << 11) | (15 << 5));     // 08:15:00,
    u16(cab, unpacker::caArchive);
    cab += name + '\0';
    u32(cab, 0); // data block: no checksum,
    // The stored size counts the LZX header and the pad byte; the size after it is that of the
    // content alone.
    u16(cab, quint16(stream.size()));
    u16(cab, quint16(length));
    cab += stream;
    return cab;
}

// The distance counts back from the end, so 1 is the last byte. XOR with a value other than zero
// is sure to change the byte, and the file keeps its length.
void DamageByte(const QString& path, qint64 fromEnd)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        throw std::runtime_error("cannot open " + path.toStdString());
    const qint64 at = file.size() - fromEnd;
    file.seek(at);
    char byte = 0;
    file.getChar(&byte);
    file.seek(at);
    file.putChar(char(byte ^ 0x5A));
}

// The same seed gives the same bytes, so a test can build the expected content again instead of
// keeping it.
QByteArray RandomBytes(int size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& b : bytes)
        b = char(random.generate() & 0xFF);
    return bytes;
}

// Keys are paths below the root with their leading slash, such as "/sub/f0.dat", provided the root
// is given without a slash at its end. Hidden entries are included, so leftover working folders
// show up. Folders get no time, because it changes whenever something inside them is added or
// removed.
Tree Snapshot(const QString& root)
{
    Tree tree;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        Item item;
        item.folder = info.isDir();
        if (!item.folder) {
            item.content = ReadFile(path);
            item.mtime = info.lastModified().toSecsSinceEpoch();
        }
        item.mode = ModeOf(path);
        tree.insert(path.mid(root.size()), item);
    }
    return tree;
}

// Gives one line per entry for failure messages. Only sizes are printed, so trees that differ in
// content, mode or time alone look the same here.
std::string Describe(const Tree& tree)
{
    std::string text;
    for (auto it = tree.cbegin(); it != tree.cend(); ++it)
        text += it.key().toStdString() + (it->folder ? "/" : " " + std::to_string(it->content.size()) + " bytes") + "\n";
    return text;
}

} // namespace unpacker_tests
