// SPDX-License-Identifier: MIT
// The address of one instance watched live through its Prometheus server: the server's URL and
// the instance label in one text that no node's URL can be mistaken for, made and taken apart.
#pragma once

#include <string>

#include "platform/counters.h"
#include "platform/pmtypes.h"

// "prometheus+", the server's http:// or https:// URL, one blank and the instance label as the
// server gives it. A URL holds no blank, so the first one ends it whatever the label holds.
inline constexpr const char* PROMETHEUS_ADDRESS_PREFIX = "prometheus+";
// The server's URL this long at most, so that an address fits in PROMETHEUS_ADDRESS_SIZE.
inline constexpr ULONG PROMETHEUS_URL_SIZE = 2048;
inline constexpr ULONG PROMETHEUS_ADDRESS_SIZE =
    ULONG(std::char_traits<char>::length(PROMETHEUS_ADDRESS_PREFIX)) + PROMETHEUS_URL_SIZE + 1 +
    COUNTER_SOURCE_NAME_SIZE;

// Whether the label can be watched: 1 to COUNTER_SOURCE_NAME_SIZE - 1 bytes, none of them a
// control character. It is looked at no further than that bound.
bool PrometheusInstanceAllowed(const char* instance);
// The address of instance on the server at url, into address (PROMETHEUS_ADDRESS_SIZE bytes).
// Non-zero with why in reason (a sentence that never quotes the URL, which may hold a password)
// for a URL that is not http or https, holds a blank or a control character or is too long, or
// a label PrometheusInstanceAllowed refuses.
USHORT FormatPrometheusAddress(const char* url, const char* instance, char* address, char* reason,
                               ULONG size);
// Whether address begins as FormatPrometheusAddress's do, in any case.
bool IsPrometheusAddress(const char* address);
// Takes an address apart: the server's URL into url (PROMETHEUS_URL_SIZE bytes) and the label
// into instance (COUNTER_SOURCE_NAME_SIZE bytes). Non-zero with why in reason for anything
// FormatPrometheusAddress would not make; the URL's own syntax is left to whoever asks it.
USHORT ParsePrometheusAddress(const char* address, char* url, char* instance, char* reason,
                              ULONG size);
