/*
 * Asks an X display whether a compositor runs, and paints its root window in one colour. Each
 * function opens and closes its own connection, so they share no state, and returns false if the
 * display cannot be opened.
 */
#include "XDesktop.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace tobarin::e2e {

bool compositorOwnsScreen(const std::string& display) {
    Display* d = XOpenDisplay(display.c_str());
    if (!d) return false;
    // A compositing manager owns the selection _NET_WM_CM_Sn of its screen n; only screen 0 is
    // asked about.
    const Window owner = XGetSelectionOwner(d, XInternAtom(d, "_NET_WM_CM_S0", False));
    XCloseDisplay(d);
    return owner != None;
}

bool setDesktopColour(const std::string& display, unsigned long rgb, int width, int height) {
    Display* d = XOpenDisplay(display.c_str());
    if (!d) return false;
    const Window root = DefaultRootWindow(d);
    const Pixmap pixmap = XCreatePixmap(d, root, static_cast<unsigned>(width), static_cast<unsigned>(height),
                                        static_cast<unsigned>(DefaultDepth(d, DefaultScreen(d))));
    GC gc = XCreateGC(d, pixmap, 0, nullptr);
    XSetForeground(d, gc, rgb);
    XFillRectangle(d, pixmap, gc, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XFreeGC(d, gc);
    for (const char* name : {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID"})
        XChangeProperty(d, root, XInternAtom(d, name, False), XA_PIXMAP, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&pixmap), 1);
    XSetWindowBackgroundPixmap(d, root, pixmap);
    XClearWindow(d, root);
    // Closing the connection would otherwise free the pixmap, leaving both root properties naming
    // a dead id.
    XSetCloseDownMode(d, RetainPermanent);
    XCloseDisplay(d);
    return true;
}

}  // namespace tobarin::e2e
