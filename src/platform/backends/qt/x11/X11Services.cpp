#include "platform/backends/qt/x11/X11Services.h"

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <array>
#include <cstdio>
#include <cstdlib>

#include "platform/backends/qt/x11/X11Compositor.h"
#include "platform/backends/qt/x11/X11ScreenCapture.h"
#include "platform/backends/qt/x11/X11Shapes.h"
#include "platform/backends/qt/x11/X11WindowManager.h"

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

}  // namespace

std::unique_ptr<X11Services> X11Services::open() {
    XInitThreads();
    Display* d = XOpenDisplay(nullptr);
    if (!d) return nullptr;
    return std::unique_ptr<X11Services>(new X11Services(d));
}

std::future<std::unique_ptr<X11Services>> X11Services::openBeside() {
    // Before any other Xlib call of the process, Qt's own connection among them.
    XInitThreads();
    return std::async(std::launch::async, [] {
        std::unique_ptr<X11Services> services = open();
        if (services) services->askStartUpQuestions();
        return services;
    });
}

void X11Services::askStartUpQuestions() {
    // Xlib keeps each atom it has interned: asked here all at once, later looks cost nothing.
    constexpr std::array<const char*, 8> kAtomsUsed{"_NET_SUPPORTING_WM_CHECK",
                                                    "_NET_SUPPORTED",
                                                    "_NET_ACTIVE_WINDOW",
                                                    "_NET_WM_STATE",
                                                    "WM_STATE",
                                                    "_NET_WM_NAME",
                                                    "UTF8_STRING",
                                                    "_COMPTON_SHADOW"};
    std::array<char*, kAtomsUsed.size()> names{};
    for (std::size_t i = 0; i < names.size(); ++i) names[i] = const_cast<char*>(kAtomsUsed[i]);
    std::array<Atom, kAtomsUsed.size()> atoms{};
    XInternAtoms(display_, names.data(), static_cast<int>(names.size()), False, atoms.data());
    // Each answers once and keeps its answer (the compositor's owner is followed by XFixes after).
    compositor_->isXWayland(false);
    compositor_->compositorRunning();
    shapes_->available();
}

X11Services::X11Services(Display* display) : display_(display), root_(DefaultRootWindow(display)) {
    capture_ = std::make_unique<X11ScreenCapture>(display_);
    compositor_ = std::make_unique<X11Compositor>(display_);
    windowManager_ = std::make_unique<X11WindowManager>(display_, root_, [this] { forgetPointerChild(); });
    shapes_ = std::make_unique<X11Shapes>(display_, [this] { forgetPointerChild(); });
}

X11Services::~X11Services() {
    shapes_.reset();
    windowManager_.reset();
    compositor_.reset();
    capture_.reset();
    XCloseDisplay(display_);
}

void X11Services::installTolerantErrorHandler() { XSetErrorHandler(tolerantErrorHandler); }

void X11Services::setPeer(xcb_connection_t* qtConnection) {
    peer_ = qtConnection;
    peerSettledKnown_ = false;
}

std::uint64_t X11Services::peerRequestsSent() {
    if (!peer_) return 0;
    // Taking the write side of Qt's socket tells the sequence number of the last request sent,
    // without sending one. We never write: XCB takes the side back whenever it needs it.
    std::uint64_t sent = 0;
    if (!xcb_take_socket(
            peer_, [](void*) {}, nullptr, 0, &sent))
        return 0;
    return sent;
}

void X11Services::peerAnswered(std::uint64_t request) {
    if (!peer_ || request == 0) return;
    peerSettled_ = static_cast<unsigned>(request);
    peerSettledKnown_ = true;
    // Qt may have changed something after the pointer was asked for: the child it named may be stale.
    forgetPointerChild();
}

bool X11Services::peerQuiet() {
    if (!peer_ || !peerSettledKnown_) return false;
    const std::uint64_t sent = peerRequestsSent();
    return sent != 0 && static_cast<unsigned>(sent) == peerSettled_;
}

void X11Services::syncPeer() {
    if (!peer_ || peerQuiet()) return;
    const xcb_get_input_focus_cookie_t cookie = xcb_get_input_focus(peer_);
    std::free(xcb_get_input_focus_reply(peer_, cookie, nullptr));
    peerAnswered(cookie.sequence);
}

void X11Services::flush() { XFlush(display_); }

unsigned long X11Services::atom(const char* name) { return XInternAtom(display_, name, False); }

PixelPoint X11Services::pointer() {
    // The pointer and, for each window of the last descent, the questions the walk after it
    // asks there, all sent at once: the server answers them in one go, one wake-up for all.
    xcb_connection_t* c = XGetXCBConnection(display_);
    const xcb_query_pointer_cookie_t pointerAsked = xcb_query_pointer(c, root_);
    struct Asked {
        XWindow window;
        xcb_translate_coordinates_cookie_t childAt;
        xcb_query_tree_cookie_t tree;
    };
    std::array<Asked, kDescentKept> asked{};
    std::size_t askedCount = 0;
    for (const XWindow w : descentPath_) {
        if (askedCount == asked.size()) break;
        asked[askedCount++] = {
            w,
            xcb_translate_coordinates(c, root_, static_cast<xcb_window_t>(w), static_cast<std::int16_t>(descentAt_.x),
                                      static_cast<std::int16_t>(descentAt_.y)),
            xcb_query_tree(c, static_cast<xcb_window_t>(w))};
    }
    xcb_generic_error_t* error = nullptr;
    xcb_query_pointer_reply_t* reply = xcb_query_pointer_reply(c, pointerAsked, &error);
    std::free(error);
    // A window that went away in the meantime answers with an error: as Xlib's calls return
    // false then, the walk stops there.
    walkAnswers_.clear();
    for (std::size_t i = 0; i < askedCount; ++i) {
        const Asked& a = asked[i];
        WalkAnswer answer{a.window};
        error = nullptr;
        if (xcb_translate_coordinates_reply_t* t = xcb_translate_coordinates_reply(c, a.childAt, &error)) {
            answer.translated = t->same_screen != 0;
            answer.childAt = t->child;
            std::free(t);
        }
        std::free(error);
        error = nullptr;
        if (xcb_query_tree_reply_t* t = xcb_query_tree_reply(c, a.tree, &error)) {
            answer.treeRead = true;
            answer.parent = t->parent;
            std::free(t);
        }
        std::free(error);
        walkAnswers_.push_back(answer);
    }
    walkAnswersAt_ = descentAt_;
    walkAnswersTime_ = std::chrono::steady_clock::now();
    if (!reply || !reply->same_screen) {
        std::free(reply);
        forgetPointerChild();
        return {};
    }
    // The child and the answers hold for the windows as they are now: only if Qt's requests were
    // all carried out before these.
    pointerAt_ = {reply->root_x, reply->root_y};
    pointerChild_ = reply->child;
    pointerChildUsable_ = peerQuiet();
    std::free(reply);
    return pointerAt_;
}

const X11Services::WalkAnswer* X11Services::walkAnswer(XWindow window) const {
    if (!pointerChildUsable_ || std::chrono::steady_clock::now() - walkAnswersTime_ >= kWalkAnswersLife) return nullptr;
    for (const WalkAnswer& a : walkAnswers_)
        if (a.window == window) return &a;
    return nullptr;
}

XWindow X11Services::deepestWindowAt(int x, int y, bool fromPointer) {
    Window current = root_;
    const bool atPointer = fromPointer && pointerChildUsable_ && pointerAt_ == PixelPoint{x, y};
    if (atPointer) {
        // The pointer is always on the screen; the server found its root child by the same rules.
        if (!pointerChild_) return 0;
        current = pointerChild_;
    } else {
        const PixelPoint size = screenSize();
        if (x < 0 || y < 0 || x >= size.x || y >= size.y) return 0;
    }
    // The windows this descent goes through, for the next pointer() to ask about.
    if (atPointer) {
        descentPath_.clear();
        descentPath_.push_back(current);
        descentAt_ = {x, y};
    }
    // Each step asks the server for the mapped child holding the point; the server checks the
    // child's bounding and input shapes, so a point in a hole goes to whatever lies beneath.
    for (;;) {
        Window child = 0;
        const WalkAnswer* known = walkAnswersAt_ == PixelPoint{x, y} ? walkAnswer(current) : nullptr;
        if (known) {
            if (!known->translated) break;
            child = known->childAt;
        } else {
            int cx = 0, cy = 0;
            if (!XTranslateCoordinates(display_, root_, current, x, y, &cx, &cy, &child)) break;
        }
        if (child == 0) break;
        current = child;
        if (atPointer && descentPath_.size() < kDescentKept) descentPath_.push_back(current);
    }
    return current == root_ ? 0 : current;
}

XWindow X11Services::parentOf(XWindow window) {
    if (!window || window == root_) return 0;
    Window parent = 0;
    if (const WalkAnswer* known = walkAnswer(window)) {
        if (!known->treeRead) return 0;
        parent = known->parent;
    } else {
        Window rootReturn = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display_, window, &rootReturn, &parent, &children, &count)) return 0;
        if (children) XFree(children);
    }
    if (parent == 0 || parent == root_) return 0;
    if (windowManager_->hasWmState(window)) return 0;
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
    if (visible) XFixesShowCursor(display_, root_);
    else XFixesHideCursor(display_, root_);
    XFlush(display_);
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
    if (windowManager_->hasWmState(window) && windowManager_->supports("_NET_ACTIVE_WINDOW")) {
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

bool X11Services::captureScreen(Image& out, const std::function<void(const Image&)>& whileFilled) {
    const PixelPoint size = screenSize();
    return capture_->capture(out, size.x, size.y, whileFilled);
}

}  // namespace tobarin
