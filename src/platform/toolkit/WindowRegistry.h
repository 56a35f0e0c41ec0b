// What every window and timer of the toolkit is handed: the backend it runs on and the registry
// that leads a native handle or timer id back to its object, plus the surfaces waiting to be
// presented. The runtime makes one and closes it when it stops; a window that outlives the
// runtime then finds it closed and leaves the backend alone.
#pragma once

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/backends/Backend.h"
#include "platform/toolkit/Twips.h"

namespace tobarin {

class Canvas;
class Timer;

class WindowRegistry {
public:
    explicit WindowRegistry(Backend& backend) : backend_(&backend) {}
    WindowRegistry(const WindowRegistry&) = delete;
    WindowRegistry& operator=(const WindowRegistry&) = delete;

    // Open while its runtime runs.
    bool open() const { return backend_ != nullptr; }
    void close();
    // Throws std::logic_error once closed.
    Backend& backend() const;
    // The screen's twips per pixel as the backend gives them now.
    TwipsScale twips() const { return TwipsScale::of(backend().screenMetrics()); }
    // The screen's device pixels per pixel of the game (1 on an unscaled screen).
    int deviceScale() const { return std::max(1, backend().screenMetrics().deviceScale); }

    // Windows by handle.
    void addWindow(HWND hwnd, Canvas* canvas);
    void removeWindow(HWND hwnd);
    Canvas* window(HWND hwnd) const;

    // Timers by backend id.
    void addTimer(int timerId, Timer* timer);
    void removeTimer(int timerId);
    Timer* timer(int timerId) const;

    // Surfaces changed since the last flush; flushAll presents them.
    void markDirty(Canvas* canvas);
    void forget(Canvas* canvas);
    void flushAll();

private:
    Backend* backend_;
    std::vector<std::pair<HWND, Canvas*>> windows_;
    std::vector<std::pair<int, Timer*>> timers_;
    std::vector<Canvas*> dirty_;
};

}  // namespace tobarin
