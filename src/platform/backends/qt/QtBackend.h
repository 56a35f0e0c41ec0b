// The game's window system on a Linux desktop: Qt 6 Widgets for windows, painting, fonts, the
// clipboard, dialogs and loops; X11Services for what Qt cannot do (the window under a point, its
// parents, hiding the pointer for the whole screen, the focus, a fast capture of the screen).
#pragma once

#include <QApplication>
#include <QObject>
#include <QPointer>
#include <chrono>
#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/backends/Backend.h"
#include "platform/backends/qt/QtFonts.h"
#include "platform/backends/qt/QtGameInstance.h"
#include "platform/backends/qt/QtStartUpPrefetch.h"
#include "platform/backends/qt/QtWindow.h"
#include "platform/backends/qt/x11/X11DirectWindow.h"
#include "platform/backends/qt/x11/X11DestroyWatch.h"
#include "platform/backends/qt/x11/X11DirectWindowEvents.h"
#include "platform/backends/qt/x11/X11Services.h"

namespace tobarin {

class QtBackend final : public Backend, private QtWindowHost {
public:
    QtBackend(std::unique_ptr<QApplication> app, std::unique_ptr<X11Services> x11);
    ~QtBackend() override;

    void setEventSink(BackendEvents* sink) override { sink_ = sink; }
    // The display's game selection, held for the whole run: later starts are reported as
    // startedAgain.
    void holdGameSelection(std::unique_ptr<X11GameSelection> selection);
    // The start's threads, waited for before the application object goes.
    void holdStartUpPrefetch(std::unique_ptr<QtStartUpPrefetch> prefetch) { prefetch_ = std::move(prefetch); }

    HWND createWindow(const WindowOptions& options) override;
    void destroyWindow(HWND window) override;
    void setWindowGeometry(HWND window, const Rect& clientPx) override;
    bool setWindowShape(HWND window, const Region* shape) override;
    void setWindowVisible(HWND window, bool visible) override;
    void setWindowCaption(HWND window, const std::string& caption) override;
    void setWindowTopmost(HWND window) override;
    void presentWindow(HWND window, std::shared_ptr<const Image> pixels) override;
    using Backend::presentWindow;

    PixelPoint cursorPos() override;
    void setPointerVisible(bool visible) override;
    HWND windowFromPoint(PixelPoint screenPx) override;
    HWND parentOf(HWND window) override;
    HWND foregroundWindow() override;
    void setForegroundWindow(HWND window) override;

    ScreenMetrics screenMetrics() override;

    void pressPrintScreen() override;
    void clearClipboard() override;
    Picture clipboardBitmap() override;
    std::string screenCaptureError() override { return captureError_; }
    Picture devicePicture(const Picture& picture) override;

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

    std::string executablePath() override;

private:
    class TimerHost;

    // QtWindowHost
    void windowMouseDown(QtWindow& window, int button, int shift, int x, int y) override;
    void windowCloseRequested(QtWindow& window) override;
    void windowKeyDown(QtWindow& window, int key) override;
    void windowGone(QtWindow& window) override;

    QtWindow* find(HWND window) const;
    // A frameless window over the whole screen (the game screen), and the child windows inside it,
    // are windows the backend makes itself, outside Qt (X11DirectWindow): the screen's picture is
    // the capture's shared segment, put from there, which Qt's backing store would copy and hold a
    // second time; and Qt would create each window with round trips of its own.
    bool wantsDirectWindow(const WindowOptions& options);
    // The game screen is the backend's own X window (not Qt's): no compositor draws the windows
    // with alpha and the desktop is not scaled.
    bool directGameScreen();
    HWND createDirectWindow(const WindowOptions& options);
    X11DirectWindow* findDirect(HWND window) const;
    void destroyDirectWindow(HWND window);
    void keepSpareScreen(HWND window);
    void dropSpareBoxes();
    std::unique_ptr<X11DirectWindow> takeSpare(HWND parent);
    void showDirect(X11DirectWindow& window);
    // The visible boxes inside a window that has just come on the screen, and theirs, mapped after
    // it (X11DirectWindow::mapWithParent), in the order they were made.
    void mapBoxesWithParent(HWND parent);
    void directButtonPressed(unsigned long window, int button, unsigned state, int x, int y);
    void destroyedOutside(unsigned long window);
    // One of the game's own frameless windows, shown (window-manager stacking keeps them below).
    bool isOwnFramelessShown(HWND window) const;
    bool isLive(const QtWindow& window) const;
    // Lets paints that Qt still holds reach the server, and waits until it has them.
    void flushToServer();
    void carryOutClipboardClear();
    // Puts shotBuffer_ on the clipboard as Qt's image of the same words.
    void putShotOnClipboard();
    void deleteRetiredWindows();
    void showTopLevel(QtWindow& window);
    // Raises the top-level window and gives it the keyboard.
    void bringToFront(QWidget& topLevel);
    // Puts the window above the game's own windows that bypass the window manager.
    void raiseAboveOwnWindows(QWidget& window);
    // After any of the game's windows came to the front: the topmost ones and an open message
    // box go back above it.
    void restoreAboveWindows();
    bool windowManagerRunning();
    // The screen as the player sees it, from the X server or, on XWayland, from KWin or the
    // desktop portal; false with captureError_ set (said on standard error once per run) when
    // there is none. whileFilled, where the picture is the X server's own words (no compositor),
    // runs while the server fills them (X11ScreenCapture::capture).
    bool takeSnapshot(Image& out, const std::function<void(const Image&)>& whileFilled = {});
    bool displayIsXWayland();
    // A compositor draws the windows: shaped ones then need alpha outside their shape.
    bool compositedDisplay();
    // A window drawn with alpha shows its shape through alpha and takes input through it.
    bool setTranslucentShape(QtWindow& window, const Region* shape);
    void applyTranslucentShape(QtWindow& window);
    // A compositor that stopped or started since: the windows drawn with alpha get their
    // bounding shapes back (alpha 0 shows black without one) or lose them again.
    void followCompositor();
    // Just mapped: makes a compositor that judged the window while it was unmapped judge it again.
    void settleShownTranslucent(QtWindow& window);
    // One of our top-level windows is about to leave the screen.
    void noteWindowLeaving(QtWindow& window);
    // The screen the game screen covers, where its message boxes open.
    QRect gameScreenArea();
    // A new event is being handled, or time passed: the pointer is asked for again.
    void forgetPointer() { pointerSampled_ = false; }
    bool pointerSampleFresh() const;

    std::unique_ptr<QApplication> app_;
    std::unique_ptr<X11Services> x11_;
    std::unique_ptr<TimerHost> timers_;
    std::unique_ptr<QtGameInstance> gameInstance_;
    std::unique_ptr<QtStartUpPrefetch> prefetch_;
    QtFonts fonts_;
    BackendEvents* sink_ = nullptr;
    std::unordered_map<HWND, QtWindow*> windows_;
    // Destroyed windows wait here, hidden, until none of their handlers is running any more.
    std::vector<QPointer<QtWindow>> retired_;
    std::vector<QPointer<QWidget>> aboveWindows_;

    struct DirectWindow {
        std::unique_ptr<X11DirectWindow> window;
        HWND parent = 0;         // 0 for the top-level one
        std::uint64_t made = 0;  // the order in which they were made
    };
    std::unordered_map<HWND, DirectWindow> direct_;
    std::uint64_t directMade_ = 0;
    // The last game screen, unmapped, and the windows that were inside it: the next game screen
    // and its boxes are these again, without the round trips that making them costs.
    std::unique_ptr<X11DirectWindow> spareScreen_;
    std::vector<std::unique_ptr<X11DirectWindow>> spareBoxes_;
    HWND spareBoxesOf_ = 0;                // the game screen that spareBoxes_ were inside
    std::unordered_set<HWND> directGone_;  // destroyed by another program, not yet by the core
    std::unique_ptr<X11DirectWindowEvents> directEvents_;
    bool directSupported_ = false;
    // Top-level windows that another program may destroy.
    std::unique_ptr<X11DestroyWatch> destroyWatch_;
    // The message box on the screen, and whether another program destroyed it.
    QPointer<QWidget> openBox_;
    bool openBoxDestroyed_ = false;

    // The pointer as last asked of the server. The core asks for x and y apart, and the tick then
    // asks for the window under it: one answer serves the whole handling of one event, for at
    // most kPointerSampleLife.
    PixelPoint pointerSample_{};
    PixelPoint devicePointer_{};  // the same, in the screen's device pixels
    std::chrono::steady_clock::time_point pointerSampledAt_{};
    bool pointerSampled_ = false;

    // The last Print Screen, kept as it was taken for as long as the clipboard is still ours: in
    // the game's pixels, and as captured (the same picture on an unscaled desktop).
    Picture printed_;
    Picture printedDevice_;
    std::shared_ptr<Image> shotBuffer_;
    unsigned clipboardChanges_ = 0;
    unsigned printedAtChange_ = 0;
    // A clear of the clipboard the game asked for and Qt has not been told of yet.
    bool clipboardClearDue_ = false;
    // Whether the clipboard's image of the last picture still exists (Qt may drop it any time).
    std::shared_ptr<bool> clipboardHoldsShot_;
    std::string captureError_;
    bool captureFailureSaid_ = false;                       // standard error heard why once this run
    std::chrono::steady_clock::time_point windowLeftAt_{};  // on XWayland: one of ours last left the screen
    int xwayland_ = -1;                                     // unknown until first asked
    bool composited_ = false;                               // when the shapes were last applied
};

}  // namespace tobarin
