// A reader and writer of the Windows profile ("ini") format, standing in for the kernel's
// profile-string functions with the same contract.
#pragma once

#include <cstdint>

namespace tobarin {

// Copies the value of key in section of fileName into buffer (at most size - 1 bytes, always
// NUL-terminated when size > 0) and returns the number of bytes copied without the NUL. A
// missing file, section or key copies defaultValue (null means ""). A null section or key
// is not supported and copies the default.
std::uint32_t GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue,
                                       char* buffer, std::uint32_t size, const char* fileName);

// Sets key in section of fileName to value, creating the file, the section and the key as
// needed and leaving every other line as it was. Returns false when the system refuses the
// write; the old file is then untouched. A write never leaves a torn or empty file.
bool WritePrivateProfileStringA(const char* section, const char* key, const char* value, const char* fileName);

}  // namespace tobarin
