// A picture of the whole desktop from the desktop portal (org.freedesktop.portal.Screenshot on
// the session bus), for a display whose X server does not hold the other programs' pixels
// (XWayland). The portal answers through a Response signal on the request's own object path with
// the URI of a PNG file; the exchange runs on a thread of its own, so that the caller blocks as
// for any other screen capture and none of the game's events is handled meanwhile.
#pragma once

#include <chrono>
#include <string>

#include "platform/base/Image.h"

namespace tobarin {

class PortalScreenshot {
public:
    // Fills `out` (alpha FF) scaled to width x height pixels when the picture has another size
    // (a scaled desktop). Returns "" on success, otherwise why there is no picture.
    static std::string take(Image& out, int width, int height, std::chrono::milliseconds timeout);
};

}  // namespace tobarin
