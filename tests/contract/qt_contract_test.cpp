// The backend contract on the desktop backend, on a private Xvfb with no window manager.
#include "BackendOnXvfb.h"
#include "BackendContract.h"

namespace tobarin::contract {
namespace {

using e2e::Desktop;
using e2e::WindowId;

class QtContract final : public ContractBackend {
public:
    // The desktop is shared by the whole process, and its first caller decides about the window
    // manager, so false counts only when nothing made the desktop earlier.
    QtContract() : desktop_(e2e::desktop(/*withWindowManager=*/false)) {}

    std::string unavailable() override { return desktop_.unavailable; }
    // Null while unavailable() gives a reason, so that has to be asked first.
    Backend& backend() override { return *desktop_.backend; }

    HWND foreignWindow(const Rect& r, std::uint32_t rgb) override {
        // Rect holds edges but createWindow takes a size: left 10 and right 110 make a width of
        // 100.
        return static_cast<HWND>(desktop_.x->createWindow(r.left, r.top, r.right - r.left, r.bottom - r.top, rgb));
    }
    void destroyForeignWindow(HWND window) override {
        desktop_.x->destroyWindow(static_cast<WindowId>(window));
        desktop_.x->sync();
    }

    bool settle(const std::function<bool()>& condition) override {
        // Pending events are handled before each check, because the condition may wait on
        // something the sink only hears from processPendingEvents.
        return e2e::waitFor([&] {
            backend().processPendingEvents();
            return condition();
        });
    }
    std::uint32_t screenPixel(PixelPoint p) override { return desktop_.x->pixel(p.x, p.y); }

    void movePointer(PixelPoint p) override { desktop_.x->movePointer(p.x, p.y); }
    void click(PixelPoint p, int button) override {
        // X numbers the buttons 1 left, 2 middle, 3 right; any other value counts as left.
        desktop_.x->clickAt(p.x, p.y, button == vbRightButton ? 3 : button == vbMiddleButton ? 2 : 1);
    }
    void pressKey(int key) override {
        desktop_.x->pressKey(key == Key::Return ? "Return" : key == Key::Escape ? "Escape" : "space");
    }
    // What a window manager's close button sends.
    void requestClose(HWND window) override { desktop_.x->requestClose(static_cast<WindowId>(window)); }
    // GetImage leaves the pointer out; Xvfb's framebuffer file has it drawn in.
    bool pointerShown(PixelPoint p) override {
        const e2e::Screenshot plain = desktop_.x->screenshot();
        const auto shown = desktop_.server.framebuffer();
        // Without a framebuffer to compare, the pointer counts as not shown.
        if (!shown) return false;
        // Compares a 12 by 12 box, for p = (100, 100) the pixels 96 to 107 each way; one differing
        // pixel is enough.
        for (int y = p.y - 4; y < p.y + 8; ++y)
            for (int x = p.x - 4; x < p.x + 8; ++x)
                if (shown->at(x, y) != plain.at(x, y)) return true;
        return false;
    }

    void runTimersUntil(const std::function<bool()>& done) override { backend().runLoopUntil(done); }

private:
    Desktop& desktop_;
};

}  // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(Qt, BackendContract, QtContract);

}  // namespace tobarin::contract
