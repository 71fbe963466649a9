#pragma once
#include <curl/curl.h>

namespace platform::mail {

// libcurl, loaded the first time a mail or token session needs it rather than with the program: a
// program that does not mail (a scheduled report written to a file, say) never loads it, nor the
// TLS, Kerberos, LDAP, SSH and IDN libraries it brings along.
struct CurlLibrary {
    CURL* (*easy_init)();
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
    CURLcode (*easy_perform)(CURL*);
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
    void (*easy_cleanup)(CURL*);
    const char* (*easy_strerror)(CURLcode);
    curl_slist* (*slist_append)(curl_slist*, const char*);
    void (*slist_free_all)(curl_slist*);
};

// The library, loaded and set up once per process. Raises MailError naming the library when it is
// missing or unusable (the next call tries again).
const CurlLibrary& Curl();

} // namespace platform::mail
