// SPDX-License-Identifier: MIT
// One server's answers over a libcurl handle kept from one fetch to the next, so that its
// connection stays open: each answer is read into a buffer of capped size, and a transfer that
// fails is told in words about the server.
#pragma once

#include <curl/curl.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/linux/server_url.h"
#include "platform/pmtypes.h"

struct HttpFetchLimits {
    long totalMs;
    long connectMs;
    size_t maxBody;
};

struct HttpFetch {
    CURL* curl = nullptr;
    curl_slist* headers = nullptr;
    HttpFetchLimits limits{};
    // Kept for the handle, which reads them at each transfer.
    std::string url;
    std::string user;
    std::string password;
    // The last answer's body; its room is kept, so fetches of a steady size allocate nothing.
    std::vector<char> body;
    bool overCap = false;
    // Whether the last fetch got as far as a connection, new or kept, to send its request on.
    bool connected = false;
    // CLOCK_MONOTONIC, nanoseconds, when the last answer's status line arrived: the server has
    // gathered what it answers by then, as an exporter does before its first byte.
    int64_t answeredNs = 0;
    char curlError[CURL_ERROR_SIZE] = "";
};

// CLOCK_MONOTONIC, nanoseconds: the clock answers are stamped with.
int64_t MonotonicNs();
// Sets fetch up for server's origin followed by path, asking for accept (a media type) in
// encodings (an Accept-Encoding value; "" for every one this libcurl can unpack). Whatever it
// asks for, an answer in an encoding libcurl can unpack is unpacked. False only when libcurl
// cannot make a handle.
bool OpenHttpFetch(HttpFetch* fetch, const ServerUrl& server, const std::string& path,
                   const char* accept, const char* encodings, const HttpFetchLimits& limits);
// One GET, or a form POST of postFields (already encoded) when it is not nullptr. True with the
// answer's HTTP status in *status and its decoded body in fetch->body; false with why in
// reason, worded to follow the server's name ("refused the connection: ...").
bool RunHttpFetch(HttpFetch* fetch, const char* postFields, long* status, char* reason, ULONG size);
// From the next fetch on, asks for the first length characters of the URL it was set up for:
// the same path without what the opener put behind it. Its room is kept.
void ShortenHttpFetchUrl(HttpFetch* fetch, size_t length);
// Bounds each fetch from now on to totalMs; a fetch that overruns it is still told as not
// answering within the limits' total, the time the caller holds its whole read to.
void LimitHttpFetchTime(HttpFetch* fetch, long totalMs);
void CloseHttpFetch(HttpFetch* fetch);
