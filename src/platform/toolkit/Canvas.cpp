#include "platform/toolkit/Canvas.h"

#include <algorithm>
#include <cstdlib>

namespace tobarin {

namespace {

// Whether the game's pixel x, y lies on the surface and inside its clip.
bool insideClip(const Image& image, const Surface& s, int x, int y) {
    return x >= 0 && y >= 0 && x < image.width / s.scale && y < image.height / s.scale &&
           (!s.clip || s.clip->contains(x, y));
}

// The game's pixel x, y as its block of device pixels.
void fillBlock(Image& image, int scale, int x, int y, std::uint32_t pixel) {
    for (int dy = 0; dy < scale; ++dy) {
        std::uint32_t* row = &image.at(x * scale, y * scale + dy);
        std::fill(row, row + scale, pixel);
    }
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
      left_(left),
      top_(top),
      width_(width),
      height_(height),
      backColor_(backColor),
      foreColor_(foreColor) {
    surface_.owner = this;
    // Filled with the back colour when first looked at (syncSurfaceSize): a form whose load gives
    // it another size or a picture of its own never fills the size it was designed at.
    sizeStale_ = true;
    markDirty();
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
    // The size the surface has, or has once a clear still due is carried out.
    const int s = clear_ ? clear_->scale : surface_.scale;
    const int width = clear_ ? clear_->width : surface_.image().width;
    const int height = clear_ ? clear_->height : surface_.image().height;
    if ((r.right - r.left) * s != width || (r.bottom - r.top) * s != height) {
        sizeStale_ = true;
        markDirty();
    }
    if (hwnd_) backend().setWindowGeometry(hwnd_, pixelGeometry());
}

void Canvas::syncSurfaceSize() const {
    if (clear_) {
        const PendingClear clear = std::move(*clear_);
        clear_.reset();
        clearNow(clear);
    }
    if (!sizeStale_) return;
    sizeStale_ = false;
    const Rect r = pixelGeometry();
    const int s = deviceScale();
    const int w = (r.right - r.left) * s, h = (r.bottom - r.top) * s;
    const Image& old = surface_.image();
    if (old.width == w && old.height == h && surface_.scale == s) return;
    surface_.scale = s;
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
    // Everything is drawn anew, so the old pixels are never copied, whatever the size. The pixels
    // are made when the surface is first looked at or drawn on, as they would have been now: a
    // form cleared and then sized before it draws (the launcher, a balloon's host), or never shown
    // at all (the popup menu's), fills no surface of the size it had at the clear.
    sizeStale_ = false;
    const Rect r = pixelGeometry();
    const int s = deviceScale();
    // The picture at the screen's device pixels: itself on an unscaled screen; on a scaled one the
    // backend's own copy at those pixels (the snapshot), else its pixels as blocks.
    Picture device = !picture_ || s == 1 ? picture_ : backend().devicePicture(picture_);
    clear_ = PendingClear{(r.right - r.left) * s, (r.bottom - r.top) * s, s, ToPixel(backColor_), picture_,
                          std::move(device)};
    // The old pixels go now, unless they are the surface's own at the same size, to be filled again.
    const Image& current = surface_.image();
    if (!surface_.exclusive() || current.width != clear_->width || current.height != clear_->height) {
        static const auto nothing = std::make_shared<const Image>();
        surface_.share(nothing);
    }
    currentX_ = 0;
    currentY_ = 0;
    markDirty();
}

void Canvas::clearNow(const PendingClear& clear) const {
    const int w = clear.width, h = clear.height, s = clear.scale;
    surface_.scale = s;
    const Picture& picture = clear.picture;
    const Picture& device = clear.device;
    // (A screen whose device size is no whole multiple of the factor has a few device pixels more.)
    const auto covers = [s](int device, int pixels) { return device >= pixels * s && device < (pixels + 1) * s; };
    const bool deviceFits = device && covers(device->width, picture->width) && covers(device->height, picture->height);
    if (deviceFits && device->width == w && device->height == h) {
        // The picture covers the whole surface: share it instead of copying it in.
        surface_.share(device);
        return;
    }
    const Image& current = surface_.image();
    if (surface_.exclusive() && current.width == w && current.height == h) {
        Image& same = surface_.writable();
        std::fill(same.pixels.begin(), same.pixels.end(), clear.back);
    } else {
        surface_.own(Image(w, h, clear.back));
    }
    Image& img = surface_.writable();
    if (deviceFits) {
        const Image& p = *device;
        const int pw = std::min(p.width, img.width), ph = std::min(p.height, img.height);
        for (int y = 0; y < ph; ++y)
            for (int x = 0; x < pw; ++x) img.at(x, y) = p.at(x, y) | 0xFF000000u;
    } else if (picture) {
        const Image& p = *picture;
        const int pw = std::min(p.width, img.width / s), ph = std::min(p.height, img.height / s);
        for (int y = 0; y < ph; ++y)
            for (int x = 0; x < pw; ++x) fillBlock(img, s, x, y, p.at(x, y) | 0xFF000000u);
    }
}

float Canvas::TextWidth(const std::string& text) const {
    // Measured as Print draws it, at the screen's device pixels: the whole pixels of the game
    // that hold the text.
    const int s = deviceScale();
    FontSpec drawn = font_;
    drawn.deviceScale = s;
    const int device = backend().textWidthPx(drawn, text);
    return twips().toTwipsX((device + s - 1) / s);
}

void Canvas::Print(const std::string& text) {
    syncSurfaceSize();
    const TwipsScale t = twips();
    const int s = surface_.scale;
    const int x = t.toPixelsX(currentX_), y = t.toPixelsY(currentY_);
    // Text is drawn at the device pixels, in a font s times as large, so it is as sharp as the
    // screen allows while it covers what the game's pixels would.
    FontSpec drawn = font_;
    drawn.deviceScale = s;
    std::optional<Region> clip;
    if (surface_.clip) clip = surface_.clip->scaled(s);
    backend().drawText(surface_.writable(), clip ? &*clip : nullptr, x * s, y * s, drawn, ToPixel(foreColor_), text);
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
        if (insideClip(img, surface_, x, y)) fillBlock(img, surface_.scale, x, y, px);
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
    const int scale = surface_.scale;
    // The picture's place on the surface in the game's pixels, cut to the surface, then to each
    // rectangle of the clip: the pixels insideClip admits, without asking the clip pixel by pixel.
    const Rect placed{std::max(ox, 0), std::max(oy, 0), std::min(ox + p.width, img.width / scale),
                      std::min(oy + p.height, img.height / scale)};
    const auto paint = [&](const Rect& r) {
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) fillBlock(img, scale, x, y, p.at(x - ox, y - oy) | 0xFF000000u);
    };
    if (!surface_.clip) {
        paint(placed);
    } else {
        for (const Rect& c : surface_.clip->rects())
            paint(Rect{std::max(c.left, placed.left), std::max(c.top, placed.top), std::min(c.right, placed.right),
                       std::min(c.bottom, placed.bottom)});
    }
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
        composeOnto(*composed, surface_.scale);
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
