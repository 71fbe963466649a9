/*
 * Opens a shared library and finds functions in it, keeping the reason of a failure as text.
 */
#include "maker/LateLibrary.h"

#include <dlfcn.h>

namespace maker {

LateLibrary::LateLibrary(const char* file) : m_handle(::dlopen(file, RTLD_NOW | RTLD_LOCAL))
{
    if (!m_handle)
        m_error = QString::fromLocal8Bit(::dlerror());
}

void* LateLibrary::Symbol(const char* name)
{
    // Leaves the reason for the failed load in m_error.
    if (!m_handle)
        return nullptr;
    void* symbol = ::dlsym(m_handle, name);
    if (!symbol)
        m_error = QStringLiteral("it has no %1").arg(QLatin1String(name));
    return symbol;
}

} // namespace maker
