/*
 * Places where windows vanished go into two regions: parts still waiting for a repaint, and
 * everything noted since the watch began. Raw damage events on the root window wear down the
 * first, while hits on the second keep restarting a quiet period. Noting a place starts the watch;
 * the non-blocking collect or the blocking wait ends it and frees both regions. Events are picked
 * from the connection's queue by type, so the XFixes and DAMAGE readers do not take each other's.
 */
#include "platform/backends/qt/x11/X11Compositor.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/shape.h>
#include <poll.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tobarin {

namespace {

using Clock = std::chrono::steady_clock;

// After its last repaint of a noted place the compositor is taken to be done once it has left the
// place alone this long: a few frames. A fade-out repaints the place step after step; on a busy
// machine the steps come later, so the quiet needed grows with the longest gap seen between them.
constexpr auto kQuietAfterRepaint = std::chrono::milliseconds(40);
constexpr int kQuietGapsPerStep = 3;

}  // namespace

X11Compositor::X11Compositor(Display* display) : display_(display) {}

// The display must still be open here, because ending a watch sends requests on it.
X11Compositor::~X11Compositor() { stopWatching(); }

bool X11Compositor::compositorRunning() {
    // Stays negative where XFixes is missing, so there each call comes through here and asks the
    // server for the owner again.
    if (fixesEventBase_ < 0) {
        const std::string name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display_));
        compositorSelection_ = XInternAtom(display_, name.c_str(), False);
        int eventBase = 0, errorBase = 0;
        const bool follow = XFixesQueryExtension(display_, &eventBase, &errorBase);
        // Selected before the owner is read, so that no change in between goes unseen.
        if (follow)
            XFixesSelectSelectionInput(display_, DefaultRootWindow(display_), compositorSelection_,
                                       XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask |
                                           XFixesSelectionClientCloseNotifyMask);
        compositorOwned_ = XGetSelectionOwner(display_, compositorSelection_) != None;
        if (follow) fixesEventBase_ = eventBase;
        return compositorOwned_;
    }
    XEvent event;
    // Several changes may be queued, and the last one for this selection decides. A destroyed
    // owner window or a closed client arrives with another subtype and so counts as no owner.
    while (XCheckTypedEvent(display_, fixesEventBase_ + XFixesSelectionNotify, &event)) {
        const auto& change = reinterpret_cast<const XFixesSelectionNotifyEvent&>(event);
        if (change.selection == compositorSelection_)
            compositorOwned_ = change.subtype == XFixesSetSelectionOwnerNotify && change.owner != None;
    }
    return compositorOwned_;
}

bool X11Compositor::isXWayland(bool outputsNamedXWayland) {
    if (xwaylandExtension_ < 0) {
        int opcode = 0, event = 0, error = 0;
        xwaylandExtension_ = XQueryExtension(display_, "XWAYLAND", &opcode, &event, &error) ? 1 : 0;
    }
    return outputsNamedXWayland || xwaylandExtension_ == 1;
}

void X11Compositor::setShape(unsigned long window, const tobarin::Region* shape, bool alsoBounding) {
    std::vector<XRectangle> rects;
    if (shape)
        for (const Rect& r : shape->rects())
            rects.push_back({static_cast<short>(r.left), static_cast<short>(r.top),
                             static_cast<unsigned short>(r.right - r.left),
                             static_cast<unsigned short>(r.bottom - r.top)});
    for (const int kind : {ShapeInput, ShapeBounding}) {
        // A null shape resets both kinds to the whole window. With a shape but without
        // alsoBounding the bounding kind is still reset, so one set earlier does not linger. An
        // empty region is not null: it sends zero rectangles, and the window then takes no pointer
        // input at all. YXBanded promises the server that rects() come sorted in bands.
        if (!shape || (kind == ShapeBounding && !alsoBounding))
            XShapeCombineMask(display_, window, kind, 0, 0, None, ShapeSet);
        else
            XShapeCombineRectangles(display_, window, kind, 0, 0, rects.data(), static_cast<int>(rects.size()),
                                    ShapeSet, YXBanded);
    }
    XSync(display_, False);
}

void X11Compositor::suppressShadow(unsigned long window) {
    // Xlib reads format 32 property data as an array of long, even where long has 64 bits, so the
    // value must not be a 32-bit integer.
    const unsigned long off = 0;
    XChangeProperty(display_, window, XInternAtom(display_, "_COMPTON_SHADOW", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&off), 1);
    XFlush(display_);
}

bool X11Compositor::damageAvailable() {
    if (damageEventBase_ == -1) {
        int eventBase = 0, errorBase = 0;
        damageEventBase_ = XDamageQueryExtension(display_, &eventBase, &errorBase) ? eventBase : -2;
    }
    return damageEventBase_ >= 0;
}

void X11Compositor::startWatching() {
    // A watch already running is kept, so places noted later join it together with its timings.
    if (damage_) return;
    // Every rectangle drawn onto the screen, the compositor's output included, as its own event.
    damage_ = XDamageCreate(display_, DefaultRootWindow(display_), XDamageReportRawRectangles);
    pending_ = XCreateRegion();
    noted_ = XCreateRegion();
    // The zero time means no touch yet, so the first repaint measures no gap.
    lastTouched_ = {};
    longestGap_ = {};
}

void X11Compositor::stopWatching() {
    if (!damage_) return;
    XDamageDestroy(display_, damage_);
    // Brings in the events sent before the destroy took effect. They are thrown away below, or the
    // next watch would take these old repaints for new ones.
    XSync(display_, False);
    XEvent event;
    while (XCheckTypedEvent(display_, damageEventBase_ + XDamageNotify, &event)) {}
    XDestroyRegion(pending_);
    XDestroyRegion(noted_);
    damage_ = 0;
    pending_ = noted_ = nullptr;
}

void X11Compositor::noteWindowLeft(const Rect& area) {
    // An empty or inverted area would wrap to a huge size in the unsigned fields below.
    if (area.right <= area.left || area.bottom <= area.top) return;
    if (!damageAvailable() || !compositorRunning()) return;
    startWatching();
    XRectangle r{static_cast<short>(area.left), static_cast<short>(area.top),
                 static_cast<unsigned short>(area.right - area.left),
                 static_cast<unsigned short>(area.bottom - area.top)};
    // A place noted a second time waits again, even if it was repainted in between.
    XUnionRectWithRegion(&r, pending_, pending_);
    XUnionRectWithRegion(&r, noted_, noted_);
    lastLeft_ = Clock::now();
    // The watch must exist before the window goes: the caller unmaps it on another connection.
    XSync(display_, False);
}

// Needs a running watch, since both regions are null without one; the two callers check damage_
// first.
bool X11Compositor::takeDamage() {
    bool touched = false;
    XEvent event;
    while (XCheckTypedEvent(display_, damageEventBase_ + XDamageNotify, &event)) {
        const auto& notify = reinterpret_cast<const XDamageNotifyEvent&>(event);
        XRectangle r = notify.area;
        // Tested against noted_, not pending_: later steps of a fade over a place already
        // repainted must still restart the quiet period.
        if (XRectInRegion(noted_, r.x, r.y, r.width, r.height) == RectangleOut) continue;
        touched = true;
        _XRegion* drawn = XCreateRegion();
        XUnionRectWithRegion(&r, drawn, drawn);
        // Repaints may come in pieces: of a place spanning x 0 to 100, an event over 0 to 60
        // leaves 60 to 100 pending.
        XSubtractRegion(pending_, drawn, pending_);
        XDestroyRegion(drawn);
    }
    if (touched) {
        const auto now = Clock::now();
        // All events read in one call count as a single touch, so gaps are measured between calls
        // that found something.
        if (lastTouched_ != Clock::time_point{})
            longestGap_ =
                std::max(longestGap_, std::chrono::duration_cast<std::chrono::milliseconds>(now - lastTouched_));
        lastTouched_ = now;
    }
    return touched;
}

std::chrono::milliseconds X11Compositor::quietNeeded() const {
    // A longest gap of 30 ms asks for 90 ms of quiet; with 10 ms the product is only 30, and the
    // floor of 40 ms holds.
    return std::max<std::chrono::milliseconds>(kQuietAfterRepaint, longestGap_ * kQuietGapsPerStep);
}

void X11Compositor::collectRepaints() {
    if (!damage_) return;
    takeDamage();
    const auto now = Clock::now();
    if (XEmptyRegion(pending_) && now - lastTouched_ >= quietNeeded()) stopWatching();
}

void X11Compositor::waitForRepaints(std::chrono::milliseconds maxWait) {
    if (!damage_) return;
    // Counted from the last noted window, not from this call: with maxWait 500 ms and a window
    // that left 200 ms ago, at most about 300 ms remain.
    const auto deadline = lastLeft_ + maxWait;
    for (;;) {
        takeDamage();
        const auto now = Clock::now();
        if (now >= deadline) break;
        auto until = deadline;
        if (XEmptyRegion(pending_)) {
            const auto quiet = quietNeeded();
            if (now - lastTouched_ >= quiet) break;
            // Everything is repainted, so sleep only until the quiet period would be complete; a
            // new touch moves that moment on the next round.
            until = std::min(deadline, lastTouched_ + quiet);
        }
        XFlush(display_);
        pollfd fd{ConnectionNumber(display_), POLLIN, 0};
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count();
        // The cast to milliseconds rounds down, and a timeout of 0 would make the last fraction a
        // busy loop.
        poll(&fd, 1, static_cast<int>(std::max<long long>(1, ms)));
    }
    // Reached on timeout too: places never repainted are given up.
    stopWatching();
}

}  // namespace tobarin
