#include "XInput.h"

#include <X11/extensions/XTest.h>

namespace tobarin::bench {

namespace {

int ignoreError(Display*, XErrorEvent*) { return 0; }

}  // namespace

XInput::~XInput() {
    if (dpy_) XCloseDisplay(dpy_);
}

bool XInput::open(const std::string& display, std::string& why) {
    XSetErrorHandler(ignoreError);
    dpy_ = XOpenDisplay(display.c_str());
    if (!dpy_) {
        why = "cannot open " + display;
        return false;
    }
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(dpy_, &event, &error, &major, &minor)) {
        why = "no XTEST extension";
        return false;
    }
    return true;
}

void XInput::moveTo(int x, int y) {
    XTestFakeMotionEvent(dpy_, DefaultScreen(dpy_), x, y, CurrentTime);
    XFlush(dpy_);
}

void XInput::button(int number, bool press) {
    XTestFakeButtonEvent(dpy_, static_cast<unsigned>(number), press ? True : False, CurrentTime);
    XFlush(dpy_);
}

void XInput::click(int number) {
    XTestFakeButtonEvent(dpy_, static_cast<unsigned>(number), True, CurrentTime);
    XTestFakeButtonEvent(dpy_, static_cast<unsigned>(number), False, CurrentTime);
    XFlush(dpy_);
}

void XInput::key(KeySym sym) {
    const KeyCode code = XKeysymToKeycode(dpy_, sym);
    if (!code) return;
    XTestFakeKeyEvent(dpy_, code, True, CurrentTime);
    XTestFakeKeyEvent(dpy_, code, False, CurrentTime);
    XFlush(dpy_);
}

void XInput::focus(Window window) {
    XSetInputFocus(dpy_, window, RevertToPointerRoot, CurrentTime);
    XFlush(dpy_);
}

void XInput::sync() { XSync(dpy_, False); }

}  // namespace tobarin::bench
