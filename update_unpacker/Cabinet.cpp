#include "update_unpacker/Cabinet.h"

#include <QFile>
#include <QTimeZone>

#include <mspack.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <vector>
#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace unpacker {

namespace {

// libmspack reads and writes through a table of file routines. Ours read the cabinet through a
// read-ahead window (libmspack asks for each data block's 8-byte header apart), create each file
// with the mode it is to have, and count the bytes written so that extraction can report progress.
constexpr size_t kReadAhead = 1 << 16;

struct Handle {
    int fd;
    bool output;
    // Reading: a window of the file; `base` is the file offset of window[0], and the descriptor
    // stands at base + end.
    std::vector<char> window;
    off_t base = 0;
    size_t pos = 0, end = 0;
};

struct FileSystem : mspack_system {
    mode_t createMode = 0644;
    const std::function<void(qint64)>* written = nullptr; // set while one file is extracted
    qint64 writtenSoFar = 0;
    QString lastMessage; // the library's own explanation of the last failure
    int lastErrno = 0;
};

// The FileSystem of the library call in progress: read(), write() and message() get no pointer back to it.
thread_local FileSystem* t_current = nullptr;

mspack_file* OpenFile(mspack_system* self, const char* name, int mode)
{
    auto* fs = static_cast<FileSystem*>(self);
    if (mode != MSPACK_SYS_OPEN_READ && mode != MSPACK_SYS_OPEN_WRITE)
        return nullptr; // a cabinet is only read, its files only written
    const bool output = mode == MSPACK_SYS_OPEN_WRITE;
    const int fd = output ? ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, fs->createMode)
                          : ::open(name, O_RDONLY | O_CLOEXEC);
    // A file replaced by open() keeps its old mode, and the umask may take bits off a new one.
    if (fd < 0 || (output && ::fchmod(fd, fs->createMode) != 0)) {
        fs->lastErrno = errno;
        if (fd >= 0)
            ::close(fd);
        return nullptr;
    }
    auto* handle = new Handle{fd, output, {}}; // owned by libmspack until CloseFile
    if (output)
        fs->writtenSoFar = 0;
    else
        handle->window.resize(kReadAhead);
    return reinterpret_cast<mspack_file*>(handle);
}

Handle* HandleOf(mspack_file* file) { return reinterpret_cast<Handle*>(file); }

void CloseFile(mspack_file* file)
{
    Handle* handle = HandleOf(file);
    ::close(handle->fd);
    delete handle;
}

ssize_t ReadRetrying(int fd, void* to, size_t bytes)
{
    ssize_t n;
    do
        n = ::read(fd, to, bytes);
    while (n < 0 && errno == EINTR);
    return n;
}

int ReadFile(mspack_file* file, void* buffer, int bytes)
{
    Handle& h = *HandleOf(file);
    char* to = static_cast<char*>(buffer);
    int done = 0;
    while (done < bytes) {
        if (h.pos < h.end) {
            const size_t n = std::min(h.end - h.pos, size_t(bytes - done));
            std::memcpy(to + done, h.window.data() + h.pos, n);
            h.pos += n;
            done += int(n);
            continue;
        }
        h.base += off_t(h.end);
        h.pos = h.end = 0;
        const bool direct = size_t(bytes - done) >= kReadAhead; // a large read bypasses the window
        const ssize_t n = direct ? ReadRetrying(h.fd, to + done, size_t(bytes - done)) : ReadRetrying(h.fd, h.window.data(), kReadAhead);
        if (n < 0)
            return done > 0 ? done : -1;
        if (n == 0)
            break;
        if (direct) {
            h.base += n;
            done += int(n);
        } else {
            h.end = size_t(n);
        }
    }
    return done;
}

int WriteFile(mspack_file* file, void* buffer, int bytes)
{
    const int fd = HandleOf(file)->fd;
    const char* data = static_cast<const char*>(buffer);
    int left = bytes;
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (t_current)
                t_current->lastErrno = n < 0 ? errno : ENOSPC;
            return -1;
        }
        data += n;
        left -= int(n);
    }
    if (t_current && t_current->written) {
        t_current->writtenSoFar += bytes;
        try {
            (*t_current->written)(t_current->writtenSoFar);
        } catch (const std::exception& e) {
            // nothing may unwind through the library: the extraction of this file fails instead
            t_current->lastMessage = QString::fromUtf8(e.what());
            return -1;
        }
    }
    return bytes;
}

int SeekFile(mspack_file* file, off_t offset, int mode)
{
    Handle& h = *HandleOf(file);
    if (h.output) {
        const int whence = mode == MSPACK_SYS_SEEK_START ? SEEK_SET : mode == MSPACK_SYS_SEEK_CUR ? SEEK_CUR : SEEK_END;
        return ::lseek(h.fd, offset, whence) < 0 ? -1 : 0;
    }
    off_t target = offset;
    if (mode == MSPACK_SYS_SEEK_CUR) {
        target += h.base + off_t(h.pos);
    } else if (mode == MSPACK_SYS_SEEK_END) {
        struct stat info;
        if (::fstat(h.fd, &info) != 0)
            return -1;
        target += info.st_size;
    }
    if (target < 0)
        return -1;
    if (target >= h.base && target <= h.base + off_t(h.end)) {
        h.pos = size_t(target - h.base);
        return 0;
    }
    if (::lseek(h.fd, target, SEEK_SET) < 0)
        return -1;
    h.base = target;
    h.pos = h.end = 0;
    return 0;
}

off_t TellFile(mspack_file* file)
{
    const Handle& h = *HandleOf(file);
    return h.output ? ::lseek(h.fd, 0, SEEK_CUR) : h.base + off_t(h.pos);
}

void Message(mspack_file*, const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (t_current)
        t_current->lastMessage = QString::fromLocal8Bit(text);
}

void* Alloc(mspack_system*, size_t bytes) { return std::malloc(bytes); }
void Free(void* p) { std::free(p); }
void Copy(void* src, void* dest, size_t bytes) { std::memmove(dest, src, bytes); }

QString ErrorText(int code)
{
    switch (code) {
    case MSPACK_ERR_OPEN: return QStringLiteral("cannot be opened");
    case MSPACK_ERR_READ: return QStringLiteral("cannot be read");
    case MSPACK_ERR_WRITE: return QStringLiteral("cannot be written");
    case MSPACK_ERR_SEEK: return QStringLiteral("cannot be positioned");
    case MSPACK_ERR_NOMEMORY: return QStringLiteral("out of memory");
    case MSPACK_ERR_SIGNATURE: return QStringLiteral("is not a cabinet");
    case MSPACK_ERR_DATAFORMAT: return QStringLiteral("is damaged (bad data format)");
    case MSPACK_ERR_CHECKSUM: return QStringLiteral("is damaged (checksum mismatch)");
    case MSPACK_ERR_DECRUNCH: return QStringLiteral("is damaged (cannot be decompressed)");
    default: return QStringLiteral("failed (error %1)").arg(code);
    }
}

QDateTime StampOf(const mscabd_file& file)
{
    // A cabinet keeps DOS dates: day and month 0 mean none was stored.
    const QDate date(file.date_y, file.date_m, file.date_d);
    const QTime time(file.time_h, file.time_m, file.time_s);
    if (file.date_d == 0 || file.date_m == 0 || !date.isValid())
        return QDateTime::currentDateTime();
    // The zone's rules are read once: local-time conversions by the C library look at the zone
    // file again for every file.
    static const QTimeZone local = QTimeZone::systemTimeZone();
    return QDateTime(date, time.isValid() ? time : QTime(0, 0), local);
}

// Makes t_current point at a FileSystem for the duration of one library call.
class Current {
public:
    explicit Current(FileSystem& fs) : m_previous(t_current) { t_current = &fs; }
    ~Current() { t_current = m_previous; }
    Current(const Current&) = delete;
    Current& operator=(const Current&) = delete;

private:
    FileSystem* m_previous;
};

} // namespace

struct Cabinet::State {
    FileSystem fs;
    QByteArray path; // libmspack keeps the pointer while the cabinet is open
    mscab_decompressor* decompressor = nullptr;
    mscabd_cabinet* cabinet = nullptr;
    QList<mscabd_file*> files;
    QList<CabinetEntry> entries;

    ~State()
    {
        if (cabinet)
            decompressor->close(decompressor, cabinet);
        if (decompressor)
            mspack_destroy_cab_decompressor(decompressor);
    }

    QString detail(int code) const
    {
        QString text = ErrorText(code);
        if (fs.lastErrno)
            text += QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(fs.lastErrno));
        else if (!fs.lastMessage.isEmpty())
            text += QStringLiteral(": ") + fs.lastMessage;
        return text;
    }
};

Cabinet::Cabinet(const QString& path) : m_state(std::make_unique<State>())
{
    State& s = *m_state;
    s.fs.open = OpenFile;
    s.fs.close = CloseFile;
    s.fs.read = ReadFile;
    s.fs.write = WriteFile;
    s.fs.seek = SeekFile;
    s.fs.tell = TellFile;
    s.fs.message = Message;
    s.fs.alloc = Alloc;
    s.fs.free = Free;
    s.fs.copy = Copy;
    s.fs.null_ptr = nullptr;

    int selftest = MSPACK_ERR_OK;
    MSPACK_SYS_SELFTEST(selftest);
    if (selftest != MSPACK_ERR_OK)
        throw UnpackError(QStringLiteral("The cabinet library does not match this program (error %1)").arg(selftest));

    s.decompressor = mspack_create_cab_decompressor(&s.fs);
    if (!s.decompressor)
        throw UnpackError(QStringLiteral("The cabinet library cannot be started"));
    // A larger input buffer: fewer reads of the cabinet.
    s.decompressor->set_param(s.decompressor, MSCABD_PARAM_DECOMPBUF, 65536);

    s.path = QFile::encodeName(path);
    Current current(s.fs);
    s.cabinet = s.decompressor->open(s.decompressor, s.path.constData());
    if (!s.cabinet)
        throw UnpackError(QStringLiteral("The cabinet %1 %2").arg(path, s.detail(s.decompressor->last_error(s.decompressor))));
    for (mscabd_file* f = s.cabinet->files; f; f = f->next) {
        CabinetEntry entry;
        entry.name = (f->attribs & caUtf8Name) ? QString::fromUtf8(f->filename) : QString::fromLatin1(f->filename);
        entry.size = f->length;
        entry.stamp = StampOf(*f);
        entry.attributes = f->attribs;
        s.files.append(f);
        s.entries.append(entry);
    }
}

Cabinet::~Cabinet() = default;

const QList<CabinetEntry>& Cabinet::entries() const { return m_state->entries; }

void Cabinet::extract(int index, const QString& path, int mode, const std::function<void(qint64)>& written)
{
    State& s = *m_state;
    s.fs.createMode = mode_t(mode);
    s.fs.written = &written;
    s.fs.lastErrno = 0;
    s.fs.lastMessage.clear();
    const QByteArray target = QFile::encodeName(path);
    int result;
    {
        Current current(s.fs);
        result = s.decompressor->extract(s.decompressor, s.files.at(index), target.constData());
    }
    s.fs.written = nullptr;
    if (result != MSPACK_ERR_OK)
        throw UnpackError(QStringLiteral("The cabinet's file %1 %2").arg(s.entries.at(index).name, s.detail(result)));
}

} // namespace unpacker
