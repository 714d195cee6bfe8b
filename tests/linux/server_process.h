// SPDX-License-Identifier: MIT
// Servers a test starts on 127.0.0.1: a free port, a process that dies with the test even when
// the test is killed, a bounded wait until it listens, and its end.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

struct ServerProcess {
    pid_t pid = -1;
    // The read end of the server's standard output.
    int output = -1;
};

// A port nothing listens on now; the kernel picks it from its free ones.
int FreeLoopbackPort();
// Starts argv[0] (searched in PATH) with argv; its standard error goes to logPath.
bool StartServer(ServerProcess* server, const std::vector<std::string>& argv,
                 const std::string& logPath);
// True once something accepts connections at the port; false after timeoutMs or once the
// server has ended (a port taken meanwhile, a bad flag).
bool WaitUntilListening(ServerProcess* server, int port, int timeoutMs);
// The first line the server writes, without its newline, within timeoutMs.
bool ReadServerLine(ServerProcess* server, std::string* line, int timeoutMs);
// Sends SIGCONT and SIGKILL and reaps the process; a server already ended is only reaped.
void StopServer(ServerProcess* server);

// A folder of its own under the temporary folder, removed with RemoveFolder.
std::string MakeTemporaryFolder();
void RemoveFolder(const std::string& folder);
// Writes text to the file whole, through a temporary file renamed into place, so a server
// reading it meanwhile sees the old text or the new one.
void WriteFileAtomically(const std::string& path, const std::string& text);
