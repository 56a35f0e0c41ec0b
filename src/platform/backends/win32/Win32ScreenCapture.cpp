/*
 * Copies the primary screen into an image and moves images to and from the clipboard through
 * 32-bit DIBs. Both reading paths ask GDI for top-down rows, which match the image's layout, and
 * then set alpha; the writing path flips the rows instead. Failures of GDI or the clipboard come
 * back as null or false.
 */
#include "platform/backends/win32/Win32ScreenCapture.h"

#include <cstring>

#include "platform/backends/win32/Win32Handles.h"

namespace tobarin {

namespace {

// A negative height asks GDI for rows from the top, and at 32 bits a row needs no padding, so the
// pixel data is laid out as in Image.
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

// GDI's fourth byte is not dependable alpha; without this pass, pixels could read as transparent.
void makeOpaque(Image& image) {
    for (std::uint32_t& p : image.pixels) p |= 0xFF000000u;
}

}  // namespace

Picture captureScreen() {
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    if (width <= 0 || height <= 0) return nullptr;
    const win32::ScreenDC screen;
    const win32::MemoryDC memory(screen.get());
    BITMAPINFO info{};
    info.bmiHeader = topDown32(width, height);
    void* bits = nullptr;
    const win32::GdiObject<HBITMAP> section(CreateDIBSection(screen.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!section) return nullptr;
    const win32::Selection selected(memory.get(), section.get());
    if (!BitBlt(memory.get(), 0, 0, width, height, screen.get(), 0, 0, SRCCOPY | CAPTUREBLT)) return nullptr;
    // GDI may batch the blit, so it must be finished before the CPU reads the section's bits.
    GdiFlush();
    auto image = std::make_shared<Image>(width, height);
    std::memcpy(image->pixels.data(), bits, image->pixels.size() * 4);
    makeOpaque(*image);
    return image;
}

bool putBitmapOnClipboard(::HWND owner, const Image& picture) {
    // CF_DIB rows go bottom-up, as other programs expect of a plain DIB.
    BITMAPINFOHEADER header = topDown32(picture.width, picture.height);
    header.biHeight = picture.height;
    const std::size_t rowBytes = static_cast<std::size_t>(picture.width) * 4;
    const std::size_t size = sizeof header + rowBytes * static_cast<std::size_t>(picture.height);
    win32::GlobalMemory memory(size);
    if (!memory) return false;
    {
        const win32::GlobalLockGuard lock(memory.get());
        auto* bytes = static_cast<std::uint8_t*>(lock.bytes());
        if (!bytes) return false;
        std::memcpy(bytes, &header, sizeof header);
        // The picture's first row goes to the DIB's last: with height 3, rows 0, 1, 2 land at 2,
        // 1, 0.
        for (int y = 0; y < picture.height; ++y)
            std::memcpy(bytes + sizeof header + rowBytes * static_cast<std::size_t>(picture.height - 1 - y),
                        &picture.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width)],
                        rowBytes);
    }
    const win32::OpenClipboardGuard clipboard(owner);
    if (!clipboard) return false;
    // Emptying also makes the owner window the clipboard's owner, so it comes before setting data.
    // If setting then fails, the old content is already gone.
    EmptyClipboard();
    if (!SetClipboardData(CF_DIB, memory.get())) return false;
    memory.release();  // the clipboard owns it now
    return true;
}

Picture bitmapFromClipboard(::HWND owner) {
    if (!IsClipboardFormatAvailable(CF_BITMAP) && !IsClipboardFormatAvailable(CF_DIB)) return nullptr;
    const win32::OpenClipboardGuard clipboard(owner);
    if (!clipboard) return nullptr;
    // The clipboard's bitmap stays the clipboard's.
    auto* bitmap = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
    if (!bitmap) return nullptr;
    BITMAP desc{};
    if (!GetObjectW(bitmap, sizeof desc, &desc) || desc.bmWidth <= 0 || desc.bmHeight <= 0) return nullptr;
    auto image = std::make_shared<Image>(desc.bmWidth, desc.bmHeight);
    BITMAPINFO info{};
    info.bmiHeader = topDown32(desc.bmWidth, desc.bmHeight);
    const win32::ScreenDC screen;
    const int rows = GetDIBits(screen.get(), bitmap, 0, static_cast<UINT>(desc.bmHeight), image->pixels.data(), &info,
                               DIB_RGB_COLORS);
    // GetDIBits returns the number of rows it copied; a partial copy is dropped.
    if (rows != desc.bmHeight) return nullptr;
    makeOpaque(*image);
    return image;
}

bool emptyClipboard(::HWND owner) {
    const win32::OpenClipboardGuard clipboard(owner);
    return clipboard && EmptyClipboard();
}

}  // namespace tobarin
