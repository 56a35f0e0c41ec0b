// Little-endian whole numbers in byte buffers, as the Windows formats hold them (RGNDATA, BMP, ICO).
// The reads expect the bytes to be there: callers check the length first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tobarin {

inline std::uint16_t readU16Le(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

inline std::uint32_t readU32Le(std::span<const std::uint8_t> bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 | std::uint32_t{bytes[at + 2]} << 16 |
           std::uint32_t{bytes[at + 3]} << 24;
}

// Two's complement, well defined in C++20.
inline std::int32_t readI32Le(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::int32_t>(readU32Le(bytes, at));
}

inline void writeU32Le(std::span<std::uint8_t> bytes, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

inline void appendU32Le(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

}  // namespace tobarin
