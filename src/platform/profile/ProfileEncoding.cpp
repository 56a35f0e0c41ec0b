/*
 * Tells a settings file's encoding from its first bytes and converts UTF-16 text to UTF-8 and
 * back. Decoding reads the whole file into memory, joins surrogate pairs and drops the mark;
 * encoding puts the mark back and splits the pairs again. Both directions let a lone surrogate
 * through as an ordinary code point, which is why the UTF-8 in between may hold sequences that a
 * strict decoder refuses.
 */
#include "platform/profile/ProfileEncoding.h"

#include <cstdint>
#include <vector>

namespace tobarin {

namespace {

// Surrogates are not refused: a lone 0xD83D takes the three-byte branch and becomes ED A0 BD.
void AppendUtf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

void AppendUnit(std::string& out, std::uint32_t unit, ProfileEncoding encoding) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    if (encoding == ProfileEncoding::Utf16LittleEndian) {
        out.push_back(low);
        out.push_back(high);
    } else {
        out.push_back(high);
        out.push_back(low);
    }
}

// The code point of the UTF-8 sequence at text[i] (surrogates allowed), advancing i; a byte that
// starts no valid sequence is taken as the code point of its value.
std::uint32_t NextCodePoint(std::string_view text, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    // The lead byte's high bits give the length. A continuation byte, or one from 0xF8 up, gives 0
    // and is returned as its own value below.
    int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length > 1 && i + static_cast<std::size_t>(length) <= text.size()) {
        // Keeps the payload bits of the lead byte: for length 3 the mask is 0x0F.
        std::uint32_t c = lead & (0x7F >> length);
        bool valid = true;
        for (int k = 1; k < length && valid; ++k) {
            valid = (byte(i + static_cast<std::size_t>(k)) & 0xC0) == 0x80;
            c = (c << 6) | (byte(i + static_cast<std::size_t>(k)) & 0x3F);
        }
        // The smallest code point that needs each length, indexed by length. C0 80 decodes to 0,
        // below 0x80, so it is refused and its two bytes are taken one at a time.
        static constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (valid && c >= kSmallest[length] && c <= 0x10FFFF) {
            i += static_cast<std::size_t>(length);
            return c;
        }
    }
    ++i;
    return lead;
}

}  // namespace

ProfileEncoding DetectProfileEncoding(const profile_files::File& file) {
    unsigned char mark[3] = {};
    const std::int64_t n = file.readAt(0, mark, 3);
    if (n == 3 && mark[0] == 0xEF && mark[1] == 0xBB && mark[2] == 0xBF) return ProfileEncoding::Utf8WithMark;
    // Two bytes are enough for a UTF-16 mark, so a file holding nothing else is still recognised.
    // Shorter files and failed reads count as plain bytes.
    if (n < 2) return ProfileEncoding::Bytes;
    if (mark[0] == 0xFF && mark[1] == 0xFE) return ProfileEncoding::Utf16LittleEndian;
    if (mark[0] == 0xFE && mark[1] == 0xFF) return ProfileEncoding::Utf16BigEndian;
    return ProfileEncoding::Bytes;
}

bool DecodeUtf16Profile(const profile_files::File& file, ProfileEncoding encoding, std::string& text) {
    const std::int64_t size = file.size();
    if (size < 2 || static_cast<std::uint64_t>(size) > kLargestUtf16Profile) return false;
    std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
    std::size_t got = 0;
    // A read may return less than asked for. If the file ends before the size given earlier, what
    // was read is decoded.
    while (got < bytes.size()) {
        const std::int64_t n = file.readAt(got, bytes.data() + got, bytes.size() - got);
        if (n < 0) return false;
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    const bool little = encoding == ProfileEncoding::Utf16LittleEndian;
    const auto unitAt = [&](std::size_t k) -> std::uint32_t {
        return little ? bytes[k] | (bytes[k + 1] << 8) : (bytes[k] << 8) | bytes[k + 1];
    };
    text.clear();
    text.reserve(got);
    // Starts after the two-byte mark; the bound leaves out an odd last byte.
    for (std::size_t k = 2; k + 1 < got; k += 2) {
        const std::uint32_t unit = unitAt(k);
        if (unit >= 0xD800 && unit < 0xDC00 && k + 3 < got) {
            const std::uint32_t next = unitAt(k + 2);
            if (next >= 0xDC00 && next < 0xE000) {
                // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra step over
                // the second unit keeps it from being decoded again.
                AppendUtf8(text, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
                k += 2;
                continue;
            }
        }
        AppendUtf8(text, unit);
    }
    return true;
}

std::string EncodeUtf16Profile(std::string_view text, ProfileEncoding encoding) {
    std::string out;
    // An upper bound: no input byte yields more than two output bytes, and the mark takes two.
    out.reserve(2 + text.size() * 2);
    AppendUnit(out, 0xFEFF, encoding);
    for (std::size_t i = 0; i < text.size();) {
        const std::uint32_t c = NextCodePoint(text, i);
        // Beyond 16 bits a pair is needed: 0x1F600 leaves 0xF600, which splits into 0x3D and 0x200
        // and so gives D83D DE00.
        if (c >= 0x10000) {
            AppendUnit(out, 0xD800 + ((c - 0x10000) >> 10), encoding);
            AppendUnit(out, 0xDC00 + ((c - 0x10000) & 0x3FF), encoding);
        } else {
            AppendUnit(out, c, encoding);
        }
    }
    return out;
}

}  // namespace tobarin
