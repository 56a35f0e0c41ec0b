// The harness's hands: an Xlib client that moves the pointer, presses buttons and keys through
// XTEST, and gives a window the input focus as a window manager would. X errors (a window that
// went away in between) are counted, never fatal.
#pragma once

#include <X11/Xlib.h>

#include <string>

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
};

}  // namespace tobarin::bench
