// The modal boxes: the message box (our own dialog, laid out for the game's font, with Japanese
// buttons whatever the system's language) and the popup menu through TrackPopupMenu.
#pragma once

#include "platform/backends/win32/Win32Api.h"

#include <string>
#include <vector>

#include "platform/backends/Backend.h"

namespace tobarin {

// style is vbOKOnly or vbYesNo; answers vbOK, vbYes or vbNo. The text, the buttons and the box
// are sized for `font` (the system's message font may have no Japanese glyphs, or other widths).
int runMessageBox(const std::string& text, const std::string& title, int style, HFONT font);

// Shows the entries at the screen point for `owner`; returns the index chosen, or -1. The entries
// are drawn by us in `font`: the system's menu font may have no Japanese glyphs.
int runPopupMenu(::HWND owner, const std::vector<MenuEntry>& entries, PixelPoint screenPx, HFONT font);

// The owner's part in drawing the open menu's entries (WM_MEASUREITEM, WM_DRAWITEM): true when the
// message was one of them and has been answered.
bool menuItemMessage(UINT message, LPARAM lParam);

}  // namespace tobarin
