// A window shown over the full-screen game screen and brought to the front (a hint balloon,
// "そこ！") is seen above it, also when shown again after the last was hidden, and outlives the
// game screen.
// Built twice: once for the plain X server, once run under a window manager (openbox), which
// keeps a full-screen window in a layer of its own above ordinary windows.
#include <gtest/gtest.h>

#include <string>

#include "RecordingSink.h"
#include "Win32TestWindows.h"
#include "platform/backends/win32/Win32Backend.h"
#include "platform/backends/win32/Win32Window.h"

namespace {

using tobarin::Image;
using tobarin::Rect;
using tobarin::Win32Backend;
using tobarin::WindowKind;
using tobarin::WindowOptions;

COLORREF screenPixel(int x, int y) {
    HDC screen = GetDC(nullptr);
    const COLORREF c = GetPixel(screen, x, y);
    ReleaseDC(nullptr, screen);
    return c;
}

TEST(Win32Stacking, WindowShownOverTheGameScreenIsSeenAboveItAndOutlivesIt) {
    struct Case {
        const char* name;
        bool shownBefore;  // shown and hidden once already, as the attempt's timer hides a balloon
    };
    const Case cases[] = {{"a hint", false}, {"そこ！ after the hint was hidden", true}};
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Win32Backend backend;
        win32test::RecordingSink sink;
        backend.setEventSink(&sink);
        const tobarin::HWND screen =
            backend.createWindow(WindowOptions{WindowKind::Frameless, 0, "Form2", {0, 0, width, height}, nullptr});
        backend.presentWindow(screen, Image(width, height, 0xFF0000FFu));
        backend.setWindowVisible(screen, true);
        backend.processPendingEvents();
        ASSERT_TRUE(win32test::pumpUntil([] { return screenPixel(150, 150) == RGB(0, 0, 255); }))
            << "the game screen never showed";

        const Rect place{100, 100, 300, 130};
        const tobarin::HWND balloon =
            backend.createWindow(WindowOptions{WindowKind::Frameless, 0, "balloon", place, nullptr});
        backend.presentWindow(balloon, Image(200, 30, 0xFFFF0000u));
        if (c.shownBefore) {
            backend.setWindowVisible(balloon, true);
            backend.setForegroundWindow(balloon);
            backend.processPendingEvents();
            backend.setWindowVisible(balloon, false);
            backend.setForegroundWindow(screen);
            backend.processPendingEvents();
            ASSERT_TRUE(win32test::pumpUntil([] { return screenPixel(150, 115) == RGB(0, 0, 255); }));
        }
        backend.setWindowVisible(balloon, true);
        backend.setForegroundWindow(balloon);
        backend.processPendingEvents();
        EXPECT_TRUE(win32test::pumpUntil([] { return screenPixel(150, 115) == RGB(255, 0, 0); }))
            << "the balloon is not seen above the game screen";
        EXPECT_EQ(screenPixel(150, 150), RGB(0, 0, 255)) << "the game screen around it";
        EXPECT_EQ(backend.windowFromPoint({150, 115}), balloon);
        EXPECT_EQ(backend.parentOf(balloon), 0) << "still a top-level window";

        // After the attempt the game screen goes; a balloon left on it stays.
        backend.destroyWindow(screen);
        backend.processPendingEvents();
        EXPECT_TRUE(IsWindow(tobarin::toNative(balloon)));
        EXPECT_TRUE(IsWindowVisible(tobarin::toNative(balloon)));
        EXPECT_TRUE(win32test::pumpUntil([] { return screenPixel(150, 115) == RGB(255, 0, 0); }));
        backend.destroyWindow(balloon);
    }
}

}  // namespace
