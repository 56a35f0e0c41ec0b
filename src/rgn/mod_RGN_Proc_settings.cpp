// The settings file beside the executable, read and written through the profile-string
// functions. Nothing is kept between calls: every call works out the path and goes to the file.
#include <string>

#include "platform/profile/Profile.h"
#include "platform/toolkit/Toolkit.h"
#include "rgn/mod_RGN_Proc.h"

namespace tobarin::mod_RGN_Proc {

std::string IniFilePath() {
    // The executable's directory, one separator (the root already ends with one), then the
    // executable's name without its extension.
    std::string path = App::Path();
    if (path.empty() || path.back() != App::PathSeparator()) path += App::PathSeparator();
    return path + App::EXEName() + ".ini";
}

std::string ReadIniValue(const std::string& section, const std::string& key) {
    const std::string path = IniFilePath();
    // 512 characters of spaces; the function may use 511 of them, its NUL included, so at
    // most 510 bytes of a value come back.
    std::string buffer(512, ' ');
    GetPrivateProfileStringA(section.c_str(), key.c_str(), nullptr, buffer.data(), 511, path.c_str());
    // Text is handed over as its bytes: there is no code page to convert from here.
    std::string value = buffer.substr(0, buffer.find('\0'));
    // Spaces (and only spaces) trimmed at both ends.
    const std::size_t first = value.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    const std::size_t last = value.find_last_not_of(' ');
    return value.substr(first, last - first + 1);
}

void WriteIniValue(const std::string& section, const std::string& key, const std::string& value) {
    const std::string path = IniFilePath();
    WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), path.c_str());
}

}  // namespace tobarin::mod_RGN_Proc
