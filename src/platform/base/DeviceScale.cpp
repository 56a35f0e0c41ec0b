#include "platform/base/DeviceScale.h"

#include <algorithm>

namespace tobarin {

int deviceScaleForDpi(int dpi) { return std::max(1, (dpi + 48) / 96); }

Image toGamePixels(const Image& device, int scale) {
    Image out(device.width / scale, device.height / scale);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) out.at(x, y) = device.at(x * scale, y * scale);
    return out;
}

}  // namespace tobarin
