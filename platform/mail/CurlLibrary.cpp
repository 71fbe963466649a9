#include "platform/mail/CurlLibrary.h"
#include "platform/mail/MailError.h"

#include <dlfcn.h>

namespace platform::mail {
namespace {

// The library's name as the system's loader knows it (the ABI of every libcurl since 7.16).
constexpr char kCurlLibrary[] = "libcurl.so.4";

[[noreturn]] void refuse(const QString& why)
{
    throw MailError(QStringLiteral("The mail library %1 cannot be used: %2").arg(QLatin1String(kCurlLibrary), why));
}

template <typename Function>
void resolve(void* library, Function*& slot, const char* name)
{
    slot = reinterpret_cast<Function*>(::dlsym(library, name));
    if (!slot)
        refuse(QStringLiteral("it has no %1").arg(QLatin1String(name)));
}

CurlLibrary load()
{
    // Kept for the rest of the process: sessions may run at any time.
    void* library = ::dlopen(kCurlLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        refuse(QString::fromLocal8Bit(::dlerror()));
    CurlLibrary curl{};
    resolve(library, curl.easy_init, "curl_easy_init");
    resolve(library, curl.easy_setopt, "curl_easy_setopt");
    resolve(library, curl.easy_perform, "curl_easy_perform");
    resolve(library, curl.easy_getinfo, "curl_easy_getinfo");
    resolve(library, curl.easy_cleanup, "curl_easy_cleanup");
    resolve(library, curl.easy_strerror, "curl_easy_strerror");
    resolve(library, curl.slist_append, "curl_slist_append");
    resolve(library, curl.slist_free_all, "curl_slist_free_all");
    CURLcode (*globalInit)(long) = nullptr;
    resolve(library, globalInit, "curl_global_init");
    const CURLcode rc = globalInit(CURL_GLOBAL_DEFAULT);
    if (rc != CURLE_OK)
        refuse(QString::fromLatin1(curl.easy_strerror(rc)));
    return curl;
}

} // namespace

const CurlLibrary& Curl()
{
    static const CurlLibrary curl = load();
    return curl;
}

} // namespace platform::mail
