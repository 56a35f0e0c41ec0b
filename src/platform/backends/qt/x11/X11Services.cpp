#include "platform/backends/qt/x11/X11Services.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/shape.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <cstdio>
#include <cstdlib>

#include "platform/backends/qt/x11/X11Compositor.h"
#include "platform/backends/qt/x11/X11ScreenCapture.h"

namespace tobarin {

namespace {

// Xlib's own handler ends the process. A request about a foreign window that went away while we
// looked at it (BadWindow, BadDrawable, BadMatch) is part of watching a live desktop and simply has
// no effect; anything else is reported and lived with as well.
int tolerantErrorHandler(Display* display, XErrorEvent* event) {
    if (event->error_code == BadWindow || event->error_code == BadDrawable || event->error_code == BadMatch) return 0;
    char text[160] = {};
    XGetErrorText(display, event->error_code, text, sizeof text - 1);
    std::fprintf(stderr, "tobarin: X error %d (%s), request %d.%d\n", event->error_code, text, event->request_code,
                 event->minor_code);
    return 0;
}

// One property of 32-bit items (Xlib hands them out as longs), empty when absent.
std::vector<unsigned long> longProperty(Display* d, Window w, Atom property, Atom type) {
    std::vector<unsigned long> values;
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, property, 0, 1024, False, type, &actualType, &format, &count, &after, &data) ==
            Success &&
        data) {
        if (actualType == type && format == 32) {
            const auto* items = reinterpret_cast<const unsigned long*>(data);
            values.assign(items, items + count);
        }
        XFree(data);
    }
    return values;
}

}  // namespace

std::unique_ptr<X11Services> X11Services::open() {
    XInitThreads();
    Display* d = XOpenDisplay(nullptr);
    if (!d) return nullptr;
    return std::unique_ptr<X11Services>(new X11Services(d));
}

X11Services::X11Services(Display* display) : display_(display), root_(DefaultRootWindow(display)) {
    capture_ = std::make_unique<X11ScreenCapture>(display_);
    compositor_ = std::make_unique<X11Compositor>(display_);
}

X11Services::~X11Services() {
    compositor_.reset();
    capture_.reset();
    XCloseDisplay(display_);
}

void X11Services::installTolerantErrorHandler() { XSetErrorHandler(tolerantErrorHandler); }

void X11Services::setPeer(xcb_connection_t* qtConnection) {
    peer_ = qtConnection;
    peerSettledKnown_ = false;
}

bool X11Services::peerQuiet() {
    if (!peer_ || !peerSettledKnown_) return false;
    // Taking the write side of Qt's socket tells the sequence number of the last request sent,
    // without sending one. We never write: XCB takes the side back whenever it needs it.
    std::uint64_t sent = 0;
    if (!xcb_take_socket(peer_, [](void*) {}, nullptr, 0, &sent)) return false;
    return static_cast<unsigned>(sent) == peerSettled_;
}

void X11Services::syncPeer() {
    if (!peer_ || peerQuiet()) return;
    const xcb_get_input_focus_cookie_t cookie = xcb_get_input_focus(peer_);
    std::free(xcb_get_input_focus_reply(peer_, cookie, nullptr));
    peerSettled_ = cookie.sequence;
    peerSettledKnown_ = true;
    // Qt changed something after the pointer was asked for: the child it named may be stale.
    forgetPointerChild();
}

void X11Services::flush() { XFlush(display_); }

unsigned long X11Services::atom(const char* name) { return XInternAtom(display_, name, False); }

PixelPoint X11Services::pointer() {
    Window rootReturn = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    if (!XQueryPointer(display_, root_, &rootReturn, &child, &rx, &ry, &wx, &wy, &mask)) {
        forgetPointerChild();
        return {};
    }
    // The child holds for the windows as they are now: only if Qt's requests were all carried out
    // before this one.
    pointerAt_ = {rx, ry};
    pointerChild_ = child;
    pointerChildUsable_ = peerQuiet();
    return {rx, ry};
}

XWindow X11Services::deepestWindowAt(int x, int y, bool fromPointer) {
    Window current = root_;
    if (fromPointer && pointerChildUsable_ && pointerAt_ == PixelPoint{x, y}) {
        // The pointer is always on the screen; the server found its root child by the same rules.
        if (!pointerChild_) return 0;
        current = pointerChild_;
    } else {
        const PixelPoint size = screenSize();
        if (x < 0 || y < 0 || x >= size.x || y >= size.y) return 0;
    }
    // Each step asks the server for the mapped child holding the point; the server checks the
    // child's bounding and input shapes, so a point in a hole goes to whatever lies beneath.
    for (;;) {
        Window child = 0;
        int cx = 0, cy = 0;
        if (!XTranslateCoordinates(display_, root_, current, x, y, &cx, &cy, &child)) break;
        if (child == 0) break;
        current = child;
    }
    return current == root_ ? 0 : current;
}

bool X11Services::hasWmState(XWindow window) {
    const Atom wmState = atom("WM_STATE");
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool found =
        XGetWindowProperty(display_, window, wmState, 0, 0, False, AnyPropertyType, &type, &format, &count, &after,
                           &data) == Success &&
        type != None;
    if (data) XFree(data);
    return found;
}

XWindow X11Services::parentOf(XWindow window) {
    if (!window || window == root_) return 0;
    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display_, window, &rootReturn, &parent, &children, &count)) return 0;
    if (children) XFree(children);
    if (parent == 0 || parent == root_) return 0;
    if (hasWmState(window)) return 0;
    return parent;
}

XWindow X11Services::rootChildOf(XWindow window) {
    XWindow current = window;
    for (int guard = 0; current && guard < 64; ++guard) {
        Window rootReturn = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display_, current, &rootReturn, &parent, &children, &count)) return 0;
        if (children) XFree(children);
        if (parent == root_ || parent == 0) return current;
        current = parent;
    }
    return current;
}

void X11Services::setPointerVisible(bool visible) {
    if (visible)
        XFixesShowCursor(display_, root_);
    else
        XFixesHideCursor(display_, root_);
    XFlush(display_);
}

bool X11Services::windowManagerRunning() {
    const Atom check = atom("_NET_SUPPORTING_WM_CHECK");
    const auto onRoot = longProperty(display_, root_, check, XA_WINDOW);
    if (onRoot.empty() || onRoot[0] == 0) return false;
    // A stale property left by a window manager that has gone names a window that no longer
    // carries the same property pointing at itself.
    const auto onChild = longProperty(display_, onRoot[0], check, XA_WINDOW);
    return !onChild.empty() && onChild[0] == onRoot[0];
}

bool X11Services::windowManagerSupports(const char* atomName) {
    if (!windowManagerRunning()) return false;
    const Atom wanted = atom(atomName);
    for (unsigned long a : longProperty(display_, root_, atom("_NET_SUPPORTED"), XA_ATOM))
        if (a == wanted) return true;
    return false;
}

std::optional<XWindow> X11Services::activeWindowHint() {
    if (!windowManagerSupports("_NET_ACTIVE_WINDOW")) return std::nullopt;
    const auto value = longProperty(display_, root_, atom("_NET_ACTIVE_WINDOW"), XA_WINDOW);
    return value.empty() ? XWindow{0} : XWindow{value[0]};
}

XWindow X11Services::inputFocus() {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    if (focus == None || focus == PointerRoot) return 0;
    return focus;
}

void X11Services::activate(XWindow window) {
    if (!window) return;
    forgetPointerChild();
    if (hasWmState(window) && windowManagerSupports("_NET_ACTIVE_WINDOW")) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = atom("_NET_ACTIVE_WINDOW");
        event.xclient.format = 32;
        event.xclient.data.l[0] = 2;  // the request comes from a tool acting for the user
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    } else {
        XRaiseWindow(display_, rootChildOf(window));
        XSetInputFocus(display_, window, RevertToParent, CurrentTime);
    }
    XFlush(display_);
}

void X11Services::addStatesToUnmapped(XWindow window, const std::vector<std::string>& states) {
    const Atom netWmState = atom("_NET_WM_STATE");
    std::vector<unsigned long> atoms = longProperty(display_, window, netWmState, XA_ATOM);
    for (const std::string& name : states) {
        const Atom a = atom(name.c_str());
        bool present = false;
        for (unsigned long existing : atoms) present = present || existing == a;
        if (!present) atoms.push_back(a);
    }
    XChangeProperty(display_, window, netWmState, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
    XSync(display_, False);
}

void X11Services::requestState(XWindow window, const std::string& state) {
    forgetPointerChild();
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = atom("_NET_WM_STATE");
    event.xclient.format = 32;
    event.xclient.data.l[0] = 1;  // _NET_WM_STATE_ADD
    event.xclient.data.l[1] = static_cast<long>(atom(state.c_str()));
    event.xclient.data.l[3] = 2;
    XSendEvent(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display_);
}

bool X11Services::hasShapeExtension() {
    int eventBase = 0, errorBase = 0;
    return XShapeQueryExtension(display_, &eventBase, &errorBase);
}

void X11Services::setEmptyShape(XWindow window) {
    forgetPointerChild();
    XShapeCombineRectangles(display_, window, ShapeBounding, 0, 0, nullptr, 0, ShapeSet, YXBanded);
    XSync(display_, False);
}

void X11Services::removeShape(XWindow window) {
    forgetPointerChild();
    XShapeCombineMask(display_, window, ShapeBounding, 0, 0, None, ShapeSet);
    XSync(display_, False);
}

std::vector<XWindow> X11Services::stackingOrder() {
    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    std::vector<XWindow> order;
    if (XQueryTree(display_, root_, &rootReturn, &parent, &children, &count) && children) {
        order.assign(children, children + count);
        XFree(children);
    }
    return order;
}

void X11Services::restackBelow(XWindow window, XWindow sibling) {
    forgetPointerChild();
    XWindowChanges changes{};
    changes.sibling = sibling;
    changes.stack_mode = Below;
    XConfigureWindow(display_, window, CWSibling | CWStackMode, &changes);
    XFlush(display_);
}

void X11Services::raise(XWindow window) {
    forgetPointerChild();
    XRaiseWindow(display_, window);
    XFlush(display_);
}

PixelPoint X11Services::screenSize() {
    if (!rootSizeKnown_) {
        // The root's size follows a change of the screen's size (RandR); the connection's setup
        // data does not. Its ConfigureNotify events keep the size read here up to date.
        XSelectInput(display_, root_, StructureNotifyMask);
        Window rootReturn = 0;
        int x = 0, y = 0;
        unsigned w = 0, h = 0, border = 0, depth = 0;
        if (!XGetGeometry(display_, root_, &rootReturn, &x, &y, &w, &h, &border, &depth)) return {};
        rootSize_ = {static_cast<int>(w), static_cast<int>(h)};
        rootSizeKnown_ = true;
    }
    // Only the root's structure events are selected on this connection, so nothing else queues up.
    XEvent event;
    while (XCheckTypedWindowEvent(display_, root_, ConfigureNotify, &event))
        rootSize_ = {event.xconfigure.width, event.xconfigure.height};
    return rootSize_;
}

bool X11Services::captureScreen(Image& out) {
    const PixelPoint size = screenSize();
    return capture_->capture(out, size.x, size.y);
}

}  // namespace tobarin
