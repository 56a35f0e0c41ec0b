/*
 * Sends synthetic pointer, button and key events over one X connection, which open() makes and the
 * destructor closes. open() also creates xtest_, so it has to succeed before events are sent.
 * moveTo() remembers the position because click() passes it to the click command when one is set.
 */
#include "XInput.h"

#include <signal.h>

#include "Spawn.h"

namespace tobarin::bench {

namespace {

int ignoreError(Display*, XErrorEvent*) { return 0; }

}  // namespace

XInput::~XInput() {
    if (dpy_) XCloseDisplay(dpy_);
}

bool XInput::open(const std::string& display, std::string& why) {
    // Xlib's default handler would exit the process on an error such as BadWindow; this one is
    // process-wide.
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

void XInput::moveTo(int x, int y) {
    x_ = x;
    y_ = y;
    xtest_->moveTo(x, y);
}

void XInput::button(int number, bool press) { xtest_->button(number, press); }

void XInput::click(int number) {
    if (clickCommand_.empty()) {
        xtest_->click(number);
        return;
    }
    xharness::SpawnRequest request;
    request.program = clickCommand_.front();
    request.args.assign(clickCommand_.begin() + 1, clickCommand_.end());
    for (int v : {x_, y_, number}) request.args.push_back(std::to_string(v));
    // Lands before the three numbers: with own argument -s, position 10,20 and button 1, the
    // arguments become -s click 10 20 1.
    request.args.insert(request.args.end() - 3, "click");
    std::string why;
    if (const int pid = xharness::spawnProcess(request, why); pid > 0 && xharness::waitForChild(pid, 5000) < 0) {
        kill(pid, SIGKILL);
        xharness::waitForChild(pid, 5000);
    }
}
void XInput::key(KeySym sym) { xtest_->pressKey(sym); }

void XInput::focus(Window window) {
    XSetInputFocus(dpy_, window, RevertToPointerRoot, CurrentTime);
    XFlush(dpy_);
}

void XInput::sync() { XSync(dpy_, False); }

}  // namespace tobarin::bench
