// The game's pixels on a scaled desktop. The game is drawn for a 96 DPI screen; on a desktop set to
// a larger scale (Xft.dpi) Qt shows every window, shape and picture at one whole factor, so the
// game's pixel is s × s device pixels. Only what bypasses Qt (the pointer, the window under a
// point, the screen capture) is converted here.
#pragma once

#include "platform/base/DeviceScale.h"
#include "platform/backends/Backend.h"

namespace tobarin {

// The DPI the game's pixels are measured in: sizes in points and twips per pixel follow from it.
constexpr double kGamePixelsPerInch = 96.0;

// The whole factor between the game's pixels and the screen's device pixels (1 on an unscaled
// desktop); Qt rounds the desktop's scale to it.
int deviceScale();

// A device point (on the root window) as the game's pixel that holds it.
PixelPoint toGamePixels(PixelPoint device, int scale);
// The game's pixel as the device point at its top-left.
PixelPoint toDevicePixels(PixelPoint game, int scale);
// A rectangle of the game's pixels as the device pixels it covers.
Rect toDevicePixels(const Rect& game, int scale);

}  // namespace tobarin
