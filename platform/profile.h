// The profile store: byte strings addressed by application and key name.
#pragma once

#include "platform/pmtypes.h"

// Reads at most *count bytes; sets *count to the bytes delivered. FALSE if the value is missing
// or unreadable.
BOOL WinQueryProfileData(HAB hab, const char* app, const char* key, void* value, ULONG* count);
// Creates or replaces the value atomically; FALSE on failure, the previous value left intact.
BOOL WinWriteProfileData(HAB hab, const char* app, const char* key, const void* value, ULONG count);
// Why the last failed write failed, naming the file: "<path>: <reason>".
const char* WinQueryProfileWriteError();
