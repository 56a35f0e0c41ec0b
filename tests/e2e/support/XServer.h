// Support for end-to-end tests on a real X server: a private Xvfb for each test process (from the
// shared X harness), a client that looks at the server's windows and drives the pointer and
// keyboard through XTest, screenshots, and waiting for a condition with a deadline. No Xlib type
// appears here.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "ProgramCopy.h"
#include "XTestInput.h"
#include "XvfbServer.h"
#include "platform/base/Region.h"

struct _XDisplay;

namespace tobarin::e2e {

// An X window id.
using WindowId = unsigned long;

struct WindowGeometry {
    int x = 0, y = 0, width = 0, height = 0;  // x, y on the root window
    bool operator==(const WindowGeometry&) const = default;
};

// The shared X harness (tests/xharness), under the names the tests use.
using xharness::ChildProcess;
using xharness::onPath;
using xharness::ProgramCopy;
using xharness::Screenshot;
using xharness::XvfbServer;

// A connection of the test's own to the X server. Use one per thread.
class XClient {
public:
    explicit XClient(const std::string& display);
    ~XClient();
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    bool connected() const { return display_ != nullptr; }
    WindowId root() const { return root_; }

    // The children of the root, bottom to top; with mappedOnly, the mapped ones.
    std::vector<WindowId> topLevelWindows(bool mappedOnly = true);
    // A window's children, bottom to top, mapped or not.
    std::vector<WindowId> children(WindowId window);
    // Windows anywhere in the tree whose WM_NAME (or _NET_WM_NAME) is name, mapped ones only.
    std::vector<WindowId> findWindowsByName(const std::string& name);
    std::string name(WindowId window);
    bool isMapped(WindowId window);
    bool isOverrideRedirect(WindowId window);
    std::optional<WindowGeometry> geometry(WindowId window);
    // The names in an ATOM-list property such as _NET_WM_STATE; whether a property exists at all.
    std::vector<std::string> atomNames(WindowId window, const std::string& property);
    bool hasProperty(WindowId window, const std::string& property);
    // The X bounding shape in window coordinates: the whole window when it has no shape.
    std::vector<Rect> boundingShape(WindowId window);
    bool isShaped(WindowId window);
    // The deepest mapped window holding the root point (the server honours shapes).
    WindowId windowAt(int x, int y);
    WindowId parent(WindowId window);
    // The keyboard focus window; 0 for none or PointerRoot.
    WindowId focus();

    // Pointer and keyboard through XTest. Keys by their keysym names: "Return", "Escape", "Down", "a".
    void movePointer(int x, int y);
    std::pair<int, int> pointer();
    void pressButton(int button);
    void releaseButton(int button);
    void click(int button = 1);
    void clickAt(int x, int y, int button = 1);
    void keyDown(const std::string& keysym);
    void keyUp(const std::string& keysym);
    void pressKey(const std::string& keysym);

    // Pixels of the root window as 0xRRGGBB.
    std::uint32_t pixel(int x, int y);
    Screenshot screenshot();

    // A plain window of our own, filled with colour, mapped and raised. Override-redirect by
    // default, so that it lies above the other windows and no window manager moves it.
    WindowId createWindow(int x, int y, int width, int height, std::uint32_t colour, bool overrideRedirect = true);
    void destroyWindow(WindowId window);
    void raise(WindowId window);

    // What a window manager would do: ask the window to close (WM_DELETE_WINDOW), and publish the
    // work area (_NET_WORKAREA on the root; removeWorkArea takes it away again).
    void requestClose(WindowId window);
    void setWorkArea(int x, int y, int width, int height);
    void removeWorkArea();

    // The owner of a selection ("CLIPBOARD"), 0 for none; taking it for a window of ours, as a
    // program does that copies something.
    WindowId selectionOwner(const std::string& selection);
    void takeSelection(const std::string& selection, WindowId window);

    // Waits until the server has carried out everything this client sent.
    void sync();

private:
    xharness::XTestInput input();
    _XDisplay* display_ = nullptr;
    WindowId root_ = 0;
};

// Saves the screenshot as <name>.png in the folder named by $TOBARIN_E2E_SHOTS, when it is set;
// returns the path written, or "" when nothing was asked for or the write failed.
std::string saveShotIfAsked(const Screenshot& shot, const std::string& name);

// Polls the condition every 20 ms until it holds; false when the deadline passes first. A timeout
// is a failure of the test, not a measurement.
bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout = std::chrono::seconds(10));

}  // namespace tobarin::e2e
