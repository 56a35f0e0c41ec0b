// The system's own profile functions, for comparing ours with them. Kept apart from the tests'
// file: <windows.h> declares the same names as our settings engine.
#pragma once

#include <string>

namespace win32test {

// GetPrivateProfileStringW; `fallback` when the key is missing.
std::string realProfileString(const std::string& section, const std::string& key, const std::string& fallback,
                              const std::string& file);
// WritePrivateProfileStringW; false when the system refuses.
bool writeRealProfileString(const std::string& section, const std::string& key, const std::string& value,
                            const std::string& file);

}  // namespace win32test
