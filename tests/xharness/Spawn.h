// Starting a program from a process that may already run threads (a test, the benchmark harness):
// between fork and exec the child makes system calls only. The child is killed when the thread that
// started it ends, so a run that crashes leaves no X server or game behind.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace tobarin::xharness {

struct SpawnRequest {
    std::string program;  // looked up on PATH when it has no slash
    std::vector<std::string> args;
    std::map<std::string, std::string> set;
    std::vector<std::string> unset;
    std::string stdoutPath = "/dev/null", stderrPath = "/dev/null";
    bool appendOutput = false;     // add to those files instead of starting them afresh
    std::string workingDirectory;  // empty: the caller's
    int passFd = -1;               // handed to the child as fd passAs
    int passAs = -1;
};

// The child's pid, or -1 with errorOut set.
int spawnProcess(const SpawnRequest& request, std::string& errorOut);
// Waits for the child with a deadline; the status (128 + n after signal n) or -1 at the deadline.
int waitForChild(int pid, int timeoutMs);
// Whether an executable of that name is on PATH (or, with a slash, at that path).
bool onPath(const std::string& program);

}  // namespace tobarin::xharness
