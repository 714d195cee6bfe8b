// SPDX-License-Identifier: MIT
#include "kernel_counters.h"

#include <fstream>

std::map<std::string, uint64_t> KernelCounters() {
    std::map<std::string, uint64_t> counters;
    std::ifstream vmstat("/proc/vmstat");
    std::string name;
    uint64_t value = 0;
    while (vmstat >> name >> value) {
        counters[name] = value;
    }
    std::ifstream pressure("/proc/pressure/memory");
    std::string line;
    while (std::getline(pressure, line)) {
        const size_t total = line.find("total=");
        if (total != std::string::npos) {
            counters["memory_" + line.substr(0, line.find(' '))] =
                std::stoull(line.substr(total + 6));
        }
    }
    return counters;
}
