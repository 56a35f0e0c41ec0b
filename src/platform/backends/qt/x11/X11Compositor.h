// What the game must know of a compositing manager on the X display: whether one runs (it owns the
// _NET_WM_CM_S<screen> selection), whether the server is XWayland, the hints that keep compositors
// from drawing a shadow box around a shaped window, and a wait until the compositor has repainted
// the places where our windows disappeared (the screen read earlier still shows them).
// Runs on its own Xlib connection; no Xlib type leaks out of this header.
#pragma once

#include <chrono>

#include "platform/base/Region.h"

struct _XDisplay;
struct _XRegion;

namespace tobarin {

class X11Compositor {
public:
    explicit X11Compositor(_XDisplay* display);
    ~X11Compositor();
    X11Compositor(const X11Compositor&) = delete;
    X11Compositor& operator=(const X11Compositor&) = delete;

    // A compositing manager owns the screen's _NET_WM_CM_S<n> selection now. Asked of the server
    // once; after that XFixes reports every change of the owner, and no call waits on the server.
    bool compositorRunning();
    // The server is XWayland: it has the XWAYLAND extension (newer servers; asked once), or its
    // outputs carry XWayland's names (told by the caller, who knows the screens).
    bool isXWayland(bool outputsNamedXWayland);

    // The shape of a window drawn with alpha, in device pixels; null removes it. It is the input
    // shape only: a bounding shape would leave the pixels outside it unwritten, and a compositor
    // that draws the whole window (XWayland's does) shows whatever they hold. alsoBounding (no
    // compositor any more, where alpha 0 shows black) makes it the bounding shape as well.
    void setShape(unsigned long window, const tobarin::Region* shape, bool alsoBounding);

    // Asks compositors to draw no shadow for the window (_COMPTON_SHADOW 0, which picom and its
    // forebears honour); ARGB windows get none from xcompmgr anyway.
    void suppressShadow(unsigned long window);

    // One of our windows left the screen at that place (root pixels). While a compositor runs, the
    // screen keeps showing it until the compositor repaints there.
    void noteWindowLeft(const Rect& area);
    // Takes the repaints that arrived so far; stops watching once every noted place was repainted.
    void collectRepaints();
    // Waits until the compositor has repainted every noted place and then left it alone for a
    // few frames (a fading window is repainted step after step: a few of its steps), at most until
    // maxWait has passed since the last window left. Returns at once when nothing is noted.
    void waitForRepaints(std::chrono::milliseconds maxWait);

private:
    bool damageAvailable();
    void startWatching();
    void stopWatching();
    // Handles the queued damage events; true when one touched a noted place.
    bool takeDamage();
    std::chrono::milliseconds quietNeeded() const;

    _XDisplay* display_;
    unsigned long compositorSelection_ = 0;
    int fixesEventBase_ = -1;  // -1: the owner is not followed (not asked yet, or no XFixes)
    bool compositorOwned_ = false;
    int xwaylandExtension_ = -1;  // -1: not asked yet
    int damageEventBase_ = -1;    // -1: not asked yet; -2: the server has no DAMAGE
    unsigned long damage_ = 0;
    // Places still waiting for their repaint, and all places noted since watching started.
    _XRegion* pending_ = nullptr;
    _XRegion* noted_ = nullptr;
    std::chrono::steady_clock::time_point lastLeft_{};
    std::chrono::steady_clock::time_point lastTouched_{};
    std::chrono::milliseconds longestGap_{};
};

}  // namespace tobarin
