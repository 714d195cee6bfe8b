// SPDX-License-Identifier: MIT
#include "platform/prometheus_address.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

namespace {

// Joins a server URL and an instance label into one text and splits such a text again. Both
// directions pass the URL through CheckUrl and the label through CheckInstance, so they accept the
// same values. Every refusal puts a sentence into the caller's reason buffer and gives a non-zero
// result; success empties that buffer. Outputs are emptied before the first check, so a refused
// call leaves empty strings behind.
constexpr USHORT ADDRESS_REFUSED = 1;

USHORT Refuse(char* reason, ULONG size, const char* why) {
    std::snprintf(reason, size, "%s", why);
    return ADDRESS_REFUSED;
}

bool ControlCharacter(char c) {
    // Without the cast, a platform with signed char would see the byte 0xC3 as -61, below the
    // blank, and refuse UTF-8 labels.
    return static_cast<unsigned char>(c) < ' ' || c == '\x7f';
}

bool HttpScheme(const char* text) {
    return strncasecmp(text, "http://", 7) == 0 || strncasecmp(text, "https://", 8) == 0;
}

// The URL's length, or size when it is that long or longer; its end is a blank or the text's.
size_t UrlLength(const char* url, size_t size) {
    size_t length = 0;
    // The bound is tested before the byte is read, so at most size bytes are looked at.
    while (length < size && url[length] != '\0' && url[length] != ' ') {
        ++length;
    }
    return length;
}

USHORT CheckUrl(const char* url, size_t length, char* reason, ULONG size) {
    if (!HttpScheme(url)) {
        return Refuse(reason, size,
                      "The Prometheus server's address must begin with http:// or https://.");
    }
    // UrlLength stops counting at 2048, so that value means too long; 2047 is the longest length
    // accepted and leaves room for the terminator.
    if (length >= PROMETHEUS_URL_SIZE) {
        char why[128];
        std::snprintf(why, sizeof why,
                      "The Prometheus server's address is longer than %u characters.",
                      unsigned(PROMETHEUS_URL_SIZE - 1));
        return Refuse(reason, size, why);
    }
    for (size_t i = 0; i < length; ++i) {
        if (ControlCharacter(url[i])) {
            return Refuse(reason, size,
                          "The Prometheus server's address holds a control character.");
        }
    }
    return 0;
}

USHORT CheckInstance(const char* instance, char* reason, ULONG size) {
    if (PrometheusInstanceAllowed(instance)) {
        return 0;
    }
    char why[160];
    std::snprintf(why, sizeof why,
                  "An instance label is 1 to %u characters, none of them a control character.",
                  unsigned(COUNTER_SOURCE_NAME_SIZE - 1));
    return Refuse(reason, size, why);
}

}  // namespace

bool PrometheusInstanceAllowed(const char* instance) {
    if (instance == nullptr || instance[0] == '\0') {
        return false;
    }
    // The terminator must turn up within the bound: a label that fills all
    // COUNTER_SOURCE_NAME_SIZE bytes leaves the loop and is refused.
    for (ULONG i = 0; i < COUNTER_SOURCE_NAME_SIZE; ++i) {
        if (instance[i] == '\0') {
            return true;
        }
        if (ControlCharacter(instance[i])) {
            return false;
        }
    }
    return false;
}

USHORT FormatPrometheusAddress(const char* url, const char* instance, char* address, char* reason,
                               ULONG size) {
    address[0] = '\0';
    if (url == nullptr) {
        return Refuse(reason, size, "No Prometheus server is given.");
    }
    const size_t length = UrlLength(url, PROMETHEUS_URL_SIZE);
    if (length < PROMETHEUS_URL_SIZE && url[length] == ' ') {
        return Refuse(reason, size, "The Prometheus server's address holds a blank.");
    }
    if (CheckUrl(url, length, reason, size) != 0 || CheckInstance(instance, reason, size) != 0) {
        return ADDRESS_REFUSED;
    }
    // Nothing is cut off: 11 prefix bytes, at most 2047 of URL, the blank, the label and the
    // terminator fit the buffer.
    std::snprintf(address, PROMETHEUS_ADDRESS_SIZE, "%s%s %s", PROMETHEUS_ADDRESS_PREFIX, url,
                  instance);
    std::snprintf(reason, size, "%s", "");
    return 0;
}

bool IsPrometheusAddress(const char* address) {
    const size_t prefix = std::strlen(PROMETHEUS_ADDRESS_PREFIX);
    return address != nullptr && strncasecmp(address, PROMETHEUS_ADDRESS_PREFIX, prefix) == 0 &&
           HttpScheme(address + prefix);
}

USHORT ParsePrometheusAddress(const char* address, char* url, char* instance, char* reason,
                              ULONG size) {
    url[0] = '\0';
    instance[0] = '\0';
    if (!IsPrometheusAddress(address)) {
        return Refuse(reason, size,
                      "An instance's address must begin with prometheus+http:// or "
                      "prometheus+https://.");
    }
    const char* server = address + std::strlen(PROMETHEUS_ADDRESS_PREFIX);
    const size_t length = UrlLength(server, PROMETHEUS_URL_SIZE);
    if (CheckUrl(server, length, reason, size) != 0) {
        return ADDRESS_REFUSED;
    }
    // CheckUrl has kept length below the limit, so UrlLength stopped at a blank or at the end of
    // the text.
    if (server[length] != ' ') {
        return Refuse(reason, size,
                      "An instance's address names no instance after the server's URL.");
    }
    const char* label = server + length + 1;
    if (CheckInstance(label, reason, size) != 0) {
        return ADDRESS_REFUSED;
    }
    std::memcpy(url, server, length);
    url[length] = '\0';
    std::snprintf(instance, COUNTER_SOURCE_NAME_SIZE, "%s", label);
    std::snprintf(reason, size, "%s", "");
    return 0;
}
