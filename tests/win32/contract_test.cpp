// The backend contract on the Windows backend, on the window system Wine gives (or Windows).
#include <map>
#include <memory>

#include "BackendContract.h"
#include "Win32TestWindows.h"
#include "platform/backends/win32/Win32Backend.h"

namespace tobarin::contract {
namespace {

class Win32Contract final : public ContractBackend {
public:
    Backend& backend() override { return backend_; }

    HWND foreignWindow(const Rect& r, std::uint32_t rgb) override {
        auto window = std::make_unique<win32test::PaintedWindow>(RECT{r.left, r.top, r.right, r.bottom}, rgb);
        const HWND h = toCore(window->handle());
        foreign_[h] = std::move(window);
        return h;
    }
    void destroyForeignWindow(HWND window) override { foreign_.erase(window); }

    bool settle(const std::function<bool()>& condition) override {
        return win32test::pumpUntil([&] {
            backend_.processPendingEvents();
            return condition();
        });
    }
    std::uint32_t screenPixel(PixelPoint p) override {
        HDC screen = GetDC(nullptr);
        const COLORREF c = GetPixel(screen, p.x, p.y);
        ReleaseDC(nullptr, screen);
        return static_cast<std::uint32_t>(GetRValue(c)) << 16 | GetGValue(c) << 8 | GetBValue(c);
    }

    void movePointer(PixelPoint p) override { SetCursorPos(p.x, p.y); }
    void click(PixelPoint p, int button) override {
        SetCursorPos(p.x, p.y);
        INPUT in[2] = {};
        in[0].type = in[1].type = INPUT_MOUSE;
        const bool right = button == vbRightButton, middle = button == vbMiddleButton;
        in[0].mi.dwFlags = right ? MOUSEEVENTF_RIGHTDOWN : middle ? MOUSEEVENTF_MIDDLEDOWN : MOUSEEVENTF_LEFTDOWN;
        in[1].mi.dwFlags = right ? MOUSEEVENTF_RIGHTUP : middle ? MOUSEEVENTF_MIDDLEUP : MOUSEEVENTF_LEFTUP;
        SendInput(2, in, sizeof(INPUT));
    }
    void pressKey(int key) override {
        win32test::pressKey(key == Key::Return ? VK_RETURN : key == Key::Escape ? VK_ESCAPE : VK_SPACE);
    }
    // What the system sends when the close button is pressed.
    void requestClose(HWND window) override { PostMessageW(toNative(window), WM_CLOSE, 0, 0); }
    // The system's own answer: on Windows the display counter is the thread's, and the game's
    // windows cover the screen whenever it hides the pointer.
    bool pointerShown(PixelPoint) override {
        CURSORINFO info{};
        info.cbSize = sizeof info;
        return GetCursorInfo(&info) && (info.flags & CURSOR_SHOWING);
    }

    void runTimersUntil(const std::function<bool()>& done) override { backend_.runLoopUntil(done); }

private:
    Win32Backend backend_;
    std::map<HWND, std::unique_ptr<win32test::PaintedWindow>> foreign_;
};

}  // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(Win32, BackendContract, Win32Contract);

}  // namespace tobarin::contract
