#include "platform/base/WinTypes.h"

namespace tobarin {

std::uint32_t ToPixel(OLE_COLOR colour) {
    if (colour & 0x80000000u) {
        // System colours, in the classic desktop scheme.
        switch (colour & 0xFFu) {
            case 0x05:
                return 0xFFFFFFFFu;  // window background
            case 0x08:
                return 0xFF000000u;  // window text
            case 0x0F:
                return 0xFFF0F0F0u;  // button face
            case 0x10:
                return 0xFFA0A0A0u;  // button shadow
            case 0x12:
                return 0xFF000000u;  // button text
            case 0x14:
                return 0xFFFFFFFFu;  // button highlight
            default:
                return 0xFF000000u;
        }
    }
    const std::uint32_t r = colour & 0xFFu, g = (colour >> 8) & 0xFFu, b = (colour >> 16) & 0xFFu;
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

}  // namespace tobarin
