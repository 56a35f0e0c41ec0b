// The backend's windows on the real window system, beyond the promises every backend keeps
// (tests/contract): shapes set and read back, the window under a point through a shape's hole, the
// parent walk ending at the desktop, the buttons and modifiers of a press, a handle that is gone.
#include <gtest/gtest.h>

#include <vector>

#include "RecordingSink.h"
#include "Win32TestWindows.h"
#include "platform/backends/win32/Win32Backend.h"
#include "platform/backends/win32/Win32RegionConversion.h"
#include "platform/backends/win32/Win32Window.h"

namespace {

using tobarin::Image;
using tobarin::PixelPoint;
using tobarin::Rect;
using tobarin::Region;
using tobarin::Win32Backend;
using tobarin::WindowKind;
using tobarin::WindowOptions;

// googletest builds this fixture anew for each test, so each starts with its own backend and a
// sink that has recorded nothing.
class Win32Windows : public testing::Test {
protected:
    Win32Windows() { backend.setEventSink(&sink); }

    // Right and bottom are exclusive: {100, 100, 160, 160} gets a 60 by 60 image. The tests that
    // need the window on the screen show it themselves.
    tobarin::HWND frameless(const Rect& geometry) {
        const tobarin::HWND w = backend.createWindow(WindowOptions{WindowKind::Frameless, 0, "", geometry, nullptr});
        backend.presentWindow(w, Image(geometry.right - geometry.left, geometry.bottom - geometry.top, 0xFF2040C0u));
        return w;
    }

    // Handles what is already queued, then keeps dispatching for about 60 ms more, for messages
    // that arrive only after the first ones were handled.
    void settle() {
        backend.processPendingEvents();
        win32test::pumpMessages(60);
    }

    Win32Backend backend;
    win32test::RecordingSink sink;
};

// A ring: a square with a square hole, in client pixels.
Region ring() {
    // Full bands at the top and bottom and two side pieces between them leave 20 to 40 open both
    // ways: (5, 5) is on the ring, (30, 30) in the hole.
    const Rect rects[] = {{0, 0, 60, 20}, {0, 20, 20, 40}, {40, 20, 60, 40}, {0, 40, 60, 60}};
    return Region::fromRects(rects);
}

// The shape the system holds for the window, or nullopt when it has none. An empty region is not
// an error to GetWindowRgn, so an empty shape still comes back as a value.
std::optional<Region> shapeOf(tobarin::HWND window) {
    // GetWindowRgn copies into a region that must already exist. The copy belongs to this
    // function, which deletes it once converted.
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    std::optional<Region> out;
    if (GetWindowRgn(tobarin::toNative(window), region) != ERROR) out = tobarin::fromHrgn(region);
    DeleteObject(region);
    return out;
}

TEST_F(Win32Windows, ShapeReadsBackAsTheSameBands) {
    const tobarin::HWND w = frameless({100, 100, 160, 160});
    // A shape with a hole, a single pixel, and the empty shape, which differs from the null passed
    // further down to remove the shape.
    const Region cases[] = {ring(), Region::fromRect({5, 5, 6, 6}), Region()};
    for (const Region& shape : cases) {
        ASSERT_TRUE(backend.setWindowShape(w, &shape));
        const std::optional<Region> back = shapeOf(w);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, shape);
    }
    ASSERT_TRUE(backend.setWindowShape(w, nullptr));
    EXPECT_FALSE(shapeOf(w).has_value()) << "no region once the shape is removed";
}

TEST_F(Win32Windows, DialogShapeIsInClientPixels) {
    const tobarin::HWND w =
        backend.createWindow(WindowOptions{WindowKind::Dialog, 0, "box", {200, 200, 300, 260}, nullptr});
    const Region shape = Region::fromRect({0, 0, 10, 10});
    ASSERT_TRUE(backend.setWindowShape(w, &shape));
    // The system counts a window's region from the outer corner, frame included. The expected
    // shape is therefore moved by the distance from that corner to the client origin.
    POINT client{0, 0};
    ClientToScreen(tobarin::toNative(w), &client);
    RECT outer;
    GetWindowRect(tobarin::toNative(w), &outer);
    Region expected = shape;
    expected.offset(client.x - outer.left, client.y - outer.top);
    EXPECT_EQ(shapeOf(w), expected);
}

TEST_F(Win32Windows, WindowFromPointHonoursTheShapeAndEndsAtTheDesktop) {
    // This window covers 80 to 200 both ways, more than the shaped one, so there is something to
    // hit behind the hole.
    win32test::PaintedWindow behind({80, 80, 200, 200}, 0x00FF00);
    const tobarin::HWND w = frameless({100, 100, 160, 160});
    const Region shape = ring();
    backend.setWindowShape(w, &shape);
    backend.setWindowVisible(w, true);
    settle();
    // Only a wait for the window to appear: its result is dropped, as the expectations below
    // report a failure.
    win32test::pumpUntil([&] { return backend.windowFromPoint({105, 105}) == w; });
    // With the window at (100, 100), screen point (105, 105) is client (5, 5) in the top band, and
    // (130, 130) is client (30, 30) in the hole.
    EXPECT_EQ(backend.windowFromPoint({105, 105}), w) << "on the ring";
    EXPECT_EQ(backend.windowFromPoint({130, 130}), tobarin::toCore(behind.handle())) << "through the hole";
    EXPECT_EQ(backend.parentOf(w), 0);
    EXPECT_EQ(backend.parentOf(tobarin::toCore(behind.handle())), 0);
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    EXPECT_EQ(backend.windowFromPoint({width - 2, height - 2}), 0) << "over no window: none, not the desktop";
}

TEST_F(Win32Windows, ChildsParentIsItsWindowAndADialogsOwnerIsNone) {
    const tobarin::HWND top = frameless({100, 100, 200, 200});
    const tobarin::HWND child =
        backend.createWindow(WindowOptions{WindowKind::Child, top, "", {10, 10, 50, 50}, nullptr});
    backend.presentWindow(child, Image(40, 40, 0xFFFF0000u));
    const tobarin::HWND dialog =
        backend.createWindow(WindowOptions{WindowKind::Dialog, 0, "box", {300, 100, 400, 200}, nullptr});
    backend.setWindowVisible(child, true);
    backend.setWindowVisible(top, true);
    settle();
    // The child's rectangle counts from its parent's client area: 10 to 50 inside a window at 100
    // is 110 to 150 on the screen, so (120, 120) hits it.
    win32test::pumpUntil([&] { return backend.windowFromPoint({120, 120}) == child; });
    EXPECT_EQ(backend.windowFromPoint({120, 120}), child);
    EXPECT_EQ(backend.parentOf(child), top);
    EXPECT_EQ(backend.parentOf(dialog), 0) << "owned by the hidden window, but a top-level window";
}

TEST_F(Win32Windows, PressesGoToTheirWindowWithTheirButtonAndModifiers) {
    const tobarin::HWND w = frameless({100, 100, 160, 160});
    backend.setWindowVisible(w, true);
    settle();
    const HWND native = tobarin::toNative(w);
    struct Press {
        UINT message;
        WPARAM keys;
        int button, shift;
    };
    // The expected shift value carries the modifiers alone: Shift gives 1 and Control 2, while the
    // button's own MK_ flag in the same word must not show up in it.
    const Press presses[] = {{WM_LBUTTONDOWN, MK_LBUTTON, tobarin::vbLeftButton, 0},
                             {WM_RBUTTONDOWN, MK_RBUTTON | MK_SHIFT, tobarin::vbRightButton, 1},
                             {WM_MBUTTONDOWN, MK_MBUTTON | MK_CONTROL, tobarin::vbMiddleButton, 2}};
    // Posted straight to the window with client coordinates (7, 9), so neither the real pointer
    // nor the stacking of windows matters. Posted messages keep their order, which lets the sink's
    // records be compared by index.
    for (const Press& p : presses) PostMessageW(native, p.message, p.keys, MAKELPARAM(7, 9));
    backend.processPendingEvents();
    // Stops the test here on a wrong count, since the loop below indexes three records.
    ASSERT_EQ(sink.downs.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(sink.downs[i], (win32test::MouseDown{w, presses[i].button, presses[i].shift, 7, 9}));
}

// A window destroyed inside its own click: tests/contract. What is asked of it afterwards is ignored.
TEST_F(Win32Windows, AWindowThatIsGoneIsIgnored) {
    const tobarin::HWND w = frameless({100, 100, 160, 160});
    backend.destroyWindow(w);
    // The native window must be gone as soon as the call returns, with no pumping in between. The
    // calls that follow, a second destroy among them, have only to return without harm.
    EXPECT_FALSE(IsWindow(tobarin::toNative(w)));
    backend.presentWindow(w, Image(1, 1));
    backend.setWindowVisible(w, true);
    backend.destroyWindow(w);
    backend.processPendingEvents();
}

TEST_F(Win32Windows, FramelessWindowsHaveNoTaskbarButtonAndAreTopmostOnlyWhenAsked) {
    const tobarin::HWND w = frameless({100, 100, 160, 160});
    const HWND native = tobarin::toNative(w);
    // The tool window style is what keeps a popup off the taskbar.
    EXPECT_TRUE(GetWindowLongPtrW(native, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
    EXPECT_TRUE(GetWindowLongPtrW(native, GWL_STYLE) & WS_POPUP);
    EXPECT_FALSE(GetWindowLongPtrW(native, GWL_EXSTYLE) & WS_EX_TOPMOST);
    backend.setWindowTopmost(w);
    EXPECT_TRUE(GetWindowLongPtrW(native, GWL_EXSTYLE) & WS_EX_TOPMOST);
}

TEST_F(Win32Windows, GeometryIsTheClientArea) {
    const tobarin::HWND dialog =
        backend.createWindow(WindowOptions{WindowKind::Dialog, 0, "box", {300, 100, 420, 190}, nullptr});
    // Moves and resizes at once: the client area goes from 120 by 90 to 100 by 80.
    backend.setWindowGeometry(dialog, {310, 120, 410, 200});
    RECT client;
    GetClientRect(tobarin::toNative(dialog), &client);
    POINT origin{0, 0};
    ClientToScreen(tobarin::toNative(dialog), &origin);
    // A client rectangle starts at (0, 0), so its right and bottom are the size, and adding the
    // origin gives screen coordinates.
    EXPECT_EQ((Rect{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom}),
              (Rect{310, 120, 410, 200}));
}

// A change of the monitor's scale while the game runs: the game keeps its factor, and its
// windows their places and sizes, whatever rectangle the system suggests.
TEST_F(Win32Windows, ScaleChangeKeepsEveryWindowWhereAndAsLargeAsItIs) {
    const tobarin::HWND w = frameless({0, 700, 32, 732});
    backend.setWindowVisible(w, true);
    settle();
    // Twice the window's 32 pixels each way and at another place, so following the suggestion
    // would show in both position and size.
    RECT suggested{0, 652, 64, 716};
    // 192 dpi is twice the standard 96. SendMessageW returns only after the window has handled the
    // change; the pumping after it catches anything that was posted meanwhile.
    SendMessageW(tobarin::toNative(w), WM_DPICHANGED, MAKEWPARAM(192, 192), reinterpret_cast<LPARAM>(&suggested));
    settle();
    RECT now{};
    GetWindowRect(tobarin::toNative(w), &now);
    EXPECT_EQ((Rect{now.left, now.top, now.right, now.bottom}), (Rect{0, 700, 32, 732}));
    EXPECT_EQ(backend.screenMetrics().deviceScale, 1) << "the factor is the one taken at start";
}

}  // namespace
