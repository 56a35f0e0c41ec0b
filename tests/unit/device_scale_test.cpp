// Surfaces on a scaled screen (ScreenMetrics::deviceScale): the game lays out and clips in its
// own pixels, the surface holds the screen's device pixels, pictures and lines fill whole blocks
// of them, and text is drawn at the device pixels in a font as many times larger.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "platform/backends/sim/SimBackend.h"
#include "platform/toolkit/Toolkit.h"
#include "platform/toolkit/WinApi.h"
#include "PlainFormDesign.h"

namespace tobarin {
namespace {

using test_support::plain;

class PadClass : public Form {
public:
    PadClass() : Form(plain("Pad")) {}
};
FormSlot<PadClass> Pad;

// The sim with a snapshot whose picture at the device pixels it holds, as a desktop backend does.
class ScaledSim final : public SimBackend {
public:
    Picture devicePicture(const Picture& picture) override { return picture && picture == snapshot ? device : nullptr; }
    Picture snapshot, device;
};

constexpr std::uint32_t kWhite = 0xFFFFFFFFu, kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu, kBlack = 0xFF000000u;

struct ScaleCase {
    const char* name;
    int scale;
};
void PrintTo(const ScaleCase& c, std::ostream* out) { *out << c.name; }

class DeviceScale : public ::testing::TestWithParam<ScaleCase> {
protected:
    void SetUp() override {
        ScreenMetrics m = SimBackend::defaultScreen();
        m.deviceScale = GetParam().scale;
        sim.setScreen(m);
        Runtime::start(sim);
    }
    void TearDown() override { Runtime::stop(); }
    ScaledSim sim;
};

// A form's surface is filled when first looked at, at the size the form has then: a form sized
// anew before anything is drawn reads as its back colour all over its new size.
TEST_P(DeviceScale, AFormNeverDrawnIsItsBackColourAtTheSizeItHasWhenFirstLookedAt) {
    const int s = GetParam().scale;
    Pad->Move(0, 0, 150, 90);  // 10 x 6 of the game's pixels
    const Image& img = Pad->pixels();
    ASSERT_EQ(img.width, 10 * s);
    ASSERT_EQ(img.height, 6 * s);
    std::size_t other = 0;
    for (const std::uint32_t p : img.pixels) other += p != kWhite ? 1 : 0;
    EXPECT_EQ(other, 0u);
    Pad->PaintPicture(std::make_shared<Image>(2, 2, kRed), 0, 0);
    EXPECT_EQ(Pad->pixels().at(0, 0), kRed);
    EXPECT_EQ(Pad->pixels().at(2 * s, 0), kWhite);
}

TEST_P(DeviceScale, PicturesAndLinesFillWholeBlocksThroughAClipInTheGamesPixels) {
    const int s = GetParam().scale;
    Pad->Move(0, 0, 150, 150);  // 10 x 10 of the game's pixels
    Pad->Cls();
    HRGN clip = CreateRectRgn(2, 2, 5, 5);
    SelectClipRgn(Pad->hdc(), clip);
    Pad->PaintPicture(std::make_shared<Image>(10, 10, kRed), 0, 0);
    SelectClipRgn(Pad->hdc(), nullptr);
    DeleteObject(clip);
    Pad->Line(0, 135, 135, 135, RGB(0, 0, 255));  // row 9, both ends included

    const Image& img = Pad->pixels();
    ASSERT_EQ(img.width, 10 * s);
    ASSERT_EQ(img.height, 10 * s);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const int gx = x / s, gy = y / s;
            std::uint32_t want = kWhite;
            if (gx >= 2 && gx < 5 && gy >= 2 && gy < 5) want = kRed;
            if (gy == 9) want = kBlue;
            ASSERT_EQ(img.at(x, y), want) << x << "," << y;
        }
    // The window keeps the game's pixels; it is shown the device pixels.
    Pad->Show();
    EXPECT_EQ(sim.window(Pad->hWnd())->geometry, (Rect{0, 0, 10, 10}));
    EXPECT_EQ(sim.pixels(Pad->hWnd()).width, 10 * s);
}

// A picture partly off the surface, through a clip of several rectangles (one of them off the
// surface too): each of the game's pixels inside the surface, the clip and the picture shows the
// picture's own pixel there, in a whole block; every other one is untouched.
TEST_P(DeviceScale, PictureThroughAClipOfManyRectanglesPaintsExactlyWhereAllThreeMeet) {
    const int s = GetParam().scale;
    const Rect clipRects[] = {{1, 0, 4, 3}, {6, 2, 14, 5}, {0, 7, 10, 9}, {-4, 8, 2, 12}};
    const Region clipShape = Region::fromRects(clipRects);
    struct Offset {
        int x, y;
    };
    for (const Offset at : {Offset{0, 0}, Offset{-3, -2}, Offset{6, 7}, Offset{-7, 4}}) {
        Pad->Move(0, 0, 150, 150);  // 10 x 10 of the game's pixels
        Pad->Cls();
        auto picture = std::make_shared<Image>(6, 5);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x) picture->at(x, y) = 0xFF000000u | static_cast<std::uint32_t>(y * 16 + x + 1);
        HRGN clip = CreateRectRgn(0, 0, 0, 0);
        for (const Rect& r : clipRects) {
            HRGN piece = CreateRectRgn(r.left, r.top, r.right, r.bottom);
            CombineRgn(clip, clip, piece, RGN_OR);
            DeleteObject(piece);
        }
        SelectClipRgn(Pad->hdc(), clip);
        Pad->PaintPicture(picture, static_cast<float>(at.x * 15), static_cast<float>(at.y * 15));
        SelectClipRgn(Pad->hdc(), nullptr);
        DeleteObject(clip);

        const Image& img = Pad->pixels();
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                const int gx = x / s, gy = y / s, px = gx - at.x, py = gy - at.y;
                const bool inPicture = px >= 0 && py >= 0 && px < 6 && py < 5;
                const std::uint32_t want = inPicture && clipShape.contains(gx, gy) ? picture->at(px, py) : kWhite;
                ASSERT_EQ(img.at(x, y), want) << "at " << at.x << "," << at.y << ": " << x << "," << y;
            }
    }
}

TEST_P(DeviceScale, TextIsDrawnAtTheDevicePixelsAndMeasuredInTheGamesPixels) {
    const int s = GetParam().scale;
    Pad->Move(0, 0, 600, 300);
    Pad->setForeColor(RGB(0, 0, 0));
    // Two 6-pixel glyphs, whatever the scale: the layout does not change.
    EXPECT_FLOAT_EQ(Pad->TextWidth("ab"), 12 * 15.0f);
    Pad->setCurrentX(30);  // pixel 2
    Pad->setCurrentY(15);  // pixel 1
    Pad->Print("ab");
    const Image& img = Pad->pixels();
    // The sim's glyph is a block one device pixel narrower than its advance, s device pixels
    // below the text's top: drawn at the device pixels, not the unscaled glyph in blocks.
    const int left = 2 * s, top = s + s;
    EXPECT_EQ(img.at(left, top), kBlack);
    EXPECT_EQ(img.at(left + 6 * s - 2, top), kBlack);
    EXPECT_EQ(img.at(left + 6 * s - 1, top), kWhite) << "the gap between the glyphs is one device pixel";
    EXPECT_EQ(img.at(left + 6 * s, top), kBlack);
    EXPECT_EQ(img.at(left, top + 11 * s - 1), kBlack) << "the glyphs are s times as high";
    EXPECT_EQ(img.at(left, top + 11 * s), kWhite);
}

TEST_P(DeviceScale, SnapshotCoveringTheSurfaceIsSharedAtTheDevicePixels) {
    const int s = GetParam().scale;
    // The game's snapshot (its pixels) and the backend's picture of the same screen at the device
    // pixels, which has detail inside a block.
    sim.snapshot = std::make_shared<const Image>(8, 6, kBlue);
    auto device = std::make_shared<Image>(8 * s, 6 * s, kBlue);
    device->at(8 * s - 1, 6 * s - 1) = kRed;
    sim.device = device;
    Pad->Move(0, 0, 8 * 15, 6 * 15);
    Pad->setPicture(sim.snapshot);
    const Picture shown = s == 1 ? sim.snapshot : sim.device;
    EXPECT_EQ(Pad->pixels().pixels.data(), shown->pixels.data()) << "the picture is shown, not copied";

    // A smaller surface (the revealed watermelon) shows the top-left of the device picture.
    Pad->Move(0, 0, 8 * 15, 3 * 15);
    Pad->Cls();
    ASSERT_EQ(Pad->pixels().height, 3 * s);
    EXPECT_EQ(Pad->pixels().at(8 * s - 1, 3 * s - 1), kBlue);
    Pad->Move(0, 0, 8 * 15, 6 * 15);
    Pad->Cls();
    EXPECT_EQ(Pad->pixels().at(8 * s - 1, 6 * s - 1), s == 1 ? kBlue : kRed);
}

INSTANTIATE_TEST_SUITE_P(Scales, DeviceScale,
                         ::testing::Values(ScaleCase{"Unscaled", 1}, ScaleCase{"Double", 2}, ScaleCase{"Triple", 3}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tobarin
