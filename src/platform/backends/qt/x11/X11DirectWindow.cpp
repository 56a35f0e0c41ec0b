/*
 * Each object owns one X window with its graphics context and holds a shared picture, from which
 * it paints when a picture is presented, the window is mapped or a part is exposed. What the
 * caller wants (visible_) is kept apart from what the server was told (mapped_), so a child made
 * visible under a parent not yet shown waits for mapWithParent. All painting goes through draw,
 * which leaves the flush to its callers. A window can also be recycled, hidden and stripped of its
 * picture, and later reused at another place.
 */
#include "platform/backends/qt/x11/X11DirectWindow.h"

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <algorithm>
#include <vector>

#include "platform/backends/qt/x11/X11ShmImage.h"

namespace tobarin {

namespace {

// Where a picture is smaller than its window: the face colour of a Windows desktop.
constexpr unsigned long kFacePixel = 0xF0F0F0;

// X refuses windows of zero width or height, so an empty rectangle becomes one pixel: left 10 and
// right 10 give width 1.
int widthOf(const Rect& r) { return std::max(1, r.right - r.left); }
int heightOf(const Rect& r) { return std::max(1, r.bottom - r.top); }

}  // namespace

// Picture words go to the server unconverted. That works only if the default visual has the masks
// of 0xRRGGBB and its pixels are stored as 32-bit little-endian units.
bool X11DirectWindow::supported(Display* display) {
    const int screen = DefaultScreen(display);
    const Visual* visual = DefaultVisual(display, screen);
    const int depth = DefaultDepth(display, screen);
    if (depth != 24 || visual->red_mask != 0xFF0000 || visual->green_mask != 0xFF00 || visual->blue_mask != 0xFF)
        return false;
    int count = 0;
    XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
    bool thirtyTwo = false;
    // Depth 24 alone does not settle the storage: a server may pack such pixels into 24 bits. If
    // the list is null, count stays 0 and the answer is no.
    for (int i = 0; i < count; ++i)
        if (formats[i].depth == depth) thirtyTwo = formats[i].bits_per_pixel == 32;
    if (formats) XFree(formats);
    return thirtyTwo && ImageByteOrder(display) == LSBFirst;
}

X11DirectWindow::X11DirectWindow(Display* display, const X11DirectWindow* parent, const Rect& geometry)
    : display_(display),
      parent_(parent),
      topLevel_(parent == nullptr),
      width_(widthOf(geometry)),
      height_(heightOf(geometry)) {
    const int screen = DefaultScreen(display);
    XSetWindowAttributes a{};
    // No background: the server never clears it, every pixel comes from the image.
    a.background_pixmap = None;
    // Keeps window managers away from top-level windows, which setVisible relies on when it draws
    // right after mapping.
    a.override_redirect = topLevel_ ? True : False;
    a.backing_store = NotUseful;
    // On a resize the server keeps none of the old contents, so the picture has to be put again
    // afterwards.
    a.bit_gravity = ForgetGravity;
    window_ =
        XCreateWindow(display, topLevel_ ? RootWindow(display, screen) : parent->id(), geometry.left, geometry.top,
                      static_cast<unsigned>(width_), static_cast<unsigned>(height_), 0, CopyFromParent, InputOutput,
                      CopyFromParent, CWBackPixmap | CWOverrideRedirect | CWBackingStore | CWBitGravity, &a);
    gc_ = XCreateGC(display, window_, 0, nullptr);
    XSetForeground(display, gc_, kFacePixel);
    XSetGraphicsExposures(display, gc_, False);
    XSync(display, False);
}

X11DirectWindow::~X11DirectWindow() {
    // Destroying a window takes its subwindows with it on the server, so the objects of its
    // children must go before their parent's.
    XFreeGC(display_, gc_);
    XDestroyWindow(display_, window_);
    XFlush(display_);
}

// Clears what the next use must not inherit: visibility, shape and picture. The caption and the
// geometry stay until they are set again.
void X11DirectWindow::recycle() {
    XUnmapWindow(display_, window_);
    visible_ = false;
    mapped_ = false;
    if (shaped_) setShape(nullptr);
    pixels_.reset();
    XFlush(display_);
}

void X11DirectWindow::reuse(const Rect& geometry) {
    // A newly created window lies above its siblings; a reused one has to be lifted there to
    // match.
    XRaiseWindow(display_, window_);
    setGeometry(geometry);
}

void X11DirectWindow::setGeometry(const Rect& geometry) {
    width_ = widthOf(geometry);
    height_ = heightOf(geometry);
    XMoveResizeWindow(display_, window_, geometry.left, geometry.top, static_cast<unsigned>(width_),
                      static_cast<unsigned>(height_));
    flushIfShown();
}

void X11DirectWindow::setCaption(const std::string& utf8) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    // The length counts bytes, not characters, and no terminating zero is stored.
    const int length = static_cast<int>(utf8.size());
    XChangeProperty(display_, window_, XA_WM_NAME, XInternAtom(display_, "UTF8_STRING", False), 8, PropModeReplace,
                    bytes, length);
    XChangeProperty(display_, window_, XInternAtom(display_, "_NET_WM_NAME", False),
                    XInternAtom(display_, "UTF8_STRING", False), 8, PropModeReplace, bytes, length);
    flushIfShown();
}

void X11DirectWindow::setVisible(bool visible) {
    if (visible == visible_) {
        if (visible && topLevel_) raise();
        return;
    }
    // Taken before the state changes: after hiding, shown() alone could no longer tell that the
    // unmap needs a flush.
    const bool wasShown = shown();
    visible_ = visible;
    if (visible) {
        if (!topLevel_ && !parent_->shown()) return;  // mapped with its parent (mapWithParent)
        // A child keeps its place among its siblings, as a shown child window does.
        if (topLevel_) XMapRaised(display_, window_);
        else XMapWindow(display_, window_);
        mapped_ = true;
        // Without a window manager in between the map is carried out at once, so the picture
        // lands in the same flush; the Expose that follows puts again what it names.
        draw(0, 0, width_, height_);
    } else if (mapped_) {
        XUnmapWindow(display_, window_);
        mapped_ = false;
    }
    if (wasShown || shown()) XFlush(display_);
}

void X11DirectWindow::mapWithParent() {
    // A child that was mapped when its parent was hidden returns with the parent by itself. Only
    // one made visible in the meantime still needs mapping.
    if (!visible_ || mapped_ || !parent_ || !parent_->shown()) return;
    XMapWindow(display_, window_);
    mapped_ = true;
    draw(0, 0, width_, height_);
    XFlush(display_);
}

void X11DirectWindow::raise() {
    XRaiseWindow(display_, window_);
    flushIfShown();
}

void X11DirectWindow::setShape(const Region* shape) {
    if (!shape) {
        XShapeCombineMask(display_, window_, ShapeBounding, 0, 0, None, ShapeSet);
        shaped_ = false;
    } else {
        shaped_ = true;
        std::vector<XRectangle> rects;
        rects.reserve(shape->rects().size());
        for (const Rect& r : shape->rects())
            rects.push_back(XRectangle{static_cast<short>(r.left), static_cast<short>(r.top),
                                       static_cast<unsigned short>(r.right - r.left),
                                       static_cast<unsigned short>(r.bottom - r.top)});
        // Unsorted makes no promise about the order of the rectangles. An empty region sends none,
        // which leaves nothing of the window to see.
        XShapeCombineRectangles(display_, window_, ShapeBounding, 0, 0, rects.data(), static_cast<int>(rects.size()),
                                ShapeSet, Unsorted);
    }
    flushIfShown();
}

void X11DirectWindow::flushIfShown() {
    if (shown()) XFlush(display_);
}

void X11DirectWindow::present(std::shared_ptr<const Image> pixels) {
    // Kept even while the window is off the screen, because mapping and exposure draw from it
    // later.
    pixels_ = std::move(pixels);
    if (!shown()) return;  // the server would drop it: drawn when it comes on the screen
    draw(0, 0, width_, height_);
    flushIfShown();
}

void X11DirectWindow::exposed(int x, int y, int width, int height) {
    if (!shown()) return;
    draw(x, y, width, height);
    flushIfShown();
}

// Paints the given part in up to three pieces. For a 100 x 80 window with a 60 x 50 picture, a
// full draw puts the picture, then fills x 60 to 100 over all 80 rows, then x 0 to 60 from row 50
// to 80. Without a picture the first fill covers everything. Only the right and bottom edges are
// clipped, so x and y must not be negative.
void X11DirectWindow::draw(int x, int y, int width, int height) {
    const int right = std::min(x + width, width_), bottom = std::min(y + height, height_);
    if (x >= right || y >= bottom) return;
    const Image* image = pixels_.get();
    const int iw = image ? image->width : 0, ih = image ? image->height : 0;
    // The part the picture covers, from its own memory.
    const int pr = std::min(right, iw), pb = std::min(bottom, ih);
    if (x < pr && y < pb) {
        if (const X11ShmImage* segment = X11ShmImage::of(*image, display_)) {
            segment->put(window_, x, y, pr - x, pb - y);
        } else {
            const int screen = DefaultScreen(display_);
            // This only wraps the picture's memory without copying it; rows are taken as iw words
            // with no padding between them.
            XImage* put = XCreateImage(display_, DefaultVisual(display_, screen),
                                       static_cast<unsigned>(DefaultDepth(display_, screen)), ZPixmap, 0,
                                       reinterpret_cast<char*>(const_cast<std::uint32_t*>(image->pixels.data())),
                                       static_cast<unsigned>(iw), static_cast<unsigned>(ih), 32, iw * 4);
            if (put) {
                XPutImage(display_, window_, gc_, put, x, y, x, y, static_cast<unsigned>(pr - x),
                          static_cast<unsigned>(pb - y));
                put->data = nullptr;  // the core's memory, not Xlib's to free
                XDestroyImage(put);
            }
        }
    }
    // Beyond the picture, the face colour.
    if (pr < right)
        XFillRectangle(display_, window_, gc_, std::max(x, pr), y, static_cast<unsigned>(right - std::max(x, pr)),
                       static_cast<unsigned>(bottom - y));
    // With x at or beyond pr, the fill above has already covered the whole part.
    if (pb < bottom && x < pr)
        XFillRectangle(display_, window_, gc_, x, std::max(y, pb), static_cast<unsigned>(pr - x),
                       static_cast<unsigned>(bottom - std::max(y, pb)));
}

}  // namespace tobarin
