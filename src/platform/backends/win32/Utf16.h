// The core speaks UTF-8, the W functions UTF-16.
#pragma once

#include <string>
#include <string_view>

namespace tobarin {

std::wstring toUtf16(std::string_view utf8);
std::string toUtf8(std::wstring_view utf16);

}  // namespace tobarin
