// A fresh virtual X server for one measure, started with -displayfd so that it picks a free
// display itself, and ended by its pid.
#pragma once

#include <sys/types.h>

#include <string>

namespace tobarin::bench {

class Xvfb {
public:
    Xvfb() = default;
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;
    ~Xvfb() { stop(); }

    // Starts the server with one screen of width x height x 24 and waits until it accepts
    // clients; false (with why) when it does not within timeoutMs.
    bool start(int width, int height, double timeoutMs, std::string& why);
    const std::string& display() const { return display_; }
    void stop();

private:
    pid_t pid_ = -1;
    std::string display_;
};

}  // namespace tobarin::bench
