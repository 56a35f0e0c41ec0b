/*
 * Starts a program with its output going to two temporary files, then waits for it, kills it or
 * reads what it wrote. An exit status, once obtained, is kept and answers later calls without
 * waiting again. Destruction kills the child before removing the files, so the output must be read
 * while the object lives.
 */
#include "ChildProcess.h"

#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "Spawn.h"

namespace tobarin::xharness {

namespace {

// A fresh file name for the child's output: /tmp/tobarin-child-XXXXXX.out and the like.
std::string tempPath(const std::string& suffix) {
    std::string pattern = "/tmp/tobarin-child-XXXXXX" + suffix;
    // mkstemps fills in the X's in place and needs the suffix length to find them. The empty file
    // stays, which keeps the name taken.
    const int fd = mkstemps(pattern.data(), static_cast<int>(suffix.size()));
    if (fd >= 0) close(fd);
    return pattern;
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

}  // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           const std::map<std::string, std::string>& set, const std::vector<std::string>& unset) {
    SpawnRequest request;
    request.program = program;
    request.args = args;
    request.set = set;
    request.unset = unset;
    stdoutPath_ = request.stdoutPath = tempPath(".out");
    stderrPath_ = request.stderrPath = tempPath(".err");
    std::string error;
    pid_ = spawnProcess(request, error);
}

ChildProcess::~ChildProcess() {
    kill();
    unlink(stdoutPath_.c_str());
    unlink(stderrPath_.c_str());
}

bool ChildProcess::running() { return started() && !waitForExit(std::chrono::milliseconds(0)); }

std::optional<int> ChildProcess::waitForExit(std::chrono::milliseconds timeout) {
    if (status_ || !started()) return status_;
    const int status = waitForChild(pid_, static_cast<int>(timeout.count()));
    // A negative result leaves the status unset, so a later call waits anew.
    if (status >= 0) status_ = status;
    return status_;
}

void ChildProcess::kill() {
    // A child whose exit is known gets no signal, as its pid may belong to another process by now.
    if (!started() || status_) return;
    ::kill(pid_, SIGKILL);
    waitForExit(std::chrono::seconds(10));
}

std::string ChildProcess::stdoutText() const { return readAll(stdoutPath_); }
std::string ChildProcess::stderrText() const { return readAll(stderrPath_); }

}  // namespace tobarin::xharness
