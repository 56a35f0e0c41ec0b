// What the desktop backend asks of the X server directly, where Qt has no call for it: the window
// tree under a point, the pointer and the keyboard focus; the window manager's hints and the
// shapes have classes of their own on the same connection (X11WindowManager, X11Shapes). It runs on an
// Xlib connection of its own, so that its requests and errors never mix with Qt's. No Xlib type
// leaks out of this header: the X headers' macros clash with Qt's.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/backends/Backend.h"
#include "platform/base/Image.h"

struct _XDisplay;
struct xcb_connection_t;

namespace tobarin {

// An X window id (an XID; ids fit in 29 bits, so they also fit a HWND).
using XWindow = unsigned long;

class X11Compositor;
class X11ScreenCapture;
class X11Shapes;
class X11WindowManager;

class X11Services {
public:
    // Opens the display named by $DISPLAY; nullptr when there is none.
    static std::unique_ptr<X11Services> open();
    // Opens it on a thread of its own and asks there, in one go, what the first windows will ask
    // (the extensions, the compositor's owner and the atoms): the connection's set-up and those
    // round trips then pass while Qt starts, instead of one after the other on the way to the
    // first window. It reads the environment ($DISPLAY, the authority file's name) as it connects:
    // whatever the caller sets there comes before.
    static std::future<std::unique_ptr<X11Services>> openBeside();
    ~X11Services();
    X11Services(const X11Services&) = delete;
    X11Services& operator=(const X11Services&) = delete;

    // Replaces the process's Xlib error handler with one that lets a failed request pass (a foreign
    // window that vanished while we looked at it gives BadWindow; that is not fatal).
    static void installTolerantErrorHandler();

    // The connection Qt draws through. syncPeer() waits until the server has carried out every
    // request Qt sent so far, so that what we query next already sees Qt's windows as they are.
    // When Qt has sent nothing since the last wait, it returns at once: a round trip on Qt's
    // connection wakes Qt's reader thread and then ours, the dearest request we make.
    void setPeer(xcb_connection_t* qtConnection);
    void syncPeer();
    // The number of the last request sent on Qt's connection, 0 when unknown; costs no round trip.
    std::uint64_t peerRequestsSent();
    // Qt has had the server's answer to its request number `request`: the server has carried out
    // everything Qt sent up to it, and syncPeer need not ask while Qt sends nothing more.
    void peerAnswered(std::uint64_t request);
    void flush();

    XWindow root() const { return root_; }
    // The connection itself, for the backend's own windows (x11/ only: Xlib types stay there).
    _XDisplay* display() const { return display_; }
    // Windows changed through display() (the backend's own windows): the pointer's answer may be stale.
    void windowsChanged() { forgetPointerChild(); }
    // Where the pointer is. In the same round trip it asks, for each window the last descent from
    // the pointer went through, what the descent and the parent walk will ask of it next (the
    // child at that point, the parent): while the pointer stays where it was, the walk that
    // follows costs no round trip of its own. These answers are used for kWalkAnswersLife at
    // most, and not at all once the windows may have changed.
    PixelPoint pointer();
    // The deepest mapped window that holds the screen point; shapes are honoured by the server.
    // 0 when the point is off the screen. With fromPointer, and the point being where pointer()
    // last found the pointer, the descent starts at the root's child that answer named (the
    // server finds it as the window translation does), unless the windows may have changed since.
    XWindow deepestWindowAt(int x, int y, bool fromPointer = false);
    // The parent, or 0 at a top-level client: one whose parent is the root, or that carries
    // WM_STATE (a window manager's frame is not a parent of its client).
    XWindow parentOf(XWindow window);

    // How long the answers asked for with the pointer stand for the windows as they are.
    static constexpr std::chrono::milliseconds kWalkAnswersLife{2};
    // How many windows of a descent the next pointer() asks about (a game window is one to three deep).
    static constexpr std::size_t kDescentKept = 8;
    // The child of the root that holds the window (a client's frame under a window manager).
    XWindow rootChildOf(XWindow window);
    void setPointerVisible(bool visible);

    // The window holding the keyboard focus; 0 for none or PointerRoot.
    XWindow inputFocus();
    // Makes the window the active one: through the window manager when it has _NET_ACTIVE_WINDOW
    // and manages the window, else by raising it and giving it the keyboard focus. The request
    // carries the server's current time, so that it is never older than the focus it replaces.
    void activate(XWindow window);

    // The window manager's hints, and the shapes Qt cannot set, on this connection.
    X11WindowManager& windowManager() { return *windowManager_; }
    X11Shapes& shapes() { return *shapes_; }

    // Stacking among the children of the root, bottom to top.
    std::vector<XWindow> stackingOrder();
    void restackBelow(XWindow window, XWindow sibling);
    void raise(XWindow window);

    // The root window's size, kept from its ConfigureNotify events: no round trip.
    PixelPoint screenSize();

    // A picture of the whole screen (the root window), alpha FF; whileFilled as in
    // X11ScreenCapture::capture.
    bool captureScreen(Image& out, const std::function<void(const Image&)>& whileFilled = {});
    // The compositing manager, if one runs, on this connection.
    X11Compositor& compositor() { return *compositor_; }

private:
    explicit X11Services(_XDisplay* display);
    // Asks what the launcher's and the balloon's way to the screen asks of this connection, so
    // that the answers are cached when it does (see openBeside).
    void askStartUpQuestions();
    unsigned long atom(const char* name);
    // Whether Qt has sent nothing since its connection was last settled; costs no round trip.
    bool peerQuiet();
    void forgetPointerChild() { pointerChildUsable_ = false; }
    // What pointer() asked about one window of the last descent, if its answers still stand.
    struct WalkAnswer {
        XWindow window = 0;
        bool translated = false;  // the point's translation into it succeeded
        XWindow childAt = 0;      // its mapped child holding the point
        bool treeRead = false;    // its tree was read
        XWindow parent = 0;
    };
    const WalkAnswer* walkAnswer(XWindow window) const;

    _XDisplay* display_ = nullptr;
    xcb_connection_t* peer_ = nullptr;
    // The sequence number of our last wait on Qt's connection.
    unsigned peerSettled_ = 0;
    bool peerSettledKnown_ = false;
    XWindow root_ = 0;
    PixelPoint rootSize_{};
    bool rootSizeKnown_ = false;
    // The last pointer() answer's root child, while no window can have changed since.
    PixelPoint pointerAt_{};
    XWindow pointerChild_ = 0;
    bool pointerChildUsable_ = false;
    // The windows the last descent from the pointer went through, the root's child first, and the
    // point it descended at: what the next pointer() asks about.
    std::vector<XWindow> descentPath_;
    PixelPoint descentAt_{};
    // The answers the last pointer() got for descentPath_, at walkAnswersAt_ (the point) and
    // walkAnswersTime_; they stand while pointerChildUsable_ does.
    std::vector<WalkAnswer> walkAnswers_;
    PixelPoint walkAnswersAt_{};
    std::chrono::steady_clock::time_point walkAnswersTime_{};
    std::unique_ptr<X11ScreenCapture> capture_;
    std::unique_ptr<X11Compositor> compositor_;
    std::unique_ptr<X11WindowManager> windowManager_;
    std::unique_ptr<X11Shapes> shapes_;
};

}  // namespace tobarin
