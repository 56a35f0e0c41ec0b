// Pixels of the in-memory window system: presented window contents, the screen as Print Screen
// captures it, and a text renderer with fixed metrics so that layouts are exact in tests.
#include <algorithm>
#include <memory>
#include <stdexcept>

#include "platform/backends/sim/SimBackend.h"

namespace tobarin {

namespace {

constexpr int kAsciiGlyphWidth = 6;
constexpr int kWideGlyphWidth = 11;
constexpr int kGlyphHeight = 11;

Rect moved(Rect r, int dx, int dy) {
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
    return r;
}

// Both lists hold disjoint rectangles, so the pairwise intersections are disjoint too.
std::vector<Rect> intersect(const std::vector<Rect>& a, const std::vector<Rect>& b) {
    std::vector<Rect> out;
    for (const Rect& ra : a)
        for (const Rect& rb : b)
            if (Rect r = ra.intersected(rb); !r.empty()) out.push_back(r);
    return out;
}

void fill(Image& target, const Rect& r, std::uint32_t pixel) {
    const Rect c = r.intersected(Rect{0, 0, target.width, target.height});
    for (int y = c.top; y < c.bottom; ++y)
        for (int x = c.left; x < c.right; ++x) target.at(x, y) = pixel;
}

// Glyph widths, one per code point; a UTF-8 continuation byte belongs to the glyph before it.
std::vector<int> glyphWidths(const std::string& utf8) {
    std::vector<int> widths;
    for (unsigned char c : utf8) {
        if ((c & 0xC0) == 0x80) continue;
        widths.push_back(c < 0x80 ? kAsciiGlyphWidth : kWideGlyphWidth);
    }
    return widths;
}

}  // namespace

void SimBackend::presentWindow(HWND window, std::shared_ptr<const Image> pixels) {
    SimWindow& w = live(window);
    const Rect& g = w.geometry;
    const int s = std::max(1, screen_.deviceScale);
    if (!pixels || pixels->width != (g.right - g.left) * s || pixels->height != (g.bottom - g.top) * s)
        throw std::logic_error("presented image does not have the window's size in device pixels");
    w.pixels = *pixels;
}

// Paints w's client area, whose top-left lies at originX, originY on the screen, inside clip
// (screen rectangles), then its visible children through what is left of the clip.
void SimBackend::paintTree(Image& screen, const SimWindow& w, int originX, int originY,
                           const std::vector<Rect>& clip) const {
    const Rect& g = w.geometry;
    std::vector<Rect> area{Rect{originX, originY, originX + g.right - g.left, originY + g.bottom - g.top}};
    if (w.shape) {
        std::vector<Rect> shape;
        for (const Rect& r : w.shape->rects()) shape.push_back(moved(r, originX, originY));
        area = intersect(area, shape);
    }
    area = intersect(area, clip);
    // The screen is kept in the game's pixels: a scaled window shows the top-left device pixel
    // of each block.
    const int s = std::max(1, screen_.deviceScale);
    for (const Rect& r : area)
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                const int px = (x - originX) * s, py = (y - originY) * s;
                const bool painted = px < w.pixels.width && py < w.pixels.height;
                // The screen has no transparency: a window's pixels show opaque.
                screen.at(x, y) = painted ? (w.pixels.at(px, py) | 0xFF000000u) : unpaintedPixel;
            }
    for (HWND id : w.children) {
        const SimWindow& child = windows_.at(id);
        if (child.visible) paintTree(screen, child, originX + child.geometry.left, originY + child.geometry.top, area);
    }
}

Image SimBackend::composeScreen() const {
    Image screen(screen_.widthPx, screen_.heightPx, desktopPixel);
    const std::vector<Rect> whole{Rect{0, 0, screen.width, screen.height}};
    for (HWND id : stacking_) {
        const SimWindow& w = windows_.at(id);
        if (w.visible) paintTree(screen, w, w.geometry.left, w.geometry.top, whole);
    }
    return screen;
}

void SimBackend::pressPrintScreen() {
    ++printScreenCount;
    if (printScreenTaken || !printScreenFailure.empty()) return;
    clipboard = std::make_shared<const Image>(composeScreen());
}

int SimBackend::textWidthPx(const FontSpec& font, const std::string& utf8) {
    int width = 0;
    for (int w : glyphWidths(utf8)) width += w;
    return width * std::max(1, font.deviceScale);
}

// Each glyph is a block one device pixel narrower than its advance: at a scale of 2 the text is
// not the unscaled glyphs' pixels doubled, as text drawn at the device pixels is not.
void SimBackend::drawText(Image& target, const Region* clip, int x, int y, const FontSpec& font, std::uint32_t pixel,
                          const std::string& utf8) {
    const int s = std::max(1, font.deviceScale);
    for (int advance : glyphWidths(utf8)) {
        const int w = advance * s;
        const Rect glyph{x, y + s, x + w - 1, y + s + kGlyphHeight * s};
        if (!clip) {
            fill(target, glyph, pixel);
        } else {
            for (const Rect& r : clip->rects()) fill(target, glyph.intersected(r), pixel);
        }
        x += w;
    }
}

}  // namespace tobarin
