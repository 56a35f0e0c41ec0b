// A picture of the whole desktop straight from a wlroots compositor (sway and its kin), through
// its screencopy protocol on a Wayland connection of the game's own ($WAYLAND_DISPLAY): the
// compositor copies the output's next frame into shared memory, without the pointer where the
// compositor draws it on a plane of its own. This is the picture the desktop portal's wlroots
// backend takes too, without the portal's round trips and its PNG file.
#pragma once

#include <chrono>
#include <string>

#include "platform/base/Image.h"

namespace tobarin {

// The compositor copies within a frame or two; a busy machine's software rendering gets this long.
constexpr auto kScreenCopyWait = std::chrono::milliseconds(1000);

class WlrScreenCopy {
public:
    enum class Outcome {
        Taken,       // `out` holds the picture
        NotOffered,  // no Wayland display, no screencopy, or a desktop the protocol cannot show whole
        Failed,      // offered, but the compositor gave no frame (`why` says what happened)
    };
    // Fills `out` (alpha FF) scaled to width x height pixels when the output has another size
    // (a scaled desktop).
    static Outcome take(Image& out, int width, int height, std::string& why);
};

}  // namespace tobarin
