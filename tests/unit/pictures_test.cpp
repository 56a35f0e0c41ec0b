// The carried pictures and masks against the stored shapes: each picture's non-background pixels,
// cut into bands, give exactly its stored record, as does each balloon part mask. Also the
// decoding of bitmap and icon files, including damaged ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "assets/Assets.h"
#include "PrintRegion.h"
#include "platform/base/Image.h"
#include "platform/base/Region.h"
#include "rgn/mod_RGN_Data.h"

namespace {

using namespace tobarin;
using namespace tobarin::mod_RGN_Data;
using Bytes = std::vector<std::uint8_t>;

// Each component must lie in 0 to 255. Nothing is clamped, so a larger value would spill into the
// channel above it. The alpha byte is fixed at 0xFF, which makes every colour built here opaque.
constexpr std::uint32_t argb(int r, int g, int b) {
    return 0xFF000000u | static_cast<std::uint32_t>(r << 16 | g << 8 | b);
}

// The banded decomposition, step by step: the runs of each row from the top; consecutive rows
// with the same non-empty runs form one band; each run of a band is one rectangle.
std::vector<Rect> bandedRects(int width, int height, const std::function<bool(int, int)>& inMask) {
    // Rectangles are half-open, with right and bottom one past the last pixel. They come out top
    // to bottom and, inside a band, left to right. The callers compare whole vectors, so this
    // order matters as much as the coordinates.
    std::vector<Rect> out;
    std::vector<std::pair<int, int>> previous;  // runs of the row above, empty if it had none
    std::size_t bandStart = 0;
    for (int y = 0; y < height; ++y) {
        std::vector<std::pair<int, int>> runs;
        for (int x = 0; x < width; ++x) {
            if (!inMask(x, y)) continue;
            // A run is open while its end equals x. For the row ".##.#", x = 1 starts (1,1), which
            // grows to (1,2) and then (1,3). At x = 4 the end is still 3, so a second run starts
            // and becomes (4,5).
            if (runs.empty() || runs.back().second != x) runs.emplace_back(x, x);
            runs.back().second = x + 1;
        }
        // The rectangles from bandStart on are those of the band being built, so a row with the
        // same runs only moves their bottoms down. Two equal rows "..#####" at y = 3 and 4 give
        // the single rectangle {2, 3, 7, 5}.
        if (!runs.empty() && runs == previous) {
            for (std::size_t i = bandStart; i < out.size(); ++i) out[i].bottom = y + 1;
        } else if (!runs.empty()) {
            bandStart = out.size();
            for (const auto& [first, end] : runs) out.push_back({first, y, end, y + 1});
        }
        // An empty row is remembered too. Equal runs on both sides of a gap therefore start a new
        // band instead of stretching the old one across the gap.
        previous = runs;
    }
    return out;
}

template <std::size_t Room>
std::vector<Rect> rectsInUse(const RGNRecord<Room>& record) {
    std::vector<Rect> rects;
    // The loop stops at Room as well as at nCount, so a count larger than Room does not lead to an
    // index beyond it.
    for (std::size_t i = 0; i < record.nCount() && i < Room; ++i) rects.push_back(record.rect(i));
    return rects;
}

// ---------------------------------------------------------------------------------------------
// Pictures

struct PictureCase {
    const char* name;
    // A function rather than the bytes themselves, so the table holds no picture data; the fixture
    // calls it for each test.
    std::span<const std::uint8_t> (*file)();
    // Used directly as the index into StoredPictureShapes(), with no base subtracted, unlike the
    // ids of the balloon parts.
    std::int32_t id;
    int width, height;
    // Compared with the whole 32-bit pixel, alpha included. A pixel that differs from it in a
    // single bit counts as part of the shape.
    std::uint32_t background;
    std::vector<std::uint32_t> colours;  // colours the artwork is made of
};

const std::uint32_t kWhite = argb(255, 255, 255), kBlack = argb(0, 0, 0), kGreen = argb(0, 128, 0),
                    kRed = argb(255, 0, 0), kMagenta = argb(255, 0, 255), kPink = argb(255, 128, 255),
                    kLightCyan = argb(128, 255, 255), kCyan = argb(0, 255, 255);

// White is the background of both melons but a colour of the artwork in the ring, whose background
// is magenta. That is why only the ring lists it among its colours.
const PictureCase kPictureCases[] = {
    {"Melon", assets::MelonBmp, PIC_MELON, 114, 64, kWhite, {kGreen, kBlack}},
    {"MelonSplit", assets::MelonSplitBmp, PIC_MELON_SPLIT, 112, 64, kWhite, {kRed, kBlack, kGreen}},
    {"Ring", assets::RingBmp, PIC_RING, 32, 32, kMagenta, {kPink, kLightCyan, kCyan, kWhite}},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PictureCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.name; }

// Every test of this fixture runs once per entry of kPictureCases, on a picture decoded afresh for
// it.
class Picture : public testing::TestWithParam<PictureCase> {
protected:
    void SetUp() override {
        auto decoded = decodeBmp(GetParam().file());
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the bodies can use
        // image without checking that the decoding worked.
        ASSERT_TRUE(decoded.has_value());
        image = std::move(*decoded);
    }
    bool inShape(int x, int y) const { return image.at(x, y) != GetParam().background; }

    Image image;
};

// Opacity matters to the shape test as well: the backgrounds have alpha 0xFF, so a background
// pixel with another alpha would be counted into the shape.
TEST_P(Picture, HasItsSizeAndIsOpaque) {
    EXPECT_EQ(image.width, GetParam().width);
    EXPECT_EQ(image.height, GetParam().height);
    EXPECT_TRUE(
        std::all_of(image.pixels.begin(), image.pixels.end(), [](std::uint32_t p) { return (p >> 24) == 0xFF; }));
}

TEST_P(Picture, NonBackgroundPixelsAreExactlyTheStoredShape) {
    const auto stored = rectsInUse(StoredPictureShapes()[static_cast<std::size_t>(GetParam().id)]);
    const auto mine = bandedRects(image.width, image.height, [this](int x, int y) { return inShape(x, y); });
    // The vectors must agree in number, order and coordinates. A stored record that covers the
    // same pixels but is cut into other rectangles fails here.
    EXPECT_EQ(mine, stored);
}

TEST_P(Picture, IsPaintedInItsColours) {
    // The set reduces the picture to its distinct colours. Only presence is tested, so further
    // colours in the picture do no harm.
    const std::set<std::uint32_t> used(image.pixels.begin(), image.pixels.end());
    for (std::uint32_t colour : GetParam().colours)
        EXPECT_TRUE(used.count(colour)) << std::hex << "missing colour " << colour;
}

// The case name becomes the end of the test name, as in
// Carried/Picture.IsPaintedInItsColours/Ring. GoogleTest wants these names unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Carried, Picture, testing::ValuesIn(kPictureCases),
                         [](const testing::TestParamInfo<PictureCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------------------------
// Balloon parts

struct PartMask {
    // TALK_PART_BASE is subtracted to get the index into StoredTalkShapes(). The TALK_LINE ids use
    // the same base, so filled parts and outlines share one array.
    std::int32_t id;
    // '#' marks a pixel of the mask. All rows must be as long as the first, because the width is
    // taken from that one.
    std::vector<std::string> rows;
};

// The blank first row of each mask is significant: it puts the first rectangle at y = 1. In
// TALK_PART_LEFT_TAIL, row 1 gives {7, 1, 8, 2}. Outlines often have several runs in a row: row 15
// of TALK_LINE_LEFT_TAIL, ".#...###", gives {1, 15, 2, 16} and {5, 15, 8, 16}.
const PartMask kPartMasks[] = {
    {TALK_PART_LEFT_TAIL,
     {"........", ".......#", ".....###", "...#####", "...#####", "..######", ".#######", ".#######", ".#######",
      ".#######", ".#######", "..######", "..######", "..######", ".#######", ".#######", "#####...", "###....."}},
    {TALK_PART_RIGHT,
     {".......", "#......", "###....", "#####..", "#####..", "######.", "#######", "#######", "#######", "#######",
      "#######", "######.", "#####..", "#####..", "###....", "#......"}},
    {TALK_PART_LEFT,
     {".......", "......#", "....###", "..#####", "..#####", ".######", "#######", "#######", "#######", "#######",
      "#######", ".######", "..#####", "..#####", "....###", "......#"}},
    {TALK_PART_RIGHT_TAIL,
     {"........", "#.......", "###.....", "#####...", "#####...", "######..", "#######.", "#######.", "#######.",
      "#######.", "#######.", "######..", "######..", "######..", "#######.", "#######.", "...#####", ".....###"}},
    {TALK_LINE_LEFT_TAIL,
     {"........", ".......#", ".....##.", "...##...", "...#....", "..#.....", ".#......", ".#......", ".#......",
      ".#......", ".#......", "..#.....", "..##....", "..#.....", ".#......", ".#...###", "#..##...", "###....."}},
    {TALK_LINE_RIGHT,
     {".......", "#......", ".##....", "...##..", "....#..", ".....#.", "......#", "......#", "......#", "......#",
      "......#", ".....#.", "....#..", "...##..", ".##....", "#......"}},
    {TALK_LINE_LEFT,
     {".......", "......#", "....##.", "..##...", "..#....", ".#.....", "#......", "#......", "#......", "#......",
      "#......", ".#.....", "..#....", "..##...", "....##.", "......#"}},
    {TALK_LINE_RIGHT_TAIL,
     {"........", "#.......", ".##.....", "...##...", "....#...", ".....#..", "......#.", "......#.", "......#.",
      "......#.", "......#.", ".....#..", "....##..", ".....#..", "......#.", "###...#.", "...##..#", ".....###"}},
};

TEST(BalloonParts, EachMaskCutIntoBandsIsItsStoredRecord) {
    for (const PartMask& part : kPartMasks) {
        // All masks run in one test, so the trace adds the part's id to a failure message.
        SCOPED_TRACE(testing::Message() << "part " << part.id);
        const int width = static_cast<int>(part.rows.front().size());
        const int height = static_cast<int>(part.rows.size());
        // The predicate is called as (x, y), while the text is indexed by row first and then by
        // column.
        const auto mine = bandedRects(width, height, [&](int x, int y) {
            return part.rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == '#';
        });
        EXPECT_EQ(mine, rectsInUse(StoredTalkShapes()[static_cast<std::size_t>(part.id - TALK_PART_BASE)]));
    }
}

// ---------------------------------------------------------------------------------------------
// The About icon

TEST(SliceIcon, IsA32PixelSquareWithTransparentCornersAndAnOpaqueMiddle) {
    const auto icon = decodeIco(assets::SliceIcon());
    ASSERT_TRUE(icon.has_value());
    ASSERT_EQ(icon->width, 32);
    ASSERT_EQ(icon->height, 32);
    // The corners must be exactly 0, not merely have zero alpha: a transparent pixel here carries
    // no leftover colour.
    for (const auto& [x, y] : {std::pair{0, 0}, {31, 0}, {0, 31}, {31, 31}})
        EXPECT_EQ(icon->at(x, y), 0u) << x << "," << y;
    EXPECT_EQ(icon->at(16, 16) >> 24, 0xFFu);
    const std::set<std::uint32_t> used(icon->pixels.begin(), icon->pixels.end());
    for (std::uint32_t colour : {kRed, kBlack, kWhite, kGreen})
        EXPECT_TRUE(used.count(colour)) << std::hex << "missing colour " << colour;
    // Every pixel is either fully transparent or fully opaque.
    EXPECT_TRUE(std::all_of(icon->pixels.begin(), icon->pixels.end(),
                            [](std::uint32_t p) { return p == 0 || (p >> 24) == 0xFF; }));
}

// ---------------------------------------------------------------------------------------------
// Decoding

void put16(Bytes& b, std::size_t at, std::uint16_t v) {
    // Little-endian, low byte first. The buffer must already reach past the last byte written;
    // neither helper grows it.
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A bitmap file of an opaque image, 24 or 32 bits a pixel, rows bottom-up or top-down.
Bytes bmpFile(const Image& image, int bits, bool topDown) {
    // Rows are padded to a multiple of four bytes. Three pixels at 24 bits take 9 bytes and are
    // stored in 12, one pixel takes 3 and is stored in 4, and 32-bit rows need no padding.
    const std::size_t stride = (static_cast<std::size_t>(image.width) * bits / 8 + 3) & ~std::size_t{3};
    // 54 is the 14-byte file header plus the 40-byte info header. The zero fill also supplies the
    // row padding and the fields not set below, among them the compression field, where 0 means
    // uncompressed.
    Bytes b(54 + stride * static_cast<std::size_t>(image.height), 0);
    b[0] = 'B';
    b[1] = 'M';
    put32(b, 2, static_cast<std::uint32_t>(b.size()));
    put32(b, 10, 54);
    put32(b, 14, 40);
    put32(b, 18, static_cast<std::uint32_t>(image.width));
    // A negative height marks rows stored from the top. The cast keeps its two's complement bits,
    // so a height of 2 is written as 0xFFFFFFFE.
    put32(b, 22, static_cast<std::uint32_t>(topDown ? -image.height : image.height));
    put16(b, 26, 1);
    put16(b, 28, static_cast<std::uint16_t>(bits));
    for (int y = 0; y < image.height; ++y) {
        // Bottom-up files begin with the last image row: with a height of 3, y = 0 goes to file
        // row 2.
        const int row = topDown ? y : image.height - 1 - y;
        for (int x = 0; x < image.width; ++x) {
            const std::size_t at = 54 + stride * static_cast<std::size_t>(row) + static_cast<std::size_t>(x * bits / 8);
            const std::uint32_t p = image.at(x, y);
            // The channels are stored as blue, green, red, which are the low three bytes of the
            // ARGB value in ascending order.
            b[at] = static_cast<std::uint8_t>(p);
            b[at + 1] = static_cast<std::uint8_t>(p >> 8);
            b[at + 2] = static_cast<std::uint8_t>(p >> 16);
            if (bits == 32) b[at + 3] = 0x5A;  // unused byte, not alpha
        }
    }
    return b;
}

Image sampleImage(int width, int height) {
    Image image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.at(x, y) = argb(x * 40, y * 50, (x + y) * 20 + 7);
    return image;
}

TEST(DecodeBmp, ReadsEveryLayoutItSupports) {
    struct Case {
        int width, height, bits;
        bool topDown;
    };
    // The 24-bit cases have rows that need padding, 3 bytes for width 3 and 1 byte for width 1, so
    // a reader that ignored the padding would fail on the two-row images.
    for (const Case c : {Case{3, 2, 24, false}, Case{3, 2, 24, true}, Case{5, 3, 32, false}, Case{1, 1, 24, false},
                         Case{4, 4, 32, true}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " " << c.bits << " bits"
                                        << (c.topDown ? " top-down" : ""));
        const Image image = sampleImage(c.width, c.height);
        const auto decoded = decodeBmp(bmpFile(image, c.bits, c.topDown));
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(*decoded, image);
    }
}

struct Damage {
    const char* what;
    // Edits a copy of a good file in place; it may shorten the file as well as overwrite fields.
    std::function<void(Bytes&)> apply;
};

Bytes asBytes(std::span<const std::uint8_t> s) { return {s.begin(), s.end()}; }

TEST(DecodeBmp, RejectsDamagedFiles) {
    const Bytes good = asBytes(assets::RingBmp());
    // The undamaged file has to decode first. Otherwise every rejection below could come from some
    // other cause than the damage.
    ASSERT_TRUE(decodeBmp(good).has_value());
    // The offsets are 10 for the pixel start, 14 for the header size, 18 width, 22 height, 26
    // planes, 28 bits a pixel and 30 compression. Several values sit right at a limit: 14 + 39 is
    // one byte short of both headers, and height 33 asks for one row more than the picture has.
    // 0x80000000 is the height that has no positive counterpart in 32 bits.
    const Damage cases[] = {
        {"empty", [](Bytes& b) { b.clear(); }},
        {"file header cut", [](Bytes& b) { b.resize(13); }},
        {"info header cut", [](Bytes& b) { b.resize(14 + 39); }},
        {"last pixel byte missing", [](Bytes& b) { b.pop_back(); }},
        {"no magic", [](Bytes& b) { b[0] = 'M'; }},
        {"header size too small", [](Bytes& b) { put32(b, 14, 12); }},
        {"header size beyond the file", [](Bytes& b) { put32(b, 14, 0xFFFFFFF0u); }},
        {"zero width", [](Bytes& b) { put32(b, 18, 0); }},
        {"negative width", [](Bytes& b) { put32(b, 18, static_cast<std::uint32_t>(-32)); }},
        {"huge width", [](Bytes& b) { put32(b, 18, 0x7FFFFFFFu); }},
        {"zero height", [](Bytes& b) { put32(b, 22, 0); }},
        {"most negative height", [](Bytes& b) { put32(b, 22, 0x80000000u); }},
        {"taller than the data", [](Bytes& b) { put32(b, 22, 33); }},
        {"two planes", [](Bytes& b) { put16(b, 26, 2); }},
        {"8 bits a pixel", [](Bytes& b) { put16(b, 28, 8); }},
        {"16 bits a pixel", [](Bytes& b) { put16(b, 28, 16); }},
        {"run-length compressed", [](Bytes& b) { put32(b, 30, 1); }},
        {"bit fields", [](Bytes& b) { put32(b, 30, 3); }},
        {"pixels inside the header", [](Bytes& b) { put32(b, 10, 20); }},
        {"pixels past the end", [](Bytes& b) { put32(b, 10, 0xFFFFFFFFu); }},
        {"pixels shifted by one", [](Bytes& b) { put32(b, 10, 55); }},
    };
    for (const Damage& d : cases) {
        // A fresh copy for each case keeps the damages from adding up, so each rejection is due to
        // one change.
        Bytes bytes = good;
        d.apply(bytes);
        EXPECT_FALSE(decodeBmp(bytes).has_value()) << d.what;
    }
}

TEST(DecodeIco, RejectsDamagedFiles) {
    // The carried icon has 4 bits a pixel. Its image is a 40-byte header, 16 palette entries of 4
    // bytes (64), 512 bytes of pixels and 128 bytes of mask, so a size ending in 127 lacks one
    // mask byte. Within the image, width is at 26, doubled height at 30, bits a pixel at 36,
    // compression at 38 and the palette count at 54. Seventeen colours are more than 4 bits can
    // address.
    const Bytes good = asBytes(assets::SliceIcon());
    ASSERT_TRUE(decodeIco(good).has_value());
    // Offsets: directory 0, first entry 6 (size at 14, offset at 18), image header 22.
    const Damage cases[] = {
        {"empty", [](Bytes& b) { b.clear(); }},
        {"directory cut", [](Bytes& b) { b.resize(5); }},
        {"entry cut", [](Bytes& b) { b.resize(21); }},
        {"image header cut", [](Bytes& b) { b.resize(22 + 39); }},
        {"last mask byte missing", [](Bytes& b) { b.pop_back(); }},
        {"reserved field set", [](Bytes& b) { put16(b, 0, 1); }},
        {"a cursor file", [](Bytes& b) { put16(b, 2, 2); }},
        {"no images", [](Bytes& b) { put16(b, 4, 0); }},
        {"image size past the end", [](Bytes& b) { put32(b, 14, 0xFFFFFFF0u); }},
        {"image offset past the end", [](Bytes& b) { put32(b, 18, 0xFFFFFFF0u); }},
        {"image inside the directory", [](Bytes& b) { put32(b, 18, 2); }},
        {"image too small for its mask", [](Bytes& b) { put32(b, 14, 40 + 64 + 512 + 127); }},
        {"a PNG image", [](Bytes& b) { std::memcpy(b.data() + 22, "\x89PNG\r\n\x1a\n", 8); }},
        {"header size too small", [](Bytes& b) { put32(b, 22, 12); }},
        {"zero width", [](Bytes& b) { put32(b, 26, 0); }},
        {"wider than an icon", [](Bytes& b) { put32(b, 26, 300); }},
        {"odd double height", [](Bytes& b) { put32(b, 30, 63); }},
        {"zero height", [](Bytes& b) { put32(b, 30, 0); }},
        {"negative height", [](Bytes& b) { put32(b, 30, static_cast<std::uint32_t>(-64)); }},
        {"8 bits a pixel", [](Bytes& b) { put16(b, 36, 8); }},
        {"1 bit a pixel", [](Bytes& b) { put16(b, 36, 1); }},
        {"compressed", [](Bytes& b) { put32(b, 38, 2); }},
        {"too many palette colours", [](Bytes& b) { put32(b, 54, 17); }},
        {"pixel index past the palette", [](Bytes& b) { put32(b, 54, 2); }},
    };
    for (const Damage& d : cases) {
        Bytes bytes = good;
        d.apply(bytes);
        EXPECT_FALSE(decodeIco(bytes).has_value()) << d.what;
    }
}

// A one-image icon file, 32 bits a pixel (BGRA rows bottom-up), with its AND mask.
Bytes ico32File(int width, int height, const std::vector<std::uint32_t>& argbTopDown,
                const std::vector<bool>& maskTopDown) {
    // Mask rows have one bit a pixel, rounded up to whole 32-bit words: widths 1 to 32 take 4
    // bytes and width 33 takes 8.
    const std::size_t maskStride = (static_cast<std::size_t>(width) + 31) / 32 * 4;
    const std::size_t colours = 4 * static_cast<std::size_t>(width * height);
    // For a 2 by 2 icon this is 40 + 16 + 2 * 4 = 64, and the file has 22 + 64 = 86 bytes.
    const std::size_t imageSize = 40 + colours + maskStride * static_cast<std::size_t>(height);
    Bytes b(22 + imageSize, 0);
    put16(b, 2, 1);
    put16(b, 4, 1);
    // The directory has one byte for each dimension, so only sizes up to 255 appear here
    // unchanged.
    b[6] = static_cast<std::uint8_t>(width);
    b[7] = static_cast<std::uint8_t>(height);
    put16(b, 10, 1);
    put16(b, 12, 32);
    put32(b, 14, static_cast<std::uint32_t>(imageSize));
    put32(b, 18, 22);
    put32(b, 22, 40);
    put32(b, 26, static_cast<std::uint32_t>(width));
    // The header of an icon image gives twice the height, because it counts the colour rows and
    // the mask rows together.
    put32(b, 30, static_cast<std::uint32_t>(2 * height));
    put16(b, 34, 1);
    put16(b, 36, 32);
    for (int y = 0; y < height; ++y) {
        // Colours and mask are both stored bottom-up, so the same file row serves for both.
        const auto row = static_cast<std::size_t>(height - 1 - y);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = argbTopDown[static_cast<std::size_t>(y * width + x)];
            const std::size_t at = 62 + (row * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
            put32(b, at, p);  // little-endian ARGB is B, G, R, A
            // The leftmost pixel is the highest bit of a mask byte. For pixel (1, 1) of a 2 by 2
            // icon the file row is 0, so bit 0x40 is set in byte 62 + 16 = 78.
            if (maskTopDown[static_cast<std::size_t>(y * width + x)])
                b[62 + colours + row * maskStride + static_cast<std::size_t>(x / 8)] |=
                    static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
    }
    return b;
}

TEST(DecodeIco, ThirtyTwoBitIconsKeepAlphaAndApplyTheMask) {
    const std::vector<std::uint32_t> colours = {0x80102030u, 0xFF405060u, 0x00708090u, 0xFFA0B0C0u};
    const auto icon = decodeIco(ico32File(2, 2, colours, {false, false, false, true}));
    ASSERT_TRUE(icon.has_value());
    // The third pixel keeps its alpha of 0 and its colour, since other pixels show that the alpha
    // channel is in use. The fourth is opaque in the colour data, but its mask bit turns it into
    // 0.
    EXPECT_EQ(icon->pixels, (std::vector<std::uint32_t>{0x80102030u, 0xFF405060u, 0x00708090u, 0u}));
}

TEST(DecodeIco, ThirtyTwoBitIconsWithoutAlphaAreOpaqueOutsideTheMask) {
    const std::vector<std::uint32_t> colours = {0x00102030u, 0x00405060u, 0x00708090u, 0x00A0B0C0u};
    const auto icon = decodeIco(ico32File(2, 2, colours, {true, false, false, false}));
    ASSERT_TRUE(icon.has_value());
    // With alpha 0 in all four pixels the channel counts as absent and the mask alone decides: the
    // masked first pixel becomes 0 and the others get alpha 0xFF.
    EXPECT_EQ(icon->pixels, (std::vector<std::uint32_t>{0u, 0xFF405060u, 0xFF708090u, 0xFFA0B0C0u}));
}

}  // namespace
