// SPDX-License-Identifier: MIT
// The profile store: byte strings addressed by application and key name.
#pragma once

#include "platform/pmtypes.h"

// Reads at most *count bytes; sets *count to the bytes delivered. FALSE if the value is missing,
// unreadable or longer than *count. Never waits: a value that is not a regular file is unreadable.
BOOL WinQueryProfileData(HAB hab, const char* app, const char* key, void* value, ULONG* count);
// Why the last read could not read the value, naming the file: "<path>: <reason>"; empty when
// it read the value or the value does not exist.
const char* WinQueryProfileReadError();
// Creates or replaces the value atomically; FALSE on failure, the previous value left intact.
// Where the value is a symbolic link, the file it names is replaced and the link stays.
BOOL WinWriteProfileData(HAB hab, const char* app, const char* key, const void* value, ULONG count);
// Why the last failed write failed, naming the file: "<path>: <reason>"; or, where there is no
// home folder to hold the file, just that.
const char* WinQueryProfileWriteError();
