// SPDX-License-Identifier: MIT
// libcurl is loaded when a node or a Prometheus server is first asked for, not at start: it and
// the TLS, Kerberos and LDAP libraries it brings would otherwise be mapped into every monitor.
// The libcurl functions the layer calls are defined here and reach the library once it is loaded.
#pragma once

// nullptr once libcurl is loaded (loading it first if need be); otherwise why it cannot be, in
// words that follow "libcurl cannot be loaded: ".
const char* CurlLoadFailure();
