// The window-manager, GDI and kernel calls the game and the kit make, under their usual
// names, over the running backend. Regions are owned values: a region handed to a window
// belongs to the window, and DeleteObject simply drops one.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/toolkit/Canvas.h"
#include "platform/base/Region.h"
#include "platform/base/WinTypes.h"

namespace tobarin {

using HRGN = std::unique_ptr<Region>;
using HDC = Surface*;

struct XFORM {
    float eM11 = 1, eM12 = 0, eM21 = 0, eM22 = 1, eDx = 0, eDy = 0;
};
struct POINTAPI {
    std::int32_t x = 0, y = 0;
};

// Region results.
constexpr int RGN_ERROR = 0;
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int COMPLEXREGION = 3;
constexpr int RGN_OR = 2;

HRGN ExtCreateRegion(const XFORM* transform, std::uint32_t count, const std::uint8_t* data);
HRGN CreateRectRgn(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
int CombineRgn(HRGN& dest, const HRGN& src1, const HRGN& src2, int mode);
int OffsetRgn(HRGN& region, std::int32_t dx, std::int32_t dy);
bool DeleteObject(HRGN& region);
// Copies the window's shape into dest; RGN_ERROR (dest unchanged) when it has none.
int GetWindowRgn(HWND window, HRGN& dest);
// Gives the window its shape (null removes it); the window owns the region. 0 on failure.
int SetWindowRgn(HWND window, HRGN&& region, bool redraw);
// Clips drawing on the surface to a copy of the region; null removes the clip.
int SelectClipRgn(HDC dc, const HRGN& region);

constexpr int SM_CYCAPTION = 4;
constexpr int SM_CYFULLSCREEN = 17;
int GetSystemMetrics(int index);

struct RECT {
    std::int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};
constexpr std::uint32_t SPI_GETWORKAREA = 0x30;
// SPI_GETWORKAREA: the work area of the primary screen, in pixels. False for any other action.
bool SystemParametersInfo(std::uint32_t action, std::uint32_t param, RECT* out, std::uint32_t winIni);

constexpr std::uint8_t VK_SNAPSHOT = 0x2C;
constexpr std::uint32_t KEYEVENTF_KEYUP = 2;
void keybd_event(std::uint8_t vk, std::uint8_t scan, std::uint32_t flags, std::uintptr_t extraInfo);

int ShowCursor(bool show);
bool GetCursorPos(POINTAPI* point);
HWND WindowFromPoint(std::int32_t x, std::int32_t y);
HWND GetParent(HWND window);
HWND GetForegroundWindow();
bool SetForegroundWindow(HWND window);

constexpr HWND HWND_TOPMOST = -1;
constexpr unsigned SWP_NOSIZE = 1;
constexpr unsigned SWP_NOMOVE = 2;
bool SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, unsigned flags);

void Sleep(std::uint32_t ms);

}  // namespace tobarin
