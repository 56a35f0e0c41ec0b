/*
 * Converts UTF-8 arguments to UTF-16 for the system's profile calls, and the text read back to
 * UTF-8.
 */
#include "RealProfile.h"

#include "platform/backends/win32/Utf16.h"
#include "platform/backends/win32/Win32Api.h"

namespace win32test {

std::string realProfileString(const std::string& section, const std::string& key, const std::string& fallback,
                              const std::string& file) {
    // A value longer than 1023 characters comes back cut.
    wchar_t buffer[1024] = {};
    GetPrivateProfileStringW(tobarin::toUtf16(section).c_str(), tobarin::toUtf16(key).c_str(),
                             tobarin::toUtf16(fallback).c_str(), buffer, 1024, tobarin::toUtf16(file).c_str());
    return tobarin::toUtf8(buffer);
}

bool writeRealProfileString(const std::string& section, const std::string& key, const std::string& value,
                            const std::string& file) {
    // The pointers are never null, so an empty key or value is passed as empty text and not as
    // Windows' request to delete.
    return WritePrivateProfileStringW(tobarin::toUtf16(section).c_str(), tobarin::toUtf16(key).c_str(),
                                      tobarin::toUtf16(value).c_str(), tobarin::toUtf16(file).c_str());
}

}  // namespace win32test
