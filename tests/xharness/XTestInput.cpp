/*
 * Turns calls into XTEST requests on the caller's connection and hands them over in deliver(),
 * which empties Xlib's output buffer. The last argument of each request is a delay, and
 * CurrentTime is 0, so there is none. What button() or key() presses stays down until a matching
 * release.
 */
#include "XTestInput.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace tobarin::xharness {

bool XTestInput::available(Display* display) {
    int event = 0, error = 0, major = 0, minor = 0;
    return display && XTestQueryExtension(display, &event, &error, &major, &minor);
}

void XTestInput::deliver() {
    // False keeps the events already queued for the caller, which True would throw away.
    if (delivery_ == Delivery::Sync) XSync(display_, False);
    else XFlush(display_);
}

void XTestInput::moveTo(int x, int y) {
    XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, CurrentTime);
    deliver();
}

void XTestInput::button(int number, bool press) {
    XTestFakeButtonEvent(display_, static_cast<unsigned>(number), press ? True : False, CurrentTime);
    deliver();
}

void XTestInput::click(int number) {
    XTestFakeButtonEvent(display_, static_cast<unsigned>(number), True, CurrentTime);
    XTestFakeButtonEvent(display_, static_cast<unsigned>(number), False, CurrentTime);
    deliver();
}

void XTestInput::key(unsigned long keysym, bool press) {
    // Only the key itself is sent, no modifier: the keysym for A presses the same key as the one
    // for a, and Shift has to be sent separately.
    const KeyCode code = XKeysymToKeycode(display_, keysym);
    if (!code) return;
    XTestFakeKeyEvent(display_, code, press ? True : False, CurrentTime);
    deliver();
}

void XTestInput::key(const std::string& keysymName, bool press) { key(XStringToKeysym(keysymName.c_str()), press); }

void XTestInput::pressKey(unsigned long keysym) {
    const KeyCode code = XKeysymToKeycode(display_, keysym);
    if (!code) return;
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    deliver();
}

}  // namespace tobarin::xharness
