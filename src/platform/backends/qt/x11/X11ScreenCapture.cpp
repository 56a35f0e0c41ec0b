#include "platform/backends/qt/x11/X11ScreenCapture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include "platform/backends/qt/x11/X11ShmImage.h"

#include <functional>

namespace tobarin {

namespace {

int shiftOf(unsigned long mask) {
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

int bitsOf(unsigned long mask) {
    int bits = 0;
    for (; mask; mask >>= 1) bits += static_cast<int>(mask & 1);
    return bits;
}

// One channel scaled to 8 bits.
std::uint32_t channel(unsigned long pixel, unsigned long mask) {
    if (!mask) return 0;
    const unsigned long v = (pixel & mask) >> shiftOf(mask);
    const int bits = bitsOf(mask);
    return bits >= 8 ? static_cast<std::uint32_t>(v >> (bits - 8))
                     : static_cast<std::uint32_t>(v * 255 / ((1ul << bits) - 1));
}

// The server's pixels in any layout, converted into an image of its own.
void convert(XImage* image, Image& out) {
    out = Image(image->width, image->height);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            out.at(x, y) = 0xFF000000u | channel(p, image->red_mask) << 16 | channel(p, image->green_mask) << 8 |
                           channel(p, image->blue_mask);
        }
}

// The memory of an image that came through the socket, viewed as it is when its layout allows.
class XImageMemory final : public PixelMemory {
public:
    explicit XImageMemory(XImage* image) : image_(image) {}
    ~XImageMemory() override { XDestroyImage(image_); }
    XImageMemory(const XImageMemory&) = delete;
    XImageMemory& operator=(const XImageMemory&) = delete;
    std::uint32_t* words() const { return reinterpret_cast<std::uint32_t*>(image_->data); }

private:
    XImage* image_;
};

}  // namespace

X11ScreenCapture::X11ScreenCapture(Display* display) : display_(display), alive_(std::make_shared<int>(0)) {}

X11ScreenCapture::~X11ScreenCapture() = default;

bool X11ScreenCapture::prepareShared(int width, int height) {
    // The segment is filled again in place only when no picture still shows its last contents.
    if (shm_ && shm_->width() == width && shm_->height() == height && shm_.use_count() == 1) return true;
    shm_.reset();
    if (shmRefused_) return false;
    shm_ = X11ShmImage::create(display_, width, height, alive_);
    if (!shm_) shmRefused_ = true;
    return shm_ != nullptr;
}

bool X11ScreenCapture::capture(Image& out, int width, int height,
                               const std::function<void(const Image&)>& whileFilled) {
    if (width <= 0 || height <= 0) return false;
    const Window root = DefaultRootWindow(display_);
    const auto w = static_cast<unsigned>(width), h = static_cast<unsigned>(height);
    // A last picture held only by the caller is let go first, so that its segment can be reused.
    out = Image();
    if (prepareShared(width, height)) {
        const unsigned asked = shm_->requestRoot();
        if (asked && shm_->direct()) {
            // The server leaves the pad byte of a 24-bit pixel as it likes: the image says its
            // fourth byte is no alpha instead of a pass over the words.
            out =
                Image::view(shm_->width(), shm_->height(), reinterpret_cast<std::uint32_t*>(shm_->image()->data), shm_);
            out.opaque = true;
            if (whileFilled) whileFilled(out);
        }
        if (shm_->awaitRoot(asked)) {
            if (!shm_->direct()) convert(shm_->image(), out);
            return true;
        }
        out = Image();
        shm_.reset();
        shmRefused_ = true;
    }
    XImage* image = XGetImage(display_, root, 0, 0, w, h, AllPlanes, ZPixmap);
    if (!image) return false;
    if (directLayout(image)) {
        auto memory = std::make_shared<XImageMemory>(image);
        out = Image::view(image->width, image->height, memory->words(), memory);
        out.opaque = true;
        return true;
    }
    convert(image, out);
    XDestroyImage(image);
    return true;
}

}  // namespace tobarin
