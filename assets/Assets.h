// The pictures and the About icon, carried inside the program as the bytes of their files.
#pragma once

#include <cstdint>
#include <span>

namespace tobarin::assets {

std::span<const std::uint8_t> MelonBmp();       // melon.bmp: the whole watermelon, 114 x 64
std::span<const std::uint8_t> MelonSplitBmp();  // melon_split.bmp: the split watermelon, 112 x 64
std::span<const std::uint8_t> RingBmp();        // ring.bmp: the swim ring, 32 x 32
std::span<const std::uint8_t> SliceIcon();      // slice.ico: the watermelon-slice icon, 32 x 32

}  // namespace tobarin::assets
