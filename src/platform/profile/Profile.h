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
// names is replaced in its own folder. A file in UTF-16 with a byte-order mark is read as text
// and written back in UTF-16.

// Copies the value of key in section of fileName into buffer (at most size - 1 bytes, always
// NUL-terminated when size > 0) and returns the number of bytes copied without the NUL. A
// missing file, section or key copies defaultValue (null means ""). A null section or key
// is not supported and copies the default.
std::uint32_t GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue,
                                       char* buffer, std::uint32_t size, const char* fileName);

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

}  // namespace tobarin
