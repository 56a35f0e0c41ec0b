// The modal boxes: MessageBoxW with Japanese buttons and text whatever the system's language,
// and the popup menu through TrackPopupMenu.
#pragma once

#include "platform/backends/win32/Win32Api.h"

#include <string>
#include <vector>

#include "platform/backends/Backend.h"

namespace tobarin {

// style is vbOKOnly or vbYesNo; answers vbOK, vbYes or vbNo. `font` is given to the box's text
// and buttons (the system's dialog font may have no Japanese glyphs).
int runMessageBox(const std::string& text, const std::string& title, int style, HFONT font);

// Shows the entries at the screen point for `owner`; returns the index chosen, or -1.
int runPopupMenu(::HWND owner, const std::vector<MenuEntry>& entries, PixelPoint screenPx);

}  // namespace tobarin
