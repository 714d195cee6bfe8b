// SPDX-License-Identifier: MIT
// This machine's swap users: each process's /proc/PID/statm and status and each leaf memory
// cgroup's memory.pressure and memory.stat, kept open between sweeps and re-read with pread.
#include "platform/swap_users.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <string_view>

#include "platform/linux/pressure.h"
#include "platform/linux/swap_user_text.h"

namespace {

inline constexpr size_t MAX_SWEEPERS = 4;
inline constexpr size_t PATH_SIZE = 256;
// /proc/PID/status is about 1.5 KB, memory.stat a few; a longer text is cut, and what it lacks
// then is not found.
inline constexpr size_t TEXT_SIZE = 8192;
inline constexpr size_t LISTING_SIZE = 32768;
inline constexpr size_t LEVEL_LISTING_SIZE = 4096;
// The cgroup tree is walked this deep, and this many of its folders a sweep, at most.
inline constexpr int GROUP_DEPTH = 16;
inline constexpr ULONG GROUP_FOLDERS = 4096;
// The open files left to the rest of the program, and the soft limit asked for: room for two
// files per process and two per cgroup beside them.
inline constexpr rlim_t RESERVED_FILES = 512;
inline constexpr rlim_t WANTED_FILES =
    RESERVED_FILES + 2 * SWAP_USER_PROCESSES + 2 * SWAP_USER_GROUPS;
// Taking a process up costs three opens and reads (stat, statm, status), some 45 us: a sweep
// takes up this many at most, so that the first sweep over a thousand processes stays within
// its 10 ms as the later ones do; the rest wait for the next sweeps.
inline constexpr ULONG NEW_PROCESSES_PER_SWEEP = 128;
inline constexpr USHORT NOT_OPEN = 1;
inline constexpr USHORT CANNOT_LIST = 2;

struct ProcessSlot {
    // The folder's inode as the listing gave it: a process replaced under the same pid has a
    // new one.
    uint64_t inode;
    uint64_t startTicks;
    int statusFd;
    int statmFd;
    // What /proc/PID/statm read at the previous sweep, hashed.
    uint64_t statmHash;
    // Started since the last sweep that took up every process: all its swap moved since then.
    bool newborn;
    // No memory of its own (a kernel thread) or its status hidden: not read again while its
    // folder stays the same.
    bool passed;
};

struct GroupSlot {
    uint64_t inode;
    int pressureFd;
    int statFd;
    bool seen;
};

struct Listed {
    ULONG pid;
    uint64_t inode;
};

struct Indexed {
    ULONG pid;
    ULONG slot;
};

struct Sweeper {
    char procRoot[PATH_SIZE];
    char cgroupRoot[PATH_SIZE];
    int procFd = -1;
    SWAPUSER users[SWAP_USER_SLOTS];
    ProcessSlot processes[SWAP_USER_PROCESSES];
    GroupSlot groups[SWAP_USER_GROUPS];
    // The pids listed this sweep, and the slots of those tracked, each in pid order.
    Listed listed[SWAP_USER_PROCESSES];
    ULONG listedCount = 0;
    Indexed index[SWAP_USER_PROCESSES];
    Indexed nextIndex[SWAP_USER_PROCESSES];
    // The listed processes not yet tracked, as indices of listed.
    ULONG pending[SWAP_USER_PROCESSES];
    ULONG indexCount = 0;
    ULONG freeSlots[SWAP_USER_PROCESSES];
    ULONG freeCount = 0;
    // Files kept open, and how many may be.
    ULONG keptFiles = 0;
    ULONG fileBudget = 0;
    ULONG groupFolders = 0;
    uint64_t nextSerial = 1;
    // Clock ticks since the boot at the last sweep that took up every process listed; 0 for
    // none. A process started since is newborn when it is taken up.
    uint64_t newbornAfterTicks = 0;
    // Processes listed but left for a later sweep.
    ULONG deferred = 0;
    alignas(dirent64) char listing[LISTING_SIZE];
    alignas(dirent64) char levels[GROUP_DEPTH][LEVEL_LISTING_SIZE];
    char text[TEXT_SIZE];
};

// Each sampler thread opens its own; the slots are taken and given back under the lock.
std::mutex sweepersLock;
std::array<std::unique_ptr<Sweeper>, MAX_SWEEPERS> sweepers;

Sweeper* SweeperOf(ULONG slot) {
    std::lock_guard<std::mutex> hold(sweepersLock);
    return slot < MAX_SWEEPERS ? sweepers[slot].get() : nullptr;
}

void CopyPath(char* into, const char* path, const char* fallback) {
    std::snprintf(into, PATH_SIZE, "%s", path != nullptr ? path : fallback);
}

// The soft limit raised toward the hard one; the files a sweep may keep are what it leaves
// above the rest of the program's share.
ULONG RaiseFileLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return 0;
    }
    const rlim_t wanted = limit.rlim_max == RLIM_INFINITY
                              ? WANTED_FILES
                              : std::min<rlim_t>(WANTED_FILES, limit.rlim_max);
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < wanted) {
        rlimit raised = limit;
        raised.rlim_cur = wanted;
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0) {
            limit = raised;
        }
    }
    const rlim_t soft = limit.rlim_cur == RLIM_INFINITY ? WANTED_FILES : limit.rlim_cur;
    return soft > RESERVED_FILES ? ULONG(std::min(soft, WANTED_FILES) - RESERVED_FILES) : 0;
}

int OpenDirectory(int at, const char* path) {
    return openat(at, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

int OpenText(int at, const char* path) {
    return openat(at, path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
}

void CloseKept(Sweeper& sweeper, int& fd) {
    if (fd >= 0) {
        close(fd);
        --sweeper.keptFiles;
    }
    fd = -1;
}

// The whole text from the start, cut to the buffer; empty when it cannot be read.
std::string_view ReadText(Sweeper& sweeper, int fd) {
    const ssize_t got = pread(fd, sweeper.text, sizeof sweeper.text, 0);
    return got > 0 ? std::string_view(sweeper.text, size_t(got)) : std::string_view();
}

// Opens the file of folder at, kept if the budget allows; -1 when it cannot be opened.
int OpenKept(Sweeper& sweeper, int at, const char* path, bool* kept) {
    const int fd = OpenText(at, path);
    *kept = fd >= 0 && sweeper.keptFiles < sweeper.fileBudget;
    if (*kept) {
        ++sweeper.keptFiles;
    }
    return fd;
}

uint64_t TicksPerSecond() {
    const long perSecond = sysconf(_SC_CLK_TCK);
    return perSecond > 0 ? uint64_t(perSecond) : 100;
}

uint64_t BootTicks() {
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const uint64_t ticks = TicksPerSecond();
    return uint64_t(now.tv_sec) * ticks + uint64_t(now.tv_nsec) / (1000000000 / ticks);
}

int64_t MonotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The boot ticks of agoNs nanoseconds before now, at least 1 (0 stands for none).
uint64_t TicksAgo(int64_t agoNs) {
    const uint64_t now = BootTicks();
    const uint64_t ago = agoNs > 0 ? uint64_t(agoNs) / (1000000000 / TicksPerSecond()) : 0;
    return now > ago + 1 ? now - ago : 1;
}

// A folder name of digits only that fits a pid.
bool PidName(const char* name, ULONG* pid) {
    ULONG value = 0;
    size_t length = 0;
    for (; name[length] != '\0'; ++length) {
        const char c = name[length];
        if (c < '0' || c > '9' || length >= 9) {
            return false;
        }
        value = value * 10 + ULONG(c - '0');
    }
    *pid = value;
    return length > 0 && value > 0;
}

// The pids in the proc root, in pid order; false when it cannot be listed.
bool ListProcesses(Sweeper& sweeper) {
    sweeper.listedCount = 0;
    if (lseek(sweeper.procFd, 0, SEEK_SET) != 0) {
        return false;
    }
    for (;;) {
        const long got =
            syscall(SYS_getdents64, sweeper.procFd, sweeper.listing, sizeof sweeper.listing);
        if (got < 0) {
            return false;
        }
        if (got == 0) {
            break;
        }
        for (long at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const dirent64*>(sweeper.listing + at);
            at += entry->d_reclen;
            ULONG pid = 0;
            if (entry->d_type == DT_DIR && PidName(entry->d_name, &pid) &&
                sweeper.listedCount < SWAP_USER_PROCESSES) {
                sweeper.listed[sweeper.listedCount++] = Listed{pid, uint64_t(entry->d_ino)};
            }
        }
    }
    std::sort(sweeper.listed, sweeper.listed + sweeper.listedCount,
              [](const Listed& a, const Listed& b) { return a.pid < b.pid; });
    return true;
}

// The text of path in folder at through its kept file fd, opened first if need be and kept if
// the budget allows; empty when it cannot be opened or read.
std::string_view ReadKept(Sweeper& sweeper, int at, const char* path, int& fd) {
    bool kept = fd >= 0;
    int read = fd;
    if (read < 0) {
        read = OpenKept(sweeper, at, path, &kept);
        if (read < 0) {
            return {};
        }
    }
    const std::string_view text = ReadText(sweeper, read);
    if (kept) {
        fd = read;
    } else {
        close(read);
    }
    return text;
}

bool ReadStartTicks(Sweeper& sweeper, ULONG pid, uint64_t* ticks) {
    char path[32];
    std::snprintf(path, sizeof path, "%lu/stat", static_cast<unsigned long>(pid));
    const int fd = OpenText(sweeper.procFd, path);
    if (fd < 0) {
        return false;
    }
    const std::string_view text = ReadText(sweeper, fd);
    close(fd);
    return ParseStatStartTime(text, ticks);
}

void CloseProcess(Sweeper& sweeper, ProcessSlot& process) {
    CloseKept(sweeper, process.statusFd);
    CloseKept(sweeper, process.statmFd);
}

void EndProcess(Sweeper& sweeper, ULONG slot) {
    CloseProcess(sweeper, sweeper.processes[slot]);
    sweeper.users[slot].serial = 0;
    sweeper.freeSlots[sweeper.freeCount++] = slot;
}

// A process the slot starts to hold, as listed; false when its start cannot be read (it ended
// already).
bool StartProcess(Sweeper& sweeper, ULONG slot, const Listed& listed) {
    uint64_t ticks = 0;
    if (!ReadStartTicks(sweeper, listed.pid, &ticks)) {
        return false;
    }
    const bool newborn = sweeper.newbornAfterTicks != 0 && ticks >= sweeper.newbornAfterTicks;
    sweeper.processes[slot] = ProcessSlot{listed.inode, ticks, -1, -1, 0, newborn, false};
    SWAPUSER& user = sweeper.users[slot];
    user = SWAPUSER{};
    user.serial = sweeper.nextSerial++;
    user.pid = listed.pid;
    return true;
}

// A tracked pid whose folder is new: the same process (its folder was made anew) keeps its
// slot; another one under the same pid starts afresh.
bool Recheck(Sweeper& sweeper, ULONG slot, const Listed& listed) {
    ProcessSlot& process = sweeper.processes[slot];
    CloseProcess(sweeper, process);
    process.statmHash = 0;
    uint64_t ticks = 0;
    if (!ReadStartTicks(sweeper, listed.pid, &ticks)) {
        return false;
    }
    if (ticks == process.startTicks) {
        process.inode = listed.inode;
        process.passed = false;
        return true;
    }
    return StartProcess(sweeper, slot, listed);
}

// The tracked slots follow the listing: the pids gone end, in one walk over both in pid order,
// and the new ones start, the newest (the highest pids) first: a process started lately is the
// likelier to swap, and those left wait for the next sweeps.
void FollowListing(Sweeper& sweeper) {
    ULONG next = 0;
    ULONG kept = 0;
    ULONG pending = 0;
    for (ULONG l = 0; l < sweeper.listedCount; ++l) {
        const Listed& listed = sweeper.listed[l];
        while (next < sweeper.indexCount && sweeper.index[next].pid < listed.pid) {
            EndProcess(sweeper, sweeper.index[next++].slot);
        }
        if (next < sweeper.indexCount && sweeper.index[next].pid == listed.pid) {
            const ULONG slot = sweeper.index[next++].slot;
            if (sweeper.processes[slot].inode == listed.inode || Recheck(sweeper, slot, listed)) {
                sweeper.nextIndex[kept++] = Indexed{listed.pid, slot};
            } else {
                EndProcess(sweeper, slot);
            }
            continue;
        }
        sweeper.pending[pending++] = l;
    }
    while (next < sweeper.indexCount) {
        EndProcess(sweeper, sweeper.index[next++].slot);
    }
    ULONG taken = 0;
    while (pending > 0 && sweeper.freeCount > 0 && taken < NEW_PROCESSES_PER_SWEEP) {
        const Listed& listed = sweeper.listed[sweeper.pending[--pending]];
        ++taken;
        const ULONG slot = sweeper.freeSlots[--sweeper.freeCount];
        if (StartProcess(sweeper, slot, listed)) {
            sweeper.nextIndex[kept++] = Indexed{listed.pid, slot};
        } else {
            sweeper.freeSlots[sweeper.freeCount++] = slot;
        }
    }
    // Left for later while slots are free; with none, they would wait for good.
    sweeper.deferred = sweeper.freeCount > 0 ? pending : 0;
    if (taken > 0) {
        std::sort(sweeper.nextIndex, sweeper.nextIndex + kept,
                  [](const Indexed& a, const Indexed& b) { return a.pid < b.pid; });
    }
    std::copy(sweeper.nextIndex, sweeper.nextIndex + kept, sweeper.index);
    sweeper.indexCount = kept;
}

// FNV-1a: a change of the text, not a secret to keep.
uint64_t TextHash(std::string_view text) {
    uint64_t hash = 14695981039346656037ull;
    for (const char c : text) {
        hash = (hash ^ uint64_t(static_cast<unsigned char>(c))) * 1099511628211ull;
    }
    return hash;
}

// One process's swap. The kernel makes its status text whole at each read, four times the
// price of statm's; a process's swap moves only with its resident pages (a swap-out takes pages
// from them, a swap-in gives them back), so a process whose statm reads as at the previous
// sweep keeps the swap it had. A process whose files cannot be read or whose status has no
// swap line (a kernel thread) is passed over until its folder changes.
void ReadProcess(Sweeper& sweeper, ULONG slot) {
    ProcessSlot& process = sweeper.processes[slot];
    SWAPUSER& user = sweeper.users[slot];
    user.found = USHORT((user.found & SWAP_USER_SWAP) | (process.newborn ? SWAP_USER_NEWBORN : 0));
    process.newborn = false;
    if (process.passed) {
        user.found = 0;
        return;
    }
    char path[32];
    std::snprintf(path, sizeof path, "%lu/statm", static_cast<unsigned long>(user.pid));
    const std::string_view statm = ReadKept(sweeper, sweeper.procFd, path, process.statmFd);
    const uint64_t hash = TextHash(statm);
    if (!statm.empty() && hash == process.statmHash && (user.found & SWAP_USER_SWAP) != 0) {
        return;
    }
    process.statmHash = hash;
    std::snprintf(path, sizeof path, "%lu/status", static_cast<unsigned long>(user.pid));
    uint64_t swapBytes = 0;
    if (statm.empty() ||
        !ParseProcessStatus(ReadKept(sweeper, sweeper.procFd, path, process.statusFd), user.name,
                            sizeof user.name, &swapBytes)) {
        CloseProcess(sweeper, process);
        process.passed = true;
        user.found = 0;
        return;
    }
    user.swapBytes = swapBytes;
    user.found = USHORT(user.found | SWAP_USER_SWAP);
}

void EndGroup(Sweeper& sweeper, ULONG g) {
    GroupSlot& group = sweeper.groups[g];
    CloseKept(sweeper, group.pressureFd);
    CloseKept(sweeper, group.statFd);
    group.inode = 0;
    sweeper.users[SWAP_USER_PROCESSES + g].serial = 0;
}

// The slot of the cgroup whose folder has this inode, taken anew if it is not tracked; false
// when every slot is taken.
bool GroupSlotOf(Sweeper& sweeper, uint64_t inode, const char* name, ULONG* slot) {
    ULONG free = SWAP_USER_GROUPS;
    for (ULONG g = 0; g < SWAP_USER_GROUPS; ++g) {
        if (sweeper.groups[g].inode == inode) {
            *slot = g;
            return true;
        }
        if (sweeper.groups[g].inode == 0 && free == SWAP_USER_GROUPS) {
            free = g;
        }
    }
    if (free == SWAP_USER_GROUPS) {
        return false;
    }
    sweeper.groups[free] = GroupSlot{inode, -1, -1, false};
    SWAPUSER& user = sweeper.users[SWAP_USER_PROCESSES + free];
    user = SWAPUSER{};
    user.serial = sweeper.nextSerial++;
    std::snprintf(user.name, sizeof user.name, "%s", name);
    for (char& c : user.name) {
        c = c != '\0' && (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? '?' : c;
    }
    *slot = free;
    return true;
}

void ReadGroup(Sweeper& sweeper, int folder, uint64_t inode, const char* name) {
    ULONG g = 0;
    if (!GroupSlotOf(sweeper, inode, name, &g)) {
        return;
    }
    GroupSlot& group = sweeper.groups[g];
    SWAPUSER& user = sweeper.users[SWAP_USER_PROCESSES + g];
    group.seen = true;
    user.found = SWAP_USER_GROUP;
    uint64_t stall = 0;
    if (FindPressureTotal(ReadKept(sweeper, folder, "memory.pressure", group.pressureFd), "some",
                          &stall)) {
        user.stallUs = stall;
        user.found = USHORT(user.found | SWAP_USER_STALL);
    }
    uint64_t out = 0;
    uint64_t in = 0;
    if (ParseMemoryStatSwaps(ReadKept(sweeper, folder, "memory.stat", group.statFd), &out, &in)) {
        user.pagesOut = out;
        user.pagesIn = in;
        user.found = USHORT(user.found | SWAP_USER_PAGES);
    }
}

// The folders under folder, depth levels down; a folder without any below is a leaf, where the
// processes are, and is read.
void WalkGroups(Sweeper& sweeper, int folder, int depth, uint64_t inode, const char* name) {
    bool below = false;
    char* listing = sweeper.levels[depth];
    for (;;) {
        const long got = syscall(SYS_getdents64, folder, listing, LEVEL_LISTING_SIZE);
        if (got <= 0) {
            break;
        }
        for (long at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const dirent64*>(listing + at);
            at += entry->d_reclen;
            if (entry->d_type != DT_DIR || std::strcmp(entry->d_name, ".") == 0 ||
                std::strcmp(entry->d_name, "..") == 0) {
                continue;
            }
            below = true;
            if (depth + 1 >= GROUP_DEPTH || sweeper.groupFolders >= GROUP_FOLDERS) {
                continue;
            }
            ++sweeper.groupFolders;
            const int child = OpenDirectory(folder, entry->d_name);
            if (child >= 0) {
                WalkGroups(sweeper, child, depth + 1, uint64_t(entry->d_ino), entry->d_name);
                close(child);
            }
        }
    }
    if (!below && depth > 0) {
        ReadGroup(sweeper, folder, inode, name);
    }
}

void SweepGroups(Sweeper& sweeper) {
    for (GroupSlot& group : sweeper.groups) {
        group.seen = false;
    }
    const int root = OpenDirectory(AT_FDCWD, sweeper.cgroupRoot);
    if (root >= 0) {
        struct stat unified {};
        // Only the unified hierarchy has cgroup.controllers at its root.
        if (fstatat(root, "cgroup.controllers", &unified, 0) == 0) {
            sweeper.groupFolders = 0;
            WalkGroups(sweeper, root, 0, 0, "");
        }
        close(root);
    }
    for (ULONG g = 0; g < SWAP_USER_GROUPS; ++g) {
        if (sweeper.groups[g].inode != 0 && !sweeper.groups[g].seen) {
            EndGroup(sweeper, g);
        }
    }
}

}  // namespace

USHORT OpenSwapUsers(const char* procRoot, const char* cgroupRoot, int64_t sinceNs, ULONG* slot) {
    std::lock_guard<std::mutex> hold(sweepersLock);
    for (ULONG free = 0; free < MAX_SWEEPERS; ++free) {
        if (sweepers[free] != nullptr) {
            continue;
        }
        auto sweeper = std::make_unique<Sweeper>();
        CopyPath(sweeper->procRoot, procRoot, "/proc");
        CopyPath(sweeper->cgroupRoot, cgroupRoot, "/sys/fs/cgroup");
        sweeper->procFd = OpenDirectory(AT_FDCWD, sweeper->procRoot);
        if (sweeper->procFd < 0) {
            return NOT_OPEN;
        }
        for (ULONG s = 0; s < SWAP_USER_PROCESSES; ++s) {
            sweeper->processes[s].statusFd = -1;
            sweeper->processes[s].statmFd = -1;
            sweeper->freeSlots[s] = SWAP_USER_PROCESSES - 1 - s;
        }
        sweeper->freeCount = SWAP_USER_PROCESSES;
        for (GroupSlot& group : sweeper->groups) {
            group = GroupSlot{0, -1, -1, false};
        }
        sweeper->fileBudget = RaiseFileLimit();
        sweeper->newbornAfterTicks = sinceNs > 0 ? TicksAgo(MonotonicNanoseconds() - sinceNs) : 0;
        sweepers[free] = std::move(sweeper);
        *slot = free;
        return 0;
    }
    return NOT_OPEN;
}

USHORT SweepSwapUsers(ULONG slot, const SWAPUSER** users, int64_t* monotonicNs) {
    Sweeper* found = SweeperOf(slot);
    if (found == nullptr) {
        return NOT_OPEN;
    }
    Sweeper& sweeper = *found;
    // Before the listing: a process started after it is newborn at the next sweep.
    const uint64_t ticks = BootTicks();
    if (!ListProcesses(sweeper)) {
        return CANNOT_LIST;
    }
    FollowListing(sweeper);
    for (ULONG i = 0; i < sweeper.indexCount; ++i) {
        ReadProcess(sweeper, sweeper.index[i].slot);
    }
    SweepGroups(sweeper);
    if (sweeper.deferred == 0) {
        sweeper.newbornAfterTicks = ticks;
    }
    *users = sweeper.users;
    *monotonicNs = MonotonicNanoseconds();
    return 0;
}

USHORT CloseSwapUsers(ULONG slot) {
    Sweeper* sweeper = SweeperOf(slot);
    if (sweeper == nullptr) {
        return NOT_OPEN;
    }
    for (ProcessSlot& process : sweeper->processes) {
        CloseProcess(*sweeper, process);
    }
    for (ULONG g = 0; g < SWAP_USER_GROUPS; ++g) {
        EndGroup(*sweeper, g);
    }
    close(sweeper->procFd);
    std::lock_guard<std::mutex> hold(sweepersLock);
    sweepers[slot].reset();
    return 0;
}
