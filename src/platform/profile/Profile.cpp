// The profile-string functions over a settings file, on any file system the file operations of
// ProfileFiles.h stand for.
//
// Reading streams the file and keeps no more of it than a fixed chunk, whatever its size or
// content; a read pass keeps one section besides, and only while it is short. A value's blanks at
// both ends are dropped (a CR left before the line end counts as one), then one pair of double
// quotes around it. Only regular files are read; anything else at the path reads as a missing
// file.
//
// Writing changes lines or adds lines and copies every other byte as it was. A new line takes
// the line-end style of the file's first line end; a file without one gets CR LF, the style of
// files the Windows functions write, so that the file moves freely between systems. A value is
// cut at its first CR or LF (it has to fit on one line). A value that would not read back as
// written, because of blanks at its ends or a pair of quotes around it, is stored inside one
// more pair of quotes. A null value removes the key, as with the Windows function. Names that
// the line grammar could not read back (a key with '=' or starting with '[' or ';', a section
// with ']', either with a line end) are refused.
#include "platform/profile/Profile.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/profile/ProfileByteReader.h"
#include "platform/profile/ProfileEncoding.h"
#include "platform/profile/ProfileFiles.h"
#include "platform/profile/ProfileReplace.h"
#include "platform/profile/ProfileScanner.h"
#include "platform/profile/ProfileSource.h"

namespace tobarin {

namespace {

namespace files = profile_files;

// An open settings file and its text as the line grammar reads it.
struct OpenedProfile {
    files::File file;
    files::FileError error = files::FileError::None;
    ProfileEncoding encoding = ProfileEncoding::Bytes;
    std::string decoded;  // the text of a UTF-16 file
    std::unique_ptr<ProfileSource> source;
    bool unreadable = false;  // a UTF-16 file whose text could not be read

    OpenedProfile(const std::string& path, bool forWriting) {
        file = files::File::open(path, forWriting, error);
        encoding = file.isOpen() ? DetectProfileEncoding(file) : ProfileEncoding::Bytes;
        if (encoding == ProfileEncoding::Bytes) {
            source = std::make_unique<FileSource>(file);
        } else if (encoding == ProfileEncoding::Utf8WithMark) {
            source = std::make_unique<FileSource>(file, kUtf8MarkSize);
        } else {
            unreadable = !DecodeUtf16Profile(file, encoding, decoded);
            source = std::make_unique<TextSource>(decoded);
        }
    }
};

// A section longer than this is no record of the game's: it is not copied.
constexpr std::size_t kLargestCopiedSection = 64 * 1024;

std::uint32_t CopyDefault(const char* defaultValue, char* buffer, std::uint32_t size) {
    std::string_view text = defaultValue != nullptr ? defaultValue : "";
    while (!text.empty() && IsProfileBlank(text.back())) text.remove_suffix(1);
    const std::size_t n = std::min<std::size_t>(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<std::uint32_t>(n);
}

// Copies the value from the reader (at its first non-blank byte) to the end of the line into
// buffer, keeping the first size - 1 bytes of the trimmed, unquoted value.
std::uint32_t CopyValue(ProfileByteReader& in, char* buffer, std::uint32_t size) {
    const std::uint64_t room = size - 1;
    const bool quoted = in.peek() == '"';
    if (quoted) in.get();
    std::uint64_t length = 0;         // bytes of the line after the opening quote
    std::uint64_t trimmedLength = 0;  // up to and including the last non-blank byte
    int last = ProfileByteReader::kEnd;
    for (int c = in.get(); c != ProfileByteReader::kEnd && c != '\n'; c = in.get()) {
        if (length < room) buffer[length] = static_cast<char>(c);
        ++length;
        if (!IsProfileBlank(c) && c != '\r') {
            trimmedLength = length;
            last = c;
        }
    }
    std::uint64_t n = trimmedLength;
    if (quoted && last == '"') {
        --n;
    } else if (quoted) {
        // Not a quoted value after all: the opening quote is part of it.
        if (room > 0) {
            std::memmove(buffer + 1, buffer, static_cast<std::size_t>(std::min(n, room - 1)));
            buffer[0] = '"';
        }
        ++n;
    }
    n = std::min(n, room);
    buffer[n] = '\0';
    return static_cast<std::uint32_t>(n);
}

// The value of key in section of text, or the default.
std::uint32_t ReadValue(const ProfileSource& text, const char* section, const char* key, const char* defaultValue,
                        char* buffer, std::uint32_t size) {
    ProfileByteReader in(text);
    ProfileScanner scanner(in, TrimProfileBlanks(section), TrimProfileBlanks(key));
    if (scanner.findKey()) return CopyValue(in, buffer, size);
    return CopyDefault(defaultValue, buffer, size);
}

bool ValidSection(std::string_view section) { return section.find_first_of("]\r\n") == std::string_view::npos; }

bool ValidKey(std::string_view key) {
    return key.find_first_of("=\r\n") == std::string_view::npos && (key.empty() || (key[0] != '[' && key[0] != ';'));
}

std::string EncodeValue(const char* value) {
    std::string_view text = value;
    text = text.substr(0, text.find_first_of("\r\n"));
    const bool needsQuotes = !text.empty() && (IsProfileBlank(text.front()) || IsProfileBlank(text.back()) ||
                                               (text.size() >= 2 && text.front() == '"' && text.back() == '"'));
    return needsQuotes ? '"' + std::string(text) + '"' : std::string(text);
}

// The edits that make the writes of one section, all of them to one old text; the new lines of
// keys that are missing go in one edit after the section's last line or, when the section is
// missing too, into endInsert, which goes at endOffset. False when the text cannot be read.
bool EditSection(const ProfileSource& text, std::string_view sectionName, const std::vector<ProfileWrite>& writes,
                 std::vector<ProfileEdit>& edits, std::string& endInsert, std::uint64_t& endOffset) {
    std::string lines;  // the new key lines
    bool sectionFound = false;
    bool insertAfterUnterminated = false;
    std::uint64_t insertAt = 0;
    std::string eol;
    std::uint64_t end = 0;
    int lastByte = ProfileByteReader::kEnd;
    for (const ProfileWrite& write : writes) {
        const std::string_view keyName = TrimProfileBlanks(write.key);
        ProfileByteReader in(text);
        ProfileScanner scanner(in, sectionName, keyName);
        const bool found = scanner.findKey();
        if (found) {
            const std::uint64_t valueStart = in.offset();
            const ProfileByteReader::LineEnd lineEnd = in.skipLine();
            if (write.value) {
                edits.push_back({valueStart, lineEnd.contentEnd, EncodeValue(write.value->c_str())});
            } else {
                edits.push_back({scanner.keyLineStart(), in.offset(), {}});
            }
        }
        if (in.failed()) return false;
        if (found || !write.value) continue;
        // A scan that misses the key has read past the file's first line end, if it has one.
        eol = in.sawLineFeed() && !in.firstLineEndIsCrLf() ? "\n" : "\r\n";
        lines += std::string(keyName) + '=' + EncodeValue(write.value->c_str()) + eol;
        sectionFound = scanner.sectionFound();
        insertAt = scanner.insertAt();
        insertAfterUnterminated = scanner.insertAfterUnterminatedLine();
        end = in.offset();
        lastByte = in.lastByte();
    }
    if (lines.empty()) return true;
    if (sectionFound) {
        edits.push_back({insertAt, insertAt, (insertAfterUnterminated ? eol : std::string()) + lines});
    } else {
        // Only the first new section after a last line without its line end needs one first.
        const bool needsLineEnd = endInsert.empty() && end > 0 && lastByte != '\n';
        endInsert += (needsLineEnd ? eol : std::string()) + '[' + std::string(sectionName) + ']' + eol + lines;
        endOffset = end;  // a scan that misses the section reads to the end
    }
    return true;
}

}  // namespace

std::uint32_t GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue, char* buffer,
                                       std::uint32_t size, const char* fileName) {
    if (buffer == nullptr || size == 0) return 0;
    if (section != nullptr && key != nullptr && fileName != nullptr) {
        OpenedProfile file(fileName, false);
        if (file.file.isOpen() && !file.unreadable) {
            return ReadValue(*file.source, section, key, defaultValue, buffer, size);
        }
    }
    return CopyDefault(defaultValue, buffer, size);
}

std::uint32_t ProfileReadPass::read(const char* section, const char* key, const char* defaultValue, char* buffer,
                                    std::uint32_t size, const char* fileName) {
    if (buffer == nullptr || size == 0) return 0;
    if (section == nullptr || key == nullptr || fileName == nullptr) return CopyDefault(defaultValue, buffer, size);
    const std::string sectionName(TrimProfileBlanks(section));
    if (held_ == Held::Nothing || fileName_ != fileName || !EqualIgnoringAsciiCase(section_, sectionName)) {
        copySection(sectionName, fileName);
    }
    switch (held_) {
        case Held::Lines:
            return ReadValue(TextSource(text_), section, key, defaultValue, buffer, size);
        case Held::TooLong:
            return GetPrivateProfileStringA(section, key, defaultValue, buffer, size, fileName);
        default:
            return CopyDefault(defaultValue, buffer, size);
    }
}

void ProfileReadPass::copySection(const std::string& section, const char* fileName) {
    held_ = Held::NoSection;
    fileName_ = fileName;
    section_ = section;
    text_.clear();
    OpenedProfile file(fileName, false);
    if (!file.file.isOpen() || file.unreadable) return;
    ProfileByteReader in(*file.source);
    ProfileScanner scanner(in, section_, {});
    std::string lines;
    const bool whole = scanner.copySection(lines, kLargestCopiedSection);
    if (!scanner.sectionFound()) return;
    if (!whole) {
        held_ = Held::TooLong;
        return;
    }
    // A header of the same name in front of the lines makes them read as they did in the file.
    text_ = '[' + section_ + "]\n" + lines;
    held_ = Held::Lines;
}

bool WritePrivateProfileStringA(const char* section, const char* key, const char* value, const char* fileName) {
    if (section == nullptr || key == nullptr) return false;
    ProfileWrite write{section, key, std::nullopt};
    if (value != nullptr) write.value = value;
    return WriteProfileStrings({write}, fileName);
}

bool WriteProfileStrings(const std::vector<ProfileWrite>& writes, const char* fileName) {
    return WriteProfileStrings(writes, fileName, nullptr);
}

bool WriteProfileStrings(const std::vector<ProfileWrite>& writes, const char* fileName, const char* startFrom) {
    if (fileName == nullptr) return false;
    // The writes by section in the order of first mention, each key once with its last value.
    std::vector<std::pair<std::string_view, std::vector<ProfileWrite>>> sections;
    for (const ProfileWrite& write : writes) {
        const std::string_view sectionName = TrimProfileBlanks(write.section);
        const std::string_view keyName = TrimProfileBlanks(write.key);
        if (!ValidSection(sectionName) || !ValidKey(keyName)) return false;
        auto section = std::find_if(sections.begin(), sections.end(),
                                    [&](const auto& s) { return EqualIgnoringAsciiCase(s.first, sectionName); });
        if (section == sections.end()) section = sections.insert(sections.end(), {sectionName, {}});
        auto& keys = section->second;
        const auto same = std::find_if(keys.begin(), keys.end(), [&](const ProfileWrite& w) {
            return EqualIgnoringAsciiCase(TrimProfileBlanks(w.key), keyName);
        });
        // A key keeps the spelling of its first write, as a second write into the file would.
        if (same != keys.end()) same->value = write.value;
        else keys.push_back(write);
    }

    const std::string target = profile_files::resolveLinks(fileName);
    const profile_files::WriteLock lock(target);
    profile_files::removeLeftovers(target);
    OpenedProfile file(target, true);
    if (!file.file.isOpen() && file.error != files::FileError::NotFound) return false;
    if (file.unreadable) return false;
    // A file that is not there yet starts from the other one's text (its owner and mode stay its
    // own); one that cannot be read starts empty.
    std::optional<OpenedProfile> start;
    if (!file.file.isOpen() && startFrom != nullptr) {
        start.emplace(startFrom, false);
        if (!start->file.isOpen() || start->unreadable) start.reset();
    }
    const OpenedProfile& text = start ? *start : file;

    std::vector<ProfileEdit> edits;
    std::string endInsert;
    std::uint64_t endOffset = 0;
    for (const auto& [sectionName, keys] : sections) {
        if (!EditSection(*text.source, sectionName, keys, edits, endInsert, endOffset)) return false;
    }
    if (!endInsert.empty()) edits.push_back({endOffset, endOffset, endInsert});
    if (edits.empty() && !start) return true;
    return ReplaceProfileFile(target, file.file, *text.source, text.encoding, std::move(edits));
}

}  // namespace tobarin
