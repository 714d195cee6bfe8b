// SPDX-License-Identifier: MIT
#include "server_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

bool Accepts(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = Loopback(port);
    const bool connected =
        connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return connected;
}

bool Ended(ServerProcess* server) {
    int status = 0;
    if (waitpid(server->pid, &status, WNOHANG) == server->pid) {
        server->pid = -1;
        return true;
    }
    return false;
}

// The program's path, searched in PATH here: the child of a fork may only exec.
std::string ProgramPath(const std::string& name) {
    if (name.find('/') != std::string::npos) {
        return name;
    }
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= folders.size()) {
        const size_t end = std::min(folders.find(':', start), folders.size());
        const std::string candidate = folders.substr(start, end - start) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
        start = end + 1;
    }
    return name;
}

int64_t MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
}

}  // namespace

int FreeLoopbackPort() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = Loopback(0);
    bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

bool StartServer(ServerProcess* server, const std::vector<std::string>& argv,
                 const std::string& logPath) {
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
        return false;
    }
    const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    std::vector<char*> arguments;
    for (const std::string& argument : argv) {
        arguments.push_back(const_cast<char*>(argument.c_str()));
    }
    arguments.push_back(nullptr);
    const std::string program = ProgramPath(argv.at(0));
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        // A test killed at its time limit takes its servers with it.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) {
            _exit(127);
        }
        dup2(pipeEnds[1], STDOUT_FILENO);
        if (log >= 0) {
            dup2(log, STDERR_FILENO);
        }
        execv(program.c_str(), arguments.data());
        _exit(127);
    }
    close(pipeEnds[1]);
    if (log >= 0) {
        close(log);
    }
    if (pid < 0) {
        close(pipeEnds[0]);
        return false;
    }
    server->pid = pid;
    server->output = pipeEnds[0];
    return true;
}

bool WaitUntilListening(ServerProcess* server, int port, int timeoutMs) {
    const auto start = std::chrono::steady_clock::now();
    while (MillisecondsSince(start) < timeoutMs) {
        if (Accepts(port)) {
            return true;
        }
        if (Ended(server)) {
            return false;
        }
        poll(nullptr, 0, 10);
    }
    return false;
}

bool ReadServerLine(ServerProcess* server, std::string* line, int timeoutMs) {
    const auto start = std::chrono::steady_clock::now();
    line->clear();
    for (;;) {
        const int64_t left = timeoutMs - MillisecondsSince(start);
        pollfd ready{server->output, POLLIN, 0};
        if (left <= 0 || poll(&ready, 1, int(left)) <= 0) {
            return false;
        }
        char c = 0;
        if (read(server->output, &c, 1) != 1) {
            return false;
        }
        if (c == '\n') {
            return true;
        }
        *line += c;
    }
}

void StopServer(ServerProcess* server) {
    if (server->pid > 0) {
        kill(server->pid, SIGCONT);
        kill(server->pid, SIGKILL);
        waitpid(server->pid, nullptr, 0);
        server->pid = -1;
    }
    if (server->output >= 0) {
        close(server->output);
        server->output = -1;
    }
}

std::string MakeTemporaryFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") + "/corvane-servers-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        return "";
    }
    return pattern;
}

void RemoveFolder(const std::string& folder) {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

void WriteFileAtomically(const std::string& path, const std::string& text) {
    const std::string temporary = path + ".new";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << text;
    }
    std::filesystem::rename(temporary, path);
}
