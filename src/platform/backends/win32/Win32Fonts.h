// Fonts for the core's text through GDI: the face the game names when the system has it (with
// Japanese glyphs for a Japanese face), else the nearest of its kind (a Mincho for ＭＳ Ｐ明朝, a
// serif for Times New Roman, a Japanese Gothic for the rest); sizes in points turned into whole
// pixels at the game's DPI times the surface's scale; widths in whole pixels; text drawn straight
// into the core's pixel buffers.
#pragma once

#include "platform/backends/win32/Win32Api.h"

#include <map>
#include <string>
#include <tuple>

#include "platform/backends/Backend.h"

namespace tobarin {

class Win32Fonts {
public:
    explicit Win32Fonts(int dpiY);
    ~Win32Fonts();
    Win32Fonts(const Win32Fonts&) = delete;
    Win32Fonts& operator=(const Win32Fonts&) = delete;

    // The font asked for, made once and kept for the backend's life.
    HFONT font(const FontSpec& wanted);
    // The face a request for `name` is given (what font() asks GDI for).
    std::wstring faceFor(const std::string& name);

    int textWidthPx(const FontSpec& wanted, const std::string& utf8);
    void drawText(Image& target, const Region* clip, int x, int y, const FontSpec& wanted, std::uint32_t pixel,
                  const std::string& utf8);

private:
    int dpiY_;
    HDC dc_;  // a memory DC for measuring and drawing
    std::map<std::tuple<std::string, double, bool, int>, HFONT> fonts_;
    std::map<std::string, std::wstring> faces_;
};

}  // namespace tobarin
