// Asks the loader for each library named on its command line, one line each: "<name> found", or
// "<name> missing:" and the loader's error. Built twice: with the engine's ICU look-up
// (icu/EngineIcuLookup.cpp) and without.
#include <dlfcn.h>
#include <cstdio>

int main(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        void* library = ::dlopen(argv[i], RTLD_LAZY | RTLD_LOCAL);
        if (library)
            std::printf("%s found\n", argv[i]);
        else
            std::printf("%s missing: %s\n", argv[i], ::dlerror());
    }
    return 0;
}
