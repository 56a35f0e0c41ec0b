// The program under test, copied into a folder of its own by the X harness, started on a given
// display with its output sent to a log, and ended by its pid.
#pragma once

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ProgramCopy.h"

namespace tobarin::bench {

class Child {
public:
    Child() = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() { stop(); }

    // Starts the sandbox's executable on the display, in the sandbox's folder, its output
    // appended to logPath. Returns the monotonic time just before the fork, or nothing.
    // With a wrapper, that command is run with the executable and its arguments after it.
    std::optional<double> start(const xharness::ProgramCopy& sandbox, const std::string& display,
                                const std::string& logPath, std::string& why,
                                const std::vector<std::string>& wrapper = {},
                                const std::vector<std::string>& args = {});
    pid_t pid() const { return pid_; }
    bool alive();
    // Variables the next start sets on top of the sandbox's (one the sandbox removes included).
    std::map<std::string, std::string> environment;
    // SIGTERM, then SIGKILL if it has not gone within five seconds.
    void stop();

private:
    pid_t pid_ = -1;
};

}  // namespace tobarin::bench
