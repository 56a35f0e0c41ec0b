#include "rgn/frm_RGN_Picture.h"

#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

#include "assets/Assets.h"

namespace tobarin {

FormSlot<frm_RGN_PictureClass> frm_RGN_Picture;

namespace {

FormDesign PictureFormDesign() { return {.name = "frm_RGN_Picture", .caption = "frm_RGN_Picture"}; }

// The embedded pictures are part of the build: one that does not decode is a build defect.
Picture DecodeEmbedded(std::span<const std::uint8_t> bytes, const char* what) {
    std::optional<Image> image = decodeBmp(bytes);
    if (!image) throw std::logic_error(std::string("embedded picture does not decode: ") + what);
    return std::make_shared<const Image>(std::move(*image));
}

// An image control sized to its picture as designed, at 15 twips per pixel.
ImageControl PictureImage(Picture picture) {
    ImageControl image;
    image.name = "pPicture";
    image.width = static_cast<float>(picture->width * 15);
    image.height = static_cast<float>(picture->height * 15);
    image.picture = std::move(picture);
    return image;
}

}  // namespace

frm_RGN_PictureClass::frm_RGN_PictureClass() : Form(PictureFormDesign()) {
    // Indexes 0, 1 and 2: PIC_MELON, PIC_MELON_SPLIT, PIC_RING.
    pPicture_[0] = &addImage(PictureImage(DecodeEmbedded(assets::MelonBmp(), "melon")));
    pPicture_[1] = &addImage(PictureImage(DecodeEmbedded(assets::MelonSplitBmp(), "melon split")));
    pPicture_[2] = &addImage(PictureImage(DecodeEmbedded(assets::RingBmp(), "ring")));
}

Picture frm_RGN_PictureClass::pPicture(std::int32_t index) const {
    if (index < 0 || index >= static_cast<std::int32_t>(pPicture_.size())) return nullptr;
    return pPicture_[static_cast<std::size_t>(index)]->picture;
}

}  // namespace tobarin
