// An in-memory window system: deterministic, driven and inspected by tests. Windows have no
// frames (a window is its client area), time only moves when slept, input arrives only when a
// test sends it, and modal boxes are answered by scripts the test supplies.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/backends/Backend.h"

namespace tobarin {

// Thrown by SimBackend::endProgram. Deliberately not a std::exception, so that a handler's
// catch (const std::exception&) does not swallow the end of the program.
struct ProgramEnded {};

struct SimWindow {
    HWND id = 0;
    WindowKind kind = WindowKind::Frameless;
    HWND parent = 0;              // children only
    Rect geometry;                // client px: on screen for top-levels, in the parent's client area for children
    std::optional<Region> shape;  // in client px; none: the whole client rect
    bool visible = false;
    std::string caption;
    bool topmost = false;
    bool foreign = false;           // another program's window: input to it is not reported
    bool destroyedOutside = false;  // another program destroyed it: it never shows again
    Image pixels;                   // last presented
    Picture icon;
    std::vector<HWND> children;  // bottom to top (creation order)
};

struct MessageBoxCall {
    std::string text, title;
    int style = vbOKOnly;
    bool operator==(const MessageBoxCall&) const = default;
};

struct PopupMenuCall {
    std::vector<MenuEntry> entries;
    PixelPoint point;
};

class SimBackend : public Backend {
public:
    SimBackend();

    // ---- Backend -------------------------------------------------------------------------
    void setEventSink(BackendEvents* sink) override { sink_ = sink; }

    HWND createWindow(const WindowOptions& options) override;
    void destroyWindow(HWND window) override;
    void setWindowGeometry(HWND window, const Rect& clientPx) override;
    bool setWindowShape(HWND window, const Region* shape) override;
    void setWindowVisible(HWND window, bool visible) override;
    void setWindowCaption(HWND window, const std::string& caption) override;
    void setWindowTopmost(HWND window) override;
    void presentWindow(HWND window, std::shared_ptr<const Image> pixels) override;
    using Backend::presentWindow;

    PixelPoint cursorPos() override { return cursor_; }
    void setPointerVisible(bool visible) override;
    HWND windowFromPoint(PixelPoint screenPx) override;
    HWND parentOf(HWND window) override;
    HWND foregroundWindow() override { return foreground_; }
    void setForegroundWindow(HWND window) override;

    ScreenMetrics screenMetrics() override { return screen_; }

    void pressPrintScreen() override;
    void clearClipboard() override { clipboard.reset(); }
    Picture clipboardBitmap() override { return clipboard; }
    std::string screenCaptureError() override { return printScreenFailure; }

    int textWidthPx(const FontSpec& font, const std::string& utf8) override;
    void drawText(Image& target, const Region* clip, int x, int y, const FontSpec& font, std::uint32_t pixel,
                  const std::string& utf8) override;

    int startTimer(int intervalMs) override;
    void stopTimer(int timerId) override;
    void processPendingEvents() override;
    void sleepMs(int ms) override;
    void runLoopUntil(const std::function<bool()>& done) override;
    int messageBox(const std::string& text, const std::string& title, int style) override;
    int popupMenu(const std::vector<MenuEntry>& entries, PixelPoint screenPx) override;
    [[noreturn]] void endProgram() override;

    std::string executablePath() override { return exePath; }

    // ---- Screen ------------------------------------------------------------------------
    // 1024 x 768 px at 15 twips per pixel, a 23 px caption bar and a 30 px taskbar by default.
    static ScreenMetrics defaultScreen();
    void setScreen(const ScreenMetrics& metrics) { screen_ = metrics; }

    // ---- Windows -----------------------------------------------------------------------
    const SimWindow* window(HWND window) const;               // nullptr when there is no such window
    std::vector<HWND> stacking() const { return stacking_; }  // top-level windows, bottom to top
    const Image& pixels(HWND window) const;                   // what it last presented
    std::optional<Rect> screenRect(HWND window) const;        // client rect in screen px
    HWND topLevelOf(HWND window) const;                       // itself for a top-level; 0 when unknown
    // A visible window of another program: a topmost top-level above all others when parent
    // is 0, otherwise a child of parent (in parent's client px).
    HWND addForeignWindow(const Rect& px, HWND parent = 0);
    void setForeground(HWND window) { foreground_ = window; }  // no raising; 0 allowed
    // When set and true for a window, setWindowShape refuses that window's shape.
    std::function<bool(HWND)> refusesShape;

    // ---- Pointer -----------------------------------------------------------------------
    void setCursorPos(PixelPoint screenPx) { cursor_ = screenPx; }
    bool pointerVisible() const { return pointerShowCalls - pointerHideCalls >= 0; }
    int pointerHideCalls = 0, pointerShowCalls = 0;

    // ---- Input -------------------------------------------------------------------------
    // Delivered at once. A click moves the pointer there and reports a mouse-down to the
    // window under it, in that window's client px; on a foreign window or none it does nothing.
    void click(PixelPoint screenPx, int button = vbLeftButton, int shift = 0);
    void requestClose(HWND window);
    // Another program destroys a top-level window of the game: it leaves the screen and the core
    // hears of it; its record stays (hidden) until the core destroys the window itself.
    void destroyFromOutside(HWND window);
    void pressKey(HWND window, int key);
    void tick();        // fires every active timer once, in start order
    void startAgain();  // the program is started a second time while this one runs
    // Delivered at the next processPendingEvents or loop pass.
    void queueClick(PixelPoint screenPx, int button = vbLeftButton, int shift = 0);
    void queueClose(HWND window);
    void queueKey(HWND window, int key);
    void queueTick();
    std::size_t queuedEvents() const { return queue_.size(); }

    // ---- Timers ------------------------------------------------------------------------
    std::vector<int> activeTimers() const;  // in start order
    int timerInterval(int timerId) const;   // 0 unless active

    // ---- Clipboard ---------------------------------------------------------------------
    Picture clipboard;
    bool printScreenTaken = false;   // another program takes the key: nothing reaches the clipboard
    int printScreenCount = 0;        // every press, taken or not
    std::string printScreenFailure;  // the screen cannot be read, for this reason: nothing reaches the clipboard
    std::uint32_t desktopPixel = 0xFF008080u;    // the desktop behind all windows
    std::uint32_t unpaintedPixel = 0xFFFFFFFFu;  // window area its presented pixels do not cover
    Image composeScreen() const;                 // what the screen shows now

    // ---- Time and loops ----------------------------------------------------------------
    long long clockMs = 0;
    std::vector<int> sleeps;
    int processCount = 0;  // processPendingEvents calls
    int modalLoops = 0;    // runLoopUntil calls
    // Called by runLoopUntil on each pass that leaves the loop unfinished; plays the user.
    std::function<void(SimBackend&)> modalScript;

    // ---- Modal boxes and menus ---------------------------------------------------------
    std::vector<MessageBoxCall> messageBoxes;
    std::function<int(const MessageBoxCall&)> answerMessageBox;  // unset: a box is a test failure
    std::vector<PopupMenuCall> popupMenus;
    std::function<int(const std::vector<MenuEntry>&)> choosePopupItem;  // unset: closed (-1)

    // ---- Program -----------------------------------------------------------------------
    bool ended = false;
    std::string exePath = "/opt/tobarin/tobarin";

private:
    struct QueuedEvent {
        enum class Type { Click, Close, Key, Tick } type = Type::Tick;
        PixelPoint point{};
        HWND window = 0;
        int button = 0, shift = 0, key = 0;
        std::uint64_t seq = 0;
    };
    struct TimerState {
        int id;
        int intervalMs;
    };

    SimWindow& live(HWND window);  // throws std::logic_error for an unknown handle
    void raise(HWND topLevel);
    void destroyTree(HWND window);
    HWND hitTest(HWND window, int localX, int localY) const;
    void paintTree(Image& screen, const SimWindow& w, int originX, int originY, const std::vector<Rect>& clip) const;
    void enqueue(QueuedEvent event);
    void deliver(const QueuedEvent& event);
    void deliverClick(PixelPoint screenPx, int button, int shift);
    bool deliverPass();  // true when it delivered anything

    BackendEvents* sink_ = nullptr;
    ScreenMetrics screen_;
    std::map<HWND, SimWindow> windows_;
    std::vector<HWND> stacking_;
    HWND nextHandle_ = 0x1000;
    HWND foreground_ = 0;
    PixelPoint cursor_;
    std::vector<TimerState> timers_;
    int nextTimer_ = 1;
    std::deque<QueuedEvent> queue_;
    std::uint64_t nextSeq_ = 0;
    std::uint64_t activity_ = 0;  // grows with every event queued or delivered
};

}  // namespace tobarin
