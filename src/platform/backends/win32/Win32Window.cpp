#include "platform/backends/win32/Win32Window.h"
// After the window's header, which brings <windows.h> in the right order.
#include <windowsx.h>

#include <algorithm>

#include "platform/backends/win32/Win32Dialogs.h"

namespace tobarin {

namespace {

constexpr wchar_t kClassName[] = L"TobarinWindow";

Win32WindowHost* hostOf(::HWND window) {
    return reinterpret_cast<Win32WindowHost*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

int shiftOf(WPARAM keys) {
    return (keys & MK_SHIFT ? 1 : 0) | (keys & MK_CONTROL ? 2 : 0) | (GetKeyState(VK_MENU) < 0 ? 4 : 0);
}

LRESULT CALLBACK windowProc(::HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    Win32WindowHost* host = hostOf(window);
    if (!host) return DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            host->windowMouseDown(window, vbLeftButton, shiftOf(wParam), GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            return 0;
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK:
            host->windowMouseDown(window, vbRightButton, shiftOf(wParam), GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            return 0;
        case WM_MBUTTONDOWN:
        case WM_MBUTTONDBLCLK:
            host->windowMouseDown(window, vbMiddleButton, shiftOf(wParam), GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            return 0;
        case WM_KEYDOWN:
            // Virtual-key codes are the core's key codes (Return 13, Escape 27, Space 32, ...).
            host->windowKeyDown(window, static_cast<int>(wParam));
            return 0;
        case WM_CLOSE:
            // The core decides whether the window goes.
            host->windowCloseRequested(window);
            return 0;
        case WM_PAINT:
            host->windowPaint(window);
            return 0;
        case WM_ERASEBKGND:
            return 1;  // WM_PAINT covers every pixel: no erase in between, no flicker
        case WM_DPICHANGED:
            // The monitor's scale changed while the game runs: the game keeps the factor it
            // started with, its windows their places and sizes (the suggested rectangle would
            // move the shaped windows off the shapes and places the game gave them).
            return 0;
        case WM_MEASUREITEM:
        case WM_DRAWITEM:
            if (menuItemMessage(message, lParam)) return TRUE;
            break;
        case WM_NCDESTROY:
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            host->windowGone(window);
            break;
        default:
            break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

const wchar_t* Win32WindowClass::name() {
    static const ATOM atom = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = windowProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = kClassName;
        return RegisterClassExW(&wc);
    }();
    (void)atom;
    return kClassName;
}

LPVOID Win32WindowClass::creationParam(Win32WindowHost& host) { return &host; }

void Win32WindowClass::paint(::HWND window, const Win32Window& state) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT client;
    GetClientRect(window, &client);
    int shownW = 0, shownH = 0;
    if (const Image* image = state.pixels.get(); image && image->width > 0 && image->height > 0) {
        // The core's 0xAARRGGBB words are a top-down 32-bit DIB's BGRA bytes.
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = image->width;
        info.bmiHeader.biHeight = -image->height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        SetDIBitsToDevice(dc, 0, 0, image->width, image->height, 0, 0, 0, image->height, image->pixels.data(), &info,
                          DIB_RGB_COLORS);
        shownW = image->width;
        shownH = image->height;
    }
    // Before the first picture, or beyond a picture smaller than the window, the face colour.
    HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
    if (shownW < client.right) {
        const RECT r{shownW, 0, client.right, client.bottom};
        FillRect(dc, &r, face);
    }
    if (shownH < client.bottom) {
        const RECT r{0, shownH, std::min<LONG>(shownW, client.right), client.bottom};
        FillRect(dc, &r, face);
    }
    EndPaint(window, &ps);
}

}  // namespace tobarin
