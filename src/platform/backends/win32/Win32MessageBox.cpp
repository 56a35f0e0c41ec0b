// The message box, built by us rather than by MessageBoxW: the system lays its box out for its own
// message font, and the game's Japanese font is wider than most, so a system box given that font
// afterwards cuts or wraps its text. Here the text, the buttons and the box are measured in the
// font they are shown in. The box keeps what a system box does: caption, task-modal, topmost,
// centred on the work area, Return for the default button, Escape and the close button only
// where there is something to cancel (an OK box).
#include "platform/backends/win32/Win32Dialogs.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/backends/win32/Utf16.h"

// Out here HWND is the system's handle type, not the core's.
static const HWND kTopmost = HWND_TOPMOST;

namespace tobarin {

namespace {

constexpr int kTextId = 0xFFFF;  // the static text, as in the system's boxes

// What the box shows, handed to its dialog procedure.
struct BoxContent {
    std::wstring text;
    std::vector<std::pair<int, std::wstring>> buttons;  // id and caption, left to right; the first is the default
    bool cancelAnswers = false;                         // Escape and the close button answer OK
    HFONT font = nullptr;
    RECT content{};                // the text's area, drawn in the window colour above the buttons' band
    std::vector<::HWND> disabled;  // the thread's windows, given their input back as the box closes
};

// Dialog units of the box's font: a quarter of its average character width across, an eighth of
// its height down, so the box grows with the font and the screen's DPI.
struct Units {
    int baseX = 6, baseY = 12;
    int x(int dlu) const { return MulDiv(dlu, baseX, 4); }
    int y(int dlu) const { return MulDiv(dlu, baseY, 8); }
};

Units unitsOf(HDC dc) {
    static const wchar_t letters[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    SIZE size{};
    GetTextExtentPoint32W(dc, letters, 52, &size);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    Units u;
    u.baseX = std::max<int>(1, (size.cx / 26 + 1) / 2);
    u.baseY = std::max<int>(1, metrics.tmHeight);
    return u;
}

// How the static control draws its text (SS_LEFT | SS_NOPREFIX | SS_EDITCONTROL), for measuring.
constexpr UINT kTextFormat = DT_LEFT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX | DT_EDITCONTROL;
constexpr DWORD kTextStyle = WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT | SS_NOPREFIX | SS_EDITCONTROL;

SIZE measureText(HDC dc, const std::wstring& text, int maxWidth) {
    RECT r{0, 0, std::max(1, maxWidth), 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, kTextFormat | DT_CALCRECT);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

// The work area the box is centred on: that of the monitor the window in front is on.
RECT workAreaForBox() {
    HMONITOR monitor = MonitorFromWindow(GetForegroundWindow(), MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (GetMonitorInfoW(monitor, &info)) return info.rcWork;
    RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    return work;
}

// Creates the controls in the box's font and lays the text, the buttons and the box out for it.
void layOutBox(::HWND box, BoxContent& c) {
    HDC dc = GetDC(box);
    HGDIOBJ old = SelectObject(dc, c.font);
    const Units u = unitsOf(dc);
    const RECT work = workAreaForBox();

    // The frame around a client area, to know how wide the text may grow on this screen.
    const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(box, GWL_STYLE));
    const DWORD exStyle = static_cast<DWORD>(GetWindowLongPtrW(box, GWL_EXSTYLE));
    RECT frame{0, 0, 0, 0};
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    const int frameW = frame.right - frame.left, frameH = frame.bottom - frame.top;

    const int marginX = u.x(10), marginY = u.y(10);  // around the text
    const int bandPad = u.y(7), buttonGap = u.x(4), bandSide = u.x(7);
    const int maxTextWidth = (work.right - work.left) - frameW - 2 * marginX;
    const SIZE text = measureText(dc, c.text, maxTextWidth);

    // Buttons: the usual 50 x 14 units, wider or taller where the caption needs it.
    int buttonW = u.x(50), buttonH = u.y(14);
    for (const auto& [id, caption] : c.buttons) {
        SIZE s{};
        GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &s);
        buttonW = std::max<int>(buttonW, s.cx + 2 * u.x(4));
        buttonH = std::max<int>(buttonH, s.cy + u.y(6));
    }
    SelectObject(dc, old);
    ReleaseDC(box, dc);

    const int count = static_cast<int>(c.buttons.size());
    const int buttonsW = count * buttonW + (count - 1) * buttonGap;
    const int clientW = std::max<int>(2 * marginX + text.cx, 2 * bandSide + buttonsW);
    const int contentH = 2 * marginY + text.cy;
    const int clientH = contentH + 2 * bandPad + buttonH;
    c.content = RECT{0, 0, clientW, contentH};

    // Buttons right-aligned in their band, in order; the default one first in the tab order.
    int x = clientW - bandSide - buttonsW;
    for (std::size_t i = 0; i < c.buttons.size(); ++i) {
        const auto& [id, caption] = c.buttons[i];
        const DWORD kind = i == 0 ? BS_DEFPUSHBUTTON | WS_GROUP : BS_PUSHBUTTON;
        ::HWND button = CreateWindowExW(0, L"BUTTON", caption.c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | kind, x,
                                        contentH + bandPad, buttonW, buttonH, box,
                                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
        SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(c.font), FALSE);
        x += buttonW + buttonGap;
    }
    // The text after the buttons, in a group of its own: arrow keys move between the buttons only.
    ::HWND label = CreateWindowExW(0, L"STATIC", c.text.c_str(), kTextStyle, marginX, marginY, text.cx, text.cy, box,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(kTextId)), nullptr, nullptr);
    SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(c.font), FALSE);

    const int outerW = clientW + frameW, outerH = clientH + frameH;
    const int left = std::max<int>(work.left, work.left + (work.right - work.left - outerW) / 2);
    const int top = std::max<int>(work.top, work.top + (work.bottom - work.top - outerH) / 2);
    SetWindowPos(box, kTopmost, left, top, outerW, outerH, SWP_NOACTIVATE);
}

INT_PTR CALLBACK boxProc(::HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* c = reinterpret_cast<BoxContent*>(GetWindowLongPtrW(box, DWLP_USER));
    switch (message) {
        case WM_INITDIALOG: {
            c = reinterpret_cast<BoxContent*>(lParam);
            SetWindowLongPtrW(box, DWLP_USER, lParam);
            SendMessageW(box, WM_SETFONT, reinterpret_cast<WPARAM>(c->font), FALSE);
            layOutBox(box, *c);
            // A question must be answered: without a cancel the close button is grey, as in the
            // system's boxes.
            if (!c->cancelAnswers) EnableMenuItem(GetSystemMenu(box, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
            SendMessageW(box, DM_SETDEFID, static_cast<WPARAM>(c->buttons.front().first), 0);
            SetForegroundWindow(box);
            SetFocus(GetDlgItem(box, c->buttons.front().first));
            MessageBeep(MB_OK);
            return FALSE;  // the focus is set
        }
        case WM_COMMAND: {
            if (!c) return FALSE;
            int id = LOWORD(wParam);
            if (id == IDCANCEL && c->cancelAnswers) id = c->buttons.front().first;
            if (std::none_of(c->buttons.begin(), c->buttons.end(), [id](const auto& b) { return b.first == id; }))
                return TRUE;
            // Enabled again before the box goes, so that the window in front before it is
            // activated again, as after the system's box.
            for (::HWND window : c->disabled) EnableWindow(window, TRUE);
            c->disabled.clear();
            EndDialog(box, id);
            return TRUE;
        }
        case WM_CTLCOLORSTATIC: {
            const auto dc = reinterpret_cast<HDC>(wParam);
            SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
            SetBkColor(dc, GetSysColor(COLOR_WINDOW));
            return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_WINDOW));
        }
        case WM_PAINT: {
            if (!c) return FALSE;
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(box, &ps);
            FillRect(dc, &c->content, GetSysColorBrush(COLOR_WINDOW));
            EndPaint(box, &ps);
            return TRUE;
        }
        default:
            return FALSE;
    }
}

// A dialog template with no controls: style, caption, nothing else. The controls are made when
// the font's measures are known.
std::vector<DWORD> boxTemplate(const std::wstring& title) {
    std::vector<WORD> words(sizeof(DLGTEMPLATE) / sizeof(WORD), 0);
    DLGTEMPLATE head{};
    head.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFOREGROUND;
    head.dwExtendedStyle = WS_EX_TOPMOST | WS_EX_DLGMODALFRAME;
    std::memcpy(words.data(), &head, sizeof head);
    words.push_back(0);  // no menu
    words.push_back(0);  // the dialog class
    words.insert(words.end(), title.begin(), title.end());
    words.push_back(0);
    std::vector<DWORD> aligned((words.size() + 1) / 2, 0);
    std::memcpy(aligned.data(), words.data(), words.size() * sizeof(WORD));
    return aligned;
}

// Task-modal as the system's boxes are: the thread's other windows take no input meanwhile.
std::vector<::HWND> disableThreadWindows() {
    std::vector<::HWND> disabled;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](::HWND window, LPARAM out) -> BOOL {
            if (IsWindowEnabled(window) && IsWindowVisible(window)) {
                EnableWindow(window, FALSE);
                reinterpret_cast<std::vector<::HWND>*>(out)->push_back(window);
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&disabled));
    return disabled;
}

}  // namespace

int runMessageBox(const std::string& text, const std::string& title, int style, HFONT font) {
    BoxContent c;
    c.text = toUtf16(text);
    c.font = font ? font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    // The buttons say what a Japanese Windows says, whatever language this one speaks.
    if (style == vbYesNo) {
        c.buttons = {{IDYES, L"はい"}, {IDNO, L"いいえ"}};
    } else {
        c.buttons = {{IDOK, L"OK"}};
        c.cancelAnswers = true;
    }
    const std::vector<DWORD> dialog = boxTemplate(toUtf16(title));
    c.disabled = disableThreadWindows();
    const INT_PTR answer =
        DialogBoxIndirectParamW(GetModuleHandleW(nullptr), reinterpret_cast<const DLGTEMPLATE*>(dialog.data()), nullptr,
                                boxProc, reinterpret_cast<LPARAM>(&c));
    for (::HWND window : c.disabled) EnableWindow(window, TRUE);
    if (style == vbYesNo) return answer == IDYES ? vbYes : vbNo;
    return vbOK;
}

}  // namespace tobarin
