// The line grammar of a settings file, applied while streaming through it: finds the line of one
// key in the first section of one name, and where a new key line for that section would go.
//
//   [name]      a section header; blanks inside the brackets are ignored, text after ']' too
//   key=value   a key line; blanks around the key and after '=' are ignored
//   ;text       a comment
// Leading blanks are ignored on every line. Section and key names compare without regard to
// ASCII letter case. A line that is none of the above (no '=', a '[' without ']') is kept as
// text and never matches. Only the first section of a name counts; the first matching key in
// it wins.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/profile/ProfileByteReader.h"

namespace tobarin {

constexpr bool IsProfileBlank(int c) { return c == ' ' || c == '\t'; }

// Whether two names are the same apart from ASCII letter case.
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b);

// The text without blanks at either end.
std::string_view TrimProfileBlanks(std::string_view text);

class ProfileScanner {
public:
    // section and key are looked for as given (the caller trims them).
    ProfileScanner(ProfileByteReader& in, std::string_view section, std::string_view key)
        : in_(in), section_(section), key_(key) {}

    // Reads lines until the key's line in the first matching section and returns true with the
    // reader at the first non-blank byte after '='. Returns false at the next section header
    // after the matching section (the reader just past that header line) or at the end of the
    // file.
    bool findKey();

    // Reads lines to the end of the first matching section, as findKey does when the key is
    // missing, and copies the section's lines after its header (with the header that ends it)
    // into lines. False when they are more than limit bytes; lines is then empty.
    bool copySection(std::string& lines, std::size_t limit);

    bool sectionFound() const { return sectionFound_; }
    // Offset just after the matching section's last non-empty line (its header when it has
    // none), and whether that line ran to the end of the file without a line end.
    std::uint64_t insertAt() const { return insertAt_; }
    bool insertAfterUnterminatedLine() const { return insertAfterUnterminated_; }
    // Offset of the first byte of the line findKey found.
    std::uint64_t keyLineStart() const { return keyLineStart_; }

private:
    enum class Stop { Terminator, LineFeed, End };
    // Reads a name up to terminator or the end of the line, dropping blanks at both ends.
    // Sets matched when the name equals target apart from ASCII case; keeps no more of the
    // name than the length of target.
    Stop readName(int terminator, std::string_view target, bool& matched);
    void skipBlanks();
    // Records a non-empty line that just ended as the last one of the matching section.
    void noteContentLine(bool hitLineFeed);

    ProfileByteReader& in_;
    std::string_view section_;
    std::string_view key_;
    bool sectionFound_ = false;
    bool inSection_ = false;
    std::uint64_t insertAt_ = 0;
    bool insertAfterUnterminated_ = false;
    std::uint64_t keyLineStart_ = 0;
    std::string name_;
    std::string blanks_;
    std::string* copy_ = nullptr;  // while copySection runs: no key matches
    std::size_t copyLimit_ = 0;
};

}  // namespace tobarin
