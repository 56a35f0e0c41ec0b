/*
 * Reads and writes the properties through which a window manager and its clients talk, and sends
 * it requests. The questions build on each other: activeWindowHint() relies on supports(), which
 * relies on running(), and each asks the server anew, so an answer follows a window manager that
 * starts or stops. States go straight into the property while a window is unmapped, and as a
 * message to the root otherwise.
 */
#include "platform/backends/qt/x11/X11WindowManager.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <utility>

namespace tobarin {

namespace {

// One property of 32-bit items (Xlib hands them out as longs), empty when absent.
std::vector<unsigned long> longProperty(Display* d, Window w, Atom property, Atom type) {
    // Reads at most 1024 items; a longer property is cut there.
    std::vector<unsigned long> values;
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, property, 0, 1024, False, type, &actualType, &format, &count, &after, &data) ==
            Success &&
        data) {
        // With another type the call still succeeds but hands over no items. The cast is to long
        // even where a long has 64 bits, because Xlib widens each 32-bit item.
        if (actualType == type && format == 32) {
            const auto* items = reinterpret_cast<const unsigned long*>(data);
            values.assign(items, items + count);
        }
        XFree(data);
    }
    return values;
}

}  // namespace

X11WindowManager::X11WindowManager(Display* display, XWindow root, std::function<void()> windowsChanged)
    : display_(display), root_(root), windowsChanged_(std::move(windowsChanged)) {}

unsigned long X11WindowManager::atom(const char* name) { return XInternAtom(display_, name, False); }

bool X11WindowManager::running() {
    const Atom check = atom("_NET_SUPPORTING_WM_CHECK");
    const auto onRoot = longProperty(display_, root_, check, XA_WINDOW);
    if (onRoot.empty() || onRoot[0] == 0) return false;
    // A stale property left by a window manager that has gone names a window that no longer
    // carries the same property pointing at itself.
    const auto onChild = longProperty(display_, onRoot[0], check, XA_WINDOW);
    return !onChild.empty() && onChild[0] == onRoot[0];
}

bool X11WindowManager::supports(const char* atomName) {
    // A list of supported hints can outlive the window manager that wrote it, so it counts only
    // while one is running.
    if (!running()) return false;
    const Atom wanted = atom(atomName);
    for (unsigned long a : longProperty(display_, root_, atom("_NET_SUPPORTED"), XA_ATOM))
        if (a == wanted) return true;
    return false;
}

std::optional<XWindow> X11WindowManager::activeWindowHint() {
    if (!supports("_NET_ACTIVE_WINDOW")) return std::nullopt;
    const auto value = longProperty(display_, root_, atom("_NET_ACTIVE_WINDOW"), XA_WINDOW);
    // Zero means the window manager names no active window, while nullopt above means that it
    // cannot be asked.
    return value.empty() ? XWindow{0} : XWindow{value[0]};
}

bool X11WindowManager::hasWmState(XWindow window) {
    const Atom wmState = atom("WM_STATE");
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // A length of zero fetches no data: the type alone tells, as it comes back as None when the
    // window lacks the property.
    const bool found = XGetWindowProperty(display_, window, wmState, 0, 0, False, AnyPropertyType, &type, &format,
                                          &count, &after, &data) == Success &&
                       type != None;
    if (data) XFree(data);
    return found;
}

void X11WindowManager::addStatesToUnmapped(XWindow window, const std::vector<std::string>& states) {
    const Atom netWmState = atom("_NET_WM_STATE");
    // The write below replaces the whole list, so the states already there are read first and
    // kept. With A present and A and B asked for, the result is A, B; a name given twice is also
    // added once.
    std::vector<unsigned long> atoms = longProperty(display_, window, netWmState, XA_ATOM);
    for (const std::string& name : states) {
        const Atom a = atom(name.c_str());
        bool present = false;
        for (unsigned long existing : atoms) present = present || existing == a;
        if (!present) atoms.push_back(a);
    }
    XChangeProperty(display_, window, netWmState, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
    // Once this returns the server holds the list, so a map request sent later, even on another
    // connection, finds it in place.
    XSync(display_, False);
}

void X11WindowManager::requestState(XWindow window, const std::string& state) {
    windowsChanged_();
    // Zeroed, so the second state slot, l[2], stays empty and the message changes one state only.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = atom("_NET_WM_STATE");
    event.xclient.format = 32;
    event.xclient.data.l[0] = 1;  // _NET_WM_STATE_ADD
    event.xclient.data.l[1] = static_cast<long>(atom(state.c_str()));
    event.xclient.data.l[3] = 2;
    // The message goes to the root with these two masks because the window manager listens there;
    // the window it concerns is named inside the event.
    XSendEvent(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    // Sends without waiting: the window manager may not have acted yet when this returns.
    XFlush(display_);
}

}  // namespace tobarin
