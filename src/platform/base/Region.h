// A region: a set of pixels held as banded rectangles in canonical form (bands from top to
// bottom, the rectangles of one band left to right, vertically adjacent bands with identical
// runs merged, no empty rectangles). Two equal pixel sets always have equal rectangle lists.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace tobarin {

// Pixels, right and bottom exclusive.
struct Rect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool empty() const { return right <= left || bottom <= top; }
    // The pixels both rectangles hold (empty when they do not meet).
    Rect intersected(const Rect& other) const {
        return Rect{std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
                    std::min(bottom, other.bottom)};
    }
    bool operator==(const Rect&) const = default;
};

class Region {
public:
    Region() = default;  // empty

    // The rectangle's pixels; a degenerate rectangle gives the empty region.
    static Region fromRect(const Rect& r);
    // The union of any rectangles (they may overlap or be unordered).
    static Region fromRects(std::span<const Rect> rects);
    // The pixels (x, y), 0 <= x < width, 0 <= y < height, for which inMask is true.
    static Region fromMask(int width, int height, const std::function<bool(int, int)>& inMask);
    // An RGNDATA block: 32-byte header (dwSize 32, iType 1, nCount, nRgnSize = 16 * nCount,
    // rcBound) then nCount RECTs, little-endian. Anything malformed gives no region.
    static std::optional<Region> fromRgnData(std::span<const std::uint8_t> bytes);

    Region united(const Region& other) const;
    void offset(std::int32_t dx, std::int32_t dy);
    // Every coordinate times a whole factor >= 1: the same outline in pixels `factor` times smaller.
    Region scaled(int factor) const;
    bool contains(std::int32_t x, std::int32_t y) const;
    bool empty() const { return rects_.empty(); }
    Rect bounds() const;  // all zero when empty
    const std::vector<Rect>& rects() const { return rects_; }
    std::vector<std::uint8_t> toRgnData() const;

    bool operator==(const Region&) const = default;

private:
    std::vector<Rect> rects_;
};

}  // namespace tobarin
