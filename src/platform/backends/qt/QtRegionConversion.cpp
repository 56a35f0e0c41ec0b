#include "platform/backends/qt/QtRegionConversion.h"

#include <vector>

namespace tobarin {

namespace {

// QRegion::setRects takes the list as is when it already is y-x banded: equal tops share a
// height, bands come top to bottom, runs left to right and never touch.
bool banded(const std::vector<QRect>& rects) {
    for (std::size_t i = 1; i < rects.size(); ++i) {
        const QRect& a = rects[i - 1];
        const QRect& b = rects[i];
        if (a.top() == b.top()) {
            if (a.height() != b.height() || a.right() + 1 >= b.left()) return false;
        } else if (b.top() <= a.bottom()) {
            return false;
        }
    }
    return true;
}

}  // namespace

QRegion toQRegion(const Region& region) {
    std::vector<QRect> rects;
    rects.reserve(region.rects().size());
    for (const Rect& r : region.rects()) rects.emplace_back(r.left, r.top, r.right - r.left, r.bottom - r.top);
    QRegion out;
    if (banded(rects)) {
        out.setRects(rects.data(), static_cast<int>(rects.size()));
    } else {
        for (const QRect& r : rects) out += r;
    }
    return out;
}

}  // namespace tobarin
