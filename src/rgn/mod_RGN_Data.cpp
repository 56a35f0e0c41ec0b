/*
 * Turns the rectangle lists of the included records into ready-made RGNDATA blocks. makeRecord
 * works out the header and bounding box and writes them with the rectangles in little-endian
 * order. Each accessor builds its table on the first call and returns the same constant array from
 * then on; the kit copies it into its own tables, from which regions are created.
 */
#include "rgn/mod_RGN_Data.h"

#include <algorithm>

namespace tobarin::mod_RGN_Data {

namespace {

#include "rgn/mod_RGN_Data_records.inc"

// Writes 16 bytes in the order left, top, right, bottom; the casts keep the bit pattern, so
// negative coordinates survive the round trip through rectAt.
void putRect(std::span<std::uint8_t> bytes, std::size_t at, const Rect& r) {
    writeU32Le(bytes, at, static_cast<std::uint32_t>(r.left));
    writeU32Le(bytes, at + 4, static_cast<std::uint32_t>(r.top));
    writeU32Le(bytes, at + 8, static_cast<std::uint32_t>(r.right));
    writeU32Le(bytes, at + 12, static_cast<std::uint32_t>(r.bottom));
}

// A record holding the rectangles, header filled in; the unused room stays zero.
template <std::size_t Room>
RGNRecord<Room> makeRecord(std::span<const Rect> rects) {
    RGNRecord<Room> record;
    // An empty or oversized list gives an all-zero record instead of an error, hence the
    // compile-time checks below.
    if (rects.empty() || rects.size() > Room) return record;
    // Starting from the first rectangle rather than from zeros keeps the origin out of the box:
    // (5,5,9,9) and (2,7,6,12) give (2,5,9,12).
    Rect bound = rects.front();
    for (const Rect& r : rects) {
        bound.left = std::min(bound.left, r.left);
        bound.top = std::min(bound.top, r.top);
        bound.right = std::max(bound.right, r.right);
        bound.bottom = std::max(bound.bottom, r.bottom);
    }
    const std::span<std::uint8_t> p(record.bytes);
    const auto count = static_cast<std::uint32_t>(rects.size());
    writeU32Le(p, 0, RGNRecord<Room>::kHeaderSize);
    writeU32Le(p, 4, 1);  // RDH_RECTANGLES
    writeU32Le(p, 8, count);
    // The size of the rectangles alone, without the header: three take 48 bytes, and inUse() then
    // hands out 32 + 48 = 80.
    writeU32Le(p, 12, count * RGNRecord<Room>::kRectSize);
    putRect(p, 16, bound);
    for (std::size_t i = 0; i < rects.size(); ++i)
        putRect(p, RGNRecord<Room>::kHeaderSize + RGNRecord<Room>::kRectSize * i, rects[i]);
    return record;
}

// Every stored shape fits its room.
constexpr bool fitsRoom(std::span<const std::span<const Rect>> shapes, std::size_t room) {
    return std::all_of(shapes.begin(), shapes.end(),
                       [room](std::span<const Rect> s) { return !s.empty() && s.size() <= room; });
}
// A list in the records that is empty or outgrows its room stops the build here; raising the room
// also changes the record sizes asserted in the header.
static_assert(fitsRoom(kPictureRects, PICTURE_RECORD_ROOM));
static_assert(fitsRoom(kTalkRects, TALK_RECORD_ROOM));

}  // namespace

const std::array<PictureRecord, 4>& StoredPictureShapes() {
    // A local static is initialised once, even with several threads calling, and the returned
    // reference stays valid until the program's statics are destroyed.
    static const std::array<PictureRecord, 4> records = [] {
        std::array<PictureRecord, 4> r{};  // record 3 holds no shape
        for (std::size_t i = 0; i < kPictureRects.size(); ++i) r[i] = makeRecord<PICTURE_RECORD_ROOM>(kPictureRects[i]);
        return r;
    }();
    return records;
}

const std::array<TalkRecord, 8>& StoredTalkShapes() {
    static const std::array<TalkRecord, 8> records = [] {
        std::array<TalkRecord, 8> r{};
        // Position in kTalkRects decides the id: entry i serves TALK_PART_BASE + i, so entry 4 is
        // 10004, and reordering the list would swap balloon parts.
        for (std::size_t i = 0; i < kTalkRects.size(); ++i) r[i] = makeRecord<TALK_RECORD_ROOM>(kTalkRects[i]);
        return r;
    }();
    return records;
}

}  // namespace tobarin::mod_RGN_Data
