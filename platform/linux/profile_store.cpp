// SPDX-License-Identifier: MIT
// Profile values as files: application A, key K is ${XDG_CONFIG_HOME:-$HOME/.config}/A/K,
// holding the raw bytes. Writes go through a temporary file and a rename, so a value is always
// either the old bytes or the new ones; a value that is a symbolic link is written through it.
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/profile.h"

namespace {

using ErrorText = char[PATH_MAX + 256];

ErrorText readError;
ErrorText writeError;

constexpr const char* NOT_REGULAR = "not a regular file";
constexpr const char* NO_HOME =
    "no home folder, and neither HOME nor an absolute XDG_CONFIG_HOME is set";

// As many links as the kernel follows in one path.
constexpr int MAX_LINKS = 40;
// mkostemp puts this many characters in place of the X's.
constexpr size_t TEMPORARY_LETTERS = 6;

void RecordError(ErrorText& text, const char* path, const char* reason) {
    std::snprintf(text, sizeof text, "%s: %s", path, reason);
}

// For failures before the value's path is known.
void RecordNameError(ErrorText& text, const char* app, const char* key, int error) {
    std::snprintf(text, sizeof text, "%s/%s: %s", app ? app : "", key ? key : "",
                  std::strerror(error));
}

// A name becomes one path component, so it may not climb out of or across folders.
bool ValidName(const char* name) {
    return name != nullptr && name[0] != '\0' && std::strchr(name, '/') == nullptr &&
           std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0;
}

// Fits text into a path buffer; a path that does not fit is refused, never cut.
bool FormatPath(char* out, size_t size, const char* format, const char* first, const char* second) {
    if (size_t(std::snprintf(out, size, format, first, second)) >= size) {
        errno = ENAMETOOLONG;
        return false;
    }
    return true;
}

// XDG_CONFIG_HOME counts only when absolute; without HOME the passwd entry names the home.
// errno is ENOENT when there is no home folder to be found.
bool ConfigRoot(char* out, size_t size) {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg != nullptr && xdg[0] == '/') {
        return FormatPath(out, size, "%s%s", xdg, "");
    }
    const char* home = std::getenv("HOME");
    char passwdBuffer[4096];
    if (home == nullptr || home[0] == '\0') {
        passwd entry;
        passwd* found = nullptr;
        if (getpwuid_r(getuid(), &entry, passwdBuffer, sizeof passwdBuffer, &found) != 0 ||
            found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] == '\0') {
            errno = ENOENT;
            return false;
        }
        home = found->pw_dir;
    }
    return FormatPath(out, size, "%s%s", home, "/.config");
}

// errno tells why when it fails.
bool ValuePaths(const char* app, const char* key, char* folder, char* value) {
    char root[PATH_MAX];
    return ConfigRoot(root, sizeof root) && FormatPath(folder, PATH_MAX, "%s/%s", root, app) &&
           FormatPath(value, PATH_MAX, "%s/%s", folder, key);
}

// Creates the folder and any missing parents; errno tells why when it fails.
bool MakeFolders(char* folder) {
    for (char* slash = folder + 1;; ++slash) {
        const bool last = *slash == '\0';
        if (!last && *slash != '/') {
            continue;
        }
        *slash = '\0';
        const bool made = mkdir(folder, 0700) == 0 || errno == EEXIST;
        if (!last) {
            *slash = '/';
        }
        if (!made || last) {
            return made;
        }
    }
}

// Follows symbolic links from the value's path to the file they finally name, which need not
// exist yet. errno tells why when it fails.
bool ResolveLinks(const char* path, char* target) {
    if (!FormatPath(target, PATH_MAX, "%s%s", path, "")) {
        return false;
    }
    for (int links = 0;; ++links) {
        struct stat status;
        if (lstat(target, &status) != 0) {
            return errno == ENOENT;
        }
        if (!S_ISLNK(status.st_mode)) {
            return true;
        }
        if (links == MAX_LINKS) {
            errno = ELOOP;
            return false;
        }
        char link[PATH_MAX];
        const ssize_t length = readlink(target, link, sizeof link);
        if (length < 0) {
            return false;
        }
        if (size_t(length) == sizeof link) {
            errno = ENAMETOOLONG;
            return false;
        }
        link[length] = '\0';
        // A relative link counts from the folder that holds it.
        const char* slash = std::strrchr(target, '/');
        const size_t base = link[0] == '/' || slash == nullptr ? 0 : size_t(slash - target) + 1;
        if (base + size_t(length) >= PATH_MAX) {
            errno = ENAMETOOLONG;
            return false;
        }
        std::memcpy(target + base, link, size_t(length) + 1);
    }
}

// Splits a path into its folder, copied out, and its last name, pointed to.
const char* SplitPath(const char* path, char* folder) {
    const char* slash = std::strrchr(path, '/');
    if (slash == nullptr) {
        std::strcpy(folder, ".");
        return path;
    }
    const size_t length = slash == path ? 1 : size_t(slash - path);
    std::memcpy(folder, path, length);
    folder[length] = '\0';
    return slash + 1;
}

// The new file keeps the permission bits of the one it replaces, which a file shared through a
// link may need; its owner can always read and write it. Without them it stays private.
void KeepPermissions(int fd, const char* target) {
    struct stat status;
    if (stat(target, &status) == 0 && S_ISREG(status.st_mode)) {
        fchmod(fd, (status.st_mode & 0777) | S_IRUSR | S_IWUSR);
    }
}

bool WriteAll(int fd, const unsigned char* bytes, size_t count) {
    while (count > 0) {
        const ssize_t written = write(fd, bytes, count);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes += written;
        count -= size_t(written);
    }
    return true;
}

// Fills the buffer as far as the file allows; the result is the bytes read, or -1 on error.
ssize_t ReadUpTo(int fd, unsigned char* bytes, size_t capacity) {
    size_t total = 0;
    while (total < capacity) {
        const ssize_t got = read(fd, bytes + total, capacity - total);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return -1;
        }
        if (got == 0) {
            break;
        }
        total += size_t(got);
    }
    return ssize_t(total);
}

// A FIFO or a device at the value's place would hold an ordinary open until some other program
// opened its other end, before any window is up; so the open never waits, and only a regular
// file is read. Records why when the value exists but cannot be read.
int OpenValue(const char* path) {
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT) {
            RecordError(readError, path, std::strerror(errno));
        }
        return -1;
    }
    struct stat status;
    const char* refusal = fstat(fd, &status) != 0    ? std::strerror(errno)
                          : !S_ISREG(status.st_mode) ? NOT_REGULAR
                                                     : nullptr;
    if (refusal != nullptr) {
        RecordError(readError, path, refusal);
        close(fd);
        return -1;
    }
    return fd;
}

// Names of the write's temporary files: ".<name>." and mkostemp's six letters and digits.
bool TemporaryOf(const char* entry, const char* name) {
    const size_t length = std::strlen(name);
    if (entry[0] != '.' || std::strncmp(entry + 1, name, length) != 0 || entry[length + 1] != '.') {
        return false;
    }
    const char* suffix = entry + length + 2;
    size_t letters = 0;
    for (; suffix[letters] != '\0'; ++letters) {
        const char c = suffix[letters];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) {
            return false;
        }
    }
    return letters == TEMPORARY_LETTERS;
}

// Removes the regular files of this user in the folder whose names are temporaries of the name.
void RemoveTemporariesOf(int folderFd, const char* name) {
    const int listFd = openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* entries = listFd < 0 ? nullptr : fdopendir(listFd);
    if (entries == nullptr) {
        if (listFd >= 0) {
            close(listFd);
        }
        return;
    }
    const uid_t user = geteuid();
    while (const dirent* entry = readdir(entries)) {
        struct stat status;
        if (TemporaryOf(entry->d_name, name) &&
            fstatat(folderFd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(status.st_mode) && status.st_uid == user) {
            unlinkat(folderFd, entry->d_name, 0);
        }
    }
    closedir(entries);
}

// A write killed between making its temporary file and the rename leaves that file behind;
// at start such files are removed, and nothing else. A write in progress holds the folder's
// lock shared, so while the lock is taken the clean-up is left to the next start. Where the
// file system has no locks it goes ahead: a save it overtakes fails and says so, and the old
// value stays in place.
void RemoveStaleTemporaries(const char* target) {
    char folder[PATH_MAX];
    const char* name = SplitPath(target, folder);
    const int folderFd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) {
        return;
    }
    if (flock(folderFd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK) {
        RemoveTemporariesOf(folderFd, name);
    }
    close(folderFd);
}

// Makes the temporary file, fills and syncs it and renames it over the target; after a failure
// nothing of it is left and the target is as it was.
BOOL WriteThroughTemporary(char* temporary, const char* target, const void* value, ULONG count) {
    const int fd = mkostemp(temporary, O_CLOEXEC);
    if (fd < 0) {
        RecordError(writeError, target, std::strerror(errno));
        return FALSE;
    }
    KeepPermissions(fd, target);
    int error = 0;
    if (!WriteAll(fd, static_cast<const unsigned char*>(value), count) || fsync(fd) != 0) {
        error = errno;
    }
    if (close(fd) != 0 && error == 0) {
        error = errno;
    }
    if (error == 0 && rename(temporary, target) != 0) {
        error = errno;
    }
    if (error != 0) {
        unlink(temporary);
        RecordError(writeError, target, std::strerror(error));
        return FALSE;
    }
    return TRUE;
}

}  // namespace

BOOL WinQueryProfileData(HAB, const char* app, const char* key, void* value, ULONG* count) {
    const size_t capacity = *count;
    *count = 0;
    readError[0] = '\0';
    char folder[PATH_MAX];
    char path[PATH_MAX];
    if (!ValidName(app) || !ValidName(key)) {
        RecordNameError(readError, app, key, EINVAL);
        return FALSE;
    }
    if (!ValuePaths(app, key, folder, path)) {
        // Without a home there is no value to read, as on a first start.
        if (errno != ENOENT) {
            RecordNameError(readError, app, key, errno);
        }
        return FALSE;
    }
    char target[PATH_MAX];
    if (ResolveLinks(path, target)) {
        RemoveStaleTemporaries(target);
    }
    const int fd = OpenValue(path);
    if (fd < 0) {
        return FALSE;
    }
    const ssize_t delivered = ReadUpTo(fd, static_cast<unsigned char*>(value), capacity);
    // One byte more than the capacity tells a value that does not fit from one that just does.
    unsigned char beyond;
    const ssize_t extra = delivered < 0 ? -1 : ReadUpTo(fd, &beyond, 1);
    if (extra < 0) {
        RecordError(readError, path, std::strerror(errno));
    }
    close(fd);
    if (delivered < 0) {
        return FALSE;
    }
    *count = ULONG(delivered);
    return extra == 0 ? TRUE : FALSE;
}

BOOL WinWriteProfileData(HAB, const char* app, const char* key, const void* value, ULONG count) {
    char folder[PATH_MAX];
    char path[PATH_MAX];
    if (!ValidName(app) || !ValidName(key)) {
        RecordNameError(writeError, app, key, EINVAL);
        return FALSE;
    }
    if (!ValuePaths(app, key, folder, path)) {
        if (errno == ENOENT) {
            std::snprintf(writeError, sizeof writeError, "%s", NO_HOME);
        } else {
            RecordNameError(writeError, app, key, errno);
        }
        return FALSE;
    }
    if (!MakeFolders(folder)) {
        RecordError(writeError, folder, std::strerror(errno));
        return FALSE;
    }

    // A value that is a link stays one: the file it names is replaced, from a temporary file
    // beside it, as a rename cannot leave its folder's file system.
    char target[PATH_MAX];
    if (!ResolveLinks(path, target)) {
        RecordError(writeError, path, std::strerror(errno));
        return FALSE;
    }
    char targetFolder[PATH_MAX];
    const char* targetName = SplitPath(target, targetFolder);
    char temporary[PATH_MAX];
    if (!FormatPath(temporary, sizeof temporary, "%s/.%s.XXXXXX", targetFolder, targetName)) {
        RecordError(writeError, target, std::strerror(errno));
        return FALSE;
    }
    const int folderFd = open(targetFolder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) {
        RecordError(writeError, target, std::strerror(errno));
        return FALSE;
    }
    // Shared, so saves never wait for one another; a clean-up at start holds it only while it
    // looks through the folder. Where locks are not to be had the save goes on without.
    while (flock(folderFd, LOCK_SH) != 0 && errno == EINTR) {
    }
    const BOOL written = WriteThroughTemporary(temporary, target, value, count);
    // Without this the rename itself may not survive a crash. The value is in place already,
    // and some file systems refuse to sync a folder at all, so a failure here is no failed save.
    if (written) {
        fsync(folderFd);
    }
    close(folderFd);
    return written;
}

const char* WinQueryProfileReadError() {
    return readError;
}

const char* WinQueryProfileWriteError() {
    return writeError;
}
