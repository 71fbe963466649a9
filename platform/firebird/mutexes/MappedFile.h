#pragma once
// The file whose mapping in this process holds an address: for a mutex of the database engine, the
// shared memory it lies in (the lock table "fb_lock_*", the event table "fb_event_*", ...).
//
// Read from /proc/self/maps with plain system calls into buffers of the caller's stack, allocating
// nothing and taking no lock: it runs inside the engine's locking, with one of its mutexes held.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace platform::firebird {

// Copies the file's name (cut to `size` - 1 characters) into `name`; false, with `name` empty, when
// the address lies in memory of no file or the list of mappings cannot be read.
inline bool MappedFile(const void* address, char* name, std::size_t size)
{
    name[0] = '\0';
    const int maps = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (maps < 0)
        return false;
    const auto wanted = reinterpret_cast<unsigned long>(address);
    char buffer[8192]; // a line is at most a path and some 80 characters of fields
    std::size_t held = 0;
    bool found = false;
    while (!found) {
        char* end = static_cast<char*>(std::memchr(buffer, '\n', held));
        if (!end) {
            const ssize_t got = held < sizeof buffer ? ::read(maps, buffer + held, sizeof buffer - held) : 0;
            if (got <= 0)
                break; // the list's end (each line ends with a new line)
            held += std::size_t(got);
            continue;
        }
        *end = '\0';
        // "<from>-<to> <rights> <offset> <device> <inode>   <file>"
        char* field = nullptr;
        const unsigned long from = std::strtoul(buffer, &field, 16);
        const unsigned long to = *field == '-' ? std::strtoul(field + 1, &field, 16) : 0;
        if (wanted >= from && wanted < to) {
            found = true;
            for (int skip = 0; skip < 4; ++skip) { // rights, offset, device, inode
                field += std::strspn(field, " ");
                field += std::strcspn(field, " ");
            }
            field += std::strspn(field, " ");
            std::strncpy(name, field, size - 1);
            name[size - 1] = '\0';
        }
        const std::size_t used = std::size_t(end - buffer) + 1;
        std::memmove(buffer, buffer + used, held - used);
        held -= used;
    }
    ::close(maps);
    return name[0] != '\0';
}

} // namespace platform::firebird
