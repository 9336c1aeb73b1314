// libcurl, loaded the first time a request is made rather than with the game.
//
// The curl functions the game calls are defined here and forward to the
// library opened with dlopen. A game played on its own tree never makes a
// request, and linking libcurl would map it and the two dozen libraries behind
// it (TLS, Kerberos, LDAP, SSH, HTTP/2, ...) into every start: several
// megabytes and milliseconds for nothing.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include "platform/engine/Log.h"

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <mutex>
#include <string>
#include <thread>

namespace {

// Its soname since libcurl 7.16.
constexpr const char* kLibrary = "libcurl.so.4";

struct Curl {
    bool loaded = false;
    CURLcode (*global_init)(long);
    CURL* (*easy_init)();
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
    CURLcode (*easy_perform)(CURL*);
    void (*easy_cleanup)(CURL*);
    const char* (*easy_strerror)(CURLcode);
    curl_slist* (*slist_append)(curl_slist*, const char*);
    void (*slist_free_all)(curl_slist*);
    CURLM* (*multi_init)();
    CURLMcode (*multi_add_handle)(CURLM*, CURL*);
    CURLMcode (*multi_remove_handle)(CURLM*, CURL*);
    CURLMcode (*multi_perform)(CURLM*, int*);
    CURLMcode (*multi_poll)(CURLM*, curl_waitfd*, unsigned int, int, int*);
    CURLMcode (*multi_wakeup)(CURLM*);
    CURLMsg* (*multi_info_read)(CURLM*, int*);
    CURLMcode (*multi_cleanup)(CURLM*);
    time_t (*getdate)(const char*, const time_t*);
};

template <class Function>
bool bind(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    if (!function) sahm::Log::error(std::string("network: libcurl has no ") + name);
    return function != nullptr;
}

// Opened once, by whichever thread asks first; every caller passes through the
// once-flag, so the pointers are seen filled in on every thread.
const Curl& curl() {
    static Curl api;
    static std::once_flag once;
    std::call_once(once, [] {
        void* library = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            const char* why = dlerror();
            sahm::Log::error(std::string("network: cannot load ") + kLibrary + " (" + (why ? why : "?") +
                             "); requests fail");
            return;
        }
        api.loaded = bind(library, "curl_global_init", api.global_init) &&
                     bind(library, "curl_easy_init", api.easy_init) &&
                     bind(library, "curl_easy_setopt", api.easy_setopt) &&
                     bind(library, "curl_easy_getinfo", api.easy_getinfo) &&
                     bind(library, "curl_easy_perform", api.easy_perform) &&
                     bind(library, "curl_easy_cleanup", api.easy_cleanup) &&
                     bind(library, "curl_easy_strerror", api.easy_strerror) &&
                     bind(library, "curl_slist_append", api.slist_append) &&
                     bind(library, "curl_slist_free_all", api.slist_free_all) &&
                     bind(library, "curl_multi_init", api.multi_init) &&
                     bind(library, "curl_multi_add_handle", api.multi_add_handle) &&
                     bind(library, "curl_multi_remove_handle", api.multi_remove_handle) &&
                     bind(library, "curl_multi_perform", api.multi_perform) &&
                     bind(library, "curl_multi_poll", api.multi_poll) &&
                     bind(library, "curl_multi_wakeup", api.multi_wakeup) &&
                     bind(library, "curl_multi_info_read", api.multi_info_read) &&
                     bind(library, "curl_multi_cleanup", api.multi_cleanup) &&
                     bind(library, "curl_getdate", api.getdate);
        // The library stays loaded for the life of the process, like a linked one.
    });
    return api;
}

}  // namespace

extern "C" {

CURLcode curl_global_init(long flags) { return curl().loaded ? curl().global_init(flags) : CURLE_FAILED_INIT; }

CURL* curl_easy_init() { return curl().loaded ? curl().easy_init() : nullptr; }

// The value's type follows from the option's number, as in libcurl itself.
CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...) {
    if (!curl().loaded || !handle) return CURLE_BAD_FUNCTION_ARGUMENT;
    va_list args;
    va_start(args, option);
    CURLcode result;
    if (option < CURLOPTTYPE_OBJECTPOINT)
        result = curl().easy_setopt(handle, option, va_arg(args, long));
    else if (option < CURLOPTTYPE_FUNCTIONPOINT)
        result = curl().easy_setopt(handle, option, va_arg(args, void*));
    else if (option < CURLOPTTYPE_OFF_T)
        result = curl().easy_setopt(handle, option, va_arg(args, void (*)()));
    else if (option < CURLOPTTYPE_BLOB)
        result = curl().easy_setopt(handle, option, va_arg(args, curl_off_t));
    else
        result = curl().easy_setopt(handle, option, va_arg(args, void*));
    va_end(args);
    return result;
}

// Every answer is written through a pointer.
CURLcode curl_easy_getinfo(CURL* handle, CURLINFO info, ...) {
    if (!curl().loaded || !handle) return CURLE_BAD_FUNCTION_ARGUMENT;
    va_list args;
    va_start(args, info);
    void* out = va_arg(args, void*);
    va_end(args);
    return curl().easy_getinfo(handle, info, out);
}

CURLcode curl_easy_perform(CURL* handle) {
    return curl().loaded && handle ? curl().easy_perform(handle) : CURLE_BAD_FUNCTION_ARGUMENT;
}

void curl_easy_cleanup(CURL* handle) {
    if (curl().loaded && handle) curl().easy_cleanup(handle);
}

const char* curl_easy_strerror(CURLcode code) {
    return curl().loaded ? curl().easy_strerror(code) : "libcurl could not be loaded";
}

curl_slist* curl_slist_append(curl_slist* list, const char* text) {
    return curl().loaded ? curl().slist_append(list, text) : nullptr;
}

void curl_slist_free_all(curl_slist* list) {
    if (curl().loaded && list) curl().slist_free_all(list);
}

CURLM* curl_multi_init() { return curl().loaded ? curl().multi_init() : nullptr; }

CURLMcode curl_multi_add_handle(CURLM* multi, CURL* handle) {
    return curl().loaded && multi ? curl().multi_add_handle(multi, handle) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* handle) {
    return curl().loaded && multi ? curl().multi_remove_handle(multi, handle) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_perform(CURLM* multi, int* running) {
    return curl().loaded && multi ? curl().multi_perform(multi, running) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_poll(CURLM* multi, curl_waitfd* extra, unsigned int count, int timeout, int* ready) {
    if (curl().loaded && multi) return curl().multi_poll(multi, extra, count, timeout, ready);
    // A worker polling in a loop must not spin when there is no library to wait in.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::clamp(timeout, 0, 50)));
    return CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_wakeup(CURLM* multi) {
    return curl().loaded && multi ? curl().multi_wakeup(multi) : CURLM_BAD_HANDLE;
}

CURLMsg* curl_multi_info_read(CURLM* multi, int* left) {
    return curl().loaded && multi ? curl().multi_info_read(multi, left) : nullptr;
}

CURLMcode curl_multi_cleanup(CURLM* multi) {
    return curl().loaded && multi ? curl().multi_cleanup(multi) : CURLM_BAD_HANDLE;
}

time_t curl_getdate(const char* text, const time_t* unused) {
    return curl().loaded && text ? curl().getdate(text, unused) : -1;
}

}  // extern "C"
