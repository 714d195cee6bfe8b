// SPDX-License-Identifier: MIT
#include "platform/linux/server_url.h"

#include <curl/curl.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

#include "platform/linux/curl_library.h"

namespace {

// A URL longer than this is no address someone typed.
constexpr size_t MAX_URL_LENGTH = 2048;

struct UrlDeleter {
    void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
// Strings from curl_url_get belong to the caller and must go back through curl_free, which the
// unique_ptr does on every return path.
struct CurlTextDeleter {
    void operator()(char* text) const { curl_free(text); }
};
using CurlText = std::unique_ptr<char, CurlTextDeleter>;

// The part, or nullptr when the URL has none.
CurlText UrlPart(CURLU* handle, CURLUPart part, unsigned int flags) {
    char* text = nullptr;
    if (curl_url_get(handle, part, &text, flags) != CURLUE_OK) {
        return nullptr;
    }
    return CurlText(text);
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view lower) {
    if (text.size() < lower.size()) {
        return false;
    }
    for (size_t i = 0; i < lower.size(); ++i) {
        const char c = text[i] >= 'A' && text[i] <= 'Z' ? char(text[i] - 'A' + 'a') : text[i];
        if (c != lower[i]) {
            return false;
        }
    }
    return true;
}

// Returns false so that a check can write its reason and leave in one statement.
bool Refuse(char* reason, ULONG size, const char* why, const char* detail = "") {
    std::snprintf(reason, size, "%s%s", why, detail);
    return false;
}

}  // namespace

// Plain text checks come first, then libcurl's parser, then checks on the parts it found. *url is
// written only after the last check has passed, so a refusal leaves it as it was.
bool ParseServerUrl(const char* text, ServerUrl* url, char* reason, ULONG size) {
    // A null text is refused as an empty one.
    const std::string_view given = text == nullptr ? std::string_view() : text;
    if (given.empty()) {
        return Refuse(reason, size, "is empty");
    }
    if (given.size() > MAX_URL_LENGTH) {
        return Refuse(reason, size, "is longer than 2048 characters");
    }
    for (const char c : given) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and would be
        // refused as control characters.
        if (static_cast<unsigned char>(c) <= ' ' || c == '\x7f') {
            return Refuse(reason, size, "holds a blank or a control character");
        }
    }
    // Checked before the parser sees it: a URL without a scheme is not guessed at.
    if (!StartsWithIgnoringCase(given, "http://") && !StartsWithIgnoringCase(given, "https://")) {
        return Refuse(reason, size, "must begin with http:// or https://");
    }
    // Has to come before the first curl call below, as none can work without the library.
    if (const char* failure = CurlLoadFailure()) {
        return Refuse(reason, size, "cannot be checked, libcurl cannot be loaded: ", failure);
    }
    const std::unique_ptr<CURLU, UrlDeleter> handle(curl_url());
    if (!handle) {
        return Refuse(reason, size, "cannot be checked: out of memory");
    }
    const CURLUcode parsed = curl_url_set(handle.get(), CURLUPART_URL, text, 0);
    if (parsed != CURLUE_OK) {
        // The parser's words depend on the error code alone, so they cannot repeat a password from
        // the URL.
        return Refuse(reason, size, "is not a URL: ", curl_url_strerror(parsed));
    }
    if (UrlPart(handle.get(), CURLUPART_QUERY, 0) || UrlPart(handle.get(), CURLUPART_FRAGMENT, 0)) {
        return Refuse(reason, size, "may not end in a query (?...) or a fragment (#...)");
    }
    const CurlText host = UrlPart(handle.get(), CURLUPART_HOST, 0);
    if (!host || host.get()[0] == '\0') {
        return Refuse(reason, size, "names no host");
    }
    const CurlText port = UrlPart(handle.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (!port || std::strcmp(port.get(), "0") == 0) {
        return Refuse(reason, size, "has a port that is not a number from 1 to 65535");
    }
    const CurlText path = UrlPart(handle.get(), CURLUPART_PATH, 0);
    // Credentials are decoded here, so "p%40ss" in the URL becomes "p@ss".
    const CurlText user = UrlPart(handle.get(), CURLUPART_USER, CURLU_URLDECODE);
    const CurlText password = UrlPart(handle.get(), CURLUPART_PASSWORD, CURLU_URLDECODE);
    // The 1 is the colon, and >= keeps a byte for the closing zero: "localhost" and "9100" take 9
    // + 1 + 4 = 14 characters and need a size of at least 15. The snprintf into url->name below
    // therefore never cuts.
    if (std::strlen(host.get()) + 1 + std::strlen(port.get()) >= SERVER_NAME_SIZE) {
        return Refuse(reason, size, "names a host longer than 253 characters");
    }

    // What is fetched is rebuilt by the parser itself without the credentials, so no error text
    // of the transfer can hold them.
    curl_url_set(handle.get(), CURLUPART_USER, nullptr, 0);
    // Setting a part to null clears it. The parts read above are copies, so they outlast this.
    curl_url_set(handle.get(), CURLUPART_PASSWORD, nullptr, 0);
    curl_url_set(handle.get(), CURLUPART_PATH, nullptr, 0);
    const CurlText origin = UrlPart(handle.get(), CURLUPART_URL, 0);
    if (!origin) {
        return Refuse(reason, size, "cannot be checked: out of memory");
    }
    url->origin = origin.get();
    if (url->origin.ends_with('/')) {
        url->origin.pop_back();
    }
    url->path = path ? path.get() : "/";
    // Tells a URL without a user name from one whose name is empty, since user is "" for both.
    url->hasUser = bool(user);
    url->user = user ? user.get() : "";
    url->password = password ? password.get() : "";
    std::snprintf(url->name, sizeof url->name, "%s:%s", host.get(), port.get());
    std::snprintf(reason, size, "%s", "");
    return true;
}
