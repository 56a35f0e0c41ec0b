#include "platform/toolkit/Canvas.h"

#include <algorithm>
#include <cstdlib>

namespace tobarin {

namespace {

bool insideClip(const Image& image, const Surface& s, int x, int y) {
    return x >= 0 && y >= 0 && x < image.width && y < image.height && (!s.clip || s.clip->contains(x, y));
}

}  // namespace

Image& Surface::writable() {
    if (!owned_ || image_.use_count() != 1) {
        image_ = std::make_shared<Image>(*image_);
        owned_ = true;
    }
    // Made here as a non-const Image and held by nobody else: writing it is safe.
    return const_cast<Image&>(*image_);
}

void Surface::own(Image image) {
    image_ = std::make_shared<Image>(std::move(image));
    owned_ = true;
}

void Surface::share(std::shared_ptr<const Image> image) {
    image_ = std::move(image);
    owned_ = false;
}

Canvas::Canvas(std::shared_ptr<WindowRegistry> windows, float left, float top, float width, float height,
               OLE_COLOR backColor, OLE_COLOR foreColor)
    : windows_(std::move(windows)),
      left_(left), top_(top), width_(width), height_(height), backColor_(backColor), foreColor_(foreColor) {
    surface_.owner = this;
    Cls();
}

Canvas::~Canvas() {
    destroyNative();
    if (windows_->open()) windows_->forget(this);
}

void Canvas::setLeft(float twips) {
    left_ = twips;
    geometryChanged();
}
void Canvas::setTop(float twips) {
    top_ = twips;
    geometryChanged();
}
void Canvas::setWidth(float twips) {
    width_ = twips;
    geometryChanged();
}
void Canvas::setHeight(float twips) {
    height_ = twips;
    geometryChanged();
}
void Canvas::Move(float left, float top) {
    left_ = left;
    top_ = top;
    geometryChanged();
}
void Canvas::Move(float left, float top, float width, float height) {
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    geometryChanged();
}

Rect Canvas::pixelGeometry() const {
    const TwipsScale s = twips();
    const int x = s.toPixelsX(left_), y = s.toPixelsY(top_);
    const int w = std::max(0, s.toPixelsX(width_)), h = std::max(0, s.toPixelsY(height_));
    return Rect{x, y, x + w, y + h};
}

void Canvas::geometryChanged() {
    const Rect r = pixelGeometry();
    const Image& now = surface_.image();
    if (r.right - r.left != now.width || r.bottom - r.top != now.height) {
        sizeStale_ = true;
        markDirty();
    }
    if (hwnd_) backend().setWindowGeometry(hwnd_, pixelGeometry());
}

void Canvas::syncSurfaceSize() const {
    if (!sizeStale_) return;
    sizeStale_ = false;
    const Rect r = pixelGeometry();
    const int w = r.right - r.left, h = r.bottom - r.top;
    const Image& old = surface_.image();
    if (old.width == w && old.height == h) return;
    Image next(w, h, ToPixel(backColor_));
    next.opaque = old.opaque;  // the rows kept are copied with their padding
    const int cw = std::min(w, old.width), ch = std::min(h, old.height);
    for (int y = 0; y < ch; ++y)
        std::copy_n(old.pixels.begin() + static_cast<std::ptrdiff_t>(y) * old.width, cw,
                    next.pixels.begin() + static_cast<std::ptrdiff_t>(y) * w);
    surface_.own(std::move(next));
}

HWND Canvas::hWnd() const {
    // Realizing changes no observable state of the canvas, only gives it its native window.
    if (!hwnd_) const_cast<Canvas*>(this)->realize();
    return hwnd_;
}

void Canvas::setVisible(bool visible) {
    visible_ = visible;
    if (visible) hWnd();
    if (hwnd_) {
        if (visible) flush();
        backend().setWindowVisible(hwnd_, visible);
    }
}

void Canvas::setBackColor(OLE_COLOR colour) {
    backColor_ = colour;
    Cls();
}

void Canvas::setPicture(Picture picture) {
    picture_ = std::move(picture);
    const float x = currentX_, y = currentY_;
    Cls();
    currentX_ = x;
    currentY_ = y;
}

void Canvas::Cls() {
    // Everything is drawn anew, so the old pixels are never copied, whatever the size.
    sizeStale_ = false;
    const Rect r = pixelGeometry();
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (picture_ && picture_->width == w && picture_->height == h) {
        // The picture covers the whole surface: share it instead of copying it in.
        surface_.share(picture_);
    } else {
        const Image& current = surface_.image();
        if (surface_.exclusive() && current.width == w && current.height == h) {
            Image& same = surface_.writable();
            std::fill(same.pixels.begin(), same.pixels.end(), ToPixel(backColor_));
        } else {
            surface_.own(Image(w, h, ToPixel(backColor_)));
        }
        Image& img = surface_.writable();
        if (picture_) {
            const Image& p = *picture_;
            const int w = std::min(p.width, img.width), h = std::min(p.height, img.height);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) img.at(x, y) = p.at(x, y) | 0xFF000000u;
        }
    }
    currentX_ = 0;
    currentY_ = 0;
    markDirty();
}

float Canvas::TextWidth(const std::string& text) const {
    const int px = backend().textWidthPx(font_, text);
    return twips().toTwipsX(px);
}

void Canvas::Print(const std::string& text) {
    syncSurfaceSize();
    const TwipsScale s = twips();
    const int x = s.toPixelsX(currentX_), y = s.toPixelsY(currentY_);
    backend().drawText(surface_.writable(), surface_.clip ? &*surface_.clip : nullptr, x, y, font_,
                       ToPixel(foreColor_), text);
    // The next Print starts at the left edge of the next line.
    currentX_ = 0;
    currentY_ += static_cast<float>(font_.sizePt * 20.0 * 1.25);
    markDirty();
}

void Canvas::Line(float x1, float y1, float x2, float y2, OLE_COLOR colour) {
    const TwipsScale s = twips();
    int x = s.toPixelsX(x1), y = s.toPixelsY(y1);
    const int xe = s.toPixelsX(x2), ye = s.toPixelsY(y2);
    const std::uint32_t px = ToPixel(colour);
    syncSurfaceSize();
    Image& img = surface_.writable();
    const int dx = std::abs(xe - x), sx = x < xe ? 1 : -1;
    const int dy = -std::abs(ye - y), sy = y < ye ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        if (insideClip(img, surface_, x, y)) img.at(x, y) = px;
        if (x == xe && y == ye) break;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
    markDirty();
}

void Canvas::PaintPicture(const Picture& picture, float x, float y) {
    if (!picture) return;
    const TwipsScale s = twips();
    const int ox = s.toPixelsX(x), oy = s.toPixelsY(y);
    const Image& p = *picture;
    syncSurfaceSize();
    Image& img = surface_.writable();
    for (int py = 0; py < p.height; ++py)
        for (int px = 0; px < p.width; ++px)
            if (insideClip(img, surface_, ox + px, oy + py)) img.at(ox + px, oy + py) = p.at(px, py) | 0xFF000000u;
    markDirty();
}

bool Canvas::applyShape(std::optional<Region> shape) {
    if (!hWnd()) return false;
    if (!backend().setWindowShape(hwnd_, shape ? &*shape : nullptr)) return false;
    shape_ = std::move(shape);
    return true;
}

void Canvas::markDirty() {
    dirty_ = true;
    if (windows_->open()) windows_->markDirty(this);
}

void Canvas::flush() {
    if (!dirty_ || !hwnd_) return;
    syncSurfaceSize();
    dirty_ = false;
    if (hasOverlay()) {
        auto composed = std::make_shared<Image>(surface_.image());
        composeOnto(*composed);
        backend().presentWindow(hwnd_, std::move(composed));
    } else {
        backend().presentWindow(hwnd_, surface_.shared());
    }
}

void Canvas::createNative(const WindowOptions& options) {
    hwnd_ = backend().createWindow(options);
    windows_->addWindow(hwnd_, this);
    if (shape_) backend().setWindowShape(hwnd_, &*shape_);
    markDirty();
}

void Canvas::destroyNative() {
    if (!hwnd_) return;
    const HWND h = hwnd_;
    hwnd_ = 0;
    shape_.reset();
    visible_ = false;
    if (windows_->open()) {
        windows_->removeWindow(h);
        backend().destroyWindow(h);
    }
}

}  // namespace tobarin
