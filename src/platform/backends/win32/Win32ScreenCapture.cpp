#include "platform/backends/win32/Win32ScreenCapture.h"

#include <cstring>

namespace tobarin {

namespace {

BITMAPINFOHEADER topDown32(int width, int height) {
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = width;
    h.biHeight = -height;
    h.biPlanes = 1;
    h.biBitCount = 32;
    h.biCompression = BI_RGB;
    return h;
}

void makeOpaque(Image& image) {
    for (std::uint32_t& p : image.pixels) p |= 0xFF000000u;
}

// The clipboard is shared by all programs: another may hold it for a moment.
bool openClipboard(::HWND owner) {
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (OpenClipboard(owner)) return true;
        Sleep(10);
    }
    return false;
}

}  // namespace

Picture captureScreen() {
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    if (width <= 0 || height <= 0) return nullptr;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader = topDown32(width, height);
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    Picture out;
    if (section) {
        HGDIOBJ old = SelectObject(memory, section);
        if (BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY | CAPTUREBLT)) {
            GdiFlush();
            auto image = std::make_shared<Image>(width, height);
            std::memcpy(image->pixels.data(), bits, image->pixels.size() * 4);
            makeOpaque(*image);
            out = std::move(image);
        }
        SelectObject(memory, old);
        DeleteObject(section);
    }
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return out;
}

bool putBitmapOnClipboard(::HWND owner, const Image& picture) {
    // CF_DIB rows go bottom-up, as other programs expect of a plain DIB.
    BITMAPINFOHEADER header = topDown32(picture.width, picture.height);
    header.biHeight = picture.height;
    const std::size_t rowBytes = static_cast<std::size_t>(picture.width) * 4;
    const std::size_t size = sizeof header + rowBytes * static_cast<std::size_t>(picture.height);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!memory) return false;
    auto* bytes = static_cast<std::uint8_t*>(GlobalLock(memory));
    std::memcpy(bytes, &header, sizeof header);
    for (int y = 0; y < picture.height; ++y)
        std::memcpy(bytes + sizeof header + rowBytes * static_cast<std::size_t>(picture.height - 1 - y),
                    &picture.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width)], rowBytes);
    GlobalUnlock(memory);
    if (!openClipboard(owner)) {
        GlobalFree(memory);
        return false;
    }
    EmptyClipboard();
    const bool ok = SetClipboardData(CF_DIB, memory) != nullptr;
    if (!ok) GlobalFree(memory);
    CloseClipboard();
    return ok;
}

Picture bitmapFromClipboard(::HWND owner) {
    if (!IsClipboardFormatAvailable(CF_BITMAP) && !IsClipboardFormatAvailable(CF_DIB)) return nullptr;
    if (!openClipboard(owner)) return nullptr;
    Picture out;
    if (auto* bitmap = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP))) {
        BITMAP desc{};
        if (GetObjectW(bitmap, sizeof desc, &desc) && desc.bmWidth > 0 && desc.bmHeight > 0) {
            auto image = std::make_shared<Image>(desc.bmWidth, desc.bmHeight);
            BITMAPINFO info{};
            info.bmiHeader = topDown32(desc.bmWidth, desc.bmHeight);
            HDC screen = GetDC(nullptr);
            const int rows = GetDIBits(screen, bitmap, 0, static_cast<UINT>(desc.bmHeight), image->pixels.data(),
                                       &info, DIB_RGB_COLORS);
            ReleaseDC(nullptr, screen);
            if (rows == desc.bmHeight) {
                makeOpaque(*image);
                out = std::move(image);
            }
        }
    }
    CloseClipboard();
    return out;
}

bool emptyClipboard(::HWND owner) {
    if (!openClipboard(owner)) return false;
    const bool ok = EmptyClipboard();
    CloseClipboard();
    return ok;
}

}  // namespace tobarin
