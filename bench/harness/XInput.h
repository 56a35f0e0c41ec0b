// The harness's hands: an Xlib client that moves the pointer, presses buttons and keys through
// XTEST (the shared X harness's XTestInput) and gives a window the input focus as a window manager
// would. X errors (a window that went away in between) are ignored, never fatal.
#pragma once

#include <X11/Xlib.h>

#include <optional>
#include <string>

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

private:
    Display* dpy_ = nullptr;
    std::optional<xharness::XTestInput> xtest_;
};

}  // namespace tobarin::bench
