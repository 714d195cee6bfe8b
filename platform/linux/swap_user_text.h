// SPDX-License-Identifier: MIT
// The texts a sweep of swap users reads, found apart from reading: a process's
// /proc/PID/status and /proc/PID/stat, and a cgroup's memory.stat. Every one is another
// process's or the kernel's text, taken as untrusted: bounded, and checked for overflow.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// The Name: line, made printable (any other byte becomes '?') and cut to size - 1 bytes, and
// the VmSwap: line in bytes. False where there is no VmSwap line (a kernel thread has no memory
// of its own), where either line is there twice or malformed, or the bytes would overflow.
bool ParseProcessStatus(std::string_view text, char* name, size_t size, uint64_t* swapBytes);
// The start time of /proc/PID/stat (its 22nd field, in clock ticks since the boot), counted
// after the last ')' since the name in parentheses may hold blanks and parentheses of its own.
bool ParseStatStartTime(std::string_view text, uint64_t* ticks);
// memory.stat's pswpout and pswpin pages. False unless both stand once each, well formed.
bool ParseMemoryStatSwaps(std::string_view text, uint64_t* pagesOut, uint64_t* pagesIn);
