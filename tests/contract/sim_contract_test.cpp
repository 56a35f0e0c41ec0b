// The backend contract on the in-memory window system: what the scenario tests rely on is what
// the real window systems do.
#include "platform/backends/sim/SimBackend.h"

#include "BackendContract.h"

namespace tobarin::contract {
namespace {

class SimContract final : public ContractBackend {
public:
    Backend& backend() override { return sim_; }

    HWND foreignWindow(const Rect& screenPx, std::uint32_t rgb) override {
        const HWND h = sim_.addForeignWindow(screenPx);
        sim_.presentWindow(h, Image(screenPx.right - screenPx.left, screenPx.bottom - screenPx.top, 0xFF000000u | rgb));
        return h;
    }
    void destroyForeignWindow(HWND window) override { sim_.destroyWindow(window); }

    // The sim carries out everything at once.
    bool settle(const std::function<bool()>& condition) override { return condition(); }

    std::uint32_t screenPixel(PixelPoint p) override { return sim_.composeScreen().at(p.x, p.y) & 0xFFFFFF; }

    void movePointer(PixelPoint p) override { sim_.setCursorPos(p); }
    void click(PixelPoint p, int button) override { sim_.click(p, button); }
    void pressKey(int key) override { sim_.pressKey(sim_.foregroundWindow(), key); }
    void requestClose(HWND window) override { sim_.requestClose(window); }
    bool pointerShown(PixelPoint) override { return sim_.pointerVisible(); }

    void runTimersUntil(const std::function<bool()>& done) override {
        for (int pass = 0; pass < 1000 && !done(); ++pass) sim_.tick();
        ASSERT_TRUE(done()) << "the timers never got there";
    }

private:
    SimBackend sim_;
};

}  // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(Sim, BackendContract, SimContract);

}  // namespace tobarin::contract
