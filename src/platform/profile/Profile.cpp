// The profile-string functions over a settings file on a POSIX file system.
//
// Reading streams the file and keeps no more of it than a fixed chunk, whatever its size or
// content. A value's blanks at both ends are dropped (a CR left before the line end counts as
// one), then one pair of double quotes around it. Only regular files are read; anything else
// at the path reads as a missing file.
//
// Writing changes one line or adds lines and copies every other byte as it was. A new line
// takes the line-end style of the file's first line end; a file without one gets CR LF, the
// style of files the Windows functions write, so that the file moves freely between systems.
// A value is cut at its first CR or LF (it has to fit on one line). A value that would not
// read back as written, because of blanks at its ends or a pair of quotes around it, is
// stored inside one more pair of quotes. A null value removes the key, as with the Windows
// function. Names that the line grammar could not read back (a key with '=' or starting with
// '[' or ';', a section with ']', either with a line end) are refused.
#include "platform/profile/Profile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/profile/ProfileByteReader.h"
#include "platform/profile/ProfileReplace.h"
#include "platform/profile/ProfileScanner.h"

namespace tobarin {

namespace {

// An open settings file, closed on scope exit. fd is -1 when there is none.
struct OpenedFile {
    int fd = -1;
    int error = 0;
    OpenedFile(const OpenedFile&) = delete;
    OpenedFile& operator=(const OpenedFile&) = delete;
    explicit OpenedFile(const char* path) {
        // Non-blocking, so that a FIFO at the path does not hang the open.
        fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            error = errno;
            return;
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
            ::close(fd);
            fd = -1;
        }
    }
    ~OpenedFile() {
        if (fd >= 0) ::close(fd);
    }
};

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
    const bool quoted = in.Peek() == '"';
    if (quoted) in.Get();
    std::uint64_t length = 0;        // bytes of the line after the opening quote
    std::uint64_t trimmedLength = 0; // up to and including the last non-blank byte
    int last = ProfileByteReader::kEnd;
    for (int c = in.Get(); c != ProfileByteReader::kEnd && c != '\n'; c = in.Get()) {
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

}  // namespace

std::uint32_t GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue,
                                       char* buffer, std::uint32_t size, const char* fileName) {
    if (buffer == nullptr || size == 0) return 0;
    if (section != nullptr && key != nullptr && fileName != nullptr) {
        OpenedFile file(fileName);
        if (file.fd >= 0) {
            ProfileByteReader in(file.fd);
            ProfileScanner scanner(in, TrimProfileBlanks(section), TrimProfileBlanks(key));
            if (scanner.FindKey()) return CopyValue(in, buffer, size);
        }
    }
    return CopyDefault(defaultValue, buffer, size);
}

bool WritePrivateProfileStringA(const char* section, const char* key, const char* value, const char* fileName) {
    if (section == nullptr || key == nullptr || fileName == nullptr) return false;
    const std::string_view sectionName = TrimProfileBlanks(section);
    const std::string_view keyName = TrimProfileBlanks(key);
    if (!ValidSection(sectionName) || !ValidKey(keyName)) return false;

    OpenedFile file(fileName);
    if (file.fd < 0 && file.error != ENOENT) return false;

    const std::string keyLine = value != nullptr ? std::string(keyName) + '=' + EncodeValue(value) : std::string();
    ProfileEdit edit;
    if (file.fd < 0) {
        if (value == nullptr) return true;
        edit.insert = '[' + std::string(sectionName) + "]\r\n" + keyLine + "\r\n";
        return ReplaceProfileFile(fileName, -1, edit);
    }

    ProfileByteReader in(file.fd);
    ProfileScanner scanner(in, sectionName, keyName);
    const bool found = scanner.FindKey();
    if (found) {
        const std::uint64_t valueStart = in.Offset();
        const ProfileByteReader::LineEnd end = in.SkipLine();
        if (value != nullptr) {
            edit = {valueStart, end.contentEnd, EncodeValue(value)};
        } else {
            edit = {scanner.KeyLineStart(), in.Offset(), {}};
        }
    }
    if (in.Failed()) return false;
    if (!found) {
        if (value == nullptr) return true;
        const std::string eol = in.SawLineFeed() && !in.FirstLineEndIsCrLf() ? "\n" : "\r\n";
        if (scanner.SectionFound()) {
            const std::string lead = scanner.InsertAfterUnterminatedLine() ? eol : std::string();
            edit = {scanner.InsertAt(), scanner.InsertAt(), lead + keyLine + eol};
        } else {
            const std::uint64_t end = in.Offset();
            const std::string lead = end > 0 && in.LastByte() != '\n' ? eol : std::string();
            edit = {end, end, lead + '[' + std::string(sectionName) + ']' + eol + keyLine + eol};
        }
    }
    return ReplaceProfileFile(fileName, file.fd, edit);
}

}  // namespace tobarin
