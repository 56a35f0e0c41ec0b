/*
 * Shows a modal popup menu whose entries are drawn here, in the font the caller passes.
 * runPopupMenu keeps the texts and font in a MenuDrawing on its stack and points the thread's
 * menuDrawing at it while TrackPopupMenu runs. During that call the owner window receives
 * WM_MEASUREITEM and WM_DRAWITEM, and its procedure has to pass them to menuItemMessage, which
 * reaches the texts through that pointer.
 */
#include "platform/backends/win32/Win32Dialogs.h"

#include <algorithm>

#include "platform/backends/win32/Utf16.h"

namespace tobarin {

namespace {

// The menu being shown on this thread: its entries' texts by command, and their font.
struct MenuDrawing {
    HFONT font = nullptr;
    // Separators take a slot too, so commands and texts stay in step: in "Open", "-", "Quit", the
    // last is command 3 and captions[2].
    std::vector<std::wstring> captions;  // by command - 1
};
thread_local MenuDrawing* menuDrawing = nullptr;

constexpr int kMenuTextIndent = 20;  // where a check mark would go
constexpr int kMenuTextEnd = 16;

void measureItem(MEASUREITEMSTRUCT& item, const MenuDrawing& d) {
    const std::wstring& text = d.captions.at(item.itemID - 1);
    // A measure request brings no device context, so the screen's is borrowed, with the font
    // drawItem will use.
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, d.font);
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    item.itemWidth = static_cast<UINT>(kMenuTextIndent + size.cx + kMenuTextEnd);
    // A text 20 pixels high asks for 26, unless the system's menu height is larger.
    item.itemHeight = static_cast<UINT>(std::max<int>(size.cy + 6, GetSystemMetrics(SM_CYMENU)));
}

void drawItem(const DRAWITEMSTRUCT& item, const MenuDrawing& d) {
    const std::wstring& text = d.captions.at(item.itemID - 1);
    const bool selected = item.itemState & ODS_SELECTED;
    const bool grayed = item.itemState & (ODS_GRAYED | ODS_DISABLED);
    FillRect(item.hDC, &item.rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_MENU));
    SetBkMode(item.hDC, TRANSPARENT);
    // Gray wins over selected: a disabled entry under the highlight keeps its gray text.
    SetTextColor(item.hDC, GetSysColor(grayed ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
    HGDIOBJ old = SelectObject(item.hDC, d.font);
    RECT r = item.rcItem;
    r.left += kMenuTextIndent;
    DrawTextW(item.hDC, text.c_str(), static_cast<int>(text.size()), &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    SelectObject(item.hDC, old);
}

}  // namespace

// False leaves the message to the caller's default handling. The ID check before each helper keeps
// its at() from throwing.
bool menuItemMessage(UINT message, LPARAM lParam) {
    const MenuDrawing* d = menuDrawing;
    if (!d) return false;
    if (message == WM_MEASUREITEM) {
        auto& item = *reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (item.CtlType != ODT_MENU || item.itemID == 0 || item.itemID > d->captions.size()) return false;
        measureItem(item, *d);
        return true;
    }
    if (message == WM_DRAWITEM) {
        const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item.CtlType != ODT_MENU || item.itemID == 0 || item.itemID > d->captions.size()) return false;
        drawItem(item, *d);
        return true;
    }
    return false;
}

int runPopupMenu(::HWND owner, const std::vector<MenuEntry>& entries, PixelPoint screenPx, HFONT font) {
    HMENU menu = CreatePopupMenu();
    if (!menu) return -1;
    MenuDrawing drawing;
    drawing.font = font;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        drawing.captions.push_back(toUtf16(entries[i].caption));
        if (entries[i].caption == "-") {
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            continue;
        }
        // Commands are the index plus one: TrackPopupMenu answers 0 for "nothing chosen".
        const UINT flags = MF_OWNERDRAW | (entries[i].enabled ? MF_ENABLED : MF_GRAYED);
        AppendMenuW(menu, flags, i + 1, nullptr);
    }
    // Restored afterwards, so a menu opened during another gives the outer one its texts back, and
    // no pointer to this stack frame remains.
    MenuDrawing* outer = menuDrawing;
    menuDrawing = &drawing;
    // The menu closes when the user clicks elsewhere only if its owner is the foreground window;
    // the posted message makes the next click after it work at once.
    SetForegroundWindow(owner);
    const int chosen =
        static_cast<int>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_LEFTALIGN | TPM_TOPALIGN,
                                        screenPx.x, screenPx.y, 0, owner, nullptr));
    PostMessageW(owner, WM_NULL, 0, 0);
    menuDrawing = outer;
    DestroyMenu(menu);
    // Command 3 becomes index 2; a dismissed menu's 0 becomes -1.
    return chosen > 0 ? chosen - 1 : -1;
}

}  // namespace tobarin
