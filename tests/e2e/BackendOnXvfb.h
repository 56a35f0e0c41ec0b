// The desktop backend on a private Xvfb, for the backend's end-to-end tests: one server and one
// backend for the whole test process (Qt allows one application object per process), a recorder
// of the events the backend reports, and a fixture with small helpers to make windows and wait.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/backends/Backend.h"
#include "ChildProcess.h"
#include "platform/backends/DesktopBackend.h"
#include "XServer.h"

namespace tobarin::e2e {

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;

struct MouseDown {
    HWND window;
    int button, shift, x, y;
    bool operator==(const MouseDown&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const MouseDown& m) {
    return out << "{window " << m.window << ", button " << m.button << ", shift " << m.shift << ", " << m.x << ","
               << m.y << "}";
}

class Recorder final : public BackendEvents {
public:
    void mouseDown(HWND window, int button, int shift, int x, int y) override {
        mouseDowns.push_back({window, button, shift, x, y});
        if (onMouseDown) onMouseDown(window);
    }
    void closeRequested(HWND window) override { closes.push_back(window); }
    void keyDown(HWND window, int key) override { keys.emplace_back(window, key); }
    void timerFired(int timerId) override {
        ++ticks[timerId];
        if (std::this_thread::get_id() != guiThread) ++ticksOffGuiThread;
    }

    void clear() {
        mouseDowns.clear();
        closes.clear();
        keys.clear();
        ticks.clear();
        ticksOffGuiThread = 0;
        onMouseDown = nullptr;
    }

    std::vector<MouseDown> mouseDowns;
    std::vector<HWND> closes;
    std::vector<std::pair<HWND, int>> keys;
    std::map<int, int> ticks;
    int ticksOffGuiThread = 0;
    std::thread::id guiThread = std::this_thread::get_id();
    std::function<void(HWND)> onMouseDown;
};

// The process's one X server, optionally with a window manager (openbox), and its backend.
struct Desktop {
    explicit Desktop(bool withWindowManager);
    XvfbServer server{kScreenWidth, kScreenHeight, /*keepFramebuffer=*/true};
    std::unique_ptr<ChildProcess> windowManager;
    std::unique_ptr<XClient> x;
    std::unique_ptr<Backend> backend;
    Recorder events;
    std::string unavailable;  // why the tests cannot run here; empty when they can
};

inline Desktop::Desktop(bool withWindowManager) {
    if (!server.running()) {
        unavailable = server.error();
        return;
    }
    x = std::make_unique<XClient>(server.display());
    if (withWindowManager) {
        if (!onPath("openbox")) {
            unavailable = "no window manager to test with (Debian package openbox)";
            return;
        }
        windowManager = std::make_unique<ChildProcess>(
            "openbox", std::vector<std::string>{}, std::map<std::string, std::string>{{"DISPLAY", server.display()}});
        // The window manager is at work once it frames a window mapped by someone else.
        const WindowId probe = x->createWindow(0, 0, 10, 10, 0, /*overrideRedirect=*/false);
        const bool managing = waitFor([&] { return x->parent(probe) != x->root(); });
        x->destroyWindow(probe);
        if (!managing) {
            unavailable = "openbox did not start";
            return;
        }
    }
    setenv("DISPLAY", server.display().c_str(), 1);
    static int argc = 1;
    static char name[] = "tobarin_backend_e2e";
    static char* argv[] = {name, nullptr};
    backend = createDesktopBackend(argc, argv);
    backend->setEventSink(&events);
}

inline Desktop* theDesktop = nullptr;

// Made by the first test that asks; the first one decides whether a window manager runs.
inline Desktop& desktop(bool withWindowManager) {
    if (!theDesktop) theDesktop = new Desktop(withWindowManager);
    return *theDesktop;
}

class DesktopTeardown final : public ::testing::Environment {
public:
    void TearDown() override {
        if (!theDesktop) return;
        // The backend goes before the server: Qt ends the process when its connection breaks.
        theDesktop->backend.reset();
        theDesktop->windowManager.reset();
        theDesktop->x.reset();
        delete theDesktop;
        theDesktop = nullptr;
    }
};

inline ::testing::Environment* const desktopTeardown = ::testing::AddGlobalTestEnvironment(new DesktopTeardown);

inline Region squareRing(int size, int hole) {
    const int from = (size - hole) / 2, to = from + hole;
    return Region::fromMask(size, size, [=](int x, int y) { return !(x >= from && x < to && y >= from && y < to); });
}

inline Region roundRing(int size, double inner) {
    const double c = (size - 1) / 2.0, outer = size / 2.0;
    return Region::fromMask(size, size, [=](int x, int y) {
        const double d2 = (x - c) * (x - c) + (y - c) * (y - c);
        return d2 <= outer * outer && d2 >= inner * inner;
    });
}

inline int darkPixels(const Image& image, int fromX = 0, int toX = -1) {
    if (toX < 0) toX = image.width;
    int n = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = fromX; x < toX; ++x)
            if ((image.at(x, y) & 0xFF) < 0x80) ++n;
    return n;
}

class BackendOnXvfbTest : public ::testing::Test {
protected:
    virtual bool withWindowManager() const { return false; }

    void SetUp() override {
        Desktop& d = desktop(withWindowManager());
        if (!d.unavailable.empty()) GTEST_SKIP() << d.unavailable;
        desktop_ = &d;
        d.events.clear();
    }

    void TearDown() override {
        if (!desktop_) return;
        desktop_->events.clear();
        for (auto it = created_.rbegin(); it != created_.rend(); ++it) backend().destroyWindow(*it);
        for (WindowId w : foreign_) x().destroyWindow(w);
        backend().setPointerVisible(true);
        backend().processPendingEvents();
    }

    Backend& backend() { return *desktop_->backend; }
    XClient& x() { return *desktop_->x; }
    Recorder& events() { return desktop_->events; }
    XvfbServer& server() { return desktop_->server; }

    HWND makeWindow(const Rect& geometry, std::uint32_t colour, WindowKind kind = WindowKind::Frameless,
                    HWND parent = 0, const Region* shape = nullptr, const std::string& caption = "test window") {
        WindowOptions options;
        options.kind = kind;
        options.parent = parent;
        options.geometry = geometry;
        options.caption = caption;
        if (kind == WindowKind::Dialog) options.icon = std::make_shared<const Image>(32, 32, 0xFFE04040);
        const HWND h = backend().createWindow(options);
        EXPECT_NE(h, 0);
        if (shape) {
            EXPECT_TRUE(backend().setWindowShape(h, shape));
        }
        backend().presentWindow(h, Image(geometry.right - geometry.left, geometry.bottom - geometry.top, colour));
        backend().setWindowVisible(h, true);
        created_.push_back(h);
        return h;
    }

    WindowId foreignWindow(int left, int top, int width, int height, std::uint32_t rgb) {
        const WindowId w = x().createWindow(left, top, width, height, rgb);
        foreign_.push_back(w);
        return w;
    }

    // Keeps the backend's events flowing (the test runs on its GUI thread) until the condition holds.
    bool settle(const std::function<bool()>& condition) {
        return waitFor([&] {
            backend().processPendingEvents();
            return condition();
        });
    }

    bool showsColour(int px, int py, std::uint32_t rgb) { return x().pixel(px, py) == (rgb & 0xFFFFFF); }

    Desktop* desktop_ = nullptr;
    std::vector<HWND> created_;
    std::vector<WindowId> foreign_;
};

// Answers the message box titled "Tobarin" from another thread, as a user would: once it has the
// keyboard focus, notes whether it lies above everything at its centre, then presses the keys.
// In BoxDriver::keys: what a window manager's close button sends, instead of a key.
inline const std::string kCloseRequest = "<close request>";

struct BoxDriver {
    std::vector<std::string> keys;
    std::string shotName;
    std::atomic<bool> focused{false}, onTop{false};
    std::string title;
};

inline void driveMessageBox(const std::string& display, BoxDriver& driver) {
    XClient cx(display);
    WindowId box = 0;
    const bool found = waitFor([&] {
        const auto named = cx.findWindowsByName("Tobarin");
        if (named.empty()) return false;
        box = named.front();
        return cx.focus() == box;
    });
    if (found) {
        driver.focused = true;
        driver.title = cx.name(box);
        const auto g = cx.geometry(box);
        WindowId atCentre = g ? cx.windowAt(g->x + g->width / 2, g->y + g->height / 2) : 0;
        while (atCentre && atCentre != box && atCentre != cx.root()) atCentre = cx.parent(atCentre);
        driver.onTop = atCentre == box;
        if (!driver.shotName.empty()) saveShotIfAsked(cx.screenshot(), driver.shotName);
        for (const std::string& k : driver.keys) {
            if (k == kCloseRequest) {
                cx.requestClose(box);
            } else {
                cx.pressKey(k);
            }
        }
    } else if (box) {
        cx.requestClose(box);  // never leave the test hanging in the box
    }
}

}  // namespace tobarin::e2e
