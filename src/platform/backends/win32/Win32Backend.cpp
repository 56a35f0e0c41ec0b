#include "platform/backends/win32/Win32Backend.h"
// After the backend's header, which brings <windows.h> in the right order.
#include <dwmapi.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <stdexcept>

#include "platform/backends/win32/Utf16.h"
#include "platform/backends/win32/Win32DeviceScale.h"
#include "platform/backends/win32/Win32Dialogs.h"
#include "platform/backends/win32/Win32RegionConversion.h"
#include "platform/backends/win32/Win32Handles.h"
#include "platform/backends/win32/Win32ScreenCapture.h"

// Out here HWND is the system's handle type, not the core's.
static const HWND kTopmost = HWND_TOPMOST;
static const HWND kTop = HWND_TOP;
static const HWND kNoTopmost = HWND_NOTOPMOST;

namespace tobarin {

namespace {

constexpr wchar_t kHostClassName[] = L"TobarinHost";

// The message a later start sends to the running game's hidden window.
UINT startedAgainMessage() {
    static const UINT message = RegisterWindowMessageW(L"Tobarin.StartedAgain");
    return message;
}

// Message boxes and menus in the font of a Japanese Windows desktop.
const FontSpec kBoxFont{"ＭＳ Ｐゴシック", 9.0, false};

// The game's pixel is 1/96 inch; a scaled screen shows it as deviceScale x deviceScale pixels.
constexpr int kGamePixelsPerInch = 96;

int floorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// The factor, decided once for the process: the awareness comes first, or the system answers
// an unaware program's 96 DPI.
int startUpScale() {
    becomePerMonitorDpiAware();
    return deviceScaleForDpi(primaryMonitorDpi());
}

DWORD styleFor(WindowKind kind) {
    switch (kind) {
        case WindowKind::Frameless:
            return WS_POPUP | WS_CLIPCHILDREN;
        case WindowKind::Dialog:
            return WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
        case WindowKind::Child:
            return WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    }
    return WS_POPUP;
}

DWORD exStyleFor(WindowKind kind) {
    // A tool window has no taskbar button. The dialog needs no such style: it is owned by the
    // hidden host window, which keeps it out of the taskbar with a caption of the usual size.
    return kind == WindowKind::Frameless ? WS_EX_TOOLWINDOW : 0;
}

// The window's outer rectangle for a client rectangle.
RECT outerRect(WindowKind kind, const Rect& client) {
    RECT r{client.left, client.top, std::max(client.left, client.right), std::max(client.top, client.bottom)};
    if (kind == WindowKind::Dialog) AdjustWindowRectEx(&r, styleFor(kind), FALSE, exStyleFor(kind));
    return r;
}

// An icon from the core's picture: its colours, and a mask from its alpha.
HICON iconFrom(const Image& picture) {
    if (picture.width <= 0 || picture.height <= 0) return nullptr;
    BITMAPV5HEADER header{};
    header.bV5Size = sizeof header;
    header.bV5Width = picture.width;
    header.bV5Height = -picture.height;
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    header.bV5RedMask = 0x00FF0000;
    header.bV5GreenMask = 0x0000FF00;
    header.bV5BlueMask = 0x000000FF;
    header.bV5AlphaMask = 0xFF000000;
    void* bits = nullptr;
    const win32::GdiObject<HBITMAP> colour(CreateDIBSection(
        win32::ScreenDC().get(), reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!colour) return nullptr;
    std::memcpy(bits, picture.pixels.data(), picture.pixels.size() * 4);
    // The icon takes copies of both bitmaps.
    const win32::GdiObject<HBITMAP> mask(CreateBitmap(picture.width, picture.height, 1, 1, nullptr));
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmColor = colour.get();
    info.hbmMask = mask.get();
    return CreateIconIndirect(&info);
}

}  // namespace

Win32Backend::Win32Backend() : fonts_(kGamePixelsPerInch), scale_(startUpScale()) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = hostProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kHostClassName;
    RegisterClassExW(&wc);  // fails harmlessly when a backend made before registered it
    // A hidden top-level window, never shown: it owns the timers, the clipboard and the dialogs,
    // and hears of changes to the screen and the work area.
    host_ = CreateWindowExW(WS_EX_TOOLWINDOW, kHostClassName, L"Tobarin", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                            GetModuleHandleW(nullptr), this);
    if (!host_) throw std::runtime_error("cannot create the program's hidden window");
    readMetrics();
}

Win32Backend::~Win32Backend() {
    sink_ = nullptr;
    if (pointerHidden_) ShowCursor(TRUE);
    std::vector<::HWND> topLevels;
    for (const auto& [window, state] : windows_)
        if (state.kind != WindowKind::Child) topLevels.push_back(window);
    for (::HWND window : topLevels) DestroyWindow(window);
    DestroyWindow(host_);
}

LRESULT CALLBACK Win32Backend::hostProc(::HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<Win32Backend*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self && message == startedAgainMessage()) {
        if (self->sink_) self->sink_->startedAgain();
        return 0;
    }
    if (self) {
        switch (message) {
            case WM_TIMER:
                self->forgetPointer();
                if (self->sink_) self->sink_->timerFired(static_cast<int>(wParam));
                return 0;
            case WM_MEASUREITEM:
            case WM_DRAWITEM:
                if (menuItemMessage(message, lParam)) return TRUE;
                break;
            case WM_SETTINGCHANGE:
            case WM_DISPLAYCHANGE:
                self->readMetrics();
                break;
            case WM_NCDESTROY:
                SetWindowLongPtrW(window, GWLP_USERDATA, 0);
                break;
            default:
                break;
        }
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void Win32Backend::askRunningGameToGreet() {
    if (::HWND running = FindWindowW(kHostClassName, nullptr)) PostMessageW(running, startedAgainMessage(), 0, 0);
}

// ---- windows

Rect Win32Backend::toDevice(const Rect& gamePx) const {
    const int s = scale_;
    return Rect{gamePx.left * s, gamePx.top * s, gamePx.right * s, gamePx.bottom * s};
}

FontSpec Win32Backend::boxFont() const {
    FontSpec font = kBoxFont;
    font.deviceScale = scale_;  // the boxes are the system's, drawn at the device pixels
    return font;
}

Win32Window* Win32Backend::find(HWND window) {
    const auto it = windows_.find(toNative(window));
    return it == windows_.end() ? nullptr : &it->second;
}

HWND Win32Backend::createWindow(const WindowOptions& options) {
    ::HWND parent = nullptr;
    if (options.kind == WindowKind::Child) {
        if (!find(options.parent)) return 0;
        parent = toNative(options.parent);
    } else if (options.kind == WindowKind::Dialog) {
        parent = host_;  // the owner, not a parent: GetAncestor still answers the desktop
    }
    const RECT r = outerRect(options.kind, toDevice(options.geometry));
    const std::wstring caption = options.kind == WindowKind::Child ? std::wstring() : toUtf16(options.caption);
    ::HWND window = CreateWindowExW(exStyleFor(options.kind), Win32WindowClass::name(), caption.c_str(),
                                    styleFor(options.kind), r.left, r.top, r.right - r.left, r.bottom - r.top, parent,
                                    nullptr, GetModuleHandleW(nullptr), Win32WindowClass::creationParam(*this));
    if (!window) return 0;
    Win32Window& state = windows_[window];
    state.kind = options.kind;
    // A new child lies above its earlier siblings, as a newer window does on every system.
    if (options.kind == WindowKind::Child)
        SetWindowPos(window, kTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (options.kind == WindowKind::Dialog && options.icon) {
        state.icon = iconFrom(*options.icon);
        SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(state.icon));
        SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(state.icon));
    }
    return toCore(window);
}

void Win32Backend::destroyWindow(HWND window) {
    // Allowed from inside the window's own handler: its state goes with WM_NCDESTROY, and the
    // window procedure touches nothing of it after the handler returns.
    if (!find(window)) return;
    // A window owned for its stacking only (see ownAboveFullScreen) outlives its owner.
    const ::HWND native = toNative(window);
    for (const auto& [other, state] : windows_)
        if (state.kind == WindowKind::Frameless && GetWindow(other, GW_OWNER) == native)
            SetWindowLongPtrW(other, GWLP_HWNDPARENT, 0);
    DestroyWindow(native);
}

void Win32Backend::ownAboveFullScreen(::HWND window) {
    // A window manager keeps a full-screen window in a layer of its own, above every window but
    // its own transients (openbox, with Wine marking our game screen full-screen). A frameless
    // window shown while one of ours covers its monitor is owned by that one, which makes it a
    // transient there; Windows keeps an owned window above its owner, where it is shown anyway.
    ::HWND owner = nullptr;
    for (const auto& [other, state] : windows_) {
        if (other == window || state.kind != WindowKind::Frameless || !IsWindowVisible(other)) continue;
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        RECT r{};
        if (!GetMonitorInfoW(MonitorFromWindow(other, MONITOR_DEFAULTTONEAREST), &monitor) || !GetWindowRect(other, &r))
            continue;
        const RECT& m = monitor.rcMonitor;
        if (r.left <= m.left && r.top <= m.top && r.right >= m.right && r.bottom >= m.bottom) owner = other;
    }
    if (GetWindow(window, GW_OWNER) != owner)
        SetWindowLongPtrW(window, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
}

void Win32Backend::windowGone(::HWND window) {
    const auto it = windows_.find(window);
    if (it == windows_.end()) return;
    if (it->second.icon) DestroyIcon(it->second.icon);
    windows_.erase(it);
}

void Win32Backend::setWindowGeometry(HWND window, const Rect& clientPx) {
    Win32Window* w = find(window);
    if (!w) return;
    const RECT r = outerRect(w->kind, toDevice(clientPx));
    SetWindowPos(toNative(window), nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

bool Win32Backend::setWindowShape(HWND window, const Region* shape) {
    if (!find(window)) return false;
    const ::HWND native = toNative(window);
    if (!shape) return SetWindowRgn(native, nullptr, TRUE) != 0;
    // A window region is in window coordinates and device pixels: the client area starts after
    // the frame, and each of the game's pixels is a block of them.
    Region inWindow = shape->scaled(scale_);
    POINT client{0, 0};
    ClientToScreen(native, &client);
    RECT outer;
    GetWindowRect(native, &outer);
    inWindow.offset(client.x - outer.left, client.y - outer.top);
    win32::GdiObject<HRGN> region(toHrgn(inWindow));
    if (!region) return false;
    if (!SetWindowRgn(native, region.get(), TRUE)) return false;
    region.release();  // the system owns the region now
    return true;
}

void Win32Backend::setWindowVisible(HWND window, bool visible) {
    Win32Window* w = find(window);
    if (!w) return;
    const ::HWND native = toNative(window);
    if (!visible) {
        ShowWindow(native, SW_HIDE);
        return;
    }
    if (w->kind == WindowKind::Child) {
        ShowWindow(native, SW_SHOWNA);
        return;
    }
    if (w->kind == WindowKind::Frameless) ownAboveFullScreen(native);
    // A window that is shown comes to the front and takes the keyboard.
    ShowWindow(native, SW_SHOW);
    bringToFront(native);
}

void Win32Backend::bringToFront(::HWND window) {
    SetWindowPos(window, kTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetForegroundWindow(window);
    // Wine stacks the activated window's X window above the topmost ones while their order
    // stays right: putting them back into the topmost band moves their X windows up again.
    for (const auto& [other, state] : windows_)
        if (state.topmost && other != window && IsWindowVisible(other)) {
            SetWindowPos(other, kNoTopmost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            SetWindowPos(other, kTopmost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        }
}

void Win32Backend::setWindowCaption(HWND window, const std::string& caption) {
    Win32Window* w = find(window);
    if (w && w->kind != WindowKind::Child) SetWindowTextW(toNative(window), toUtf16(caption).c_str());
}

void Win32Backend::setWindowTopmost(HWND window) {
    Win32Window* w = find(window);
    if (!w || w->kind == WindowKind::Child) return;
    w->topmost = true;
    SetWindowPos(toNative(window), kTopmost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void Win32Backend::presentWindow(HWND window, std::shared_ptr<const Image> pixels) {
    Win32Window* w = find(window);
    if (!w) return;
    w->pixels = std::move(pixels);
    w->paintPending = true;
    InvalidateRect(toNative(window), nullptr, FALSE);
}

void Win32Backend::windowPaint(::HWND window) {
    const auto it = windows_.find(window);
    if (it == windows_.end()) {
        ValidateRect(window, nullptr);
        return;
    }
    it->second.paintPending = false;
    Win32WindowClass::paint(window, it->second);
}

void Win32Backend::paintPending() {
    std::vector<::HWND> pending;
    for (const auto& [window, state] : windows_)
        if (state.paintPending) pending.push_back(window);
    for (::HWND window : pending) UpdateWindow(window);
    GdiFlush();
}

// ---- pointer and the windows under it

PixelPoint Win32Backend::cursorPos() {
    if (!pointerSampled_) {
        POINT p{};
        GetCursorPos(&p);
        devicePointer_ = PixelPoint{p.x, p.y};
        pointerSample_ = PixelPoint{floorDiv(p.x, scale_), floorDiv(p.y, scale_)};
        pointerSampled_ = true;
    }
    return pointerSample_;
}

void Win32Backend::setPointerVisible(bool visible) {
    // The system's display counter is this thread's own; the backend moves it by one step
    // at most, so whatever happens it ends where it started.
    if (visible == !pointerHidden_) return;
    ShowCursor(visible ? TRUE : FALSE);
    pointerHidden_ = !visible;
}

HWND Win32Backend::windowFromPoint(PixelPoint screenPx) {
    // The pointer's own place is asked at the device pixel it is on, any other at its block's
    // top-left device pixel.
    const bool atPointer = pointerSampled_ && screenPx == pointerSample_;
    const PixelPoint device = atPointer ? devicePointer_ : PixelPoint{screenPx.x * scale_, screenPx.y * scale_};
    const ::HWND window = WindowFromPoint(POINT{device.x, device.y});
    // Over no window at all the answer is the desktop window itself: there is none.
    if (!window || window == GetDesktopWindow()) return 0;
    return toCore(window);
}

HWND Win32Backend::parentOf(HWND window) {
    // GetParent would answer a popup's owner; the parent proper ends at the desktop.
    const ::HWND parent = GetAncestor(toNative(window), GA_PARENT);
    if (!parent || parent == GetDesktopWindow()) return 0;
    return toCore(parent);
}

HWND Win32Backend::foregroundWindow() { return toCore(GetForegroundWindow()); }

void Win32Backend::setForegroundWindow(HWND window) {
    // Only a top-level window can be in front: a child brings its own.
    const ::HWND root = GetAncestor(toNative(window), GA_ROOT);
    if (!root) return;
    if (windows_.count(root)) {
        if (IsWindowVisible(root)) bringToFront(root);
        return;
    }
    SetForegroundWindow(root);
}

// ---- the screen

void Win32Backend::readMetrics() {
    ScreenMetrics m;
    m.widthPx = GetSystemMetrics(SM_CXSCREEN);
    m.heightPx = GetSystemMetrics(SM_CYSCREEN);
    m.captionHeightPx = GetSystemMetrics(SM_CYCAPTION);
    m.fullScreenClientHeightPx = GetSystemMetrics(SM_CYFULLSCREEN);
    // The game puts the launcher's bottom at the work area's top plus the full-screen height
    // plus a caption. Where the system answers more than the work area holds (Wine without a
    // window manager), that would be below the screen: the work area's height bounds it.
    RECT work{};
    if (SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0)) {
        m.workAreaTopPx = work.top;
        m.fullScreenClientHeightPx =
            std::min<int>(m.fullScreenClientHeightPx, (work.bottom - work.top) - m.captionHeightPx);
    }
    metrics_ = inGamePixels(m);
}

ScreenMetrics Win32Backend::inGamePixels(const ScreenMetrics& device) const {
    // The game works in pixels of 1/96 inch at 15 twips; the launcher's bottom (the work area's
    // top plus the full-screen height plus a caption) stays the work area's bottom, within a block.
    const int s = scale_;
    ScreenMetrics m = device;
    m.widthPx = device.widthPx / s;
    m.heightPx = device.heightPx / s;
    m.twipsPerPixelX = 1440.0 / kGamePixelsPerInch;
    m.twipsPerPixelY = 1440.0 / kGamePixelsPerInch;
    m.captionHeightPx = (device.captionHeightPx + s / 2) / s;
    const int workHeight = device.fullScreenClientHeightPx + device.captionHeightPx;
    m.fullScreenClientHeightPx = workHeight / s - m.captionHeightPx;
    m.workAreaTopPx = (device.workAreaTopPx + workHeight) / s - workHeight / s;
    m.deviceScale = s;
    return m;
}

// ---- clipboard and the Print Screen key

void Win32Backend::pressPrintScreen() {
    // What the game just showed must be on the screen before it is taken.
    paintPending();
    DwmFlush();
    printed_.reset();
    printedDevice_.reset();
    Picture shot = captureScreen();
    if (!shot || !putBitmapOnClipboard(host_, *shot)) return;
    // The clipboard holds the screen at its own pixels; the game gets it at its pixels (made only
    // if it reads them), and the game screen shows the capture itself (devicePicture).
    printed_ = scale_ == 1 ? shot : deferredGamePixels(shot, scale_);
    printedDevice_ = std::move(shot);
    printedAtSequence_ = GetClipboardSequenceNumber();
}

void Win32Backend::clearClipboard() {
    printed_.reset();
    printedDevice_.reset();
    emptyClipboard(host_);
}

Picture Win32Backend::devicePicture(const Picture& picture) {
    return picture && picture == printed_ ? printedDevice_ : nullptr;
}

Picture Win32Backend::clipboardBitmap() {
    // Our own snapshot, as long as nobody put anything else on the clipboard since.
    if (printed_ && printedAtSequence_ == GetClipboardSequenceNumber()) return printed_;
    printed_.reset();
    printedDevice_.reset();
    return bitmapFromClipboard(host_);
}

// ---- fonts

int Win32Backend::textWidthPx(const FontSpec& font, const std::string& utf8) { return fonts_.textWidthPx(font, utf8); }

void Win32Backend::drawText(Image& target, const Region* clip, int x, int y, const FontSpec& font, std::uint32_t pixel,
                            const std::string& utf8) {
    fonts_.drawText(target, clip, x, y, font, pixel, utf8);
}

// ---- loops and time

int Win32Backend::startTimer(int intervalMs) {
    const int id = nextTimer_++;
    SetTimer(host_, static_cast<UINT_PTR>(id), static_cast<UINT>(std::max<int>(USER_TIMER_MINIMUM, intervalMs)),
             nullptr);
    return id;
}

void Win32Backend::stopTimer(int timerId) {
    if (timerId > 0) KillTimer(host_, static_cast<UINT_PTR>(timerId));
}

void Win32Backend::dispatch(const MSG& message) {
    forgetPointer();
    TranslateMessage(&message);
    DispatchMessageW(&message);
    forgetPointer();
}

void Win32Backend::processPendingEvents() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) continue;
        dispatch(message);
    }
    paintPending();
}

void Win32Backend::sleepMs(int ms) {
    paintPending();
    if (ms > 0) Sleep(static_cast<DWORD>(ms));
    forgetPointer();
}

void Win32Backend::runLoopUntil(const std::function<bool()>& done) {
    // GetMessage sleeps in the system until a message, a due timer or a paint is there.
    MSG message;
    while (!done()) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got > 0) dispatch(message);
    }
}

int Win32Backend::messageBox(const std::string& text, const std::string& title, int style) {
    paintPending();
    const int answer = runMessageBox(text, title, style, fonts_.font(boxFont()));
    forgetPointer();
    return answer;
}

int Win32Backend::popupMenu(const std::vector<MenuEntry>& entries, PixelPoint screenPx) {
    paintPending();
    // The menu's owner: the game's window in front, else the hidden one.
    ::HWND owner = GetForegroundWindow();
    if (windows_.find(owner) == windows_.end()) owner = host_;
    const PixelPoint device{screenPx.x * scale_, screenPx.y * scale_};
    const int chosen = runPopupMenu(owner, entries, device, fonts_.font(boxFont()));
    forgetPointer();
    return chosen;
}

void Win32Backend::endProgram() {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    ExitProcess(0);
}

std::string Win32Backend::executablePath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return {};
        if (n < path.size()) {
            path.resize(n);
            return toUtf8(path);
        }
        path.resize(path.size() * 2);
    }
}

// ---- input from the windows

void Win32Backend::windowMouseDown(::HWND window, int button, int shift, int x, int y) {
    forgetPointer();
    // The client point in device pixels: the game's pixel that holds it.
    if (sink_ && windows_.count(window))
        sink_->mouseDown(toCore(window), button, shift, floorDiv(x, scale_), floorDiv(y, scale_));
}

void Win32Backend::windowCloseRequested(::HWND window) {
    forgetPointer();
    const auto it = windows_.find(window);
    if (sink_ && it != windows_.end() && it->second.kind != WindowKind::Child) sink_->closeRequested(toCore(window));
}

void Win32Backend::windowKeyDown(::HWND window, int key) {
    forgetPointer();
    if (sink_ && windows_.count(window)) sink_->keyDown(toCore(window), key);
}

}  // namespace tobarin
