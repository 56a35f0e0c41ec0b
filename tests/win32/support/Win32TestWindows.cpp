/*
 * Pumps the calling thread's message queue for a set time or until a condition holds, injects key
 * strokes, and puts up windows filled with one colour. A painted window pumps both when it is
 * built and when it is destroyed, so messages left by its showing and closing are dispatched
 * before the caller goes on.
 */
#include "Win32TestWindows.h"

namespace win32test {

void pumpMessages(int ms) {
    const ULONGLONG until = GetTickCount64() + static_cast<ULONGLONG>(ms);
    // The queue is drained before the clock is looked at, so even 0 ms dispatches what is waiting.
    do {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        Sleep(5);
    } while (GetTickCount64() < until);
}

bool pumpUntil(const std::function<bool()>& condition, int ms) {
    const ULONGLONG until = GetTickCount64() + static_cast<ULONGLONG>(ms);
    // The condition is asked before the deadline, so one that came true during the last pump still
    // counts.
    while (!condition()) {
        if (GetTickCount64() >= until) return false;
        pumpMessages(10);
    }
    return true;
}

void pressKey(WORD key) {
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_KEYBOARD;
    in[0].ki.wVk = in[1].ki.wVk = key;
    in[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, in, sizeof(INPUT));
}

namespace {

LRESULT CALLBACK paintedProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ERASEBKGND) {
        RECT r;
        GetClientRect(window, &r);
        FillRect(reinterpret_cast<HDC>(wParam), &r, reinterpret_cast<HBRUSH>(GetWindowLongPtrW(window, GWLP_USERDATA)));
        return 1;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

PaintedWindow::PaintedWindow(const RECT& r, std::uint32_t rgb)
    : brush_(CreateSolidBrush(RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF))) {
    static const ATOM atom = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = paintedProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"TobarinTestPainted";
        return RegisterClassW(&wc);
    }();
    (void)atom;
    window_ = CreateWindowExW(WS_EX_TOOLWINDOW, L"TobarinTestPainted", L"", WS_POPUP, r.left, r.top, r.right - r.left,
                              r.bottom - r.top, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    // The window was created hidden, so the brush is in place before the first erase asks for it.
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(brush_));
    ShowWindow(window_, SW_SHOWNA);
    UpdateWindow(window_);
    pumpMessages();
}

PaintedWindow::~PaintedWindow() {
    // The window goes before the brush, which its procedure still fills with.
    DestroyWindow(window_);
    DeleteObject(brush_);
    pumpMessages(10);
}

}  // namespace win32test
