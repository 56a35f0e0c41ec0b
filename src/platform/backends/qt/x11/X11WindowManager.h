// What the desktop backend asks of an EWMH window manager, when one runs: whether it runs and
// what it supports, the window it holds active, and _NET_WM_STATE. On the backend's own Xlib
// connection; no Xlib type leaks out of this header.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

struct _XDisplay;

namespace tobarin {

using XWindow = unsigned long;

class X11WindowManager {
public:
    // windowsChanged runs when a request may change the stacking (the pointer's answer goes stale).
    X11WindowManager(_XDisplay* display, XWindow root, std::function<void()> windowsChanged);

    // Whether an EWMH window manager runs, and whether it supports a hint (_NET_ACTIVE_WINDOW, ...).
    bool running();
    bool supports(const char* atomName);
    // Its _NET_ACTIVE_WINDOW, when one runs and supports it.
    std::optional<XWindow> activeWindowHint();
    // Whether the window is a client the window manager manages (it carries WM_STATE).
    bool hasWmState(XWindow window);

    // _NET_WM_STATE: added to the property of a withdrawn window (read by the window manager when
    // it maps it), or asked of the window manager for a mapped one.
    void addStatesToUnmapped(XWindow window, const std::vector<std::string>& states);
    void requestState(XWindow window, const std::string& state);

private:
    unsigned long atom(const char* name);

    _XDisplay* display_;
    XWindow root_;
    std::function<void()> windowsChanged_;
};

}  // namespace tobarin
