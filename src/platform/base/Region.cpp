// Regions kept as canonical bands: building them from rectangles, masks and RGNDATA blocks,
// and the few operations the window kit needs.
#include "platform/base/Region.h"

#include <algorithm>
#include <cassert>
#include <limits>
#include <utility>

#include "platform/base/LittleEndian.h"

namespace tobarin {

namespace {

using Run = std::pair<std::int32_t, std::int32_t>;  // [first, last + 1) of one row span

// Appends one band of runs [top, bottom) to a canonical rectangle list. When the band sits
// right below the last band and has the same runs, that band is stretched instead.
class BandWriter {
public:
    explicit BandWriter(std::vector<Rect>& out) : out_(out) {}

    void add(std::int32_t top, std::int32_t bottom, const std::vector<Run>& runs) {
        if (runs.empty() || bottom <= top) return;
        if (lastCount_ > 0 && lastBottom_ == top && runs == lastRuns_) {
            for (std::size_t i = out_.size() - lastCount_; i < out_.size(); ++i) out_[i].bottom = bottom;
            lastBottom_ = bottom;
            return;
        }
        for (const auto& [l, r] : runs) out_.push_back(Rect{l, top, r, bottom});
        lastRuns_ = runs;
        lastCount_ = runs.size();
        lastBottom_ = bottom;
    }

private:
    std::vector<Rect>& out_;
    std::vector<Run> lastRuns_;
    std::size_t lastCount_ = 0;
    std::int32_t lastBottom_ = 0;
};

// Sorts spans and joins the ones that overlap or touch, giving maximal runs.
void mergeRuns(std::vector<Run>& runs) {
    std::sort(runs.begin(), runs.end());
    std::size_t n = 0;
    for (const Run& s : runs) {
        if (n > 0 && s.first <= runs[n - 1].second) {
            runs[n - 1].second = std::max(runs[n - 1].second, s.second);
        } else {
            runs[n++] = s;
        }
    }
    runs.resize(n);
}

std::int32_t clampToInt32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

void writeRect(std::vector<std::uint8_t>& out, const Rect& r) {
    appendU32Le(out, static_cast<std::uint32_t>(r.left));
    appendU32Le(out, static_cast<std::uint32_t>(r.top));
    appendU32Le(out, static_cast<std::uint32_t>(r.right));
    appendU32Le(out, static_cast<std::uint32_t>(r.bottom));
}

constexpr std::uint32_t kHeaderSize = 32;
constexpr std::uint32_t kRectangles = 1;  // RDH_RECTANGLES
constexpr std::uint32_t kRectSize = 16;

}  // namespace

Region Region::fromRect(const Rect& r) {
    Region region;
    if (!r.empty()) region.rects_.push_back(r);
    return region;
}

// Band sweep: between two consecutive distinct y edges the set of covering rectangles is
// fixed, so each such strip has one list of runs. Rectangles are visited in order of their
// top edge and kept in an active list while they cover the sweep line, so the cost follows
// the number of rectangles per strip rather than the total.
Region Region::fromRects(std::span<const Rect> rects) {
    std::vector<Rect> input;
    input.reserve(rects.size());
    for (const Rect& r : rects) {
        if (!r.empty()) input.push_back(r);
    }
    Region region;
    if (input.empty()) return region;

    std::vector<std::int32_t> edges;
    edges.reserve(input.size() * 2);
    for (const Rect& r : input) {
        edges.push_back(r.top);
        edges.push_back(r.bottom);
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    std::sort(input.begin(), input.end(), [](const Rect& a, const Rect& b) { return a.top < b.top; });

    BandWriter writer(region.rects_);
    std::vector<Rect> active;
    std::vector<Run> runs;
    std::size_t next = 0;
    for (std::size_t i = 0; i + 1 < edges.size(); ++i) {
        const std::int32_t top = edges[i];
        const std::int32_t bottom = edges[i + 1];
        std::erase_if(active, [top](const Rect& r) { return r.bottom <= top; });
        while (next < input.size() && input[next].top <= top) active.push_back(input[next++]);
        runs.clear();
        for (const Rect& r : active) runs.emplace_back(r.left, r.right);
        mergeRuns(runs);
        writer.add(top, bottom, runs);
    }
    assert(region.isCanonical());
    return region;
}

Region Region::fromMask(int width, int height, const std::function<bool(int, int)>& inMask) {
    Region region;
    BandWriter writer(region.rects_);
    std::vector<Run> runs;
    for (int y = 0; y < height; ++y) {
        runs.clear();
        int x = 0;
        while (x < width) {
            if (!inMask(x, y)) {
                ++x;
                continue;
            }
            const int first = x;
            while (x < width && inMask(x, y)) ++x;
            runs.emplace_back(first, x);
        }
        writer.add(y, y + 1, runs);
    }
    assert(region.isCanonical());
    return region;
}

// Header fields are all checked; rcBound is ignored because the region is rebuilt from the
// rectangles. Rectangles may overlap and come in any order. A rectangle with left == right
// or top == bottom covers nothing and is skipped, as the platform does; one with left > right
// or top > bottom is malformed and rejects the whole block. Bytes past the rectangles in use
// (the unused room of a record) are allowed. A block with no rectangles gives no region.
std::optional<Region> Region::fromRgnData(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kHeaderSize) return std::nullopt;
    const std::uint32_t dwSize = readU32Le(bytes, 0);
    const std::uint32_t iType = readU32Le(bytes, 4);
    const std::uint32_t nCount = readU32Le(bytes, 8);
    const std::uint32_t nRgnSize = readU32Le(bytes, 12);
    if (dwSize != kHeaderSize || iType != kRectangles || nCount == 0) return std::nullopt;
    const std::uint64_t rectBytes = std::uint64_t{nCount} * kRectSize;
    if (nRgnSize != rectBytes || kHeaderSize + rectBytes > bytes.size()) return std::nullopt;

    std::vector<Rect> rects;
    rects.reserve(nCount);
    for (std::uint32_t i = 0; i < nCount; ++i) {
        const std::size_t at = kHeaderSize + std::size_t{i} * kRectSize;
        const Rect r{readI32Le(bytes, at), readI32Le(bytes, at + 4), readI32Le(bytes, at + 8),
                     readI32Le(bytes, at + 12)};
        if (r.left > r.right || r.top > r.bottom) return std::nullopt;
        rects.push_back(r);
    }
    return fromRects(rects);
}

Region Region::united(const Region& other) const {
    if (other.empty()) return *this;
    if (empty()) return other;
    std::vector<Rect> all;
    all.reserve(rects_.size() + other.rects_.size());
    all.insert(all.end(), rects_.begin(), rects_.end());
    all.insert(all.end(), other.rects_.begin(), other.rects_.end());
    return fromRects(all);
}

// Coordinates are computed in 64 bits and clamped to the int32 range, so pixels moved past
// the edge of the coordinate plane are dropped rather than wrapped to the other side.
// Clamping can empty or reshape rectangles, in which case the bands are rebuilt.
void Region::offset(std::int32_t dx, std::int32_t dy) {
    bool clamped = false;
    for (Rect& r : rects_) {
        const std::int64_t coords[4] = {std::int64_t{r.left} + dx, std::int64_t{r.top} + dy, std::int64_t{r.right} + dx,
                                        std::int64_t{r.bottom} + dy};
        std::int32_t* fields[4] = {&r.left, &r.top, &r.right, &r.bottom};
        for (int i = 0; i < 4; ++i) {
            *fields[i] = clampToInt32(coords[i]);
            if (*fields[i] != coords[i]) clamped = true;
        }
    }
    if (clamped) *this = fromRects(rects_);
    assert(isCanonical());
}

Region Region::scaled(int factor) const {
    if (factor <= 1) return *this;
    // A banded region stays banded under a whole factor: bands and runs keep their order.
    Region out = *this;
    bool clamped = false;
    for (Rect& r : out.rects_) {
        std::int32_t* fields[4] = {&r.left, &r.top, &r.right, &r.bottom};
        for (std::int32_t* f : fields) {
            const std::int64_t v = std::int64_t{*f} * factor;
            *f = clampToInt32(v);
            if (*f != v) clamped = true;
        }
    }
    if (clamped) out = fromRects(out.rects_);
    return out;
}

bool Region::contains(std::int32_t x, std::int32_t y) const {
    for (const Rect& r : rects_) {
        if (r.top > y) break;  // bands are sorted top to bottom
        if (y < r.bottom && x >= r.left && x < r.right) return true;
    }
    return false;
}

Rect Region::bounds() const {
    if (rects_.empty()) return Rect{};
    Rect b{rects_.front().left, rects_.front().top, rects_.front().right, rects_.back().bottom};
    for (const Rect& r : rects_) {
        b.left = std::min(b.left, r.left);
        b.right = std::max(b.right, r.right);
    }
    return b;
}

// Bands in order, the runs of a band in order and apart, no two touching bands with the same runs.
bool Region::isCanonical() const {
    std::size_t bandStart = 0, previousStart = 0, previousEnd = 0;
    while (bandStart < rects_.size()) {
        const Rect& first = rects_[bandStart];
        std::size_t end = bandStart;
        for (; end < rects_.size() && rects_[end].top == first.top; ++end) {
            const Rect& r = rects_[end];
            if (r.empty() || r.bottom != first.bottom) return false;               // empty, or a ragged band
            if (end > bandStart && rects_[end - 1].right >= r.left) return false;  // runs not apart
        }
        if (previousEnd > previousStart) {
            const std::int32_t previousBottom = rects_[previousStart].bottom;
            if (previousBottom > first.top) return false;  // bands overlap or are out of order
            const bool sameRuns =
                previousBottom == first.top && previousEnd - previousStart == end - bandStart &&
                std::equal(rects_.begin() + static_cast<std::ptrdiff_t>(previousStart),
                           rects_.begin() + static_cast<std::ptrdiff_t>(previousEnd),
                           rects_.begin() + static_cast<std::ptrdiff_t>(bandStart),
                           [](const Rect& a, const Rect& b) { return a.left == b.left && a.right == b.right; });
            if (sameRuns) return false;  // bands that should have been merged
        }
        previousStart = bandStart;
        previousEnd = end;
        bandStart = end;
    }
    return true;
}

std::vector<std::uint8_t> Region::toRgnData() const {
    std::vector<std::uint8_t> out;
    out.reserve(kHeaderSize + rects_.size() * kRectSize);
    const auto count = static_cast<std::uint32_t>(rects_.size());
    appendU32Le(out, kHeaderSize);
    appendU32Le(out, kRectangles);
    appendU32Le(out, count);
    appendU32Le(out, count * kRectSize);
    writeRect(out, bounds());
    for (const Rect& r : rects_) writeRect(out, r);
    return out;
}

}  // namespace tobarin
