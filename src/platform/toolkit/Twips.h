// Twips and pixels: the toolkit keeps geometry in twips (single precision) and the backend
// speaks whole pixels. The figures come from the screen, read when they are needed.
#pragma once

#include <cstdint>

#include "platform/backends/Backend.h"
#include "platform/base/Numbers.h"

namespace tobarin {

struct TwipsScale {
    float perPixelX = 15, perPixelY = 15;

    static TwipsScale of(const ScreenMetrics& m) {
        return {static_cast<float>(m.twipsPerPixelX), static_cast<float>(m.twipsPerPixelY)};
    }
    // Rounded to the nearest whole pixel, halves to even, as CLng rounds.
    std::int32_t toPixelsX(float twips) const { return CLng(twips / perPixelX); }
    std::int32_t toPixelsY(float twips) const { return CLng(twips / perPixelY); }
    float toTwipsX(int pixels) const { return static_cast<float>(pixels) * perPixelX; }
    float toTwipsY(int pixels) const { return static_cast<float>(pixels) * perPixelY; }
};

// The whole screen in twips.
inline float ScreenWidthTwips(const ScreenMetrics& m) { return static_cast<float>(m.widthPx * m.twipsPerPixelX); }
inline float ScreenHeightTwips(const ScreenMetrics& m) { return static_cast<float>(m.heightPx * m.twipsPerPixelY); }

}  // namespace tobarin
