// Records what the backend reports, for the tests to look at.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/backends/Backend.h"

namespace win32test {

// The defaulted comparison lets a test check a whole press, coordinates included, at once.
struct MouseDown {
    tobarin::HWND window;
    int button, shift, x, y;
    bool operator==(const MouseDown&) const = default;
};

// Appends events in the order they arrive and clears nothing itself, so a test that reuses a sink
// also sees the earlier ones.
class RecordingSink final : public tobarin::BackendEvents {
public:
    void mouseDown(tobarin::HWND window, int button, int shift, int x, int y) override {
        downs.push_back({window, button, shift, x, y});
    }
    void closeRequested(tobarin::HWND window) override { closes.push_back(window); }
    void keyDown(tobarin::HWND window, int key) override { keys.push_back({window, key}); }
    void timerFired(int timerId) override {
        // A timer's first tick starts from zero. Counting comes before the callback, so onTimer
        // already sees this tick included; an unset onTimer is skipped.
        ++ticks[timerId];
        if (onTimer) onTimer(timerId);
    }

    std::vector<MouseDown> downs;
    std::vector<tobarin::HWND> closes;
    std::vector<std::pair<tobarin::HWND, int>> keys;
    std::map<int, int> ticks;
    std::function<void(int)> onTimer;
};

}  // namespace win32test
