// A picture of the whole desktop from the desktop portal (org.freedesktop.portal.Screenshot on
// the session bus), for a display whose X server does not hold the other programs' pixels
// (XWayland). The portal answers through a Response signal on the request's own object path with
// the URI of a PNG file; the exchange runs on a thread of its own, so that the caller blocks as
// for any other screen capture and none of the game's events is handled meanwhile.
//
// How long it waits: where the portal may be showing the player its question (no answer stored
// yet, and a backend with an access dialog serves this desktop), as long as the portal keeps the
// request open and stays on the bus; everywhere else at most kPortalNoDialogWait, so a portal
// that cannot answer never holds the game long.
#pragma once

#include <chrono>
#include <string>

#include "platform/base/Image.h"

class QImage;

namespace tobarin {

constexpr auto kPortalNoDialogWait = std::chrono::milliseconds(1200);

class PortalScreenshot {
public:
    // Fills `out` (alpha FF) scaled to width x height pixels when the picture has another size
    // (a scaled desktop). Returns "" on success, otherwise why there is no picture (with the way
    // to undo a stored refusal when that is the cause).
    static std::string take(Image& out, int width, int height);
};

// The picture the compositor gave, as the game's pixels at width x height (alpha FF).
void toScreenImage(const QImage& picture, int width, int height, Image& out);

}  // namespace tobarin
