// Decoding of the two Windows picture formats the program carries: bitmap files and icon files.
// Every size and offset is checked against the input before it is used, so a damaged file gives
// nullopt and never a read past its end.
#include "platform/base/Image.h"

#include <cstddef>

#include "platform/base/LittleEndian.h"

namespace tobarin {

namespace {

constexpr std::int64_t kMaxBitmapSide = 1 << 15;
constexpr std::int64_t kMaxIconSide = 256;
constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;  // BITMAPINFOHEADER; later versions only extend it
constexpr std::uint32_t kBiRgb = 0;

// Little-endian reads from a span; callers check the range with has() first.
class Bytes {
public:
    explicit Bytes(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    bool has(std::uint64_t at, std::uint64_t count) const { return at <= bytes_.size() && count <= bytes_.size() - at; }
    std::uint8_t u8(std::size_t at) const { return bytes_[at]; }
    std::uint16_t u16(std::size_t at) const { return readU16Le(bytes_, at); }
    std::uint32_t u32(std::size_t at) const { return readU32Le(bytes_, at); }
    std::int32_t i32(std::size_t at) const { return readI32Le(bytes_, at); }
    std::span<const std::uint8_t> sub(std::size_t at, std::size_t count) const { return bytes_.subspan(at, count); }

private:
    std::span<const std::uint8_t> bytes_;
};

// The fields of a BITMAPINFOHEADER (or a longer header that starts like it) at the start of dib.
struct DibHeader {
    std::uint32_t size = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint16_t planes = 0;
    std::uint16_t bitCount = 0;
    std::uint32_t compression = 0;
    std::uint32_t colorsUsed = 0;
};

std::optional<DibHeader> readDibHeader(const Bytes& dib) {
    if (!dib.has(0, kInfoHeaderSize)) return std::nullopt;
    DibHeader h;
    h.size = dib.u32(0);
    if (h.size < kInfoHeaderSize || !dib.has(0, h.size)) return std::nullopt;
    h.width = dib.i32(4);
    h.height = dib.i32(8);
    h.planes = dib.u16(12);
    h.bitCount = dib.u16(14);
    h.compression = dib.u32(16);
    h.colorsUsed = dib.u32(32);
    if (h.planes != 1 || h.compression != kBiRgb) return std::nullopt;
    return h;
}

// Bytes per row of a bitmap: rows are padded to whole 32-bit words.
std::uint64_t rowStride(std::int64_t width, int bitCount) {
    return static_cast<std::uint64_t>((width * bitCount + 31) / 32) * 4;
}

std::uint32_t opaque(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return 0xFF000000u | std::uint32_t{r} << 16 | std::uint32_t{g} << 8 | b;
}

}  // namespace

std::optional<Image> decodeBmp(std::span<const std::uint8_t> bytes) {
    const Bytes file(bytes);
    if (!file.has(0, kFileHeaderSize) || file.u8(0) != 'B' || file.u8(1) != 'M') return std::nullopt;
    const std::uint32_t pixelOffset = file.u32(10);
    const Bytes dib(bytes.subspan(kFileHeaderSize));
    const auto header = readDibHeader(dib);
    if (!header) return std::nullopt;
    if (header->bitCount != 24 && header->bitCount != 32) return std::nullopt;

    const std::int64_t width = header->width;
    const std::int64_t signedHeight = header->height;
    const bool topDown = signedHeight < 0;
    const std::int64_t height = topDown ? -signedHeight : signedHeight;
    if (width < 1 || width > kMaxBitmapSide || height < 1 || height > kMaxBitmapSide) return std::nullopt;

    const std::uint64_t stride = rowStride(width, header->bitCount);
    if (pixelOffset < kFileHeaderSize + header->size || !file.has(pixelOffset, stride * height)) return std::nullopt;

    const std::size_t bytesPerPixel = header->bitCount / 8;
    Image image(static_cast<int>(width), static_cast<int>(height));
    for (int row = 0; row < image.height; ++row) {
        const int y = topDown ? row : image.height - 1 - row;
        const std::size_t line = pixelOffset + static_cast<std::size_t>(stride) * row;
        for (int x = 0; x < image.width; ++x) {
            const std::size_t at = line + bytesPerPixel * x;
            // 32-bit bitmaps leave the fourth byte unused: every pixel is opaque.
            image.at(x, y) = opaque(file.u8(at + 2), file.u8(at + 1), file.u8(at));
        }
    }
    return image;
}

std::optional<Image> decodeIco(std::span<const std::uint8_t> bytes) {
    const Bytes file(bytes);
    // ICONDIR (reserved 0, type 1, count) and the first ICONDIRENTRY.
    constexpr std::size_t kDirSize = 6, kEntrySize = 16;
    if (!file.has(0, kDirSize + kEntrySize)) return std::nullopt;
    if (file.u16(0) != 0 || file.u16(2) != 1 || file.u16(4) == 0) return std::nullopt;
    const std::uint32_t imageSize = file.u32(kDirSize + 8);
    const std::uint32_t imageOffset = file.u32(kDirSize + 12);
    if (imageOffset < kDirSize + kEntrySize || !file.has(imageOffset, imageSize)) return std::nullopt;

    // The image is a DIB whose height counts the colour bitmap and the AND mask together.
    const Bytes dib(file.sub(imageOffset, imageSize));
    const auto header = readDibHeader(dib);
    if (!header) return std::nullopt;
    const std::int64_t width = header->width;
    const std::int64_t doubleHeight = header->height;
    if (width < 1 || width > kMaxIconSide || doubleHeight < 2 || doubleHeight % 2 != 0 ||
        doubleHeight / 2 > kMaxIconSide)
        return std::nullopt;
    const std::int64_t height = doubleHeight / 2;

    std::uint64_t paletteSize = 0;
    if (header->bitCount == 4) {
        paletteSize = header->colorsUsed == 0 ? 16 : header->colorsUsed;
        if (paletteSize > 16) return std::nullopt;
    } else if (header->bitCount == 32) {
        if (header->colorsUsed > 256) return std::nullopt;
        paletteSize = header->colorsUsed;  // a colour table there is allowed and ignored
    } else {
        return std::nullopt;
    }

    const std::uint64_t paletteAt = header->size;
    const std::uint64_t colourAt = paletteAt + 4 * paletteSize;
    const std::uint64_t colourStride = rowStride(width, header->bitCount);
    const std::uint64_t maskAt = colourAt + colourStride * height;
    const std::uint64_t maskStride = rowStride(width, 1);
    if (!dib.has(maskAt, maskStride * height)) return std::nullopt;

    Image image(static_cast<int>(width), static_cast<int>(height));
    // A 32-bit image whose alpha bytes are all zero predates alpha: its colours are opaque.
    bool anyAlpha = false;
    if (header->bitCount == 32) {
        for (std::uint64_t i = 0; i < colourStride * height && !anyAlpha; i += 4)
            anyAlpha = dib.u8(static_cast<std::size_t>(colourAt + i + 3)) != 0;
    }
    for (int row = 0; row < image.height; ++row) {
        const int y = image.height - 1 - row;  // icon bitmaps are stored bottom-up
        const auto line = static_cast<std::size_t>(colourAt + colourStride * row);
        const auto maskLine = static_cast<std::size_t>(maskAt + maskStride * row);
        for (int x = 0; x < image.width; ++x) {
            const bool transparent = (dib.u8(maskLine + x / 8) >> (7 - x % 8)) & 1;
            std::uint32_t pixel = 0;
            if (header->bitCount == 4) {
                const std::uint8_t pair = dib.u8(line + x / 2);
                const unsigned index = x % 2 == 0 ? pair >> 4 : pair & 0x0F;
                if (index >= paletteSize) return std::nullopt;
                const auto entry = static_cast<std::size_t>(paletteAt + 4 * index);
                pixel = opaque(dib.u8(entry + 2), dib.u8(entry + 1), dib.u8(entry));
            } else {
                const std::size_t at = line + 4 * static_cast<std::size_t>(x);
                const std::uint32_t alpha = anyAlpha ? dib.u8(at + 3) : 0xFF;
                pixel = alpha << 24 | (opaque(dib.u8(at + 2), dib.u8(at + 1), dib.u8(at)) & 0x00FFFFFF);
            }
            // Masked-out pixels become fully transparent black.
            image.at(x, y) = transparent ? 0u : pixel;
        }
    }
    return image;
}

}  // namespace tobarin
