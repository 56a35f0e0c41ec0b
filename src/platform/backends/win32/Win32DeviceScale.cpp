#include "platform/backends/win32/Win32DeviceScale.h"

namespace tobarin {

namespace {

// Windows 8.1's GetDpiForMonitor and Windows 10's SetProcessDpiAwarenessContext, looked up at run
// time so that the program starts wherever the manifest's awareness is known.
template <class Function>
Function systemFunction(const wchar_t* library, const char* name) {
    HMODULE module = GetModuleHandleW(library);
    if (!module) module = LoadLibraryW(library);
    return module ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

}  // namespace

void becomePerMonitorDpiAware() {
    using SetContext = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT);
    // Refused (and harmless) when the manifest has set the awareness already.
    if (const auto set = systemFunction<SetContext>(L"user32.dll", "SetProcessDpiAwarenessContext"))
        set(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
}

int primaryMonitorDpi() {
    using ForMonitor = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
    if (const auto forMonitor = systemFunction<ForMonitor>(L"shcore.dll", "GetDpiForMonitor")) {
        UINT x = 0, y = 0;
        const HMONITOR primary = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
        if (forMonitor(primary, 0 /* MDT_EFFECTIVE_DPI */, &x, &y) == S_OK && y > 0) return static_cast<int>(y);
    }
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

}  // namespace tobarin
