// A reader and writer of the Windows profile ("ini") format, standing in for the kernel's
// profile-string functions with the same contract.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tobarin {

// Every write, batch or not, takes the writers' lock of the file (see ProfileFiles.h), so that
// programs saving at once never lose each other's change. A symbolic link stays: the file it
// names is replaced (or, when missing, created) in its own folder. A file in UTF-16 with a
// byte-order mark is read as text and written back in UTF-16; a UTF-8 one keeps its mark.

// Copies the value of key in section of fileName into buffer (at most size - 1 bytes, always
// NUL-terminated when size > 0) and returns the number of bytes copied without the NUL. A
// missing file, section or key copies defaultValue (null means ""). A null section or key
// is not supported and copies the default.
std::uint32_t GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue, char* buffer,
                                       std::uint32_t size, const char* fileName);

// Reads several keys of a section in one pass over the file. The first read of a section copies
// its lines (up to 64 KiB) and answers from the copy, and so do the later reads of the same
// section of the same file: each answers as GetPrivateProfileStringA would have on the file as it
// was at that first read. A read of another section or file makes a new copy; a section too long
// to copy is read from the file each time. The copy is all that is kept.
class ProfileReadPass {
public:
    std::uint32_t read(const char* section, const char* key, const char* defaultValue, char* buffer, std::uint32_t size,
                       const char* fileName);
    // Drops the copy, so that the next read goes to the file again (after a write to it).
    void forget() { held_ = Held::Nothing; }

private:
    enum class Held { Nothing, NoSection, Lines, TooLong };
    void copySection(const std::string& section, const char* fileName);

    Held held_ = Held::Nothing;
    std::string fileName_;
    std::string section_;
    std::string text_;  // the section's header and lines, as a file of their own
};

// Sets key in section of fileName to value, creating the file, the section and the key as
// needed and leaving every other line as it was. Returns false when the system refuses the
// write, and for a file the user may not write (which is not replaced, as a read-only file is
// not on Windows); the old file is then untouched. A write never leaves a torn or empty file.
bool WritePrivateProfileStringA(const char* section, const char* key, const char* value, const char* fileName);

// One write of a batch; no value removes the key.
struct ProfileWrite {
    std::string section;
    std::string key;
    std::optional<std::string> value;
};

// Makes the writes, in their order, as one replace of fileName: the file then holds all of them
// or, when the result is false, none (a write of the same key again wins over an earlier one).
// Each reads as WritePrivateProfileStringA would have made it, apart from blank lines around a
// removed key.
bool WriteProfileStrings(const std::vector<ProfileWrite>& writes, const char* fileName);
// The same; when fileName does not exist yet, the new file starts from the text of startFrom (a
// record moving to another place keeps the keys it had), where that can be read.
bool WriteProfileStrings(const std::vector<ProfileWrite>& writes, const char* fileName, const char* startFrom);

}  // namespace tobarin
