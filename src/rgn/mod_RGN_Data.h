// The stored shapes of the kit: the outlines of the three pictures and the eight balloon parts,
// each kept as a ready-made RGNDATA block, plus the two kit-wide tables they are loaded into.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/base/LittleEndian.h"
#include "platform/base/Region.h"

namespace tobarin::mod_RGN_Data {

constexpr std::int32_t PIC_MELON = 0, PIC_MELON_SPLIT = 1, PIC_RING = 2;
constexpr std::int32_t TALK_PART_BASE = 10000;
constexpr std::int32_t TALK_PART_LEFT_TAIL = 10000, TALK_PART_RIGHT = 10001, TALK_PART_LEFT = 10002,
                       TALK_PART_RIGHT_TAIL = 10003, TALK_LINE_LEFT_TAIL = 10004, TALK_LINE_RIGHT = 10005,
                       TALK_LINE_LEFT = 10006, TALK_LINE_RIGHT_TAIL = 10007;
constexpr std::size_t PICTURE_RECORD_ROOM = 90, TALK_RECORD_ROOM = 15;

// An RGNDATA block with a fixed room of rectangles: 32-byte header then Room RECTs, little-endian.
template <std::size_t Room>
struct RGNRecord {
    static constexpr std::size_t kHeaderSize = 32;
    static constexpr std::size_t kRectSize = 16;

    std::array<std::uint8_t, kHeaderSize + kRectSize * Room> bytes{};

    std::uint32_t dwSize() const { return u32(0); }
    std::uint32_t iType() const { return u32(4); }
    std::uint32_t nCount() const { return u32(8); }
    std::uint32_t nRgnSize() const { return u32(12); }
    Rect rcBound() const { return rectAt(16); }
    // Rectangle i of the room, in use or not; all zero past the room.
    Rect rect(std::size_t i) const { return i < Room ? rectAt(kHeaderSize + kRectSize * i) : Rect{}; }
    // The first dwSize + nRgnSize bytes (clamped to the block): what the platform is handed.
    std::span<const std::uint8_t> inUse() const {
        const std::uint64_t wanted = std::uint64_t{dwSize()} + nRgnSize();
        const std::size_t n = wanted < bytes.size() ? static_cast<std::size_t>(wanted) : bytes.size();
        return std::span<const std::uint8_t>(bytes.data(), n);
    }

    bool operator==(const RGNRecord&) const = default;

private:
    std::uint32_t u32(std::size_t at) const { return readU32Le(bytes, at); }
    Rect rectAt(std::size_t at) const {
        return Rect{static_cast<std::int32_t>(u32(at)), static_cast<std::int32_t>(u32(at + 4)),
                    static_cast<std::int32_t>(u32(at + 8)), static_cast<std::int32_t>(u32(at + 12))};
    }
};

using PictureRecord = RGNRecord<PICTURE_RECORD_ROOM>;
using TalkRecord = RGNRecord<TALK_RECORD_ROOM>;
static_assert(sizeof(PictureRecord) == 1472);
static_assert(sizeof(TalkRecord) == 272);

// The constant records, in id order (picture record 3 all zero), built once from the generated data.
const std::array<PictureRecord, 4>& StoredPictureShapes();
const std::array<TalkRecord, 8>& StoredTalkShapes();

// The kit-wide tables: all zero and unloaded at start; filled on first use by the kit.
inline std::array<PictureRecord, 4> PictureShapes{};
inline std::array<TalkRecord, 8> TalkShapes{};
inline bool PictureShapesLoaded = false;
inline bool TalkShapesLoaded = false;

}  // namespace tobarin::mod_RGN_Data
