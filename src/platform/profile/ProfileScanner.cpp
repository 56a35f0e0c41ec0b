/*
 * Makes one forward pass over the reader, judging each line by its first non-blank byte and
 * reading names with readName. Along the way noteContentLine moves the insertion point through the
 * matching section. copySection runs the same loop with key matching switched off. State is not
 * reset between calls, so a later call goes on from where the reader stands.
 */
#include "platform/profile/ProfileScanner.h"

namespace tobarin {

namespace {

constexpr int kEnd = ProfileByteReader::kEnd;

// Bytes outside A to Z stay as they are, so UTF-8 letters beyond ASCII must match exactly.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    }
    return true;
}

std::string_view TrimProfileBlanks(std::string_view text) {
    while (!text.empty() && IsProfileBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsProfileBlank(text.back())) text.remove_suffix(1);
    return text;
}

void ProfileScanner::skipBlanks() {
    while (IsProfileBlank(in_.peek())) in_.get();
}

void ProfileScanner::noteContentLine(bool hitLineFeed) {
    if (!inSection_) return;
    // Empty lines are not noted, so a new key goes above them: in "[a]\nx=1\n\n[b]" the offset
    // stays 8, just after "x=1\n".
    insertAt_ = in_.offset();
    insertAfterUnterminated_ = !hitLineFeed;
}

ProfileScanner::Stop ProfileScanner::readName(int terminator, std::string_view target, bool& matched) {
    // Blanks inside the name are held back until a later byte shows they are not trailing;
    // a name that outgrows target cannot match, so nothing beyond that length is kept.
    name_.clear();
    blanks_.clear();
    bool tooLong = false;
    bool blanksOverflow = false;  // more held-back blanks than target has room for
    for (;;) {
        const int c = in_.get();
        if (c == kEnd || c == '\n' || c == terminator) {
            matched = !tooLong && EqualIgnoringAsciiCase(name_, target);
            if (c == kEnd) return Stop::End;
            return c == '\n' ? Stop::LineFeed : Stop::Terminator;
        }
        // The rest of a name that is too long is still consumed, so the reader stops at the same
        // place whether or not it matches.
        if (tooLong) continue;
        if (IsProfileBlank(c)) {
            if (name_.empty()) continue;
            // Overflowing blanks decide nothing yet: for target "a", "a  =" still matches, while
            // "a  b=" fails once b arrives.
            if (name_.size() + blanks_.size() < target.size()) blanks_.push_back(static_cast<char>(c));
            else blanksOverflow = true;
            continue;
        }
        if (blanksOverflow || name_.size() + blanks_.size() >= target.size()) {
            tooLong = true;
            continue;
        }
        name_ += blanks_;
        blanks_.clear();
        name_.push_back(static_cast<char>(c));
    }
}

bool ProfileScanner::findKey() {
    for (;;) {
        const std::uint64_t lineStart = in_.offset();
        skipBlanks();
        const int c = in_.peek();
        if (c == kEnd) return false;
        if (c == '\n' || c == '\r') {
            in_.get();
            const int next = in_.peek();
            if (c == '\n') continue;
            // A carriage return makes an empty line only right before a line feed or the end; with
            // other text after it, the line counts as content.
            if (next == '\n' || next == kEnd) {
                in_.skipLine();
                continue;
            }
            noteContentLine(in_.skipLine().hitLineFeed);
            continue;
        }
        if (c == '[') {
            in_.get();
            skipBlanks();
            bool matched = false;
            const Stop stop = readName(']', section_, matched);
            if (stop != Stop::Terminator) {
                noteContentLine(stop == Stop::LineFeed);
                continue;
            }
            const bool hitLineFeed = in_.skipLine().hitLineFeed;
            // Any complete header ends the section, even one that repeats its name, and it is not
            // noted, so insertAt_ stays before it.
            if (inSection_) {
                inSection_ = false;
                return false;
            }
            if (matched && !sectionFound_) {
                sectionFound_ = inSection_ = true;
                noteContentLine(hitLineFeed);
                if (copy_ != nullptr) in_.beginCopy(*copy_, copyLimit_);
            }
            continue;
        }
        if (c == ';' || !inSection_) {
            noteContentLine(in_.skipLine().hitLineFeed);
            continue;
        }
        bool matched = false;
        const Stop stop = readName('=', key_, matched);
        if (stop == Stop::Terminator && matched && copy_ == nullptr) {
            skipBlanks();
            keyLineStart_ = lineStart;
            return true;
        }
        // When readName stopped at a line feed, that line is already consumed, and another
        // skipLine would swallow the next one.
        noteContentLine(stop == Stop::Terminator ? in_.skipLine().hitLineFeed : stop == Stop::LineFeed);
    }
}

bool ProfileScanner::copySection(std::string& lines, std::size_t limit) {
    lines.clear();
    copy_ = &lines;
    copyLimit_ = limit;
    // With copy_ set findKey cannot return true, so its result says nothing here.
    findKey();
    copy_ = nullptr;
    return in_.endCopy();
}

}  // namespace tobarin
