#include "platform/backends/win32/Win32Fonts.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/backends/win32/Utf16.h"
#include "platform/backends/win32/Win32RegionConversion.h"

namespace tobarin {

namespace {

// The kinds of face the game names, and for each the faces to try in order: the Windows ones,
// then those of other systems (Wine finds a Linux system's fonts).
enum class FaceKind { Gothic, Mincho, Serif, Sans };

struct FaceFamily {
    FaceKind kind;
    bool japanese;  // the face must have Japanese glyphs
    std::vector<const wchar_t*> faces;
};

const FaceFamily& familyOf(FaceKind kind) {
    static const FaceFamily families[] = {
        {FaceKind::Gothic,
         true,
         {L"MS PGothic", L"Yu Gothic UI", L"Meiryo UI", L"Yu Gothic", L"Meiryo", L"MS UI Gothic", L"MS Gothic",
          L"IPAPGothic", L"IPAGothic", L"Noto Sans CJK JP"}},
        {FaceKind::Mincho,
         true,
         {L"MS PMincho", L"Yu Mincho", L"MS Mincho", L"IPAPMincho", L"IPAMincho", L"IPAexMincho",
          L"Noto Serif CJK JP"}},
        {FaceKind::Serif,
         false,
         {L"Times New Roman", L"Liberation Serif", L"Tinos", L"Nimbus Roman", L"DejaVu Serif", L"Georgia"}},
        {FaceKind::Sans,
         false,
         {L"Arial", L"Liberation Sans", L"Arimo", L"Nimbus Sans", L"DejaVu Sans", L"Segoe UI", L"Tahoma"}},
    };
    for (const FaceFamily& f : families)
        if (f.kind == kind) return f;
    return families[0];
}

// The kind of the faces the game and the system name, by their Japanese and English names.
FaceKind kindOf(const std::wstring& name) {
    static const std::pair<const wchar_t*, FaceKind> known[] = {
        {L"ＭＳ Ｐゴシック", FaceKind::Gothic},
        {L"ＭＳ ゴシック", FaceKind::Gothic},
        {L"ＭＳ Ｐ明朝", FaceKind::Mincho},
        {L"ＭＳ 明朝", FaceKind::Mincho},
        {L"游明朝", FaceKind::Mincho},
        {L"Times New Roman", FaceKind::Serif},
        {L"Arial", FaceKind::Sans},
        {L"MS Sans Serif", FaceKind::Sans},
    };
    for (const auto& [face, kind] : known)
        if (name == face) return kind;
    for (FaceKind kind : {FaceKind::Mincho, FaceKind::Serif, FaceKind::Sans})
        for (const wchar_t* face : familyOf(kind).faces)
            if (name == face) return kind;
    // Anything else stands for the game's Japanese texts.
    return FaceKind::Gothic;
}

int CALLBACK noteFace(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

// True when the system has the face, with Japanese glyphs where they are asked for.
bool hasFace(HDC dc, const std::wstring& face, bool japanese) {
    if (face.empty() || face.size() >= LF_FACESIZE) return false;
    LOGFONTW lf{};
    lf.lfCharSet = japanese ? SHIFTJIS_CHARSET : DEFAULT_CHARSET;
    std::wcscpy(lf.lfFaceName, face.c_str());
    bool found = false;
    EnumFontFamiliesExW(dc, &lf, noteFace, reinterpret_cast<LPARAM>(&found), 0);
    return found;
}

// The first face of the system that is of the kind: named like it, or, for Latin faces, of its
// GDI family (FF_ROMAN, FF_SWISS); proportional before fixed.
struct FaceScan {
    FaceKind kind;
    std::wstring proportional, fixed;
};

bool looksOfKind(const LOGFONTW& lf, FaceKind kind) {
    const std::wstring name = lf.lfFaceName;
    const auto has = [&name](const wchar_t* part) { return name.find(part) != std::wstring::npos; };
    const int family = lf.lfPitchAndFamily & 0xF0;
    switch (kind) {
        case FaceKind::Mincho:
            return has(L"Mincho") || has(L"明朝") || has(L"Serif");
        case FaceKind::Gothic:
            return true;  // any Japanese face beats none
        case FaceKind::Serif:
            return family == FF_ROMAN || (has(L"Serif") && !has(L"Sans"));
        case FaceKind::Sans:
            return family == FF_SWISS || has(L"Sans");
    }
    return false;
}

int CALLBACK noteFaceOfKind(const LOGFONTW* lf, const TEXTMETRICW*, DWORD, LPARAM out) {
    auto& scan = *reinterpret_cast<FaceScan*>(out);
    if (lf->lfFaceName[0] == L'@') return 1;  // the same face turned for vertical writing
    if (!looksOfKind(*lf, scan.kind)) return 1;
    std::wstring& slot = (lf->lfPitchAndFamily & 0x3) == FIXED_PITCH ? scan.fixed : scan.proportional;
    if (slot.empty()) slot = lf->lfFaceName;
    return 1;
}

std::wstring anyFaceOfKind(HDC dc, FaceKind kind, bool japanese) {
    LOGFONTW lf{};
    lf.lfCharSet = japanese ? SHIFTJIS_CHARSET : DEFAULT_CHARSET;
    FaceScan scan{kind, {}, {}};
    EnumFontFamiliesExW(dc, &lf, noteFaceOfKind, reinterpret_cast<LPARAM>(&scan), 0);
    return !scan.proportional.empty() ? scan.proportional : scan.fixed;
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
    // The face named where the system has it, else the nearest of its kind: a Mincho for a Mincho,
    // a serif for a serif. A Japanese face must have Japanese glyphs; Latin text needs none.
    const std::wstring wanted = toUtf16(name);
    const FaceKind kind = kindOf(wanted);
    const FaceFamily& family = familyOf(kind);
    std::wstring face;
    if (hasFace(dc_, wanted, family.japanese)) face = wanted;
    for (const wchar_t* candidate : family.faces) {
        if (!face.empty()) break;
        if (hasFace(dc_, candidate, family.japanese)) face = candidate;
    }
    if (face.empty()) face = anyFaceOfKind(dc_, kind, family.japanese);
    // Without one of its kind, a Japanese face still shows Japanese and Latin text alike.
    if (face.empty() && kind != FaceKind::Gothic) return faces_[name] = faceFor("ＭＳ Ｐゴシック");
    if (face.empty()) face = anyFaceOfKind(dc_, FaceKind::Gothic, true);
    if (face.empty()) face = wanted;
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

void Win32Fonts::drawText(Image& target, const Region* clip, int x, int y, const FontSpec& wanted, std::uint32_t pixel,
                          const std::string& utf8) {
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
