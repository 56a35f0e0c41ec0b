// The harness's hands: an Xlib client that moves the pointer, presses buttons and keys through
// XTEST (the shared X harness's XTestInput) and gives a window the input focus as a window manager
// would. X errors (a window that went away in between) are ignored, never fatal. Where XTEST's
// pointer reaches no window (XWayland on a headless compositor), a click command presses the
// buttons instead: "COMMAND... click X Y BUTTON", run to its end.
#pragma once

#include <X11/Xlib.h>

#include <optional>
#include <string>
#include <vector>

#include "XTestInput.h"

namespace tobarin::bench {

class XInput {
public:
    XInput() = default;
    XInput(const XInput&) = delete;
    XInput& operator=(const XInput&) = delete;
    ~XInput();

    bool open(const std::string& display, std::string& why);
    Display* display() const { return dpy_; }

    void moveTo(int x, int y);
    void button(int number, bool press);
    void click(int number);  // press and release, back to back
    void key(KeySym sym);    // press and release
    void focus(Window window);
    void sync();
    void useClickCommand(std::vector<std::string> command) { clickCommand_ = std::move(command); }

private:
    Display* dpy_ = nullptr;
    std::vector<std::string> clickCommand_;
    int x_ = 0, y_ = 0;
    std::optional<xharness::XTestInput> xtest_;
};

}  // namespace tobarin::bench
