/*
 * Finds a window of another process, reads its shape and sends it real mouse input. A test would
 * go from visibleWindowOf to shapeOf, then insideShape, whose screen point click takes.
 */
#include "GameWindows.h"

#include "Win32TestWindows.h"
#include "platform/backends/win32/Win32RegionConversion.h"

namespace win32test {

HWND visibleWindowOf(DWORD processId, const std::wstring& caption, const wchar_t* className) {
    struct Search {
        DWORD pid;
        const std::wstring* caption;
        const wchar_t* className;
        HWND found;
    } search{processId, &caption, className, nullptr};
    EnumWindows(
        [](HWND w, LPARAM p) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(p);
            DWORD pid = 0;
            GetWindowThreadProcessId(w, &pid);
            // TRUE continues the enumeration, FALSE ends it at the first match.
            if (pid != s.pid || !IsWindowVisible(w)) return TRUE;
            wchar_t text[128] = {}, cls[64] = {};
            GetWindowTextW(w, text, 128);
            GetClassNameW(w, cls, 64);
            // With a class name given, the caption is ignored.
            if ((s.className && std::wstring(cls) == s.className) || (!s.className && *s.caption == text)) {
                s.found = w;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::optional<tobarin::Region> shapeOf(HWND window) {
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    std::optional<tobarin::Region> out;
    // GetWindowRgn copies into a region that must already exist, and answers ERROR for a window
    // without one.
    if (GetWindowRgn(window, region) != ERROR) out = tobarin::fromHrgn(region);
    DeleteObject(region);
    return out;
}

// Rectangles of 10x4 at (0,0) and 6x16 at (0,4) have areas 40 and 96; with the window at (100,200)
// the result is (103,212). An empty shape gives the window's top left corner.
POINT insideShape(HWND window, const tobarin::Region& shape) {
    tobarin::Rect best{};
    for (const tobarin::Rect& r : shape.rects())
        if ((r.right - r.left) * (r.bottom - r.top) > (best.right - best.left) * (best.bottom - best.top)) best = r;
    RECT place{};
    GetWindowRect(window, &place);
    return POINT{place.left + (best.left + best.right) / 2, place.top + (best.top + best.bottom) / 2};
}

void click(POINT at, bool right) {
    SetCursorPos(at.x, at.y);
    pumpMessages(50);
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_MOUSE;
    in[0].mi.dwFlags = right ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN;
    in[1].mi.dwFlags = right ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP;
    // Press and release go in one call, so no other input comes between them; they land wherever
    // the pointer is.
    SendInput(2, in, sizeof(INPUT));
}

}  // namespace win32test
