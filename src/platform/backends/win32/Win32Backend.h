// The game's window system on Windows: the plain Win32 API. Windows of our own class painted from
// the core's pixels, GDI regions for shapes and fonts, the clipboard for the screen snapshot,
// thread timers on a hidden window of ours, our own message box and TrackPopupMenu for the modal boxes.
// Everything runs on the thread that made the backend.
#pragma once

#include "platform/backends/win32/Win32Api.h"

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/backends/Backend.h"
#include "platform/backends/win32/Win32Fonts.h"
#include "platform/backends/win32/Win32Window.h"

namespace tobarin {

class Win32Backend final : public Backend, private Win32WindowHost {
public:
    Win32Backend();
    ~Win32Backend() override;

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

    PixelPoint cursorPos() override;
    void setPointerVisible(bool visible) override;
    HWND windowFromPoint(PixelPoint screenPx) override;
    HWND parentOf(HWND window) override;
    HWND foregroundWindow() override;
    void setForegroundWindow(HWND window) override;

    ScreenMetrics screenMetrics() override { return metrics_; }

    void pressPrintScreen() override;
    void clearClipboard() override;
    Picture clipboardBitmap() override;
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

    // Tells the game that runs in this session that the program was started again.
    static void askRunningGameToGreet();

    // For tests: the hidden window that owns the timers and the clipboard.
    ::HWND hostWindow() const { return host_; }
    // The fonts the backend draws with.
    Win32Fonts& fonts() { return fonts_; }

private:
    static LRESULT CALLBACK hostProc(::HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    // Win32WindowHost
    void windowMouseDown(::HWND window, int button, int shift, int x, int y) override;
    void windowCloseRequested(::HWND window) override;
    void windowKeyDown(::HWND window, int key) override;
    void windowPaint(::HWND window) override;
    void windowGone(::HWND window) override;

    Win32Window* find(HWND window);
    void readMetrics();
    // The system's metrics (device pixels) as the game's pixels.
    ScreenMetrics inGamePixels(const ScreenMetrics& device) const;
    // A rectangle of the game's pixels in device pixels.
    Rect toDevice(const Rect& gamePx) const;
    // Message boxes and menus in the game's font, at the device pixels.
    FontSpec boxFont() const;
    // Brings the top-level window to the front and gives it the keyboard; our topmost windows
    // stay above it.
    void bringToFront(::HWND window);
    // Before a frameless window is shown: owned by our full-screen window, if one is visible.
    void ownAboveFullScreen(::HWND window);
    // Paints now what was presented since the last paint (before a wait, a snapshot or a box).
    void paintPending();
    void dispatch(const MSG& message);
    void forgetPointer() { pointerSampled_ = false; }

    ::HWND host_ = nullptr;
    Win32Fonts fonts_;
    // Device pixels per pixel of the game, decided once at start (Win32DeviceScale.h).
    int scale_ = 1;
    BackendEvents* sink_ = nullptr;
    std::unordered_map<::HWND, Win32Window> windows_;
    ScreenMetrics metrics_;
    int nextTimer_ = 1;
    bool pointerHidden_ = false;

    // The core asks for x and y apart, then for the window under them: one answer serves the
    // handling of one message.
    PixelPoint pointerSample_{};
    PixelPoint devicePointer_{};  // the same, in device pixels
    bool pointerSampled_ = false;

    // The last Print Screen, kept as it was taken for as long as the clipboard did not change.
    // In the game's pixels, and as captured (the same picture on an unscaled screen).
    Picture printed_;
    Picture printedDevice_;
    DWORD printedAtSequence_ = 0;
};

}  // namespace tobarin
