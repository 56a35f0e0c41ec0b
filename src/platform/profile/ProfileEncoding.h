// Settings files with a byte-order mark, as some editors save them. The Windows profile functions
// read a UTF-16 file as text and write it back in UTF-16; here its text is turned into UTF-8 for
// the line grammar and back into UTF-16, with the same byte order and mark, on writing. A UTF-8
// file's mark is passed over when reading and written again in front of the new file. Every other
// file is taken byte for byte.
#pragma once

#include <string>
#include <string_view>

#include "platform/profile/ProfileFiles.h"

namespace tobarin {

enum class ProfileEncoding { Bytes, Utf8WithMark, Utf16LittleEndian, Utf16BigEndian };

// The UTF-8 byte-order mark, and how many bytes it takes.
inline constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";
inline constexpr std::size_t kUtf8MarkSize = 3;

// A UTF-16 file is held in memory as text; one larger than this reads as unreadable.
constexpr std::uint64_t kLargestUtf16Profile = 64u << 20;

// The encoding the first bytes of file announce.
ProfileEncoding DetectProfileEncoding(const profile_files::File& file);

// The text of a UTF-16 file after its byte-order mark, as UTF-8. Unpaired surrogates are kept as
// three-byte sequences so that they go back unchanged; an odd last byte is dropped. False when the
// file cannot be read or is too large.
bool DecodeUtf16Profile(const profile_files::File& file, ProfileEncoding encoding, std::string& text);

// text as UTF-16 in encoding, byte-order mark first. Bytes that are not UTF-8 stand for the
// characters U+0080 to U+00FF.
std::string EncodeUtf16Profile(std::string_view text, ProfileEncoding encoding);

}  // namespace tobarin
