#include "platform/backends/win32/Win32Fonts.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/backends/win32/Utf16.h"
#include "platform/backends/win32/Win32RegionConversion.h"

namespace tobarin {

namespace {

// Japanese faces of a stock Windows 10/11, proportional first (the game's own face is one).
constexpr const wchar_t* kJapaneseFaces[] = {L"MS PGothic", L"Yu Gothic UI", L"Meiryo UI", L"Yu Gothic",
                                             L"Meiryo",     L"MS UI Gothic", L"MS Gothic"};

int CALLBACK noteFace(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

// True when the system has the face with Japanese glyphs.
bool hasJapaneseFace(HDC dc, const std::wstring& face) {
    if (face.empty() || face.size() >= LF_FACESIZE) return false;
    LOGFONTW lf{};
    lf.lfCharSet = SHIFTJIS_CHARSET;
    std::wcscpy(lf.lfFaceName, face.c_str());
    bool found = false;
    EnumFontFamiliesExW(dc, &lf, noteFace, reinterpret_cast<LPARAM>(&found), 0);
    return found;
}

struct AnyJapanese {
    std::wstring proportional, fixed;
};

int CALLBACK noteJapanese(const LOGFONTW* lf, const TEXTMETRICW*, DWORD, LPARAM out) {
    auto& any = *reinterpret_cast<AnyJapanese*>(out);
    if (lf->lfFaceName[0] == L'@') return 1;  // the same face turned for vertical writing
    std::wstring& slot = (lf->lfPitchAndFamily & 0x3) == FIXED_PITCH ? any.fixed : any.proportional;
    if (slot.empty()) slot = lf->lfFaceName;
    return 1;
}

// The pixels that text, drawn at x, y in the font selected into dc, may touch: its cell, widened
// by the overhang of italic or bold glyphs, within the target and the clip. Only these go
// through GDI.
Rect touchedBox(HDC dc, const std::wstring& text, int x, int y, const Image& target, const Region* clip) {
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    const int slack = metrics.tmOverhang + metrics.tmAveCharWidth;
    Rect box{x - slack, y, x + size.cx + slack, y + std::max<LONG>(size.cy, metrics.tmHeight)};
    box = box.intersected(Rect{0, 0, target.width, target.height});
    if (clip) box = box.intersected(clip->bounds());
    return box;
}

}  // namespace

Win32Fonts::Win32Fonts(int dpiY) : dpiY_(dpiY), dc_(CreateCompatibleDC(nullptr)) {}

Win32Fonts::~Win32Fonts() {
    for (auto& [key, font] : fonts_) DeleteObject(font);
    DeleteDC(dc_);
}

std::wstring Win32Fonts::faceFor(const std::string& name) {
    if (const auto it = faces_.find(name); it != faces_.end()) return it->second;
    std::wstring face;
    if (hasJapaneseFace(dc_, toUtf16(name))) face = toUtf16(name);
    for (const wchar_t* candidate : kJapaneseFaces) {
        if (!face.empty()) break;
        if (hasJapaneseFace(dc_, candidate)) face = candidate;
    }
    if (face.empty()) {
        LOGFONTW lf{};
        lf.lfCharSet = SHIFTJIS_CHARSET;
        AnyJapanese any;
        EnumFontFamiliesExW(dc_, &lf, noteJapanese, reinterpret_cast<LPARAM>(&any), 0);
        face = !any.proportional.empty() ? any.proportional : !any.fixed.empty() ? any.fixed : toUtf16(name);
    }
    return faces_[name] = face;
}

HFONT Win32Fonts::font(const FontSpec& wanted) {
    const auto key = std::make_tuple(wanted.name, wanted.sizePt, wanted.bold, wanted.deviceScale);
    if (const auto it = fonts_.find(key); it != fonts_.end()) return it->second;
    LOGFONTW lf{};
    // Windows gives a font a whole number of pixels: the point size at the game's DPI, rounded;
    // text for a scaled surface is that many times as large, at its device pixels.
    const int pixels = std::max(1, static_cast<int>(std::lround(wanted.sizePt * dpiY_ / 72.0)));
    lf.lfHeight = -pixels * std::max(1, wanted.deviceScale);
    lf.lfWeight = wanted.bold ? FW_BOLD : FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfQuality = DEFAULT_QUALITY;
    const std::wstring face = faceFor(wanted.name);
    std::wcsncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
    HFONT font = CreateFontIndirectW(&lf);
    fonts_[key] = font;
    return font;
}

int Win32Fonts::textWidthPx(const FontSpec& wanted, const std::string& utf8) {
    const std::wstring text = toUtf16(utf8);
    SelectObject(dc_, font(wanted));
    SIZE size{};
    GetTextExtentPoint32W(dc_, text.c_str(), static_cast<int>(text.size()), &size);
    return size.cx;
}

void Win32Fonts::drawText(Image& target, const Region* clip, int x, int y, const FontSpec& wanted,
                          std::uint32_t pixel, const std::string& utf8) {
    if (target.width <= 0 || target.height <= 0 || utf8.empty()) return;
    if (clip && clip->empty()) return;
    const std::wstring text = toUtf16(utf8);
    SelectObject(dc_, font(wanted));
    const Rect box = touchedBox(dc_, text, x, y, target, clip);
    if (box.empty()) return;
    const int w = box.right - box.left, h = box.bottom - box.top;

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;  // rows from the top, as the core keeps them
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap) return;
    auto* dib = static_cast<std::uint32_t*>(bits);
    for (int row = 0; row < h; ++row)
        std::memcpy(dib + static_cast<std::ptrdiff_t>(row) * w, &target.at(box.left, box.top + row),
                    static_cast<std::size_t>(w) * 4);

    HGDIOBJ old = SelectObject(dc_, bitmap);
    if (clip) {
        Region local = *clip;
        local.offset(-box.left, -box.top);
        HRGN region = toHrgn(local);
        SelectClipRgn(dc_, region);
        DeleteObject(region);
    }
    SetBkMode(dc_, TRANSPARENT);
    SetTextColor(dc_, RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF));
    SetTextAlign(dc_, TA_TOP | TA_LEFT | TA_NOUPDATECP);
    ExtTextOutW(dc_, x - box.left, y - box.top, 0, nullptr, text.c_str(), static_cast<UINT>(text.size()), nullptr);
    GdiFlush();
    SelectClipRgn(dc_, nullptr);
    SelectObject(dc_, old);

    // GDI writes 0 into the alpha byte of the pixels it draws on: each keeps its own alpha.
    for (int row = 0; row < h; ++row) {
        std::uint32_t* out = &target.at(box.left, box.top + row);
        const std::uint32_t* in = dib + static_cast<std::ptrdiff_t>(row) * w;
        for (int col = 0; col < w; ++col) out[col] = (in[col] & 0x00FFFFFFu) | (out[col] & 0xFF000000u);
    }
    DeleteObject(bitmap);
}

}  // namespace tobarin
