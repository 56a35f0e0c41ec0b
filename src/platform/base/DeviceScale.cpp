/*
 * Turns a DPI into a whole scale factor and shrinks device pictures by it, at once or on first
 * read. The deferred form fixes the size up front and leaves the pixels to a maker that runs the
 * same reduction.
 */
#include "platform/base/DeviceScale.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace tobarin {

// Adding half of 96 rounds: 143 gives 191 / 96 = 1, 144 gives 192 / 96 = 2.
int deviceScaleForDpi(int dpi) { return std::max(1, (dpi + 48) / 96); }

Image toGamePixels(const Image& device, int scale) {
    Image out(device.width / scale, device.height / scale);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) out.at(x, y) = device.at(x * scale, y * scale);
    return out;
}

namespace {

class GamePixelsOf final : public DeferredPixels {
public:
    GamePixelsOf(Picture device, int scale) : device_(std::move(device)), scale_(scale) {}
    std::uint32_t* words() const override {
        // Later calls find the source released and return the words already made.
        if (device_) {
            made_ = toGamePixels(*device_, scale_);
            device_.reset();
        }
        return made_.pixels.data();
    }

private:
    mutable Picture device_;
    int scale_;
    mutable Image made_;
};

}  // namespace

Picture deferredGamePixels(Picture device, int scale) {
    if (!device) return nullptr;
    auto out = std::make_shared<Image>();
    out->width = device->width / scale;
    out->height = device->height / scale;
    const std::size_t count = static_cast<std::size_t>(out->width) * static_cast<std::size_t>(out->height);
    out->pixels = PixelBuffer::deferred(count, std::make_shared<GamePixelsOf>(std::move(device), scale));
    return out;
}

}  // namespace tobarin
