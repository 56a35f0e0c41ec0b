// The native window system under the toolkit. The core owns every form semantic, geometry in
// twips, drawing surfaces and regions; a backend only creates and shapes windows, shows their
// pixels, reports input and runs loops. Every backend implements all of it but what has a default
// here (the capture's failure in words, a second start of the program).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Image.h"
#include "platform/base/Region.h"
#include "platform/base/WinTypes.h"

namespace tobarin {

struct PixelPoint {
    std::int32_t x = 0, y = 0;
    bool operator==(const PixelPoint&) const = default;
};

enum class WindowKind {
    Frameless,  // a top-level window without border or caption, not in the taskbar, no owner
    Dialog,     // a top-level fixed dialog with a caption and a close button, not in the taskbar
    Child,      // a native child window inside `parent`'s client area
};

struct WindowOptions {
    WindowKind kind = WindowKind::Frameless;
    HWND parent = 0;      // Child only
    std::string caption;  // Dialog only shows it
    Rect geometry;        // pixels: the client area, on screen or in the parent's client area
    Picture icon;         // Dialog only; may be null
};

// Everything the backend reports. The core implements it; calls arrive on the GUI thread
// from inside the backend's loops (runLoopUntil, processPendingEvents, and those of messageBox and
// popupMenu), never from sleepMs.
class BackendEvents {
public:
    virtual ~BackendEvents() = default;
    // A button went down over `window`; x, y are pixels in its client area. button is
    // vbLeftButton, vbRightButton or vbMiddleButton; shift is a bit set (1 shift, 2 ctrl, 4 alt).
    virtual void mouseDown(HWND window, int button, int shift, int x, int y) = 0;
    // The system or the user asked the top-level `window` to close.
    virtual void closeRequested(HWND window) = 0;
    // Another program destroyed the top-level `window`: it is gone from the screen for good and
    // counts as closed. A backend that cannot tell never reports it.
    virtual void windowDestroyed(HWND /*window*/) {}
    // A key went down while `window` had the keyboard focus. key: Key::Return, Key::Escape, ...
    virtual void keyDown(HWND window, int key) = 0;
    // A timer started with startTimer is due.
    virtual void timerFired(int timerId) = 0;
    // The program was started again while this one runs; the new start has ended itself.
    // A backend that cannot tell never reports it.
    virtual void startedAgain() {}
};

namespace Key {
constexpr int Return = 13;
constexpr int Escape = 27;
constexpr int Space = 32;
}  // namespace Key

struct ScreenMetrics {
    int widthPx = 0, heightPx = 0;
    double twipsPerPixelX = 15, twipsPerPixelY = 15;
    int fullScreenClientHeightPx = 0;  // SM_CYFULLSCREEN: work area height less one caption bar
    int captionHeightPx = 0;           // SM_CYCAPTION
    int workAreaTopPx = 0;             // the top of SPI_GETWORKAREA: below a panel at the screen's top
    // The screen's device pixels per pixel of the game, a whole factor: the desktop's scale
    // rounded (1 at 96 and 120 DPI, 2 at 144 to 192, 3 at 240). Every size above is in the
    // game's pixels; drawing surfaces hold deviceScale x deviceScale device pixels per pixel.
    int deviceScale = 1;
};

struct FontSpec {
    std::string name;
    double sizePt = 8.25;
    bool bold = false;
    // Device pixels per pixel of the game on the surface the text goes to: the font is that many
    // times its pixel size at 96 DPI, and widths are in those device pixels.
    int deviceScale = 1;
    bool operator==(const FontSpec&) const = default;
};

struct MenuEntry {
    std::string caption;  // "-" is a separator
    bool enabled = true;
};

class Backend {
public:
    virtual ~Backend() = default;

    virtual void setEventSink(BackendEvents* sink) = 0;

    // Windows. Handles are the backend's own, non-zero, unique while the window lives.
    virtual HWND createWindow(const WindowOptions& options) = 0;
    virtual void destroyWindow(HWND window) = 0;
    virtual void setWindowGeometry(HWND window, const Rect& clientPx) = 0;
    // nullptr removes the shape. False when the window refuses it.
    virtual bool setWindowShape(HWND window, const Region* shape) = 0;
    virtual void setWindowVisible(HWND window, bool visible) = 0;
    virtual void setWindowCaption(HWND window, const std::string& caption) = 0;
    virtual void setWindowTopmost(HWND window) = 0;
    // The window's whole client area as pixels: the image has the window's size times the
    // screen's deviceScale (its device pixels); alpha is ignored.
    // The backend may keep the image for as long as it likes; the core never changes it.
    virtual void presentWindow(HWND window, std::shared_ptr<const Image> pixels) = 0;
    void presentWindow(HWND window, const Image& pixels) {
        presentWindow(window, std::make_shared<const Image>(pixels));
    }

    // Pointer and windows under it.
    virtual PixelPoint cursorPos() = 0;
    virtual void setPointerVisible(bool visible) = 0;       // for the whole screen
    virtual HWND windowFromPoint(PixelPoint screenPx) = 0;  // deepest window, shapes honoured; 0 none
    virtual HWND parentOf(HWND window) = 0;                 // 0 for a top-level window
    virtual HWND foregroundWindow() = 0;
    virtual void setForegroundWindow(HWND window) = 0;

    // The screen.
    virtual ScreenMetrics screenMetrics() = 0;

    // Clipboard and the Print Screen key (a bitmap of the whole screen onto the clipboard).
    virtual void pressPrintScreen() = 0;
    virtual void clearClipboard() = 0;
    virtual Picture clipboardBitmap() = 0;  // null when the clipboard holds no bitmap
    // Why the last pressPrintScreen put no picture on the clipboard (no way to read the screen, a
    // refusal, a failure, a picture all black where that means a failed capture); "" when it put
    // one. The game then plays over its plain background, as when another program takes the key.
    virtual std::string screenCaptureError() { return {}; }
    // The same picture at the screen's device pixels, where the backend has it (the snapshot of
    // a scaled screen, which the game gets at its own pixels); null otherwise.
    virtual Picture devicePicture(const Picture& /*picture*/) { return nullptr; }

    // Fonts: widths in whole pixels of the font's deviceScale; text drawn with its cell's top-left
    // at x, y, inside clip, all in the target's pixels.
    virtual int textWidthPx(const FontSpec& font, const std::string& utf8) = 0;
    virtual void drawText(Image& target, const Region* clip, int x, int y, const FontSpec& font, std::uint32_t pixel,
                          const std::string& utf8) = 0;

    // Loops and time.
    virtual int startTimer(int intervalMs) = 0;  // returns an id > 0
    virtual void stopTimer(int timerId) = 0;
    virtual void processPendingEvents() = 0;  // one pass, then return
    virtual void sleepMs(int ms) = 0;         // blocks; nothing is dispatched
    // Runs the event loop until done() is true after a dispatched event.
    virtual void runLoopUntil(const std::function<bool()>& done) = 0;
    // Modal boxes. style is vbOKOnly or vbYesNo; answers vbOK, vbYes or vbNo.
    virtual int messageBox(const std::string& text, const std::string& title, int style) = 0;
    // Shows the entries at the screen point; returns the index chosen, or -1.
    virtual int popupMenu(const std::vector<MenuEntry>& entries, PixelPoint screenPx) = 0;
    // Ends the process at once; no handler runs afterwards.
    [[noreturn]] virtual void endProgram() = 0;

    // Where the executable lies: its full path.
    virtual std::string executablePath() = 0;
};

}  // namespace tobarin
