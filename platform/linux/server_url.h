// SPDX-License-Identifier: MIT
// Where a node's exporter or a Prometheus server answers: an http or https URL, checked
// strictly, split into what is fetched and the credentials, and the host:port it is named by.
#pragma once

#include <string>

#include "platform/counters.h"
#include "platform/pmtypes.h"

// host (up to 253 characters, IPv6 in brackets), ':' and the port.
inline constexpr ULONG SERVER_NAME_SIZE = COUNTER_SOURCE_NAME_SIZE;

struct ServerUrl {
    // scheme://host[:port], without a path; the path, from '/' on, as given or "/".
    std::string origin;
    std::string path;
    // Decoded, for the request's own authentication: never part of a message or of origin.
    std::string user;
    std::string password;
    bool hasUser;
    // host:port, the port filled in from the scheme when the URL gives none; what the user is
    // shown, and the instance label Prometheus gives the same target.
    char name[SERVER_NAME_SIZE];
};

// Accepts http:// and https:// URLs of a host with an optional port, user name, password and
// path; refuses any other scheme, a missing scheme, a query, a fragment, blanks and control
// characters. False with why in reason (cut to size - 1), worded to follow "The address ...",
// and never quoting the URL, which may hold a password.
bool ParseServerUrl(const char* text, ServerUrl* url, char* reason, ULONG size);
