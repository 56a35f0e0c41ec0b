/*
 * Checks how Region builds, queries, moves, joins, scales and serialises sets of pixels kept as
 * rectangles in horizontal bands. The table tests compare rects() with band lists worked out by
 * hand, which works because equal pixel sets must end in one and the same form. The random tests
 * give the same rectangles to Region and to a Grid bitmap, turn the bitmap into a Region through
 * fromMask and compare the two. The RGNDATA tests build their byte blocks with RgnData, where each
 * header field can be set apart from the rectangles after it.
 */
#include "platform/base/Region.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <ostream>
#include <random>
#include <vector>

#include "PrintRegion.h"

namespace tobarin {

namespace {

// The ends of the coordinate range, where the offset tests make a shift overflow and the contains
// test probes far outside the region.
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

using Rects = std::vector<Rect>;

// The banded form, with the rectangles in the message when it does not hold.
::testing::AssertionResult IsCanonical(const Region& region) {
    if (region.isCanonical()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "not canonical: " << ::testing::PrintToString(region);
}

// A plain bitmap painted pixel by pixel, the reference the region code is compared with.
struct Grid {
    int width, height;
    std::vector<bool> bits;
    // The product is taken in int before the cast, which is ample for the grids used here, at most
    // 80 by 80. Every pixel starts unpainted.
    Grid(int w, int h) : width(w), height(h), bits(static_cast<std::size_t>(w * h)) {}
    void paint(const Rect& r) {
        // Clamping to the grid lets a rectangle hang over an edge and still paint its inner part.
        // Right and bottom are exclusive, so a rectangle of no width or height paints nothing.
        for (int y = std::max(r.top, 0); y < std::min(r.bottom, height); ++y)
            for (int x = std::max(r.left, 0); x < std::min(r.right, width); ++x) bits[y * width + x] = true;
    }
    // Does no range check, so callers must test x and y against the grid first.
    bool at(int x, int y) const { return bits[y * width + x]; }
    Region toRegion() const {
        // The comparison rests on fromMask, which is why that function has its own test with
        // hand-written results.
        return Region::fromMask(width, height, [this](int x, int y) { return at(x, y); });
    }
};

// RGNDATA builder for hand-made blocks.
std::vector<std::uint8_t> RgnData(std::uint32_t dwSize, std::uint32_t iType, std::uint32_t nCount,
                                  std::uint32_t nRgnSize, const Rect& bound, const Rects& rects, std::size_t room = 0) {
    // The header values go out exactly as passed in and are never worked out from rects, so a test
    // can make them disagree with the data.
    std::vector<std::uint8_t> out;
    auto put = [&out](std::uint32_t v) {
        // Lowest byte first: 0x01020304 is stored as 04 03 02 01.
        for (int s = 0; s < 32; s += 8) out.push_back(static_cast<std::uint8_t>(v >> s));
    };
    auto putRect = [&put](const Rect& r) {
        // The cast keeps the two's complement bits of a negative coordinate, so -1 becomes ff ff
        // ff ff.
        put(static_cast<std::uint32_t>(r.left));
        put(static_cast<std::uint32_t>(r.top));
        put(static_cast<std::uint32_t>(r.right));
        put(static_cast<std::uint32_t>(r.bottom));
    };
    put(dwSize);
    put(iType);
    put(nCount);
    put(nRgnSize);
    putRect(bound);
    for (const Rect& r : rects) putRect(r);
    // room is the total number of rectangle places, not the number added. Two rectangles with room
    // 90 gain 88 zero ones, and the block is 32 + 90 * 16 = 1472 bytes long. A room no larger than
    // rects.size() adds nothing.
    for (std::size_t i = rects.size(); i < room; ++i) putRect(Rect{});
    return out;
}

// A block whose header agrees with its data: two rectangles give nCount 2 and nRgnSize 32. The
// rectangles keep the caller's order and overlaps, so the reader has to bring them into bands
// itself.
std::vector<std::uint8_t> ValidRgnData(const Rects& rects) {
    const auto n = static_cast<std::uint32_t>(rects.size());
    return RgnData(32, 1, n, 16 * n, Region::fromRects(rects).bounds(), rects);
}

TEST(RegionBuild, FromRectsGivesCanonicalBands) {
    // The expected lists run top to bottom, then left to right. For the overlapping squares the
    // edges at y 0, 2, 4 and 6 make three bands: x 0 to 4 from the first square, 0 to 6 where both
    // meet, then 2 to 6 from the second. Bands join only when they touch and have the same runs,
    // so in the last case rows 0 and 2 stay apart although they look alike.
    const struct {
        const char* name;
        Rects in;
        Rects out;
    } cases[] = {
        {"nothing", {}, {}},
        {"degenerate only", {{0, 0, 0, 5}, {3, 3, 5, 3}, {5, 0, 1, 4}}, {}},
        {"single", {{1, 2, 3, 4}}, {{1, 2, 3, 4}}},
        {"overlapping squares", {{0, 0, 4, 4}, {2, 2, 6, 6}}, {{0, 0, 4, 2}, {0, 2, 6, 4}, {2, 4, 6, 6}}},
        {"same squares unordered", {{2, 2, 6, 6}, {0, 0, 4, 4}}, {{0, 0, 4, 2}, {0, 2, 6, 4}, {2, 4, 6, 6}}},
        {"side by side join", {{2, 0, 4, 2}, {0, 0, 2, 2}}, {{0, 0, 4, 2}}},
        {"stacked join", {{0, 1, 3, 2}, {0, 0, 3, 1}}, {{0, 0, 3, 2}}},
        {"gap rows stay apart", {{0, 0, 2, 1}, {0, 2, 2, 3}}, {{0, 0, 2, 1}, {0, 2, 2, 3}}},
        {"contained", {{0, 0, 10, 10}, {2, 2, 4, 4}}, {{0, 0, 10, 10}}},
        {"two runs", {{5, 0, 7, 3}, {0, 0, 2, 3}}, {{0, 0, 2, 3}, {5, 0, 7, 3}}},
        {"cross", {{2, 0, 4, 6}, {0, 2, 6, 4}}, {{2, 0, 4, 2}, {0, 2, 6, 4}, {2, 4, 4, 6}}},
        {"frame",
         {{0, 0, 5, 1}, {0, 4, 5, 5}, {0, 0, 1, 5}, {4, 0, 5, 5}},
         {{0, 0, 5, 1}, {0, 1, 1, 4}, {4, 1, 5, 4}, {0, 4, 5, 5}}},
        {"negative coordinates", {{-4, -4, 0, 0}, {-2, -6, 2, -2}}, {{-2, -6, 2, -4}, {-4, -4, 2, -2}, {-4, -2, 0, 0}}},
        {"band split then rejoined",
         {{0, 0, 4, 3}, {6, 1, 8, 2}},
         {{0, 0, 4, 1}, {0, 1, 4, 2}, {6, 1, 8, 2}, {0, 2, 4, 3}}},
    };
    for (const auto& c : cases) {
        const Region r = Region::fromRects(c.in);
        EXPECT_EQ(r.rects(), c.out) << c.name;
        EXPECT_TRUE(IsCanonical(r)) << c.name;
    }
}

TEST(RegionBuild, FromRectDropsDegenerate) {
    EXPECT_TRUE(Region::fromRect({3, 3, 3, 8}).empty());
    // A rectangle with bottom above top counts as empty; its edges are not swapped into order.
    EXPECT_TRUE(Region::fromRect({3, 8, 9, 2}).empty());
    EXPECT_EQ(Region::fromRect({1, 2, 3, 4}).rects(), (Rects{{1, 2, 3, 4}}));
}

TEST(RegionBuild, FromMaskTakesMaximalRunsPerRow) {
    const struct {
        const char* name;
        std::vector<const char*> rows;
        Rects out;
    } cases[] = {
        {"plus", {".#.", "###", ".#."}, {{1, 0, 2, 1}, {0, 1, 3, 2}, {1, 2, 2, 3}}},
        {"ring", {"###", "#.#", "###"}, {{0, 0, 3, 1}, {0, 1, 1, 2}, {2, 1, 3, 2}, {0, 2, 3, 3}}},
        {"blank rows split bands", {"##..", "....", "##..", "##.."}, {{0, 0, 2, 1}, {0, 2, 2, 4}}},
        {"edge to edge", {"####", "####"}, {{0, 0, 4, 2}}},
        {"empty", {"...", "..."}, {}},
    };
    for (const auto& c : cases) {
        const int h = static_cast<int>(c.rows.size());
        // The width comes from the first row alone, so all rows of a case must be equally long.
        const int w = static_cast<int>(std::strlen(c.rows[0]));
        // The mask is asked by x, y while the strings are indexed row first, hence the swapped
        // order.
        const Region r = Region::fromMask(w, h, [&c](int x, int y) { return c.rows[y][x] == '#'; });
        EXPECT_EQ(r.rects(), c.out) << c.name;
    }
}

TEST(RegionQuery, ContainsIsRightAndBottomExclusive) {
    // The bands are x 0 to 4 for rows 0 and 1, 0 to 6 for rows 2 and 3, and 2 to 6 for rows 4 and
    // 5. So 4,2 is inside, while 5,1 and 1,5 fall in the two corners that neither square covers.
    const Region r = Region::fromRects(Rects{{0, 0, 4, 4}, {2, 2, 6, 6}});
    const struct {
        int x, y;
        bool in;
    } cases[] = {
        {0, 0, true},   {3, 3, true},  {4, 0, false},       {0, 4, false},       {-1, 0, false},
        {0, -1, false}, {5, 5, true},  {6, 5, false},       {5, 6, false},       {4, 2, true},
        {5, 1, false},  {1, 5, false}, {kMax, kMax, false}, {kMin, kMin, false},
    };
    for (const auto& c : cases) EXPECT_EQ(r.contains(c.x, c.y), c.in) << c.x << "," << c.y;
    EXPECT_FALSE(Region().contains(0, 0));
}

TEST(RegionQuery, Bounds) {
    EXPECT_EQ(Region().bounds(), (Rect{0, 0, 0, 0}));
    // No single rectangle gives the whole answer: the first sets top 0, the second left 0 and
    // bottom 9, the third right 8.
    EXPECT_EQ(Region::fromRects(Rects{{3, 0, 5, 2}, {0, 4, 2, 9}, {7, 5, 8, 6}}).bounds(), (Rect{0, 0, 8, 9}));
}

TEST(RegionOffset, MovesEveryRectangle) {
    Region r = Region::fromRects(Rects{{0, 0, 4, 4}, {2, 2, 6, 6}});
    r.offset(10, -3);
    EXPECT_EQ(r.rects(), (Rects{{10, -3, 14, -1}, {10, -1, 16, 1}, {12, 1, 16, 3}}));
    // Nothing was clipped on the way out, so the opposite shift must restore the region exactly.
    r.offset(-10, 3);
    EXPECT_EQ(r, Region::fromRects(Rects{{0, 0, 4, 4}, {2, 2, 6, 6}}));
}

TEST(RegionOffset, ClipsAtTheEdgeOfTheCoordinateRange) {
    // A shifted edge stops at the end of the range instead of wrapping. With dx 5, kMax - 10 moves
    // to kMax - 5 and kMax - 2 stops at kMax. With dx 20 both edges stop at kMax, the width is
    // zero and the rectangle has to go, since an empty one would break the banded form.
    const struct {
        const char* name;
        Rects in;
        std::int32_t dx, dy;
        Rects out;
    } cases[] = {
        {"clipped right", {{kMax - 10, 0, kMax - 2, 1}}, 5, 0, {{kMax - 5, 0, kMax, 1}}},
        {"pushed out right", {{kMax - 10, 0, kMax - 2, 1}}, 20, 0, {}},
        {"clipped top", {{0, kMin + 2, 1, kMin + 8}}, 0, -4, {{0, kMin, 1, kMin + 4}}},
        {"pushed out bottom", {{0, 0, 1, 1}}, 0, kMax, {}},
        {"all pushed out", {{0, kMax - 4, 1, kMax - 2}, {0, kMax - 2, 3, kMax}}, kMax, 0, {}},
        {"partly clipped band",
         {{kMax - 6, 0, kMax - 4, 1}, {kMax - 2, 0, kMax, 1}},
         3,
         0,
         {{kMax - 3, 0, kMax - 1, 1}}},
    };
    for (const auto& c : cases) {
        Region r = Region::fromRects(c.in);
        r.offset(c.dx, c.dy);
        EXPECT_EQ(r.rects(), c.out) << c.name;
        EXPECT_TRUE(IsCanonical(r)) << c.name;
    }
}

TEST(RegionOffset, ClippingCanMergeBands) {
    // Two bands of different widths both reach past the right edge and end up alike.
    Region r = Region::fromRects(Rects{{kMax - 8, 0, kMax - 2, 1}, {kMax - 8, 1, kMax - 4, 2}});
    // The right edges would be kMax + 2, clipped to kMax, and exactly kMax. Both bands then span
    // kMax - 4 to kMax, and have to be joined after the clipping to stay canonical.
    r.offset(4, 0);
    EXPECT_EQ(r.rects(), (Rects{{kMax - 4, 0, kMax, 2}}));
}

TEST(RegionUnion, UnitedMatchesUnionOfRectangles) {
    const Region a = Region::fromRects(Rects{{0, 0, 4, 4}});
    const Region b = Region::fromRects(Rects{{2, 2, 6, 6}});
    EXPECT_EQ(a.united(b), Region::fromRects(Rects{{0, 0, 4, 4}, {2, 2, 6, 6}}));
    EXPECT_EQ(b.united(a), a.united(b));
    EXPECT_EQ(a.united(Region()), a);
    EXPECT_EQ(Region().united(b), b);
    EXPECT_EQ(a.united(a), a);
}

TEST(RgnData, WritesHeaderAndRectanglesLittleEndian) {
    const Region r = Region::fromRects(Rects{{0, 0, 4, 4}, {2, 2, 6, 6}});
    const std::vector<std::uint8_t> expected =
        RgnData(32, 1, 3, 48, {0, 0, 6, 6}, {{0, 0, 4, 2}, {0, 2, 6, 4}, {2, 4, 6, 6}});
    EXPECT_EQ(r.toRgnData(), expected);

    const std::vector<std::uint8_t> neg = Region::fromRect({-1, 0x01020304, 0, 0x01020305}).toRgnData();
    // Asserted because the slice below reads up to byte 40. One rectangle makes 32 + 16 bytes, and
    // bytes 32 to 39 hold its left and top.
    ASSERT_EQ(neg.size(), 48u);
    const std::vector<std::uint8_t> firstRect(neg.begin() + 32, neg.begin() + 40);
    EXPECT_EQ(firstRect, (std::vector<std::uint8_t>{0xff, 0xff, 0xff, 0xff, 0x04, 0x03, 0x02, 0x01}));
}

TEST(RgnData, RejectsMalformedBlocks) {
    const Rects two{{0, 0, 4, 4}, {2, 2, 6, 6}};
    const Rect bound{0, 0, 6, 6};
    // Most cases spoil one thing in a block that would otherwise be read. In the wrapping case
    // 0x10000000 * 16 is 2^32, which is 0 in 32 bits and so matches nRgnSize 0; a size check done
    // in 32 bits alone would let it through.
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"no bytes", {}},
        {"short header", std::vector<std::uint8_t>(31, 0)},
        {"all zero record", std::vector<std::uint8_t>(32 + 90 * 16, 0)},
        {"dwSize 0", RgnData(0, 1, 2, 32, bound, two)},
        {"dwSize 33", RgnData(33, 1, 2, 32, bound, two)},
        {"iType 0", RgnData(32, 0, 2, 32, bound, two)},
        {"iType 2", RgnData(32, 2, 2, 32, bound, two)},
        {"nCount 0", RgnData(32, 1, 0, 0, bound, two)},
        {"nRgnSize short", RgnData(32, 1, 2, 31, bound, two)},
        {"nRgnSize long", RgnData(32, 1, 2, 48, bound, two)},
        {"nRgnSize 0", RgnData(32, 1, 2, 0, bound, two)},
        {"nCount past the data", RgnData(32, 1, 3, 48, bound, two)},
        {"nCount wraps nRgnSize", RgnData(32, 1, 0x10000000, 0, bound, two)},
        {"truncated rectangle",
         [&] {
             auto b = RgnData(32, 1, 2, 32, bound, two);
             b.pop_back();
             return b;
         }()},
        {"left past right", RgnData(32, 1, 2, 32, bound, {{0, 0, 4, 4}, {6, 2, 2, 6}})},
        {"top past bottom", RgnData(32, 1, 2, 32, bound, {{0, 5, 4, 4}, {2, 2, 6, 6}})},
    };
    for (const auto& c : cases) EXPECT_FALSE(Region::fromRgnData(c.bytes).has_value()) << c.name;
}

TEST(RgnData, AcceptsWhatThePlatformAccepts) {
    const Region expected = Region::fromRects(Rects{{0, 0, 4, 4}, {2, 2, 6, 6}});
    // What matters is the first nCount rectangles. Spare room, a false bounding box, and
    // rectangles of no width or height do not spoil a block, unlike reversed edges, which are
    // refused above. A block of only empty rectangles yields an empty region, which is a value and
    // not a failure.
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        Region out;
    } cases[] = {
        {"canonical", expected.toRgnData(), expected},
        {"overlapping, unordered", ValidRgnData({{2, 2, 6, 6}, {0, 0, 4, 4}}), expected},
        {"unused room after the rectangles", RgnData(32, 1, 2, 32, {0, 0, 6, 6}, {{0, 0, 4, 4}, {2, 2, 6, 6}}, 90),
         expected},
        {"wrong rcBound ignored", RgnData(32, 1, 2, 32, {9, 9, 1, 1}, {{0, 0, 4, 4}, {2, 2, 6, 6}}), expected},
        {"empty rectangles skipped",
         RgnData(32, 1, 4, 64, {0, 0, 6, 6}, {{0, 0, 4, 4}, {3, 3, 3, 9}, {2, 2, 6, 6}, {1, 7, 8, 7}}), expected},
        {"only empty rectangles", RgnData(32, 1, 1, 16, {}, {{5, 5, 5, 5}}), Region()},
    };
    for (const auto& c : cases) {
        const auto r = Region::fromRgnData(c.bytes);
        ASSERT_TRUE(r.has_value()) << c.name;
        EXPECT_EQ(*r, c.out) << c.name;
    }
}

// Random unions checked against a pixel grid painted independently of the region code.
class RandomRegions : public ::testing::Test {
protected:
    static constexpr int kSize = 40;
    // The fixed seed and a new fixture for each test make a failing iteration repeatable with the
    // same standard library.
    std::mt19937 rng{20240613};

    Rect randomRect() {
        // Both ends are included, so rectangles can touch the grid's far edge at 40, and two equal
        // draws give an empty rectangle.
        std::uniform_int_distribution<int> coord(0, kSize);
        const int x0 = coord(rng), x1 = coord(rng), y0 = coord(rng), y1 = coord(rng);
        return Rect{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
    }
    Rects randomRects(int maxCount) {
        // The parentheses make this a count of rectangles. Zero is a possible count, so empty
        // input is covered too.
        Rects rs(std::uniform_int_distribution<int>(0, maxCount)(rng));
        for (Rect& r : rs) r = randomRect();
        return rs;
    }
};

TEST_F(RandomRegions, UnionAgreesWithPaintedMask) {
    for (int iteration = 0; iteration < 400; ++iteration) {
        SCOPED_TRACE(iteration);
        const Rects input = randomRects(12);
        Grid grid(kSize, kSize);
        for (const Rect& r : input) grid.paint(r);

        const Region region = Region::fromRects(input);
        ASSERT_TRUE(IsCanonical(region));
        ASSERT_EQ(region, grid.toRegion());
        // Bands fed back in as plain input must come out unchanged.
        ASSERT_EQ(Region::fromRects(region.rects()), region);

        const auto back = Region::fromRgnData(region.toRgnData());
        // An empty region does not survive the round trip, in line with the refused nCount 0
        // above.
        if (region.empty()) {
            EXPECT_FALSE(back.has_value());
        } else {
            ASSERT_TRUE(back.has_value());
            EXPECT_EQ(*back, region);
        }
        // Goes one pixel beyond the grid on each side to catch an edge taken as inclusive.
        for (int y = -1; y <= kSize; ++y)
            for (int x = -1; x <= kSize; ++x) {
                // The range tests must come before grid.at, which would otherwise index outside
                // the bitmap.
                const bool painted = x >= 0 && y >= 0 && x < kSize && y < kSize && grid.at(x, y);
                ASSERT_EQ(region.contains(x, y), painted) << x << "," << y;
            }
    }
}

TEST_F(RandomRegions, UnitedAndOffsetAgreeWithPaintedMask) {
    for (int iteration = 0; iteration < 300; ++iteration) {
        SCOPED_TRACE(iteration);
        const Rects a = randomRects(8), b = randomRects(8);
        const int dx = std::uniform_int_distribution<int>(0, kSize)(rng);
        const int dy = std::uniform_int_distribution<int>(0, kSize)(rng);

        // Edges reach at most 40 and shifts at most 40, so a grid of 80 holds every moved
        // rectangle whole.
        Grid both(kSize, kSize), moved(2 * kSize, 2 * kSize);
        for (const Rect& r : a) both.paint(r);
        for (const Rect& r : b) both.paint(r);
        for (const Rect& r : a) moved.paint({r.left + dx, r.top + dy, r.right + dx, r.bottom + dy});

        const Region united = Region::fromRects(a).united(Region::fromRects(b));
        ASSERT_TRUE(IsCanonical(united));
        ASSERT_EQ(united, both.toRegion());

        Region shifted = Region::fromRects(a);
        shifted.offset(dx, dy);
        ASSERT_EQ(shifted, moved.toRegion());
    }
}

// A shape of the game's pixels on a screen of s device pixels per pixel: the same bands, each
// coordinate s times as large, still canonical; a coordinate past the 32-bit range saturates.
TEST(RegionScale, WholeFactorScalesEveryBandAndStaysCanonical) {
    const std::vector<Rect> rects{{2, 0, 5, 1}, {8, 0, 9, 1}, {1, 1, 9, 3}};
    const Region shape = Region::fromRects(rects);
    for (int s : {1, 2, 3}) {
        std::vector<Rect> grown;
        for (const Rect& r : shape.rects()) grown.push_back({r.left * s, r.top * s, r.right * s, r.bottom * s});
        EXPECT_EQ(shape.scaled(s), Region::fromRects(grown)) << "factor " << s;
        // Bands that differed before scaling still differ after it, so the count must not change.
        // At factor 2, {2, 0, 5, 1} becomes {4, 0, 10, 2}, one rectangle as before.
        EXPECT_EQ(shape.scaled(s).rects().size(), shape.rects().size()) << "factor " << s;
    }
    // 0x40000000 * 4 is 2^32, past the 32-bit range, so the right edge stops at 0x7FFFFFFF while
    // the bottom is an ordinary 4.
    const Region far = Region::fromRect({0, 0, 0x40000000, 1});
    EXPECT_EQ(far.scaled(4).bounds(), (Rect{0, 0, 0x7FFFFFFF, 4}));
}

}  // namespace
}  // namespace tobarin
