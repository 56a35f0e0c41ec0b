// A second client that watches the screen: every top-level window (child of the root) as it is
// created, configured, mapped, unmapped and destroyed, stamped with the monotonic time at which
// the harness read the event; and, through the DAMAGE extension, which parts of the screen were
// drawn since a given moment. Override-redirect windows report like any other.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct xcb_connection_t;

namespace tobarin::bench {

struct TopWindow {
    std::uint32_t id = 0;
    int x = 0, y = 0, width = 0, height = 0;
    bool mapped = false;
    double mappedAt = 0;  // last MapNotify
    int maps = 0;
};

struct Box {
    int x = 0, y = 0, width = 0, height = 0;
};

class WindowWatch {
public:
    WindowWatch() = default;
    WindowWatch(const WindowWatch&) = delete;
    WindowWatch& operator=(const WindowWatch&) = delete;
    ~WindowWatch();

    bool connect(const std::string& display, std::string& why);
    // Replaces the server's resource database (the root's RESOURCE_MANAGER, as xrdb sets it):
    // what Xlib and Qt programs started afterwards read, Xft.dpi among it.
    bool setResources(const std::string& text, std::string& why);
    int screenWidth() const { return screenWidth_; }
    int screenHeight() const { return screenHeight_; }

    // Reads all events the server has sent, waiting up to timeoutMs for the first one.
    void pump(double timeoutMs);
    // Pumps until holds() is true, checking after every event; the time at which it first was,
    // or nothing once timeoutMs has passed (or the connection broke).
    std::optional<double> waitUntil(const std::function<bool()>& holds, double timeoutMs);

    const std::map<std::uint32_t, TopWindow>& windows() const { return windows_; }
    std::vector<const TopWindow*> mapped() const;

    // Damage reports on the whole screen; false when the server lacks the extension.
    bool watchDamage(std::string& why);
    // From now on, counts which part of box has been drawn (8 x 8 px cells, by their centres).
    void armCoverage(const Box& box);
    // The share of the armed box drawn so far, and when it first reached `share`.
    double coverage() const;
    std::optional<double> coverageReachedAt() const { return coverageReachedAt_; }
    void setCoverageGoal(double share) { coverageGoal_ = share; }

private:
    void handle(const std::uint8_t* event);
    void damaged(int x, int y, int w, int h);

    xcb_connection_t* c_ = nullptr;
    std::uint32_t root_ = 0;
    int screenWidth_ = 0, screenHeight_ = 0;
    std::map<std::uint32_t, TopWindow> windows_;
    int damageEvent_ = -1;  // first event code of DAMAGE
    Box armed_;
    int cellsX_ = 0, cellsY_ = 0, coveredCells_ = 0;
    std::vector<bool> cells_;
    double coverageGoal_ = 0.95;
    std::optional<double> coverageReachedAt_;
};

}  // namespace tobarin::bench
