// The hidden form holding the kit's pictures, one image control per picture index. It is never
// shown; the first access loads it.
#pragma once

#include <array>
#include <cstdint>

#include "platform/toolkit/Form.h"
#include "platform/base/Image.h"

namespace tobarin {

class frm_RGN_PictureClass : public Form {
public:
    frm_RGN_PictureClass();

    // The picture of PIC_MELON, PIC_MELON_SPLIT or PIC_RING; null for any other index.
    Picture pPicture(std::int32_t index) const;

private:
    std::array<ImageControl*, 3> pPicture_{};
};

extern FormSlot<frm_RGN_PictureClass> frm_RGN_Picture;

}  // namespace tobarin
