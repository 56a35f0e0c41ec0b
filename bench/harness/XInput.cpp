#include "XInput.h"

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
    if (!xharness::XTestInput::available(dpy_)) {
        why = "no XTEST extension";
        return false;
    }
    // The harness flushes each fake event and waits only where it says so (sync).
    xtest_.emplace(dpy_, xharness::XTestInput::Delivery::Flush);
    return true;
}

void XInput::moveTo(int x, int y) { xtest_->moveTo(x, y); }
void XInput::button(int number, bool press) { xtest_->button(number, press); }
void XInput::click(int number) { xtest_->click(number); }
void XInput::key(KeySym sym) { xtest_->pressKey(sym); }

void XInput::focus(Window window) {
    XSetInputFocus(dpy_, window, RevertToPointerRoot, CurrentTime);
    XFlush(dpy_);
}

void XInput::sync() { XSync(dpy_, False); }

}  // namespace tobarin::bench
