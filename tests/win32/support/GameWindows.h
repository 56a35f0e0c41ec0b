// Helpers for the tests that drive the real tobarin.exe from outside: finding its windows, reading
// their shapes and clicking into them as a player would.
#pragma once

#include "platform/backends/win32/Win32Api.h"
#include "platform/base/Region.h"

#include <optional>
#include <string>

namespace win32test {

// A visible top-level window of the process with that caption, or with that class when one is
// given; null when there is none.
HWND visibleWindowOf(DWORD processId, const std::wstring& caption, const wchar_t* className = nullptr);

// The window's shape in its own coordinates; empty when it has none.
std::optional<tobarin::Region> shapeOf(HWND window);

// A screen point well inside the window's shape: the centre of its largest rectangle.
POINT insideShape(HWND window, const tobarin::Region& shape);

// The pointer moved there and one click of the left (or right) button, through SendInput.
void click(POINT at, bool right = false);

}  // namespace win32test
