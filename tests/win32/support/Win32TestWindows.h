// Helpers for the backend's tests: windows that stand for other programs' windows, and the
// message pumping that lets the system carry out what was asked of it.
#pragma once

#include "platform/backends/win32/Win32Api.h"

#include <cstdint>
#include <functional>

namespace win32test {

// Dispatches every message that is there, again and again for about `ms` milliseconds.
void pumpMessages(int ms = 50);

// Dispatches messages until the condition holds, for at most `ms` milliseconds; whether it held.
// Showing and painting windows goes through the X server under Wine and may take a while.
bool pumpUntil(const std::function<bool()>& condition, int ms = 5000);

// Presses and releases one key through SendInput, as the keyboard would.
void pressKey(WORD key);

// A plain top-level window painted all in one colour (0xRRGGBB), not ours.
class PaintedWindow {
public:
    PaintedWindow(const RECT& screenRect, std::uint32_t rgb);
    ~PaintedWindow();
    PaintedWindow(const PaintedWindow&) = delete;
    PaintedWindow& operator=(const PaintedWindow&) = delete;
    HWND handle() const { return window_; }

private:
    HWND window_ = nullptr;
    HBRUSH brush_ = nullptr;
};

}  // namespace win32test
