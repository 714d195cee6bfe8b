// SPDX-License-Identifier: MIT
// This machine's counters as the kernel keeps them, read plainly with the standard library: what
// the tests of real servers hold the exporter's and Prometheus' figures to.
#pragma once

#include <cstdint>
#include <map>
#include <string>

// /proc/vmstat's counters by name, and the memory pressure totals as memory_some and memory_full
// (absent without pressure stall information).
std::map<std::string, uint64_t> KernelCounters();
