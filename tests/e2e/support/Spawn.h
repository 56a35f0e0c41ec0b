// Starting a program from a test process that may already run threads: between fork and exec the
// child makes system calls only. The child is killed when the thread that started it ends, so a
// test that crashes leaves no X server or game behind.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace tobarin::e2e {

struct SpawnRequest {
    std::string program;  // looked up on PATH when it has no slash
    std::vector<std::string> args;
    std::map<std::string, std::string> set;
    std::vector<std::string> unset;
    std::string stdoutPath = "/dev/null", stderrPath = "/dev/null";
    int passFd = -1;    // handed to the child as fd passAs
    int passAs = -1;
};

// The child's pid, or -1 with errorOut set.
int spawnProcess(const SpawnRequest& request, std::string& errorOut);
// Waits for the child with a deadline; the status (128 + n after signal n) or -1 at the deadline.
int waitForChild(int pid, int timeoutMs);

}  // namespace tobarin::e2e
