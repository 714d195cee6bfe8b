// SPDX-License-Identifier: MIT
#include "platform/linux/http_fetch.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string_view>

namespace {

// Room kept from the start: an exporter's body with the monitor's collectors is about 13 KB,
// with its stock ones about 65 KB.
constexpr size_t FIRST_ROOM = 64 * 1024;
// A body past this is no exporter's: its room becomes the cap at once, of which only the pages
// written cost memory. Doubling on would hold each copy beside the next, the last as large as
// the body, and leave the smaller ones in the heap once glibc's thresholds have risen.
constexpr size_t FULL_ROOM_PAST = 1024 * 1024;

// libcurl hands over the body in pieces, already unpacked. Returning fewer bytes than given makes
// it stop with CURLE_WRITE_ERROR, and overCap tells TransferFailure that the cap was the cause.
// The check comes before the append, so body never outgrows maxBody.
size_t TakeBody(char* data, size_t size, size_t count, void* context) {
    auto* fetch = static_cast<HttpFetch*>(context);
    const size_t bytes = size * count;
    std::vector<char>& body = fetch->body;
    if (body.size() + bytes > fetch->limits.maxBody) {
        fetch->overCap = true;
        return 0;
    }
    if (body.size() + bytes > body.capacity()) {
        // With small pieces, 64 KB of room grows to 128, 256, 512 KB and 1 MB; the next step, 2
        // MB, is past the limit and becomes maxBody, which is enough because the cap was checked
        // above.
        const size_t doubled = std::max(body.capacity() * 2, body.size() + bytes);
        body.reserve(doubled > FULL_ROOM_PAST ? fetch->limits.maxBody : doubled);
    }
    body.insert(body.end(), data, data + bytes);
    return bytes;
}

// Runs for each header line and stamps the time of the status line. After an interim answer such
// as 100, the final status line overwrites the stamp.
size_t TakeHeader(char* data, size_t size, size_t count, void* context) {
    auto* fetch = static_cast<HttpFetch*>(context);
    const size_t bytes = size * count;
    if (std::string_view(data, bytes).starts_with("HTTP/")) {
        fetch->answeredNs = MonotonicNs();
    }
    return bytes;
}

// libcurl calls this once a connection is ready and before the request goes out; another result
// would abort the transfer. TransferFailure uses the flag to tell a slow connection from a slow
// answer.
int Connected(void* context, char*, char*, int, int) {
    static_cast<HttpFetch*>(context)->connected = true;
    return CURL_PREREQFUNC_OK;
}

void ConnectFailure(HttpFetch* fetch, char* reason, ULONG size) {
    long osError = 0;
    curl_easy_getinfo(fetch->curl, CURLINFO_OS_ERRNO, &osError);
    if (osError == ECONNREFUSED) {
        std::snprintf(reason, size, "refused the connection: nothing listens on its port");
    } else if (osError != 0) {
        char text[128];
        // The GNU strerror_r returns the message and may leave text untouched, so its result is
        // printed and not the buffer.
        std::snprintf(reason, size, "cannot be reached: %s",
                      strerror_r(int(osError), text, sizeof text));
    } else {
        std::snprintf(reason, size, "cannot be reached");
    }
}

// Each reason is worded to follow the server's name. The two cases of a body over the cap break to
// the shared message at the end; the others return.
void TransferFailure(HttpFetch* fetch, CURLcode code, char* reason, ULONG size) {
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
            std::snprintf(reason, size, "cannot be found: no address is known for its host name");
            return;
        case CURLE_COULDNT_CONNECT:
            ConnectFailure(fetch, reason, size);
            return;
        case CURLE_OPERATION_TIMEDOUT: {
            if (!fetch->connected) {
                std::snprintf(reason, size, "could not be reached within %.1f s",
                              double(fetch->limits.connectMs) / 1000);
            } else {
                std::snprintf(reason, size, "did not answer within %.1f s",
                              double(fetch->limits.totalMs) / 1000);
            }
            return;
        }
        case CURLE_FILESIZE_EXCEEDED:
            break;
        case CURLE_WRITE_ERROR:
            if (fetch->overCap) {
                break;
            }
            std::snprintf(reason, size, "cannot be read: %s", curl_easy_strerror(code));
            return;
        case CURLE_GOT_NOTHING:
            std::snprintf(reason, size, "closed the connection without answering");
            return;
        case CURLE_PARTIAL_FILE:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM:
            std::snprintf(reason, size, "closed the connection in the middle of its answer");
            return;
        case CURLE_BAD_CONTENT_ENCODING:
            std::snprintf(reason, size, "sent a compressed answer that cannot be unpacked");
            return;
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_UNSUPPORTED_PROTOCOL:
            std::snprintf(reason, size, "does not answer in HTTP");
            return;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
            std::snprintf(
                reason, size, "failed the secure connection: %s",
                fetch->curlError[0] != '\0' ? fetch->curlError : curl_easy_strerror(code));
            return;
        default:
            std::snprintf(reason, size, "cannot be read: %s", curl_easy_strerror(code));
            return;
    }
    std::snprintf(reason, size, "sent an answer larger than %zu MB",
                  fetch->limits.maxBody / (1024 * 1024));
}

}  // namespace

// Nanoseconds of a clock that setting the wall time does not move, fit only for differences.
// tv_sec is widened before multiplying: 2 s and 5 ns give 2000000005.
int64_t MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Fails only when libcurl gives no handle. Otherwise the handle keeps pointers to fetch and its
// error buffer, so fetch must stay at the same address until CloseHttpFetch.
bool OpenHttpFetch(HttpFetch* fetch, const ServerUrl& server, const std::string& path,
                   const char* accept, const char* encodings, const HttpFetchLimits& limits) {
    // The first handle of the process sets libcurl up; later ones, on any thread, wait for it.
    static std::once_flag curlReady;
    std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    fetch->curl = curl_easy_init();
    if (fetch->curl == nullptr) {
        return false;
    }
    fetch->limits = limits;
    fetch->url = server.origin + path;
    fetch->user = server.user;
    fetch->password = server.password;
    fetch->body.reserve(FIRST_ROOM);
    const std::string acceptHeader = std::string("Accept: ") + accept;
    // libcurl keeps this list by pointer, so it has to outlive its use by the handle;
    // CloseHttpFetch frees it.
    fetch->headers = curl_slist_append(nullptr, acceptHeader.c_str());

    CURL* curl = fetch->curl;
    curl_easy_setopt(curl, CURLOPT_URL, fetch->url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    // The sampler's thread has no signal handling of its own to lend to timeouts.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, limits.totalMs);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, limits.connectMs);
    curl_easy_setopt(curl, CURLOPT_TCP_KEEPALIVE, 1L);
    // Set at all, it also has libcurl unpack an answer packed though not asked to be, which a
    // proxy may send; the write callback's cap bounds what it unpacks to.
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, encodings);
    // Stops a body whose announced length is too large before it is read; TakeBody catches one
    // that gives no length or unpacks to more.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(limits.maxBody));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, fetch->headers);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "corvane");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, TakeBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, fetch);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, TakeHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, fetch);
    curl_easy_setopt(curl, CURLOPT_PREREQFUNCTION, Connected);
    curl_easy_setopt(curl, CURLOPT_PREREQDATA, fetch);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, fetch->curlError);
    // A password need not stand on the command line: ~/.netrc may hold it for the host.
    curl_easy_setopt(curl, CURLOPT_NETRC, long(CURL_NETRC_OPTIONAL));
    // Left unset without a user, so that ~/.netrc can supply both.
    if (server.hasUser) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, fetch->user.c_str());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, fetch->password.c_str());
    }
    return true;
}

// Can run again on one open handle, since the last run's state is cleared first. True means an
// answer came, whatever its HTTP status: a 404 gives true with *status 404. On false *status is
// not written.
bool RunHttpFetch(HttpFetch* fetch, const char* postFields, long* status, char* reason,
                  ULONG size) {
    fetch->body.clear();
    fetch->overCap = false;
    fetch->connected = false;
    fetch->answeredNs = 0;
    fetch->curlError[0] = '\0';
    if (postFields != nullptr) {
        // libcurl does not copy these bytes, so postFields must live until the transfer ends.
        curl_easy_setopt(fetch->curl, CURLOPT_POSTFIELDS, postFields);
    } else {
        // Set on each run without a form, as a handle that last sent a POST would send one again.
        curl_easy_setopt(fetch->curl, CURLOPT_HTTPGET, 1L);
    }
    const CURLcode code = curl_easy_perform(fetch->curl);
    if (code != CURLE_OK) {
        TransferFailure(fetch, code, reason, size);
        return false;
    }
    curl_easy_getinfo(fetch->curl, CURLINFO_RESPONSE_CODE, status);
    if (fetch->answeredNs == 0) {
        fetch->answeredNs = MonotonicNs();
    }
    std::snprintf(reason, size, "%s", "");
    return true;
}

// Cuts the end of the URL and never lengthens it: of 30 characters, a length of 22 keeps 22 and
// one of 50 keeps 30. libcurl holds its own copy, so the option is set again.
void ShortenHttpFetchUrl(HttpFetch* fetch, size_t length) {
    fetch->url.resize(std::min(length, fetch->url.size()));
    curl_easy_setopt(fetch->curl, CURLOPT_URL, fetch->url.c_str());
}

// Holds for later runs on this handle and leaves the connection limit as it was; libcurl takes 0
// as no limit.
void LimitHttpFetchTime(HttpFetch* fetch, long totalMs) {
    curl_easy_setopt(fetch->curl, CURLOPT_TIMEOUT_MS, totalMs);
}

// The handle goes before the header list it points to. Resetting the struct last also discards the
// copied address and password.
void CloseHttpFetch(HttpFetch* fetch) {
    if (fetch->curl != nullptr) {
        curl_easy_cleanup(fetch->curl);
    }
    curl_slist_free_all(fetch->headers);
    *fetch = HttpFetch();
}
