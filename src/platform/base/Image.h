// A picture in memory: 32-bit pixels 0xAARRGGBB, rows from the top. Opaque pixels have alpha FF.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace tobarin {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // width * height, row-major from the top

    Image() = default;
    Image(int w, int h, std::uint32_t fill = 0xFF000000u)
        : width(w), height(h), pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), fill) {}
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    std::uint32_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
    bool operator==(const Image&) const = default;
};

// A picture as the toolkit hands it around; null means "no picture".
using Picture = std::shared_ptr<const Image>;

// Windows bitmap files: 24- and 32-bit, bottom-up or top-down, uncompressed. Else nullopt.
std::optional<Image> decodeBmp(std::span<const std::uint8_t> bytes);
// Windows icon files: the first image, 4-bit (16 colours) or 32-bit, with its AND mask applied
// as transparency (alpha 0). Else nullopt.
std::optional<Image> decodeIco(std::span<const std::uint8_t> bytes);

}  // namespace tobarin
