// A program started by a test: with its arguments and environment, its output kept in files,
// waited for with a deadline, and killed if the test leaves it running (or when the thread that
// started it ends, even by a crash).
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Spawn.h"

namespace tobarin::xharness {

class ChildProcess {
public:
    // The child inherits the test's environment with `set` added or replaced and `unset` removed.
    ChildProcess(const std::string& program, const std::vector<std::string>& args,
                 const std::map<std::string, std::string>& set = {}, const std::vector<std::string>& unset = {});
    ~ChildProcess();  // kills the child if it still runs
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid_ > 0; }
    int pid() const { return pid_; }
    bool running();
    // The exit status (128 + n after signal n); nullopt when it still runs at the deadline.
    std::optional<int> waitForExit(std::chrono::milliseconds timeout);
    void kill();

    std::string stdoutText() const;
    std::string stderrText() const;

private:
    int pid_ = 0;
    std::optional<int> status_;
    std::string stdoutPath_, stderrPath_;
};

}  // namespace tobarin::xharness
