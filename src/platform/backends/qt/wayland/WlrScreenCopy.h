// A picture of the whole desktop straight from a wlroots compositor (sway and its kin), through
// its screencopy protocol on a Wayland connection of the game's own ($WAYLAND_DISPLAY): the
// compositor copies the output's next frame into shared memory, without the pointer where the
// compositor draws it on a plane of its own. This is the picture the desktop portal's wlroots
// backend takes too, without the portal's round trips and its PNG file.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/base/Image.h"

namespace tobarin {

// The compositor copies within a frame or two; a busy machine's software rendering gets this long.
constexpr auto kScreenCopyWait = std::chrono::milliseconds(1000);

// A frame as the compositor left it in shared memory.
struct ScreenFrame {
    std::uint32_t* words = nullptr;
    int width = 0, height = 0;
    int stride = 0;                             // bytes from one row to the next
    std::uint32_t format = 0;                   // a wl_shm format
    bool yInvert = false;                       // the rows come from the bottom up
    std::shared_ptr<const PixelMemory> memory;  // what keeps the words
};

// Whether the game reads frames of that wl_shm format (XRGB8888, ARGB8888, XBGR8888, ABGR8888).
bool readableFrameFormat(std::uint32_t format);

// The frame as the game's picture at width x height, alpha FF: a view of the frame's memory
// where its words are the game's already (alpha written in place), otherwise converted (and
// scaled) into words of its own.
void frameToScreenImage(const ScreenFrame& frame, int width, int height, Image& out);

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
