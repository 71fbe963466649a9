/*
 * Loads libcurl at run time, collects the addresses of the functions the mail code calls and runs
 * the library's global set-up. Callers reach them through Curl(), which gives out one shared table
 * once load() has resolved every entry and curl_global_init has succeeded; a failure of either
 * step becomes a MailError.
 */
#include "platform/mail/CurlLibrary.h"
#include "platform/mail/MailError.h"

#include "maker/LateLibrary.h"

namespace platform::mail {
namespace {

// The library's name as the system's loader knows it (the ABI of every libcurl since 7.16).
constexpr char kCurlLibrary[] = "libcurl.so.4";

CurlLibrary load()
{
    maker::LateLibrary library(kCurlLibrary);
    CurlLibrary curl{};
    CURLcode (*globalInit)(long) = nullptr;
    // The chain stops at the first name that does not resolve, so globalInit is called only when
    // every pointer is set.
    const bool complete = library.Resolve(curl.easy_init, "curl_easy_init") &&
                          library.Resolve(curl.easy_setopt, "curl_easy_setopt") &&
                          library.Resolve(curl.easy_perform, "curl_easy_perform") &&
                          library.Resolve(curl.easy_getinfo, "curl_easy_getinfo") &&
                          library.Resolve(curl.easy_cleanup, "curl_easy_cleanup") &&
                          library.Resolve(curl.easy_strerror, "curl_easy_strerror") &&
                          library.Resolve(curl.slist_append, "curl_slist_append") &&
                          library.Resolve(curl.slist_free_all, "curl_slist_free_all") &&
                          library.Resolve(globalInit, "curl_global_init");
    QString error = library.Error();
    if (complete) {
        const CURLcode rc = globalInit(CURL_GLOBAL_DEFAULT);
        if (rc == CURLE_OK)
            return curl;
        error = QString::fromLatin1(curl.easy_strerror(rc));
    }
    throw MailError(QStringLiteral("The mail library %1 cannot be used: %2").arg(QLatin1String(kCurlLibrary), error));
}

} // namespace

const CurlLibrary& Curl()
{
    // A static whose initialiser throws stays uninitialised, so a later call runs load() again;
    // concurrent first calls wait for one load.
    static const CurlLibrary curl = load();
    return curl;
}

} // namespace platform::mail
