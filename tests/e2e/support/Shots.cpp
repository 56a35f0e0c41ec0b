// Screenshots kept when asked for, and waiting with a deadline.
#include <cstdlib>
#include <thread>

#include "XServer.h"

namespace tobarin::e2e {

// An empty result means the variable is unset or empty, or the PNG could not be saved; callers
// cannot tell these apart.
std::string saveShotIfAsked(const Screenshot& shot, const std::string& name) {
    const char* folder = std::getenv("TOBARIN_E2E_SHOTS");
    if (!folder || !*folder) return "";
    const std::string path = std::string(folder) + "/" + name + ".png";
    return shot.savePng(path) ? path : "";
}

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Tested before the clock, so a zero timeout still gets one try and a condition met during
        // the last sleep counts.
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace tobarin::e2e
