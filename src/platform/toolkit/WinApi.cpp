/*
 * Carries out a small set of Windows calls on the toolkit's own objects: regions are values held
 * by HRGN, window shapes reach their Canvas through the window registry, and screen, cursor and
 * stacking calls go to the backend. A shape is typically made by ExtCreateRegion, moved by
 * OffsetRgn, joined to another by CombineRgn and given away through SetWindowRgn. Arguments that a
 * call refuses are answered with null, false or zero where it returns a value.
 */
#include "platform/toolkit/WinApi.h"

#include <span>

#include "platform/toolkit/Runtime.h"

namespace tobarin {

namespace {

// Classifies by the number of stored rectangles: none is NULLREGION, one is SIMPLEREGION, more is
// COMPLEXREGION.
int regionType(const Region& r) {
    if (r.empty()) return NULLREGION;
    return r.rects().size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// The window services act on the program's one runtime.
Runtime& program() { return Runtime::get(); }
Backend& backend() { return program().backend(); }

}  // namespace

HRGN ExtCreateRegion(const XFORM* transform, std::uint32_t count, const std::uint8_t* data) {
    // Only the identity transform is supported; nothing here asks for another.
    if (transform && (transform->eM11 != 1 || transform->eM12 != 0 || transform->eM21 != 0 || transform->eM22 != 1 ||
                      transform->eDx != 0 || transform->eDy != 0))
        return nullptr;
    if (!data) return nullptr;
    // The caller vouches that count bytes are readable at data. A block that fromRgnData does not
    // accept becomes a null handle, which CreateRGNFromData tests for.
    std::optional<Region> region = Region::fromRgnData(std::span<const std::uint8_t>(data, count));
    if (!region) return nullptr;
    return std::make_unique<Region>(std::move(*region));
}

HRGN CreateRectRgn(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
    return std::make_unique<Region>(Region::fromRect({left, top, right, bottom}));
}

int CombineRgn(HRGN& dest, const HRGN& src1, const HRGN& src2, int mode) {
    if (mode != RGN_OR || !src1 || !src2) return RGN_ERROR;
    // The union is finished in a value of its own before dest is written, so dest may be one of
    // the sources, as it is in ShapeRGNWindow. A refused call leaves dest as it was.
    Region result = src1->united(*src2);
    if (!dest) dest = std::make_unique<Region>();
    *dest = std::move(result);
    return regionType(*dest);
}

int OffsetRgn(HRGN& region, std::int32_t dx, std::int32_t dy) {
    if (!region) return RGN_ERROR;
    region->offset(dx, dy);
    return regionType(*region);
}

bool DeleteObject(HRGN& region) {
    const bool had = region != nullptr;
    region.reset();
    return had;
}

int GetWindowRgn(HWND window, HRGN& dest) {
    Canvas* c = program().windows().window(window);
    if (!c || !c->windowShape()) return RGN_ERROR;
    // An existing region is overwritten in place and a null handle gets a new one; either way the
    // caller holds a copy, and changing it does not touch the window's shape.
    if (!dest) dest = std::make_unique<Region>();
    *dest = *c->windowShape();
    return regionType(*dest);
}

int SetWindowRgn(HWND window, HRGN&& region, bool /*redraw*/) {
    // Taken over before the window is looked up, so the caller's handle is null afterwards even
    // when the call fails, and the region is then freed here.
    HRGN owned = std::move(region);
    Canvas* c = program().windows().window(window);
    if (!c) return 0;
    std::optional<Region> shape;
    // A null handle leaves shape without a value, which is how applyShape is told to remove the
    // shape.
    if (owned) shape = std::move(*owned);
    return c->applyShape(std::move(shape)) ? 1 : 0;
}

int SelectClipRgn(HDC dc, const HRGN& region) {
    if (!dc) return RGN_ERROR;
    if (!region) {
        dc->clip.reset();
        return SIMPLEREGION;
    }
    // The surface keeps its own copy, so the caller may delete the region while the clip is still
    // set.
    dc->clip = *region;
    return regionType(*region);
}

int GetSystemMetrics(int index) {
    const ScreenMetrics m = backend().screenMetrics();
    switch (index) {
        case SM_CYFULLSCREEN:
            return m.fullScreenClientHeightPx;
        case SM_CYCAPTION:
            return m.captionHeightPx;
        default:
            return 0;
    }
}

bool SystemParametersInfo(std::uint32_t action, std::uint32_t /*param*/, RECT* out, std::uint32_t /*winIni*/) {
    if (action != SPI_GETWORKAREA || !out) return false;
    const ScreenMetrics m = backend().screenMetrics();
    out->Left = 0;
    out->Top = m.workAreaTopPx;
    out->Right = m.widthPx;
    // The full-screen client height leaves out the caption, so it is added back: a top of 20, a
    // client height of 1000 and a caption of 25 put the bottom at 1045.
    out->Bottom = m.workAreaTopPx + m.fullScreenClientHeightPx + m.captionHeightPx;
    return true;
}

void keybd_event(std::uint8_t vk, std::uint8_t /*scan*/, std::uint32_t flags, std::uintptr_t /*extraInfo*/) {
    // The system takes its snapshot when the Print Screen key goes down.
    if (vk != VK_SNAPSHOT || (flags & KEYEVENTF_KEYUP)) return;
    // Changed surfaces are presented first, or the snapshot would show the windows as they were
    // before the latest drawing.
    program().flushAll();
    backend().pressPrintScreen();
}

int ShowCursor(bool show) { return program().showCursor(show); }

bool GetCursorPos(POINTAPI* point) {
    if (!point) return false;
    const PixelPoint p = backend().cursorPos();
    point->x = p.x;
    point->y = p.y;
    return true;
}

HWND WindowFromPoint(std::int32_t x, std::int32_t y) { return backend().windowFromPoint({x, y}); }
HWND GetParent(HWND window) { return backend().parentOf(window); }
HWND GetForegroundWindow() { return backend().foregroundWindow(); }

bool SetForegroundWindow(HWND window) {
    if (!window) return false;
    backend().setForegroundWindow(window);
    return true;
}

bool SetWindowPos(HWND window, HWND insertAfter, int /*x*/, int /*y*/, int /*cx*/, int /*cy*/, unsigned /*flags*/) {
    // Only "keep above the others" is asked for; moving and sizing go through the toolkit.
    if (insertAfter != HWND_TOPMOST || !window) return false;
    program().flushAll();
    backend().setWindowTopmost(window);
    return true;
}

void Sleep(std::uint32_t ms) {
    // Nothing is drawn during the wait, so pending changes have to reach the screen before it
    // starts.
    program().flushAll();
    // Values above the largest int are capped, since the cast would otherwise turn 0xFFFFFFFF into
    // -1.
    backend().sleepMs(static_cast<int>(ms > 0x7FFFFFFFu ? 0x7FFFFFFFu : ms));
}

}  // namespace tobarin
