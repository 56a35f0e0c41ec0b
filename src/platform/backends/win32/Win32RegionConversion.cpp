/*
 * Carries regions between the core's Region and GDI's HRGN through the RGNDATA byte layout; the
 * caller owns the HRGN it gets.
 */
#include "platform/backends/win32/Win32RegionConversion.h"

#include <vector>

namespace tobarin {

HRGN toHrgn(const Region& region) {
    // A real but empty HRGN: selected as a clip it lets nothing through, where a null one would
    // remove the clip.
    if (region.empty()) return CreateRectRgn(0, 0, 0, 0);
    const std::vector<std::uint8_t> data = region.toRgnData();
    return ExtCreateRegion(nullptr, static_cast<DWORD>(data.size()), reinterpret_cast<const RGNDATA*>(data.data()));
}

std::optional<Region> fromHrgn(HRGN region) {
    const DWORD size = GetRegionData(region, 0, nullptr);
    // Zero means GDI failed; an empty region still has its header and comes back as an empty
    // Region.
    if (size == 0) return std::nullopt;
    std::vector<std::uint8_t> data(size);
    if (GetRegionData(region, size, reinterpret_cast<RGNDATA*>(data.data())) != size) return std::nullopt;
    auto* header = reinterpret_cast<RGNDATAHEADER*>(data.data());
    if (header->nCount == 0) return Region();
    // GDI may round the rectangles' size up; ours says exactly how many bytes they take.
    header->nRgnSize = header->nCount * sizeof(RECT);
    return Region::fromRgnData(data);
}

}  // namespace tobarin
