/*
 * Runs one child process at a time through the X harness's spawn and wait calls. start builds the
 * command line and environment and keeps the pid; alive and stop drop the pid once the child is
 * over, so no later signal goes to a process that has since been given the same number.
 */
#include "Child.h"

#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <system_error>

#include "Clock.h"
#include "Spawn.h"

namespace tobarin::bench {

namespace fs = std::filesystem;

std::optional<double> Child::start(const xharness::ProgramCopy& sandbox, const std::string& display,
                                   const std::string& logPath, std::string& why,
                                   const std::vector<std::string>& wrapper, const std::vector<std::string>& args) {
    stop();
    std::vector<std::string> words = wrapper;
    words.push_back(sandbox.executable().string());
    words.insert(words.end(), args.begin(), args.end());
    xharness::SpawnRequest request;
    request.program = words.front();
    request.args.assign(words.begin() + 1, words.end());
    request.set = sandbox.environment(display);
    request.unset = xharness::ProgramCopy::unsetVariables();
    // Applied after the sandbox's lists are filled, so an entry here wins over both: it replaces a
    // set value and leaves the unset list.
    for (const auto& [key, value] : environment) {
        request.set[key] = value;
        std::erase(request.unset, key);
    }
    request.stdoutPath = request.stderrPath = logPath;
    request.appendOutput = true;
    request.workingDirectory = sandbox.folder().string();
    const double t0 = nowMs();
    const int pid = xharness::spawnProcess(request, why);
    if (pid < 0) return std::nullopt;
    pid_ = pid;
    return t0;
}

bool Child::alive() {
    if (pid_ <= 0) return false;
    // A negative result within zero milliseconds means that the child has not ended yet.
    if (xharness::waitForChild(pid_, 0) < 0) return true;
    pid_ = -1;
    return false;
}

void Child::stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    // A profiler wrapping the program may take a few seconds to write its data.
    if (xharness::waitForChild(pid_, 5000) < 0) {
        kill(pid_, SIGKILL);
        xharness::waitForChild(pid_, 5000);
    }
    pid_ = -1;
}

}  // namespace tobarin::bench
