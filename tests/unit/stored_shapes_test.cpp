// The stored shape records themselves: header values, use of the fixed room, banded order, the
// mirror relations between balloon parts, and that the platform accepts every record in use.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "PrintRegion.h"
#include "platform/base/Region.h"
#include "rgn/mod_RGN_Data.h"

namespace {

using namespace tobarin;
using namespace tobarin::mod_RGN_Data;

// What every record of both tables must hold in its header.
struct HeaderCase {
    std::int32_t id;
    std::uint32_t nCount;
    // Bytes taken by the rectangles after the header, 16 for each one: 37 rectangles give 592.
    std::uint32_t nRgnSize;
    Rect rcBound;
};

// Bounds read left, top, right, bottom, with right and bottom exclusive. An entry needs at least
// one rectangle, because the banding test takes the first one unasked; the empty picture record 3
// has its own test for that reason.
const HeaderCase kHeaderCases[] = {
    {PIC_MELON, 37, 592, {29, 1, 91, 63}},
    {PIC_MELON_SPLIT, 89, 1424, {1, 14, 110, 62}},
    {PIC_RING, 36, 576, {1, 1, 31, 31}},
    {TALK_PART_LEFT_TAIL, 9, 144, {0, 1, 8, 18}},
    {TALK_PART_RIGHT, 9, 144, {0, 1, 7, 16}},
    {TALK_PART_LEFT, 9, 144, {0, 1, 7, 16}},
    {TALK_PART_RIGHT_TAIL, 9, 144, {0, 1, 8, 18}},
    {TALK_LINE_LEFT_TAIL, 15, 240, {0, 1, 8, 18}},
    {TALK_LINE_RIGHT, 11, 176, {0, 1, 7, 16}},
    {TALK_LINE_LEFT, 11, 176, {0, 1, 7, 16}},
    {TALK_LINE_RIGHT_TAIL, 15, 240, {0, 1, 8, 18}},
};

void PrintTo(const HeaderCase& c, std::ostream* os) { *os << "shape " << c.id; }

// A uniform view of one stored record of either table.
struct RecordView {
    // The order of the fields matters, since view() fills them by position.
    std::uint32_t dwSize, iType, nCount, nRgnSize;
    Rect rcBound;
    std::vector<Rect> rects;                 // the rectangles in use
    std::vector<std::uint8_t> bytes, inUse;  // the whole block and the part handed on
    std::size_t room;
};

template <std::size_t Room>
RecordView view(const RGNRecord<Room>& r) {
    RecordView v{r.dwSize(),
                 r.iType(),
                 r.nCount(),
                 r.nRgnSize(),
                 r.rcBound(),
                 {},
                 {r.bytes.begin(), r.bytes.end()},
                 {r.inUse().begin(), r.inUse().end()},
                 Room};
    // The second condition ends the loop at the room's edge if nCount is larger, so rects never
    // holds more than Room entries.
    for (std::size_t i = 0; i < r.nCount() && i < Room; ++i) v.rects.push_back(r.rect(i));
    return v;
}

RecordView storedRecord(std::int32_t id) {
    // Ids from TALK_PART_BASE upward index the talk table once the base is taken off; lower ids
    // index the picture table directly.
    if (id >= TALK_PART_BASE) return view(StoredTalkShapes().at(static_cast<std::size_t>(id - TALK_PART_BASE)));
    return view(StoredPictureShapes().at(static_cast<std::size_t>(id)));
}

// Right and bottom are excluded, so {0, 1, 8, 18} covers 8 by 17 = 136 pixels. The set is sorted,
// which std::includes relies on further down.
std::set<std::pair<int, int>> pixelsOf(const std::vector<Rect>& rects) {
    std::set<std::pair<int, int>> pixels;
    for (const Rect& r : rects)
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) pixels.emplace(x, y);
    return pixels;
}

// Flips the columns of a box that starts at column 0: with width 7, column 0 becomes 6 and column
// 6 becomes 0. Any other width would shift the result.
std::set<std::pair<int, int>> mirrored(const std::set<std::pair<int, int>>& pixels, int width) {
    std::set<std::pair<int, int>> out;
    for (const auto& [x, y] : pixels) out.emplace(width - 1 - x, y);
    return out;
}

class StoredRecord : public testing::TestWithParam<HeaderCase> {};

TEST_P(StoredRecord, HeaderMatchesTheTable) {
    const HeaderCase& c = GetParam();
    const RecordView r = storedRecord(c.id);
    // A Windows region data header has a size of 32 bytes, and type 1 says that rectangles follow.
    EXPECT_EQ(r.dwSize, 32u);
    EXPECT_EQ(r.iType, 1u);
    EXPECT_EQ(r.nCount, c.nCount);
    EXPECT_EQ(r.nRgnSize, c.nRgnSize);
    EXPECT_EQ(r.rcBound, c.rcBound);
}

TEST_P(StoredRecord, UsesTheStartOfItsRoomAndLeavesTheRestZero) {
    const RecordView r = storedRecord(GetParam().id);
    // A fatal check, because a count beyond the room would send the iterator of the last check
    // past the end of the block.
    ASSERT_LE(r.nCount, r.room);
    const std::size_t used = 32 + 16 * std::size_t{r.nCount};
    EXPECT_EQ(r.inUse.size(), used);
    EXPECT_TRUE(std::equal(r.inUse.begin(), r.inUse.end(), r.bytes.begin()));
    EXPECT_TRUE(std::all_of(r.bytes.begin() + static_cast<std::ptrdiff_t>(used), r.bytes.end(),
                            [](std::uint8_t b) { return b == 0; }));
}

TEST_P(StoredRecord, RectanglesAreBandedAndBoundedByTheHeader) {
    const RecordView r = storedRecord(GetParam().id);
    // Starting from the first rectangle rather than an empty one keeps the corner (0, 0) out of
    // the bound; most shapes begin at row 1.
    Rect bound = r.rects.front();
    for (std::size_t i = 0; i < r.rects.size(); ++i) {
        const Rect& a = r.rects[i];
        EXPECT_FALSE(a.empty()) << "rectangle " << i;
        bound = {std::min(bound.left, a.left), std::min(bound.top, a.top), std::max(bound.right, a.right),
                 std::max(bound.bottom, a.bottom)};
        if (i == 0) continue;
        const Rect& prev = r.rects[i - 1];
        if (a.top == prev.top) {
            // Same band: same rows, left to right with a gap between runs.
            EXPECT_EQ(a.bottom, prev.bottom) << "rectangle " << i;
            // After a run ending at right = 5 the next must start at 6 or later. A start at 5
            // would touch it, and the two would be one run.
            EXPECT_GT(a.left, prev.right) << "rectangle " << i;
        } else {
            // Next band: starts at or below the end of the previous one.
            EXPECT_GE(a.top, prev.bottom) << "rectangle " << i;
        }
    }
    // The header's bound must be exact: a merely larger box that contains the shape fails here.
    EXPECT_EQ(bound, r.rcBound);
}

TEST_P(StoredRecord, PlatformBuildsTheSameRectanglesFromIt) {
    const RecordView r = storedRecord(GetParam().id);
    const auto region = Region::fromRgnData(r.inUse);
    ASSERT_TRUE(region.has_value());
    // The lists are compared in order, so this holds only while the stored rectangles are already
    // split and sorted as Region keeps them.
    EXPECT_EQ(region->rects(), r.rects);
}

INSTANTIATE_TEST_SUITE_P(AllShapes, StoredRecord, testing::ValuesIn(kHeaderCases),
                         [](const testing::TestParamInfo<HeaderCase>& info) {
                             // Test names must be unique and made of letters, digits or
                             // underscores, so ids may neither repeat nor be negative.
                             return "Id" + std::to_string(info.param.id);
                         });

TEST(StoredShapes, PictureRecordThreeIsAllZeroAndGivesNoRegion) {
    const PictureRecord& r = StoredPictureShapes()[3];
    EXPECT_EQ(r, PictureRecord{});
    // An all-zero header yields no bytes at all, not a bare 32-byte header.
    EXPECT_TRUE(r.inUse().empty());
    EXPECT_FALSE(Region::fromRgnData(r.inUse()).has_value());
}

TEST(StoredShapes, LargestShapesFillOrNearlyFillTheirRoom) {
    // The split melon uses 89 rectangles, one short of the room. The two tailed outlines below use
    // all 15 of theirs, so one more rectangle would not fit.
    EXPECT_EQ(StoredPictureShapes()[PIC_MELON_SPLIT].nCount(), PICTURE_RECORD_ROOM - 1);
    EXPECT_EQ(StoredTalkShapes()[TALK_LINE_LEFT_TAIL - TALK_PART_BASE].nCount(), TALK_RECORD_ROOM);
    EXPECT_EQ(StoredTalkShapes()[TALK_LINE_RIGHT_TAIL - TALK_PART_BASE].nCount(), TALK_RECORD_ROOM);
}

// Pairs of balloon parts whose pixels are mirror images of each other, with their box width.
struct MirrorCase {
    std::int32_t a, b;
    int width;
};

TEST(StoredShapes, BalloonPartsMirrorEachOther) {
    const MirrorCase cases[] = {
        {TALK_PART_RIGHT, TALK_PART_LEFT, 7},
        {TALK_PART_LEFT_TAIL, TALK_PART_RIGHT_TAIL, 8},
        {TALK_LINE_RIGHT, TALK_LINE_LEFT, 7},
        {TALK_LINE_LEFT_TAIL, TALK_LINE_RIGHT_TAIL, 8},
    };
    for (const MirrorCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " and " << c.b);
        // One direction is enough, because mirroring twice within the same width gives back the
        // original pixels.
        EXPECT_EQ(mirrored(pixelsOf(storedRecord(c.a).rects), c.width), pixelsOf(storedRecord(c.b).rects));
    }
}

TEST(StoredShapes, EachOutlineLiesInsideItsFilledEnd) {
    // Relies on the id order: the four filled ends come first, and the outline of each lies
    // exactly four ids later.
    for (std::int32_t part = 0; part < 4; ++part) {
        SCOPED_TRACE(testing::Message() << "part " << TALK_PART_BASE + part);
        const auto filled = pixelsOf(storedRecord(TALK_PART_BASE + part).rects);
        const auto outline = pixelsOf(storedRecord(TALK_PART_BASE + 4 + part).rects);
        EXPECT_TRUE(std::includes(filled.begin(), filled.end(), outline.begin(), outline.end()));
        // Strictly fewer pixels, so an outline record that merely repeats the filled end fails.
        EXPECT_LT(outline.size(), filled.size());
    }
}

// The tables are shared by the whole process and filled by building a balloon, so this needs a
// process where none has been built since they were last emptied.
TEST(StoredShapes, KitTablesStartEmptyAndUnloaded) {
    EXPECT_FALSE(PictureShapesLoaded);
    EXPECT_FALSE(TalkShapesLoaded);
    for (const PictureRecord& r : PictureShapes) EXPECT_EQ(r, PictureRecord{});
    for (const TalkRecord& r : TalkShapes) EXPECT_EQ(r, TalkRecord{});
}

TEST(RGNRecordAccess, ReadsLittleEndianFieldsAndClampsTheUsedPart) {
    TalkRecord r;
    const std::uint8_t header[] = {32,   0,    0,    0,    1, 0, 0, 0, 2, 0, 0, 0, 32, 0, 0, 0,
                                   0xFE, 0xFF, 0xFF, 0xFF, 1, 2, 0, 0, 0, 1, 0, 0, 3,  0, 0, 0};
    std::copy(std::begin(header), std::end(header), r.bytes.begin());
    EXPECT_EQ(r.nCount(), 2u);
    // 0xFE 0xFF 0xFF 0xFF reads as the signed value -2, and the bytes 1, 2 read as 0x201 because
    // the low byte comes first.
    EXPECT_EQ(r.rcBound(), (Rect{-2, 0x201, 0x100, 3}));
    EXPECT_EQ(r.inUse().size(), 64u);
    EXPECT_EQ(r.rect(TALK_RECORD_ROOM), Rect{});  // past the room

    r.bytes[12] = 0xFF;  // nRgnSize far beyond the block
    r.bytes[13] = 0xFF;
    r.bytes[14] = 0xFF;
    r.bytes[15] = 0xFF;
    // The used length follows nRgnSize, not nCount, which is still 2. In 32 bits, 32 + 0xFFFFFFFF
    // would wrap to 31, so the full block size also shows that the sum does not wrap.
    EXPECT_EQ(r.inUse().size(), r.bytes.size());
}

}  // namespace
