// Our regions as GDI regions and back: both are banded rectangle lists in the same RGNDATA layout.
#pragma once

#include "platform/backends/win32/Win32Api.h"

#include <optional>

#include "platform/base/Region.h"

namespace tobarin {

// A new GDI region (the caller owns it); null when GDI refuses it.
HRGN toHrgn(const Region& region);
std::optional<Region> fromHrgn(HRGN region);

}  // namespace tobarin
