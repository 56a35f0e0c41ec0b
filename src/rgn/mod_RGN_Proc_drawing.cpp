// Shaped drawing: stored shapes turned into regions, given to windows as their shapes and used
// as the clip through which a picture is painted.
#include <stdexcept>
#include <string>

#include "platform/base/Numbers.h"
#include "platform/toolkit/Toolkit.h"
#include "platform/toolkit/WinApi.h"
#include "rgn/frm_RGN_Picture.h"
#include "rgn/mod_RGN_Data.h"
#include "rgn/mod_RGN_Proc.h"

namespace tobarin::mod_RGN_Proc {

using namespace mod_RGN_Data;

namespace {

// The kit's two failures: the message box shows the program's title, then the program ends.
[[noreturn]] void FailAndEnd(const std::string& text) {
    MsgBox(text, vbOKOnly);
    End();
}

// Record `number` of the table; a number outside the table is a programming error.
template <class Table>
const typename Table::value_type& RecordOf(const Table& table, std::int32_t number) {
    if (number < 0 || static_cast<std::size_t>(number) >= table.size())
        throw std::out_of_range("no stored shape with this id");
    return table[static_cast<std::size_t>(number)];
}

}  // namespace

void DrawRGN(std::int32_t id, Canvas& target, std::int32_t flags, std::int32_t x, std::int32_t y, bool combine) {
    // The picture table is filled by the first call, whatever the id.
    if (!PictureShapesLoaded) {
        LoadRGNData();
        PictureShapesLoaded = true;
    }
    // Drawing goes to the persistent surface.
    if (!target.autoRedraw()) target.setAutoRedraw(true);
    if (flags & RGN_FIT) FitRGNPictureSize(id, target);
    if (flags & RGN_SHAPE) ShapeRGNWindow(id, target, x, y, combine);
    // The surface is cleared whatever the flags.
    target.Cls();
    // An id without a picture (3, a balloon part) paints nothing here: PaintRGNPicture still
    // makes the region, so id 3 ends with the reading failure, and then finds no picture.
    if (flags & RGN_PAINT) PaintRGNPicture(id, target, x, y);
}

void ShowRGNPicture(std::int32_t index, Canvas& target, bool full) {
    const std::int32_t flags = full ? RGN_FIT + RGN_SHAPE + RGN_PAINT : RGN_FIT + RGN_SHAPE;
    DrawRGN(index, target, flags, 0, 0, false);
}

void ShapeRGNWindow(std::int32_t id, Canvas& target, std::int32_t x, std::int32_t y, bool combine) {
    HRGN region = CreateRGNFromData(id, x, y);
    // Add the piece to the window's current shape; a window without one leaves the copy
    // empty, so the union is the piece alone.
    if (combine) {
        HRGN current = CreateRectRgn(0, 0, 0, 0);
        GetWindowRgn(target.hWnd(), current);
        CombineRgn(region, current, region, RGN_OR);
        DeleteObject(current);
    }
    // The window owns the region from here on.
    if (SetWindowRgn(target.hWnd(), std::move(region), true) == 0)
        FailAndEnd("It failed in plastic surgery of a window.");
}

void PaintRGNPicture(std::int32_t index, Canvas& target, std::int32_t x, std::int32_t y) {
    HRGN region = CreateRGNFromData(index, x, y);
    SelectClipRgn(target.hdc(), region);
    target.PaintPicture(frm_RGN_Picture->pPicture(index), static_cast<float>(x), static_cast<float>(y));
    SelectClipRgn(target.hdc(), nullptr);
    DeleteObject(region);
}

void FitRGNPictureSize(std::int32_t index, Canvas& target) {
    // Fixed twips, whatever the screen's factors.
    switch (index) {
        case PIC_MELON:
            target.setHeight(960);
            target.setWidth(1710);
            break;
        case PIC_MELON_SPLIT:
            target.setHeight(960);
            target.setWidth(1680);
            break;
        case PIC_RING:
            target.setHeight(480);
            target.setWidth(480);
            break;
        default:
            break;
    }
}

HRGN CreateRGNFromData(std::int32_t id, std::int32_t x, std::int32_t y) {
    // Select the record: balloon parts from TALK_PART_BASE up, pictures below.
    const std::span<const std::uint8_t> record =
        id >= TALK_PART_BASE ? RecordOf(TalkShapes, id - TALK_PART_BASE).inUse() : RecordOf(PictureShapes, id).inUse();
    // The region, untransformed, from the header and the rectangles in use.
    const XFORM identity{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
    HRGN region = ExtCreateRegion(&identity, static_cast<std::uint32_t>(record.size()), record.data());
    if (!region) FailAndEnd("It failed in reading of region data.");
    // Move it by the offset in whole pixels.
    if (x != 0 || y != 0) OffsetRgn(region, IntDiv(x, Screen::TwipsPerPixelX()), IntDiv(y, Screen::TwipsPerPixelY()));
    return region;
}

void LoadRGNData() {
    for (std::int32_t id : {PIC_MELON, PIC_MELON_SPLIT, PIC_RING})
        PictureShapes[static_cast<std::size_t>(id)] = StoredPictureShapes()[static_cast<std::size_t>(id)];
}

void LoadTalkRGNData() {
    for (std::size_t part = 0; part < TalkShapes.size(); ++part) TalkShapes[part] = StoredTalkShapes()[part];
}

}  // namespace tobarin::mod_RGN_Proc
