// One window of the game on the desktop: a native window of our own class that paints the last
// pixels the core presented and passes mouse presses, keys and close requests on to its host.
#pragma once

#include "platform/backends/win32/Win32Api.h"

#include <memory>

#include "platform/backends/Backend.h"

namespace tobarin {

class Win32WindowHost {
public:
    virtual ~Win32WindowHost() = default;
    virtual void windowMouseDown(::HWND window, int button, int shift, int x, int y) = 0;
    virtual void windowCloseRequested(::HWND window) = 0;
    virtual void windowKeyDown(::HWND window, int key) = 0;
    virtual void windowPaint(::HWND window) = 0;
    virtual void windowGone(::HWND window) = 0;
};

// What the backend keeps of each of its windows.
struct Win32Window {
    WindowKind kind = WindowKind::Frameless;
    std::shared_ptr<const Image> pixels;  // shown by WM_PAINT as they are, without a copy
    bool paintPending = false;
    HICON icon = nullptr;  // Dialog only; destroyed with the window
    bool topmost = false;
};

namespace Win32WindowClass {
// Registers the class once per process; its window procedure finds the host in the window.
const wchar_t* name();
// The creation parameter that hands the host to a new window.
LPVOID creationParam(Win32WindowHost& host);
// Paints the client area from the pixels (the face colour beyond them).
void paint(::HWND window, const Win32Window& state);
}  // namespace Win32WindowClass

// Our handles as the core keeps them and back: window handles are 32-bit values on 64-bit
// Windows, sign-extended, so that 32- and 64-bit programs can share them.
inline HWND toCore(::HWND window) { return static_cast<HWND>(reinterpret_cast<std::intptr_t>(window)); }
inline ::HWND toNative(HWND window) { return reinterpret_cast<::HWND>(static_cast<std::intptr_t>(window)); }

}  // namespace tobarin
