/*
 * Looks at and drives a live X server over a single Xlib connection, which the constructor opens
 * and the destructor closes. Queries ask the server afresh on each call, so the connection and the
 * root window id are the only state held between calls. Pointer and key events go out on that same
 * connection through an XTest helper. The calls that change a window, a selection or a root
 * property end with a round trip, so the server has handled the change when they return. A failed
 * open leaves the display null, so connected() has to be checked before anything else is called.
 */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include "XServer.h"
#include "XTestInput.h"

namespace tobarin::e2e {

namespace {

// Errors about windows that went away while we looked are part of watching a live desktop.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

// Brings one colour channel to 8 bits, finding its place and width from the mask. With mask
// 0xF800, shift is 11 and bits is 5, so a full 31 becomes 31 * 255 / 31 = 255 and 16 becomes 131.
// A 10-bit channel loses its two low bits instead: 1023 >> 2 = 255.
std::uint32_t channel(unsigned long pixel, unsigned long mask) {
    // A zero mask has no set bit for the first loop to stop at.
    if (!mask) return 0;
    int shift = 0, bits = 0;
    while (!((mask >> shift) & 1)) ++shift;
    while ((mask >> (shift + bits)) & 1) ++bits;
    const unsigned long v = (pixel & mask) >> shift;
    return bits >= 8 ? static_cast<std::uint32_t>(v >> (bits - 8))
                     : static_cast<std::uint32_t>(v * 255 / ((1ul << bits) - 1));
}

// The masks come from the image itself, so the result is 0xRRGGBB whether the server keeps red or
// blue in the high bits.
std::uint32_t rgbOf(XImage* image, int x, int y) {
    const unsigned long p = XGetPixel(image, x, y);
    return channel(p, image->red_mask) << 16 | channel(p, image->green_mask) << 8 | channel(p, image->blue_mask);
}

// Copies Xlib's list and frees it, so callers own what they get. A window without children and one
// that is already gone both give an empty list.
std::vector<WindowId> childrenOf(Display* d, WindowId window) {
    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    std::vector<WindowId> out;
    if (XQueryTree(d, window, &rootReturn, &parent, &children, &count) && children) {
        out.assign(children, children + count);
        XFree(children);
    }
    return out;
}

// X colours have 16 bits a channel, and 257 spreads 8 bits over them evenly: 0x80 becomes 0x8080
// and 0xFF becomes 0xFFFF.
unsigned long pixelFor(Display* d, std::uint32_t rgb) {
    XColor colour{};
    colour.red = static_cast<unsigned short>(((rgb >> 16) & 0xFF) * 257);
    colour.green = static_cast<unsigned short>(((rgb >> 8) & 0xFF) * 257);
    colour.blue = static_cast<unsigned short>((rgb & 0xFF) * 257);
    colour.flags = DoRed | DoGreen | DoBlue;
    XAllocColor(d, DefaultColormap(d, DefaultScreen(d)), &colour);
    return colour.pixel;
}

}  // namespace

// Each fake event waits until the server has carried it out.
xharness::XTestInput XClient::input() { return {display_, xharness::XTestInput::Delivery::Sync}; }

XClient::XClient(const std::string& display) {
    // Has to come before XOpenDisplay, because a display gets its lock when it is opened.
    XInitThreads();
    // The handler holds for the whole process, not just this connection. Xlib's default one would
    // end the program at the first BadWindow.
    XSetErrorHandler(ignoreErrors);
    // A null name makes Xlib take the display from $DISPLAY.
    display_ = XOpenDisplay(display.empty() ? nullptr : display.c_str());
    if (display_) root_ = DefaultRootWindow(display_);
}

XClient::~XClient() {
    if (display_) XCloseDisplay(display_);
}

void XClient::sync() { XSync(display_, False); }

WindowId XClient::selectionOwner(const std::string& selection) {
    return XGetSelectionOwner(display_, XInternAtom(display_, selection.c_str(), False));
}

void XClient::takeSelection(const std::string& selection, WindowId window) {
    XSetSelectionOwner(display_, XInternAtom(display_, selection.c_str(), False), window, CurrentTime);
    // The request has no reply, so this round trip makes sure the new owner is in place before
    // another client asks for it.
    XSync(display_, False);
}

std::vector<WindowId> XClient::children(WindowId window) { return childrenOf(display_, window); }

std::vector<WindowId> XClient::topLevelWindows(bool mappedOnly) {
    std::vector<WindowId> out;
    for (WindowId w : childrenOf(display_, root_))
        if (!mappedOnly || isMapped(w)) out.push_back(w);
    return out;
}

// Prefers the UTF-8 _NET_WM_NAME and falls back to WM_NAME when that is absent, empty or of
// another type. The length of 1024 counts 32-bit units, so at most 4096 bytes are read.
std::string XClient::name(WindowId window) {
    const Atom netName = XInternAtom(display_, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string out;
    if (XGetWindowProperty(display_, window, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
        out.assign(reinterpret_cast<const char*>(data), count);
        XFree(data);
        if (!out.empty()) return out;
    }
    char* plain = nullptr;
    if (XFetchName(display_, window, &plain) && plain) {
        out = plain;
        XFree(plain);
    }
    return out;
}

// Walks the whole tree with a stack instead of recursion. The root is searched but not reported.
// Children are pushed bottom to top and taken from the back, so the topmost sibling is visited
// first.
std::vector<WindowId> XClient::findWindowsByName(const std::string& wanted) {
    std::vector<WindowId> found;
    std::vector<WindowId> pending{root_};
    while (!pending.empty()) {
        const WindowId w = pending.back();
        pending.pop_back();
        if (w != root_ && isMapped(w) && name(w) == wanted) found.push_back(w);
        for (WindowId c : childrenOf(display_, w)) pending.push_back(c);
    }
    return found;
}

// IsViewable needs the window and all its ancestors to be mapped, so a mapped child of an unmapped
// parent counts as unmapped. A window that is gone gives false.
bool XClient::isMapped(WindowId window) {
    XWindowAttributes a{};
    return XGetWindowAttributes(display_, window, &a) && a.map_state == IsViewable;
}

bool XClient::isOverrideRedirect(WindowId window) {
    XWindowAttributes a{};
    return XGetWindowAttributes(display_, window, &a) && a.override_redirect;
}

std::optional<WindowGeometry> XClient::geometry(WindowId window) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(display_, window, &a)) return std::nullopt;
    int x = 0, y = 0;
    Window child = 0;
    // The attributes give x and y relative to the parent, which may be a window manager's frame,
    // so the window's own origin is translated to the root.
    XTranslateCoordinates(display_, window, root_, 0, 0, &x, &y, &child);
    return WindowGeometry{x, y, a.width, a.height};
}

std::vector<std::string> XClient::atomNames(WindowId window, const std::string& property) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<std::string> out;
    if (XGetWindowProperty(display_, window, XInternAtom(display_, property.c_str(), False), 0, 1024, False, XA_ATOM,
                           &type, &format, &count, &after, &data) == Success &&
        data) {
        // Xlib hands out format 32 data as an array of C longs, also where a long has 64 bits, so
        // it can be read as Atom values directly.
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count; ++i) {
            char* name = XGetAtomName(display_, atoms[i]);
            if (name) {
                out.emplace_back(name);
                XFree(name);
            }
        }
        XFree(data);
    }
    return out;
}

bool XClient::hasProperty(WindowId window, const std::string& property) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // A length of 0 asks for no data. The call succeeds for a missing property too, so the
    // returned type, None when there is none, decides.
    const bool found = XGetWindowProperty(display_, window, XInternAtom(display_, property.c_str(), False), 0, 0, False,
                                          AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
                       type != None;
    if (data) XFree(data);
    return found;
}

// X gives position and size, which become edges here: 10, 5 with size 20 x 8 becomes 10, 5, 30,
// 13. When the server gives no list, count stays 0 and the result is empty.
std::vector<Rect> XClient::boundingShape(WindowId window) {
    int count = 0, ordering = 0;
    XRectangle* rects = XShapeGetRectangles(display_, window, ShapeBounding, &count, &ordering);
    std::vector<Rect> out;
    for (int i = 0; i < count; ++i)
        out.push_back(Rect{rects[i].x, rects[i].y, rects[i].x + rects[i].width, rects[i].y + rects[i].height});
    if (rects) XFree(rects);
    return out;
}

bool XClient::isShaped(WindowId window) {
    Bool bounding = False, clip = False;
    int bx = 0, by = 0, cx = 0, cy = 0;
    unsigned bw = 0, bh = 0, cw = 0, ch = 0;
    return XShapeQueryExtents(display_, window, &bounding, &bx, &by, &bw, &bh, &clip, &cx, &cy, &cw, &ch) && bounding;
}

// Goes down one level per turn, asking which child of the current window holds the point. The
// point stays in root coordinates throughout, as each call translates from the root. If a window
// vanishes on the way, the last one reached is the answer; bare root gives 0.
WindowId XClient::windowAt(int x, int y) {
    Window current = root_;
    for (;;) {
        Window child = 0;
        int cx = 0, cy = 0;
        if (!XTranslateCoordinates(display_, root_, current, x, y, &cx, &cy, &child) || !child) break;
        current = child;
    }
    return current == root_ ? 0 : current;
}

// Gives 0 for the root, which has no parent, and for a window that is gone. The child list comes
// along unasked and still has to be freed.
WindowId XClient::parent(WindowId window) {
    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display_, window, &rootReturn, &parent, &children, &count)) return 0;
    if (children) XFree(children);
    return parent;
}

WindowId XClient::focus() {
    Window f = 0;
    int revert = 0;
    XGetInputFocus(display_, &f, &revert);
    // PointerRoot is a special value and not a window id, so callers must not get it as one.
    return f == None || f == PointerRoot ? 0 : f;
}

void XClient::movePointer(int x, int y) { input().moveTo(x, y); }

std::pair<int, int> XClient::pointer() {
    Window r = 0, c = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    XQueryPointer(display_, root_, &r, &c, &rx, &ry, &wx, &wy, &mask);
    return {rx, ry};
}

void XClient::pressButton(int button) { input().button(button, true); }

void XClient::releaseButton(int button) { input().button(button, false); }

void XClient::click(int button) {
    pressButton(button);
    releaseButton(button);
}

void XClient::clickAt(int x, int y, int button) {
    // XTest presses a button wherever the pointer is, so the move has to come first.
    movePointer(x, y);
    click(button);
}

void XClient::keyDown(const std::string& keysym) { input().key(keysym, true); }

void XClient::keyUp(const std::string& keysym) { input().key(keysym, false); }

void XClient::pressKey(const std::string& keysym) {
    keyDown(keysym);
    keyUp(keysym);
}

// Returns 0 when the server gives no image, for example for a point off the root, which reads the
// same as black.
std::uint32_t XClient::pixel(int x, int y) {
    XImage* image = XGetImage(display_, root_, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return 0;
    const std::uint32_t rgb = rgbOf(image, 0, 0);
    XDestroyImage(image);
    return rgb;
}

Screenshot XClient::screenshot() {
    XWindowAttributes a{};
    XGetWindowAttributes(display_, root_, &a);
    Screenshot shot;
    XImage* image = XGetImage(display_, root_, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height),
                              AllPlanes, ZPixmap);
    // A failed capture returns the Screenshot as constructed, with its size and pixels not filled
    // in.
    if (!image) return shot;
    shot.width = a.width;
    shot.height = a.height;
    shot.pixels.resize(static_cast<std::size_t>(a.width) * a.height);
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) shot.pixels[static_cast<std::size_t>(y) * a.width + x] = rgbOf(image, x, y);
    XDestroyImage(image);
    return shot;
}

WindowId XClient::createWindow(int x, int y, int width, int height, std::uint32_t colour, bool overrideRedirect) {
    XSetWindowAttributes attributes{};
    attributes.override_redirect = overrideRedirect ? True : False;
    // The server paints the background pixel by itself, so the window shows its colour without an
    // event loop here to answer Expose events.
    attributes.background_pixel = pixelFor(display_, colour);
    const Window w =
        XCreateWindow(display_, root_, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                      CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(display_, w);
    XClearWindow(display_, w);
    sync();
    return w;
}

void XClient::destroyWindow(WindowId window) {
    XDestroyWindow(display_, window);
    sync();
}

void XClient::raise(WindowId window) {
    XRaiseWindow(display_, window);
    sync();
}

// Only asks: the program owning the window decides whether to close it, so it may still exist on
// return and callers have to wait for it to go.
void XClient::requestClose(WindowId window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window.
    XSendEvent(display_, window, False, NoEventMask, &event);
    sync();
}

void XClient::setWorkArea(int x, int y, int width, int height) {
    // Format 32 properties are passed to Xlib as C longs; an array of int would be misread where a
    // long has 64 bits.
    const long area[4] = {x, y, width, height};
    XChangeProperty(display_, root_, XInternAtom(display_, "_NET_WORKAREA", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(area), 4);
    sync();
}

void XClient::removeWorkArea() {
    XDeleteProperty(display_, root_, XInternAtom(display_, "_NET_WORKAREA", False));
    sync();
}

}  // namespace tobarin::e2e
