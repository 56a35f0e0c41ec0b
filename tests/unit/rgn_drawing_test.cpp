// Shaped drawing on the sim backend: the composite DrawRGN, its steps, the picture form, and the
// two failures that end the program.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "assets/Assets.h"
#include "KitTestState.h"
#include "platform/backends/sim/SimBackend.h"
#include "platform/toolkit/Toolkit.h"
#include "platform/toolkit/WinApi.h"
#include "rgn/frm_RGN_Picture.h"
#include "rgn/mod_RGN_Data.h"
#include "rgn/mod_RGN_Proc.h"

namespace tobarin {
namespace {

using namespace mod_RGN_Data;
using namespace mod_RGN_Proc;

// Without a border the picture's pixel 0,0 can be expected at the window's own corner, which the
// tests of screen points and surface sizes count on.
FormDesign Borderless(const char* name) {
    FormDesign design;
    design.name = design.caption = name;
    design.borderStyle = vbBSNone;
    return design;
}

struct TargetForm : Form {
    TargetForm() : Form(Borderless("Target")) {}
};
// One slot shared by all tests here. SetUp first reaches it after Runtime::start, and that order
// has to stay.
FormSlot<TargetForm> Target;

// Differs from the red of Scribble, so a cleared pixel cannot be mistaken for a leftover one.
constexpr OLE_COLOR kBack = RGB(10, 20, 30);

// Builds the expected shape from the stored records and not from PictureShapes, so it holds
// whether or not the kit has filled its table. value() throws if the record cannot be read, so
// pass only the index of a real picture.
Region StoredPictureRegion(std::int32_t index) {
    return Region::fromRgnData(StoredPictureShapes()[static_cast<std::size_t>(index)].inUse()).value();
}

// Takes a copy, because offset changes the region in place and callers go on using the unmoved
// one.
Region Moved(Region r, int dx, int dy) {
    r.offset(dx, dy);
    return r;
}

bool AllPixels(const Image& image, std::uint32_t pixel) {
    for (std::uint32_t p : image.pixels)
        if (p != pixel) return false;
    return true;
}

class RgnDrawing : public ::testing::Test {
protected:
    void SetUp() override {
        // The backend has to be running before the lines below touch a window. The kit's tables
        // are then reset, since they are globals that an earlier test may have filled.
        Runtime::start(sim);
        test_support::ResetKitTables();
        // Answers the message box that the failure tests bring up.
        sim.answerMessageBox = [](const MessageBoxCall&) { return vbOK; };
        Target->setBackColor(kBack);
    }
    void TearDown() override { Runtime::stop(); }

    void SetFactors(double tpp) { test_support::SetTwipsPerPixel(sim, tpp); }
    // Reads the shape the backend recorded for the window, not the form's own idea of it. No value
    // means the window was never shaped.
    std::optional<Region> SimShape() { return sim.window(Target->hWnd())->shape; }
    // Something on the surface, so that a clear shows.
    void Scribble() { Target->Line(0, 0, 300, 300, RGB(255, 0, 0)); }
    // The load procedures do not set the flags, so they are set by hand here, as DrawRGN would
    // otherwise find the tables marked as not loaded.
    void LoadBothTables() {
        LoadRGNData();
        PictureShapesLoaded = true;
        LoadTalkRGNData();
        TalkShapesLoaded = true;
    }

    SimBackend sim;
};

TEST_F(RgnDrawing, LoadProceduresCopyTheRecordsAndLeaveTheFlags) {
    LoadRGNData();
    LoadTalkRGNData();
    EXPECT_EQ(PictureShapes, StoredPictureShapes());
    // Index 3 is a valid place in the table but holds an empty record. The ReadingFails cases use
    // it to reach the failure inside the range.
    EXPECT_EQ(PictureShapes[3], PictureRecord{});
    EXPECT_EQ(TalkShapes, StoredTalkShapes());
    EXPECT_FALSE(PictureShapesLoaded);
    EXPECT_FALSE(TalkShapesLoaded);
}

// Flags without RGN_PAINT: the picture table is filled, AutoRedraw goes on and the surface is
// cleared whether or not the window is shaped.
struct ClearCase {
    std::int32_t flags;
    bool shaped;
};
// GoogleTest picks up PrintTo for the parameter type, so a failing case is named by its values and
// not by raw bytes. The same goes for the other PrintTo functions below.
void PrintTo(const ClearCase& c, std::ostream* os) { *os << "flags " << c.flags; }
class DrawRGNClears : public RgnDrawing, public ::testing::WithParamInterface<ClearCase> {};

TEST_P(DrawRGNClears, FillsPictureTableTurnsAutoRedrawOnAndClears) {
    // Turned off first, so that finding it on afterwards proves DrawRGN did it.
    Target->setAutoRedraw(false);
    Scribble();
    // Neither set of flags asks for a fit, so the size must come through untouched.
    const float width = Target->width(), height = Target->height();

    DrawRGN(PIC_RING, *Target, GetParam().flags, 0, 0, false);

    EXPECT_TRUE(PictureShapesLoaded);
    EXPECT_EQ(PictureShapes, StoredPictureShapes());
    // Only the table that the id belongs to is filled.
    EXPECT_FALSE(TalkShapesLoaded);
    EXPECT_TRUE(Target->autoRedraw());
    EXPECT_TRUE(AllPixels(Target->pixels(), ToPixel(kBack)));
    EXPECT_EQ(Target->width(), width);
    EXPECT_EQ(Target->height(), height);
    if (GetParam().shaped) EXPECT_EQ(SimShape(), StoredPictureRegion(PIC_RING));
    else EXPECT_EQ(SimShape(), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Flags, DrawRGNClears, ::testing::Values(ClearCase{0, false}, ClearCase{RGN_SHAPE, true}));

// The sizes are in twips. At 15 twips per pixel, 480 by 480 is a ring of 32 by 32 pixels, and 1710
// by 960 a melon of 114 by 64.
struct PictureCase {
    std::int32_t index;
    float widthTwips, heightTwips;
    std::size_t rects;
};
void PrintTo(const PictureCase& c, std::ostream* os) { *os << "picture " << c.index; }
class ShowPicture : public RgnDrawing, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(ShowPicture, FullSizesShapesAndPaintsThePictureInsideTheShapeOnly) {
    const PictureCase& c = GetParam();
    Scribble();
    ShowRGNPicture(c.index, *Target, true);

    EXPECT_EQ(Target->width(), c.widthTwips);
    EXPECT_EQ(Target->height(), c.heightTwips);
    const Region shape = StoredPictureRegion(c.index);
    ASSERT_EQ(SimShape(), shape);
    EXPECT_EQ(shape.rects().size(), c.rects);

    const Picture picture = frm_RGN_Picture->pPicture(c.index);
    ASSERT_TRUE(picture);
    const Image& surface = Target->pixels();
    // Asserted first because the loop uses the same x and y for the surface and the picture.
    ASSERT_EQ(surface.width, picture->width);
    ASSERT_EQ(surface.height, picture->height);
    for (int y = 0; y < surface.height; ++y)
        for (int x = 0; x < surface.width; ++x) {
            // The surface's pixels are compared with the top byte set, so it is forced on in the
            // picture's value. Outside the shape the background must show, even where the picture
            // has pixels of its own.
            const std::uint32_t want = shape.contains(x, y) ? (picture->at(x, y) | 0xFF000000u) : ToPixel(kBack);
            ASSERT_EQ(surface.at(x, y), want) << "pixel " << x << "," << y;
        }
    // A clip left behind would cut off whatever is drawn on the form next.
    EXPECT_EQ(Target->hdc()->clip, std::nullopt);
}

TEST_P(ShowPicture, NotFullSizesAndShapesButLeavesTheSurfaceCleared) {
    const PictureCase& c = GetParam();
    Scribble();
    ShowRGNPicture(c.index, *Target, false);

    EXPECT_EQ(Target->width(), c.widthTwips);
    EXPECT_EQ(Target->height(), c.heightTwips);
    EXPECT_EQ(SimShape(), StoredPictureRegion(c.index));
    EXPECT_TRUE(AllPixels(Target->pixels(), ToPixel(kBack)));
}

INSTANTIATE_TEST_SUITE_P(Pictures, ShowPicture,
                         ::testing::Values(PictureCase{PIC_MELON, 1710, 960, 37},
                                           PictureCase{PIC_MELON_SPLIT, 1680, 960, 89},
                                           PictureCase{PIC_RING, 480, 480, 36}));

TEST_F(RgnDrawing, TheRingsHoleIsNotPartOfTheWindow) {
    ShowRGNPicture(PIC_RING, *Target, true);
    const Rect screen = sim.screenRect(Target->hWnd()).value();
    Target->Show();
    // 16,16 is the middle of the 32 pixel ring, inside its hole, so no window is found there. Five
    // pixels below the top edge the point is on the ring itself.
    EXPECT_EQ(sim.windowFromPoint({screen.left + 16, screen.top + 16}), 0);
    EXPECT_EQ(sim.windowFromPoint({screen.left + 16, screen.top + 5}), Target->hWnd());
}

TEST_F(RgnDrawing, ShowRGNPictureReplacesAnEarlierShape) {
    ShowRGNPicture(PIC_MELON, *Target, true);
    ShowRGNPicture(PIC_RING, *Target, true);
    EXPECT_EQ(SimShape(), StoredPictureRegion(PIC_RING));
}

struct FitCase {
    double tpp;
    std::int32_t index;
    float width, height;  // twips afterwards; the start is 1000 x 2000
};
void PrintTo(const FitCase& c, std::ostream* os) { *os << "id " << c.index << " at " << c.tpp << " tpp"; }
class FitSize : public RgnDrawing, public ::testing::WithParamInterface<FitCase> {};

TEST_P(FitSize, GivesThePicturesFixedTwipsOrLeavesTheSize) {
    SetFactors(GetParam().tpp);
    // A starting size that matches none of the pictures, so a size left alone can be told from one
    // that was set.
    Target->setWidth(1000);
    Target->setHeight(2000);
    FitRGNPictureSize(GetParam().index, *Target);
    EXPECT_EQ(Target->width(), GetParam().width);
    EXPECT_EQ(Target->height(), GetParam().height);
}

// The fitted size is fixed in twips and does not follow the screen's factor: 1710 twips stay 1710
// at 7.5 twips per pixel, though they then cover 228 pixels. Index 3 and the balloon ids leave the
// size as it was.
INSTANTIATE_TEST_SUITE_P(Indexes, FitSize,
                         ::testing::Values(FitCase{15, PIC_MELON, 1710, 960}, FitCase{15, PIC_MELON_SPLIT, 1680, 960},
                                           FitCase{15, PIC_RING, 480, 480}, FitCase{7.5, PIC_MELON, 1710, 960},
                                           FitCase{12, PIC_RING, 480, 480}, FitCase{15, 3, 1000, 2000},
                                           FitCase{15, TALK_PART_LEFT_TAIL, 1000, 2000},
                                           FitCase{15, TALK_LINE_RIGHT_TAIL, 1000, 2000}));

struct OffsetCase {
    double tpp;
    std::int32_t x, y;
    std::int32_t dx, dy;  // pixels
};
void PrintTo(const OffsetCase& c, std::ostream* os) { *os << c.x << "," << c.y << " twips at " << c.tpp << " tpp"; }
class Offsets : public RgnDrawing, public ::testing::WithParamInterface<OffsetCase> {};

TEST_P(Offsets, MoveTheShapeByWholePixels) {
    const OffsetCase& c = GetParam();
    SetFactors(c.tpp);
    // CreateRGNFromData is called directly here, without DrawRGN to fill the table, so the test
    // has to do it.
    LoadRGNData();
    HRGN region = CreateRGNFromData(PIC_RING, c.x, c.y);
    ASSERT_TRUE(region);
    EXPECT_EQ(*region, Moved(StoredPictureRegion(PIC_RING), c.dx, c.dy));
}

// The expected pixels come from rounding the factor to a whole number, a half going to the even
// one, and then dividing with the fraction dropped towards zero. At 15, 29 gives 1 and -29 gives
// -1, not -2. At 7.5 the divisor is 8, so 120 gives 15 and -60 gives -7; at 12.5 it is 12, so 120
// gives 10.
INSTANTIATE_TEST_SUITE_P(Factors, Offsets,
                         ::testing::Values(OffsetCase{15, 0, 0, 0, 0}, OffsetCase{15, 120, 0, 8, 0},
                                           OffsetCase{15, 29, 0, 1, 0}, OffsetCase{15, 14, 0, 0, 0},
                                           OffsetCase{15, -29, 0, -1, 0}, OffsetCase{15, 0, 120, 0, 8},
                                           OffsetCase{15, 0, -29, 0, -1}, OffsetCase{7.5, 120, 120, 15, 15},
                                           OffsetCase{7.5, -60, 60, -7, 7}, OffsetCase{12.5, 120, 0, 10, 0}));

TEST_F(RgnDrawing, PaintAtAnOffsetClipsToTheMovedShapeAndRemovesTheClip) {
    LoadRGNData();
    // DrawRGN would turn AutoRedraw on and clear the surface; PaintRGNPicture is used alone, so
    // both are done here.
    Target->setAutoRedraw(true);
    Target->Cls();
    PaintRGNPicture(PIC_RING, *Target, 120, 45);  // 8, 3 pixels

    const Region shape = Moved(StoredPictureRegion(PIC_RING), 8, 3);
    const Picture ring = frm_RGN_Picture->pPicture(PIC_RING);
    const Image& surface = Target->pixels();
    // The moved ring covers x 8 to 40 and y 3 to 35, and the loop goes a few pixels further to see
    // that nothing spilled over.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 44; ++x) {
            // shape.contains is tested first, so ring->at is asked only for pixels within the
            // picture.
            const std::uint32_t want = shape.contains(x, y) ? (ring->at(x - 8, y - 3) | 0xFF000000u) : ToPixel(kBack);
            ASSERT_EQ(surface.at(x, y), want) << "pixel " << x << "," << y;
        }
    EXPECT_EQ(Target->hdc()->clip, std::nullopt);
    EXPECT_EQ(SimShape(), std::nullopt);  // painting does not shape
}

TEST_F(RgnDrawing, CombineAddsPiecesAndPlainShapingReplacesThem) {
    LoadRGNData();
    const Region ring = StoredPictureRegion(PIC_RING);

    // Combining with a window that has no shape yet gives just the new piece.
    ShapeRGNWindow(PIC_RING, *Target, 0, 0, true);
    EXPECT_EQ(SimShape(), ring);

    // 480 and 150 twips are 32 and 10 pixels, which puts the second ring directly to the right of
    // the first and a little lower.
    ShapeRGNWindow(PIC_RING, *Target, 480, 150, true);
    EXPECT_EQ(SimShape(), ring.united(Moved(ring, 32, 10)));

    ShapeRGNWindow(PIC_RING, *Target, 0, 0, false);
    EXPECT_EQ(SimShape(), ring);
    EXPECT_EQ(Target->windowShape(), ring);
}

// A balloon part has a shape but no picture. The surface is still cleared, and unlike the empty
// record 3 this is not a failure, so no message appears.
TEST_F(RgnDrawing, PaintingABalloonPartPaintsNothing) {
    LoadBothTables();
    Scribble();
    DrawRGN(TALK_PART_RIGHT, *Target, RGN_PAINT, 0, 0, false);
    EXPECT_TRUE(AllPixels(Target->pixels(), ToPixel(kBack)));
    EXPECT_EQ(Target->hdc()->clip, std::nullopt);
    EXPECT_TRUE(sim.messageBoxes.empty());
}

TEST_F(RgnDrawing, FrmRGNPictureHoldsTheDecodedPicturesAndNothingElse) {
    EXPECT_EQ(frm_RGN_Picture->caption(), "frm_RGN_Picture");
    // Indexed by the picture constants below, so the order of the files must match their values.
    const std::span<const std::uint8_t> files[] = {assets::MelonBmp(), assets::MelonSplitBmp(), assets::RingBmp()};
    for (std::int32_t index : {PIC_MELON, PIC_MELON_SPLIT, PIC_RING}) {
        const Picture p = frm_RGN_Picture->pPicture(index);
        ASSERT_TRUE(p) << index;
        EXPECT_EQ(*p, decodeBmp(files[index]).value()) << index;
        EXPECT_EQ(frm_RGN_Picture->pPicture(index), p) << "decoded once per load";
    }
    for (std::int32_t index : {-1, 3, TALK_PART_BASE}) EXPECT_EQ(frm_RGN_Picture->pPicture(index), nullptr) << index;
    EXPECT_FALSE(frm_RGN_Picture->visible());

    // Copies the image itself, because the form is unloaded next. Using the slot again afterwards
    // loads the form anew, and it must decode the same picture.
    const Image ring = *frm_RGN_Picture->pPicture(PIC_RING);
    Unload(*frm_RGN_Picture);
    EXPECT_FALSE(frm_RGN_Picture.isLoaded());
    EXPECT_EQ(*frm_RGN_Picture->pPicture(PIC_RING), ring);
}

// The kit's two failures: a message box with the program's title and an OK button, then the end.
struct ReadFailure {
    std::int32_t id;
    std::int32_t flags;
};
void PrintTo(const ReadFailure& c, std::ostream* os) { *os << "id " << c.id << " flags " << c.flags; }
class ReadingFails : public RgnDrawing, public ::testing::WithParamInterface<ReadFailure> {};

TEST_P(ReadingFails, ShowsTheMessageAndEndsTheProgram) {
    // The end of the program arrives as an exception out of DrawRGN, so nothing after the failed
    // read is carried out. That is why even the case with all three flags shows exactly one
    // message, and no shape is set.
    EXPECT_THROW(DrawRGN(GetParam().id, *Target, GetParam().flags, 0, 0, false), ProgramEnded);
    EXPECT_TRUE(sim.ended);
    EXPECT_EQ(sim.messageBoxes,
              (std::vector<MessageBoxCall>{{"It failed in reading of region data.", "Tobarin", vbOKOnly}}));
    EXPECT_EQ(SimShape(), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(EmptyRecords, ReadingFails,
                         ::testing::Values(ReadFailure{3, RGN_SHAPE}, ReadFailure{3, RGN_PAINT},
                                           ReadFailure{3, RGN_FIT + RGN_SHAPE + RGN_PAINT},
                                           ReadFailure{TALK_PART_LEFT_TAIL, RGN_SHAPE},
                                           ReadFailure{TALK_LINE_RIGHT_TAIL, RGN_SHAPE}));

TEST_F(RgnDrawing, AWindowThatRefusesItsShapeEndsTheProgram) {
    // The handle is taken beforehand and copied into the callback, so that only this window
    // refuses.
    const HWND refusing = Target->hWnd();
    sim.refusesShape = [refusing](HWND w) { return w == refusing; };
    EXPECT_THROW(ShowRGNPicture(PIC_RING, *Target, true), ProgramEnded);
    EXPECT_TRUE(sim.ended);
    EXPECT_EQ(sim.messageBoxes,
              (std::vector<MessageBoxCall>{{"It failed in plastic surgery of a window.", "Tobarin", vbOKOnly}}));
}

class OutOfRange : public RgnDrawing, public ::testing::WithParamInterface<std::int32_t> {};

TEST_P(OutOfRange, IsARunTimeErrorBeforeAnyRecordIsRead) {
    // With both tables filled, a refusal can only be due to the id. -1 and 4 lie just outside the
    // picture records, 0 to 3.
    LoadBothTables();
    EXPECT_THROW(CreateRGNFromData(GetParam(), 0, 0), std::out_of_range);
    EXPECT_THROW(DrawRGN(GetParam(), *Target, RGN_SHAPE, 0, 0, false), std::out_of_range);
    // A wrong id is kept apart from the kit's own failures: it throws std::out_of_range, shows no
    // message and does not end the program.
    EXPECT_TRUE(sim.messageBoxes.empty());
    EXPECT_FALSE(sim.ended);
}

INSTANTIATE_TEST_SUITE_P(Ids, OutOfRange, ::testing::Values(-1, 4, 9999, 10008, INT32_MIN, INT32_MAX));

}  // namespace
}  // namespace tobarin
