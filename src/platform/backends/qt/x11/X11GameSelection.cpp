#include "platform/backends/qt/x11/X11GameSelection.h"

#include <X11/Xlib.h>

#include <string>

namespace tobarin {

namespace {

// Per screen, as selections of a display's managers are named (WM_S0, _NET_SYSTEM_TRAY_S0).
std::string selectionName(Display* d) { return "_TOBARIN_GAME_S" + std::to_string(DefaultScreen(d)); }
constexpr const char* kRequestName = "_TOBARIN_GREET_AGAIN";

}  // namespace

X11GameSelection::Outcome X11GameSelection::claim(std::unique_ptr<X11GameSelection>& held) {
    held.reset();
    Display* d = XOpenDisplay(nullptr);
    if (!d) return Outcome::NoDisplay;
    const Atom selection = XInternAtom(d, selectionName(d).c_str(), False);
    const Atom request = XInternAtom(d, kRequestName, False);
    const Window root = DefaultRootWindow(d);

    XGrabServer(d);
    if (const Window owner = XGetSelectionOwner(d, selection); owner != None) {
        // An event sent with no mask goes to the client that created the window: the owner.
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = owner;
        event.xclient.message_type = request;
        event.xclient.format = 32;
        XSendEvent(d, owner, False, NoEventMask, &event);
        XUngrabServer(d);
        XSync(d, False);
        XCloseDisplay(d);
        return Outcome::OtherRuns;
    }
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    const Window window =
        XCreateWindow(d, root, -1, -1, 1, 1, 0, 0, InputOnly, CopyFromParent, CWOverrideRedirect, &attributes);
    XSetSelectionOwner(d, selection, window, CurrentTime);
    XUngrabServer(d);
    XSync(d, False);
    held.reset(new X11GameSelection(d, window, request));
    return Outcome::Claimed;
}

X11GameSelection::X11GameSelection(Display* display, unsigned long window, unsigned long request)
    : display_(display), window_(window), request_(request) {}

X11GameSelection::~X11GameSelection() {
    XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
}

int X11GameSelection::fd() const { return ConnectionNumber(display_); }

int X11GameSelection::takeRequests() {
    int requests = 0;
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == ClientMessage && event.xclient.message_type == request_) ++requests;
    }
    return requests;
}

}  // namespace tobarin
