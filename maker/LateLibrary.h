#pragma once
#include <QString>

namespace maker {

// A system library that a program loads the first time it needs it rather than at its start, so
// that a run which does not need it loads neither it nor the libraries it brings along. Once
// loaded it stays for the rest of the process.
class LateLibrary {
public:
    // Loads `file` by the system loader's rules (a bare name is looked for where the loader looks).
    explicit LateLibrary(const char* file);

    // Why the library or the last function asked for cannot be used; empty while all is well.
    const QString& Error() const { return m_error; }

    // Sets `slot` to the library's function `name`; false (the reason in Error()) when the library
    // did not load or has no such function.
    template <typename Function>
    bool Resolve(Function*& slot, const char* name)
    {
        slot = reinterpret_cast<Function*>(Symbol(name));
        return slot != nullptr;
    }

private:
    void* Symbol(const char* name);

    void* m_handle = nullptr;
    QString m_error;
};

} // namespace maker
