// A picture of the whole desktop from KWin itself (org.kde.KWin.ScreenShot2, CaptureWorkspace
// with include-cursor false): unlike the portal's picture it never holds the pointer, and it needs
// no file in the player's pictures folder. KWin serves only programs whose desktop entry names the
// interface in X-KDE-DBUS-Restricted-Interfaces; the pixels come through a pipe.
#pragma once

#include <chrono>
#include <string>

#include "platform/base/Image.h"

namespace tobarin {

class KWinScreenShot {
public:
    // Fills `out` at width x height pixels (alpha FF). Returns "" on success, otherwise why not
    // (no KWin on the bus, not allowed, or a failed capture), within `limit`.
    static std::string take(Image& out, int width, int height, std::chrono::milliseconds limit);
};

}  // namespace tobarin
