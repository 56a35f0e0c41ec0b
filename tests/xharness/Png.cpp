/*
 * Saves a screenshot as a PNG file: signature, header, all pixels in one compressed chunk, end
 * mark. The pixels are packed and compressed in memory before the file is opened, so a failure up
 * to there leaves an existing file as it was.
 */
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "XvfbServer.h"

namespace tobarin::xharness {

namespace {

// Most significant byte first, as PNG stores its numbers: 800 becomes 00 00 03 20.
void putWord(std::vector<unsigned char>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(v >> shift));
}

void putChunk(std::FILE* f, const char* type, const std::vector<unsigned char>& data) {
    std::vector<unsigned char> chunk;
    putWord(chunk, static_cast<std::uint32_t>(data.size()));
    chunk.insert(chunk.end(), type, type + 4);
    chunk.insert(chunk.end(), data.begin(), data.end());
    // The checksum covers the type and the data but not the length, hence the four bytes skipped.
    const uLong crc = crc32(0, chunk.data() + 4, static_cast<uInt>(chunk.size() - 4));
    putWord(chunk, static_cast<std::uint32_t>(crc));
    std::fwrite(chunk.data(), 1, chunk.size(), f);
}

}  // namespace

bool Screenshot::savePng(const std::string& path) const {
    if (width <= 0 || height <= 0) return false;
    // Rows of filter byte 0 and RGB triples, deflated into one IDAT.
    std::vector<unsigned char> raw;
    // One filter byte and three bytes a pixel: a 2 by 2 image takes 2 * (1 + 6) = 14 bytes.
    raw.reserve(static_cast<std::size_t>(height) * (1 + 3 * static_cast<std::size_t>(width)));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        for (int x = 0; x < width; ++x) {
            // The pixel's top byte is left out, as the file holds no alpha.
            const std::uint32_t p = at(x, y);
            raw.push_back(static_cast<unsigned char>(p >> 16));
            raw.push_back(static_cast<unsigned char>(p >> 8));
            raw.push_back(static_cast<unsigned char>(p));
        }
    }
    // A worst-case size for the buffer. compress2 replaces it with the real one, and the buffer is
    // cut to that, since putChunk takes the chunk's length from it.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<unsigned char> deflated(size);
    if (compress2(deflated.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK) return false;
    deflated.resize(size);

    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!f) return false;
    static const unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::fwrite(signature, 1, sizeof signature, f.get());
    std::vector<unsigned char> header;
    putWord(header, static_cast<std::uint32_t>(width));
    putWord(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, deflate, no filter choice, no interlace
    putChunk(f.get(), "IHDR", header);
    putChunk(f.get(), "IDAT", deflated);
    putChunk(f.get(), "IEND", {});
    return std::ferror(f.get()) == 0;
}

}  // namespace tobarin::xharness
