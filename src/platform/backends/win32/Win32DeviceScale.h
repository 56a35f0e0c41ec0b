// The game's pixels on a scaled Windows desktop. The game is drawn for 96 DPI; on a monitor set to
// a larger scale the backend shows it at one whole factor, decided once at start from the primary
// monitor's DPI (where every window of the game lies): 96 and 120 DPI give 1, 144 to 216 give 2,
// 240 gives 3, as Qt rounds the scale on Linux. A fractional factor would cut the stored shapes
// and pictures between device pixels. The process is per-monitor aware (V2): the system never
// stretches its windows or its screen capture, which stay in device pixels.
#pragma once

#include "platform/backends/win32/Win32Api.h"

#include "platform/base/Image.h"

namespace tobarin {

// The whole factor for a DPI: the scale (DPI / 96) rounded, halves up; at least 1.
int deviceScaleForDpi(int dpi);

// Makes the process per-monitor DPI aware (V2) unless something made it aware already (the
// program's manifest does): the backend's pixels are device pixels wherever it runs.
void becomePerMonitorDpiAware();

// The primary monitor's DPI as the system gives it now (LOGPIXELSY where it cannot tell).
int primaryMonitorDpi();

// A device-pixel picture at the game's pixels: the top-left device pixel of every s x s block.
Image toGamePixels(const Image& device, int scale);

}  // namespace tobarin
