// The Print Screen key done by the backend itself: one BitBlt of the screen into a DIB section,
// and the clipboard's bitmap (CF_DIB, which Windows also offers as CF_BITMAP) in and out.
#pragma once

#include "platform/backends/win32/Win32Api.h"

#include "platform/backends/Backend.h"

namespace tobarin {

// The whole primary screen as it shows now; null when GDI refuses.
Picture captureScreen();
// Puts the picture on the clipboard as a device-independent bitmap, owned by `owner`.
bool putBitmapOnClipboard(::HWND owner, const Image& picture);
// The clipboard's bitmap, any format Windows can convert, as opaque pixels; null when none.
Picture bitmapFromClipboard(::HWND owner);
bool emptyClipboard(::HWND owner);

}  // namespace tobarin
