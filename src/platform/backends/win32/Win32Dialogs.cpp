#include "platform/backends/win32/Win32Dialogs.h"

#include "platform/backends/win32/Utf16.h"

namespace tobarin {

namespace {

// The box being opened on this thread: its font and buttons are changed as it activates, when
// its controls exist and before it is first painted.
struct BoxDressing {
    HHOOK hook = nullptr;
    HFONT font = nullptr;
    bool done = false;
};
thread_local BoxDressing* dressing = nullptr;

BOOL CALLBACK setFont(::HWND control, LPARAM font) {
    SendMessageW(control, WM_SETFONT, static_cast<WPARAM>(font), FALSE);
    return TRUE;
}

LRESULT CALLBACK dressBox(int code, WPARAM wParam, LPARAM lParam) {
    BoxDressing* d = dressing;
    if (d && code == HCBT_ACTIVATE && !d->done) {
        d->done = true;
        const auto box = reinterpret_cast<::HWND>(wParam);
        // The buttons say what a Japanese Windows says, whatever language this one speaks.
        SetDlgItemTextW(box, IDYES, L"はい");
        SetDlgItemTextW(box, IDNO, L"いいえ");
        if (d->font) EnumChildWindows(box, setFont, reinterpret_cast<LPARAM>(d->font));
    }
    return CallNextHookEx(d ? d->hook : nullptr, code, wParam, lParam);
}

}  // namespace

int runMessageBox(const std::string& text, const std::string& title, int style, HFONT font) {
    BoxDressing d;
    d.font = font;
    d.hook = SetWindowsHookExW(WH_CBT, dressBox, nullptr, GetCurrentThreadId());
    BoxDressing* outer = dressing;
    dressing = &d;
    // Task-modal: the game's windows take no input while the box is open; topmost, so that it
    // shows above the frozen screen.
    const UINT type = (style == vbYesNo ? MB_YESNO : MB_OK) | MB_TASKMODAL | MB_TOPMOST | MB_SETFOREGROUND;
    const int answer = MessageBoxW(nullptr, toUtf16(text).c_str(), toUtf16(title).c_str(), type);
    dressing = outer;
    if (d.hook) UnhookWindowsHookEx(d.hook);
    if (style == vbYesNo) return answer == IDYES ? vbYes : vbNo;
    return vbOK;
}

int runPopupMenu(::HWND owner, const std::vector<MenuEntry>& entries, PixelPoint screenPx) {
    HMENU menu = CreatePopupMenu();
    if (!menu) return -1;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].caption == "-") {
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            continue;
        }
        // Commands are the index plus one: TrackPopupMenu answers 0 for "nothing chosen".
        const UINT flags = MF_STRING | (entries[i].enabled ? MF_ENABLED : MF_GRAYED);
        AppendMenuW(menu, flags, i + 1, toUtf16(entries[i].caption).c_str());
    }
    // The menu closes when the user clicks elsewhere only if its owner is the foreground window;
    // the posted message makes the next click after it work at once.
    SetForegroundWindow(owner);
    const int chosen = static_cast<int>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_LEFTALIGN | TPM_TOPALIGN,
                                                       screenPx.x, screenPx.y, 0, owner, nullptr));
    PostMessageW(owner, WM_NULL, 0, 0);
    DestroyMenu(menu);
    return chosen > 0 ? chosen - 1 : -1;
}

}  // namespace tobarin
