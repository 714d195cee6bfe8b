// SPDX-License-Identifier: MIT
#include "platform/linux/curl_library.h"

// The definitions below stand in for libcurl's own, so the library's type-checking macros must
// not rename them.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace {

// The run-time name of Debian's libcurl4 (OpenSSL), the one the layer is built against.
constexpr const char* LIBRARY = "libcurl.so.4";

struct CurlFunctions {
    decltype(&::curl_global_init) globalInit;
    decltype(&::curl_easy_init) easyInit;
    decltype(&::curl_easy_setopt) easySetopt;
    decltype(&::curl_easy_perform) easyPerform;
    decltype(&::curl_easy_getinfo) easyGetinfo;
    decltype(&::curl_easy_cleanup) easyCleanup;
    decltype(&::curl_easy_strerror) easyStrerror;
    decltype(&::curl_easy_escape) easyEscape;
    decltype(&::curl_free) free;
    decltype(&::curl_slist_append) slistAppend;
    decltype(&::curl_slist_free_all) slistFreeAll;
    decltype(&::curl_url) url;
    decltype(&::curl_url_cleanup) urlCleanup;
    decltype(&::curl_url_get) urlGet;
    decltype(&::curl_url_set) urlSet;
    decltype(&::curl_url_strerror) urlStrerror;
};

CurlFunctions curl{};
std::once_flag loadOnce;
char failure[512] = "";
bool loaded = false;

template <typename Function>
bool Resolve(void* library, const char* name, Function* into) {
    *into = reinterpret_cast<Function>(dlsym(library, name));
    if (*into == nullptr) {
        std::snprintf(failure, sizeof failure, "%s has no %s", LIBRARY, name);
        return false;
    }
    return true;
}

// Once for the process, on whichever thread asks first; the library stays loaded.
void Load() {
    void* library = dlopen(LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* why = dlerror();
        std::snprintf(failure, sizeof failure, "%s", why != nullptr ? why : LIBRARY);
        return;
    }
    loaded = Resolve(library, "curl_global_init", &curl.globalInit) &&
             Resolve(library, "curl_easy_init", &curl.easyInit) &&
             Resolve(library, "curl_easy_setopt", &curl.easySetopt) &&
             Resolve(library, "curl_easy_perform", &curl.easyPerform) &&
             Resolve(library, "curl_easy_getinfo", &curl.easyGetinfo) &&
             Resolve(library, "curl_easy_cleanup", &curl.easyCleanup) &&
             Resolve(library, "curl_easy_strerror", &curl.easyStrerror) &&
             Resolve(library, "curl_easy_escape", &curl.easyEscape) &&
             Resolve(library, "curl_free", &curl.free) &&
             Resolve(library, "curl_slist_append", &curl.slistAppend) &&
             Resolve(library, "curl_slist_free_all", &curl.slistFreeAll) &&
             Resolve(library, "curl_url", &curl.url) &&
             Resolve(library, "curl_url_cleanup", &curl.urlCleanup) &&
             Resolve(library, "curl_url_get", &curl.urlGet) &&
             Resolve(library, "curl_url_set", &curl.urlSet) &&
             Resolve(library, "curl_url_strerror", &curl.urlStrerror);
}

bool Ready() {
    std::call_once(loadOnce, Load);
    return loaded;
}

using AnyFunction = void (*)();

}  // namespace

const char* CurlLoadFailure() {
    return Ready() ? nullptr : failure;
}

// The two variadic functions take their last named argument as libcurl declares it, an enum of
// int values, which va_start may take as it does an int.
#pragma GCC diagnostic ignored "-Wvarargs"

// Handles and texts come only from a loaded library, so past the functions that make them every
// call finds it loaded; the checks keep a stray call harmless all the same.
extern "C" {

CURLcode curl_global_init(long flags) {
    return Ready() ? curl.globalInit(flags) : CURLE_FAILED_INIT;
}

CURL* curl_easy_init() {
    return Ready() ? curl.easyInit() : nullptr;
}

// One value follows the option; its type is told by the option's number.
CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...) {
    if (!Ready()) {
        return CURLE_FAILED_INIT;
    }
    va_list values;
    va_start(values, option);
    CURLcode code = CURLE_OK;
    if (option < CURLOPTTYPE_OBJECTPOINT) {
        code = curl.easySetopt(handle, option, va_arg(values, long));
    } else if (option < CURLOPTTYPE_FUNCTIONPOINT) {
        code = curl.easySetopt(handle, option, va_arg(values, void*));
    } else if (option < CURLOPTTYPE_OFF_T) {
        code = curl.easySetopt(handle, option, va_arg(values, AnyFunction));
    } else if (option < CURLOPTTYPE_BLOB) {
        code = curl.easySetopt(handle, option, va_arg(values, curl_off_t));
    } else {
        code = curl.easySetopt(handle, option, va_arg(values, void*));
    }
    va_end(values);
    return code;
}

CURLcode curl_easy_perform(CURL* handle) {
    return Ready() ? curl.easyPerform(handle) : CURLE_FAILED_INIT;
}

// Every piece of information is answered through one pointer.
CURLcode curl_easy_getinfo(CURL* handle, CURLINFO info, ...) {
    if (!Ready()) {
        return CURLE_FAILED_INIT;
    }
    va_list values;
    va_start(values, info);
    const CURLcode code = curl.easyGetinfo(handle, info, va_arg(values, void*));
    va_end(values);
    return code;
}

void curl_easy_cleanup(CURL* handle) {
    if (Ready()) {
        curl.easyCleanup(handle);
    }
}

const char* curl_easy_strerror(CURLcode code) {
    return Ready() ? curl.easyStrerror(code) : failure;
}

char* curl_easy_escape(CURL* handle, const char* text, int length) {
    return Ready() ? curl.easyEscape(handle, text, length) : nullptr;
}

void curl_free(void* pointer) {
    if (Ready()) {
        curl.free(pointer);
    }
}

curl_slist* curl_slist_append(curl_slist* list, const char* text) {
    return Ready() ? curl.slistAppend(list, text) : nullptr;
}

void curl_slist_free_all(curl_slist* list) {
    if (Ready()) {
        curl.slistFreeAll(list);
    }
}

CURLU* curl_url() {
    return Ready() ? curl.url() : nullptr;
}

void curl_url_cleanup(CURLU* handle) {
    if (Ready()) {
        curl.urlCleanup(handle);
    }
}

CURLUcode curl_url_get(CURLU* handle, CURLUPart part, char** text, unsigned int flags) {
    return Ready() ? curl.urlGet(handle, part, text, flags) : CURLUE_OUT_OF_MEMORY;
}

CURLUcode curl_url_set(CURLU* handle, CURLUPart part, const char* text, unsigned int flags) {
    return Ready() ? curl.urlSet(handle, part, text, flags) : CURLUE_OUT_OF_MEMORY;
}

const char* curl_url_strerror(CURLUcode code) {
    return Ready() ? curl.urlStrerror(code) : failure;
}
}
