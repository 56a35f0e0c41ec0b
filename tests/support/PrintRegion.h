// How GoogleTest shows a rectangle and a region in its failure messages.
#pragma once

#include <ostream>

#include "platform/base/Region.h"

namespace tobarin {

inline void PrintTo(const Rect& r, std::ostream* os) {
    *os << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}

inline void PrintTo(const Region& region, std::ostream* os) {
    *os << "Region{";
    for (const Rect& r : region.rects()) PrintTo(r, os);
    *os << "}";
}

}  // namespace tobarin
