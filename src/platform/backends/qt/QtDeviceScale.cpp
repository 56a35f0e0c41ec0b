/*
 * Multiplies by one whole factor to reach device pixels and divides, rounding down, on the way
 * back.
 */
#include "platform/backends/qt/QtDeviceScale.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cmath>

namespace tobarin {

int deviceScale() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return 1;
    // At least 1, so it can serve as a divisor; a ratio of 1.5 gives 2.
    return std::max(1, static_cast<int>(std::lround(screen->devicePixelRatio())));
}

namespace {

// Plain division truncates towards zero: at scale 2, device -1 would fall in game pixel 0, not -1.
// Needs b > 0.
int floorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

PixelPoint toGamePixels(PixelPoint device, int scale) { return {floorDiv(device.x, scale), floorDiv(device.y, scale)}; }

PixelPoint toDevicePixels(PixelPoint game, int scale) { return {game.x * scale, game.y * scale}; }

Rect toDevicePixels(const Rect& game, int scale) {
    return {game.left * scale, game.top * scale, game.right * scale, game.bottom * scale};
}

}  // namespace tobarin
