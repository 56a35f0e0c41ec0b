// The screen as the game sees it: the Print Screen snapshot of what is shown, the clipboard's
// bitmap in and out (other programs' bitmaps too), the metrics, and the pointer's display counter.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "Win32TestWindows.h"
#include "platform/backends/win32/Win32Backend.h"
#include "platform/backends/win32/Win32DeviceScale.h"
#include "platform/backends/win32/Win32ScreenCapture.h"

namespace {

using tobarin::Image;
using tobarin::Picture;
using tobarin::Win32Backend;

// The system's display counter of this thread, left as it was.
int cursorCounter() {
    const int after = ShowCursor(TRUE);
    ShowCursor(FALSE);
    return after - 1;
}

TEST(Win32Screen, PrintScreenTakesWhatIsShownAndPutsItOnTheClipboard) {
    Win32Backend backend;
    win32test::PaintedWindow red({40, 50, 90, 80}, 0xFF0000), blue({120, 50, 170, 80}, 0x0000FF);
    backend.pressPrintScreen();
    const Picture shot = backend.clipboardBitmap();
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->width, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(shot->height, GetSystemMetrics(SM_CYSCREEN));
    EXPECT_EQ(shot->at(40, 50), 0xFFFF0000u);
    EXPECT_EQ(shot->at(89, 79), 0xFFFF0000u);
    EXPECT_EQ(shot->at(130, 60), 0xFF0000FFu);
    // Other programs find it there in both bitmap formats.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_BITMAP));
    auto* bitmap = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
    ASSERT_TRUE(bitmap);
    HDC memory = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(memory, bitmap);
    EXPECT_EQ(GetPixel(memory, 130, 60), RGB(0, 0, 255));
    SelectObject(memory, old);
    DeleteDC(memory);
    CloseClipboard();

    backend.clearClipboard();
    EXPECT_FALSE(backend.clipboardBitmap());
}

TEST(Win32Screen, ClipboardBitmapOfAnotherProgramIsRead) {
    Win32Backend backend;
    backend.pressPrintScreen();
    // Another program replaces our snapshot with a 3x2 bitmap of its own.
    const COLORREF colours[] = {RGB(1, 2, 3), RGB(200, 100, 50), RGB(0, 255, 0)};
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 3, 2);
    HDC memory = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(memory, bitmap);
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 2; ++y) SetPixel(memory, x, y, colours[x]);
    SelectObject(memory, old);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    SetClipboardData(CF_BITMAP, bitmap);
    CloseClipboard();

    const Picture read = backend.clipboardBitmap();
    ASSERT_TRUE(read);
    ASSERT_EQ(read->width, 3);
    ASSERT_EQ(read->height, 2);
    EXPECT_EQ(read->at(0, 1), 0xFF010203u);
    EXPECT_EQ(read->at(1, 0), 0xFFC86432u);
    EXPECT_EQ(read->at(2, 1), 0xFF00FF00u);
}

// The factor for each DPI a Windows display setting offers: the scale rounded, halves up.
TEST(Win32Screen, ScaleIsTheDpiRoundedToAWholeFactor) {
    const std::pair<int, int> cases[] = {{96, 1},  {120, 1}, {144, 2}, {168, 2}, {192, 2},
                                         {216, 2}, {240, 3}, {288, 3}, {336, 4}, {72, 1}};
    for (const auto& [dpi, scale] : cases) EXPECT_EQ(tobarin::deviceScaleForDpi(dpi), scale) << dpi << " dpi";
}

// The game's pixels are 1/96 inch at 15 twips whatever the screen's DPI; the screen's sizes are
// its device pixels divided by the factor, and the launcher stands in the work area.
TEST(Win32Screen, MetricsAreTheGamesPixelsAndKeepTheLauncherInTheWorkArea) {
    Win32Backend backend;
    const tobarin::ScreenMetrics m = backend.screenMetrics();
    const int s = tobarin::deviceScaleForDpi(tobarin::primaryMonitorDpi());
    EXPECT_EQ(m.deviceScale, s);
    EXPECT_DOUBLE_EQ(m.twipsPerPixelX, 15.0);
    EXPECT_DOUBLE_EQ(m.twipsPerPixelY, 15.0);
    EXPECT_EQ(m.widthPx, GetSystemMetrics(SM_CXSCREEN) / s);
    EXPECT_EQ(m.heightPx, GetSystemMetrics(SM_CYSCREEN) / s);
    RECT work;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
    // Within one block of what the system answers, bounded by the work area (Wine without a
    // window manager answers more).
    const int bottom = std::min<int>(GetSystemMetrics(SM_CYFULLSCREEN) + GetSystemMetrics(SM_CYCAPTION), work.bottom);
    EXPECT_LE((m.fullScreenClientHeightPx + m.captionHeightPx) * s, bottom);
    EXPECT_GT((m.fullScreenClientHeightPx + m.captionHeightPx + 1) * s, bottom);
}

TEST(Win32Screen, PointerHidingMovesTheCounterByOneStepAndBack) {
    const int start = cursorCounter();
    {
        Win32Backend backend;
        // Every order the core may ask in, repeated asks included.
        const std::vector<std::vector<bool>> orders = {
            {false, true}, {false, false, true}, {true, false, true, true}, {true}};
        for (const auto& order : orders) {
            for (bool visible : order) {
                backend.setPointerVisible(visible);
                EXPECT_EQ(cursorCounter(), visible ? start : start - 1);
            }
            EXPECT_EQ(cursorCounter(), start);
        }
        backend.setPointerVisible(false);
    }
    EXPECT_EQ(cursorCounter(), start) << "a backend that ends with the pointer hidden shows it again";
}

}  // namespace
