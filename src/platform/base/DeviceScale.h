// The game's pixels on a scaled screen. The game is drawn for 96 DPI; on a screen set to a larger
// scale it is shown at one whole factor s, each of its pixels s x s device pixels. The factor is
// the scale (DPI / 96) rounded, halves up: 96 and 120 DPI give 1, 144 to 216 give 2, 240 gives 3,
// as Qt rounds the desktop's scale on Linux. A fractional factor would cut the stored shapes and
// pictures between device pixels.
#pragma once

#include "platform/base/Image.h"

namespace tobarin {

// The whole factor for a DPI; at least 1.
int deviceScaleForDpi(int dpi);

// A device-pixel picture at the game's pixels: the top-left device pixel of every s x s block (the
// picture shown on the screen is made of such blocks wherever the game drew it).
Image toGamePixels(const Image& device, int scale);
// The same picture, its pixels made from device only when they are first read; until then it
// holds device and nothing else.
Picture deferredGamePixels(Picture device, int scale);

}  // namespace tobarin
