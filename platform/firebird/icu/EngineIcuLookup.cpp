// The embedded engine's search for ICU, answered at once for the names that cannot be found.
//
// The first time the engine of a process needs ICU (the attachment of a database does), it asks the
// system's loader for the ICU libraries by bare name under every version it knows, from 4.19 down to
// 4.0 and on through 5.x and 6.x to the installed one (7.2 for ICU 72), each in three spellings
// ("libicuuc.so.5", "libicuuc.so.5_2", "libicuuc.so.52"): close to 700 names that do not exist. The
// loader looks for each in every folder of its search path and maps its cache afresh each time,
// some 40 ms on every start of a program that opens a database. The report runner starts once for
// every scheduled report.
//
// So the program defines dlopen itself: the client library and the engine, loaded later, reach a
// program's own exported symbols before the C library's (as with mutexes/SharedMutexRecovery.cpp).
// The first time an ICU library is asked for by a bare name, this looks once where the loader would
// look for it: the libraries already loaded, the folders of the loader's search path for the caller
// (the engine: LD_LIBRARY_PATH, the system's library folders and their hardware subfolders) and the
// names in the loader's cache. A name found in none of them is refused at once, with the loader's
// own error for that name in the first folder of the path. Every other call, and every ICU name that exists,
// goes to the C library's dlopen unchanged, so the engine ends up with the ICU it found before. (The
// loader then takes this program for the caller, which changes where it looks only for a caller
// with a search path of its own, RPATH or RUNPATH: neither the suite's programs nor the system
// libraries they load carry one.)
#include <dirent.h>
#include <dlfcn.h>
#include <link.h>
#include <sys/auxv.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace {

using Dlopen = void*(const char*, int);

Dlopen* next()
{
    static std::atomic<Dlopen*> slot;
    Dlopen* found = slot.load(std::memory_order_acquire);
    if (!found) {
        // Two threads may both look it up the first time; both find the same function.
        found = reinterpret_cast<Dlopen*>(::dlsym(RTLD_NEXT, "dlopen"));
        slot.store(found, std::memory_order_release);
    }
    return found;
}

// "libicuuc.so.72", "libicui18n.so.5_2" and the like: the names under which the engine asks.
bool icuLibraryName(std::string_view name)
{
    return name.substr(0, 6) == "libicu" && name.find(".so") != std::string_view::npos &&
           name.find('/') == std::string_view::npos;
}

// Where the loader would find an ICU library by a bare name, for one caller.
struct IcuPlaces {
    std::set<std::string> names;                       // the ICU library names found there
    std::string firstFolder;                            // the first folder of the search path, with "/"
    std::set<std::pair<dev_t, ino_t>> foldersScanned;  // "/lib/x86_64-linux-gnu" is often "/usr/lib/..."
};

// The ICU libraries in `folder` and in the hardware subfolders the loader also looks in:
// "glibc-hwcaps/<level>/" and the older "tls/" and "<platform>/" ones, nested.
void addFolder(IcuPlaces& places, const std::string& folder, int depth = 3, bool levels = false)
{
    static const char* const platform = reinterpret_cast<const char*>(::getauxval(AT_PLATFORM));
    DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!d)
        return;
    struct stat st {};
    if (::fstat(::dirfd(d), &st) == 0 && !places.foldersScanned.insert({st.st_dev, st.st_ino}).second) {
        ::closedir(d);
        return;
    }
    while (const dirent* e = ::readdir(d)) {
        const std::string_view name = e->d_name;
        const bool folderEntry = e->d_type == DT_DIR || e->d_type == DT_LNK || e->d_type == DT_UNKNOWN;
        const bool hardware = levels ? name != "." && name != ".."
                                     : name == "glibc-hwcaps" || name == "tls" || (platform && name == platform);
        if (icuLibraryName(name))
            places.names.emplace(name);
        else if (folderEntry && hardware && depth > 0)
            addFolder(places, folder + '/' + e->d_name, depth - 1, name == "glibc-hwcaps");
    }
    ::closedir(d);
}

// The folders the loader searches for a bare name asked for by `caller`, hardware subfolders
// included (only those that exist).
void addSearchPath(IcuPlaces& places, void* caller)
{
    Dl_serinfo size{};
    if (::dlinfo(caller, RTLD_DI_SERINFOSIZE, &size) != 0 || size.dls_size < sizeof(Dl_serinfo))
        return;
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[size.dls_size]);
    auto* info = reinterpret_cast<Dl_serinfo*>(buffer.get());
    std::memcpy(info, &size, sizeof size);
    if (::dlinfo(caller, RTLD_DI_SERINFO, info) != 0)
        return;
    for (unsigned i = 0; i < info->dls_cnt; ++i) {
        std::string folder = info->dls_serpath[i].dls_name;
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        if (places.firstFolder.empty())
            places.firstFolder = folder + '/';
        addFolder(places, folder);
    }
}

// The library names of the loader's cache (ldconfig's): NUL-terminated names and paths in one file.
void addCache(IcuPlaces& places)
{
    std::unique_ptr<FILE, int (*)(FILE*)> cache(std::fopen("/etc/ld.so.cache", "rbe"), std::fclose);
    if (!cache)
        return;
    std::string text;
    char chunk[65536];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, cache.get())) > 0;)
        text.append(chunk, n);
    for (size_t at = text.find("libicu"); at != std::string::npos; at = text.find("libicu", at + 1)) {
        if (at > 0 && text[at - 1] != '\0' && text[at - 1] != '/')
            continue;
        const size_t end = text.find('\0', at);
        const std::string name = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (icuLibraryName(name))
            places.names.insert(name);
    }
}

int addLoaded(dl_phdr_info* info, size_t, void* places)
{
    const char* slash = std::strrchr(info->dlpi_name, '/');
    const char* name = slash ? slash + 1 : info->dlpi_name;
    if (icuLibraryName(name))
        static_cast<IcuPlaces*>(places)->names.insert(name);
    return 0;
}

// Where the first caller asking for ICU (the engine) would find it, looked at once: the engine asks
// some 700 times.
const IcuPlaces& icuPlaces(const void* callerCode)
{
    static const IcuPlaces places = [callerCode] {
        IcuPlaces p;
        Dl_info info{};
        void* caller = nullptr;
        if (::dladdr1(callerCode, &info, &caller, RTLD_DL_LINKMAP) && caller) {
            addSearchPath(p, caller);
            addCache(p);
            ::dl_iterate_phdr(addLoaded, &p);
        }
        return p;
    }();
    return places;
}

} // namespace

extern "C" void* dlopen(const char* file, int mode)
{
    if (file && icuLibraryName(file)) {
        const IcuPlaces& places = icuPlaces(__builtin_return_address(0));
        if (!places.firstFolder.empty() && !places.names.count(file))
            return next()((places.firstFolder + file).c_str(), mode);
    }
    return next()(file, mode);
}
