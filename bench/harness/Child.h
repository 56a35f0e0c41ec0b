// The program under test: copied into a folder of its own (the game keeps its settings file
// beside its executable, so every run starts from none), started on a given display with its
// output sent to a log, and ended by its pid.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace tobarin::bench {

// A temporary folder holding a copy of one executable; removed with everything in it.
class Sandbox {
public:
    Sandbox() = default;
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;
    ~Sandbox();

    bool create(const std::string& executable, std::string& why);
    const std::string& folder() const { return folder_; }
    const std::string& executable() const { return exe_; }

private:
    std::string folder_, exe_;
};

class Child {
public:
    Child() = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() { stop(); }

    // Starts the sandbox's executable on the display, in the sandbox's folder, its output
    // appended to logPath. Returns the monotonic time just before the fork, or nothing.
    // With a wrapper, that command is run with the executable and its arguments after it.
    std::optional<double> start(const Sandbox& sandbox, const std::string& display, const std::string& logPath,
                                std::string& why, const std::vector<std::string>& wrapper = {},
                                const std::vector<std::string>& args = {});
    pid_t pid() const { return pid_; }
    bool alive();
    // SIGTERM, then SIGKILL if it has not gone within five seconds.
    void stop();

private:
    pid_t pid_ = -1;
};

}  // namespace tobarin::bench
