#pragma once
#include <curl/curl.h>

namespace platform::mail {

// libcurl, loaded the first time a mail or token session needs it rather than with the program: a
// program that does not mail (a scheduled report written to a file, say) never loads it, nor the
// TLS, Kerberos, LDAP, SSH and IDN libraries it brings along.
struct CurlLibrary {
    decltype(&::curl_easy_init) easy_init;
    decltype(&::curl_easy_setopt) easy_setopt;
    decltype(&::curl_easy_perform) easy_perform;
    decltype(&::curl_easy_getinfo) easy_getinfo;
    decltype(&::curl_easy_cleanup) easy_cleanup;
    decltype(&::curl_easy_strerror) easy_strerror;
    decltype(&::curl_slist_append) slist_append;
    decltype(&::curl_slist_free_all) slist_free_all;
};

// The library, loaded and set up once per process. Raises MailError naming the library when it is
// missing or unusable (the next call tries again).
const CurlLibrary& Curl();

} // namespace platform::mail
