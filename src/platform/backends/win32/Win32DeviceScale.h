// The game's pixels on a scaled Windows desktop: the backend shows the game at the whole factor of
// platform/base/DeviceScale.h, decided once at start from the primary monitor's DPI (where every
// window of the game lies). The process is per-monitor aware (V2): the system never stretches its
// windows or its screen capture, which stay in device pixels.
#pragma once

#include "platform/backends/win32/Win32Api.h"

#include "platform/base/DeviceScale.h"

namespace tobarin {

// Makes the process per-monitor DPI aware (V2) unless something made it aware already (the
// program's manifest does): the backend's pixels are device pixels wherever it runs.
void becomePerMonitorDpiAware();

// The primary monitor's DPI as the system gives it now (LOGPIXELSY where it cannot tell).
int primaryMonitorDpi();

}  // namespace tobarin
