#include "platform/backends/qt/x11/X11ScreenCapture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstring>

namespace tobarin {

struct X11ScreenCapture::Shared {
    XShmSegmentInfo info{};
    XImage* image = nullptr;
};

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

void convert(XImage* image, Image& out) {
    out.width = image->width;
    out.height = image->height;
    out.pixels.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
    const bool direct = image->bits_per_pixel == 32 && image->byte_order == LSBFirst && image->red_mask == 0xFF0000 &&
                        image->green_mask == 0xFF00 && image->blue_mask == 0xFF;
    if (direct) {
        // The server's layout already is 0x??RRGGBB in memory: one pass that sets alpha.
        for (int y = 0; y < out.height; ++y) {
            const auto* src = reinterpret_cast<const std::uint32_t*>(image->data + static_cast<std::ptrdiff_t>(y) *
                                                                                       image->bytes_per_line);
            std::uint32_t* dst = out.pixels.data() + static_cast<std::ptrdiff_t>(y) * out.width;
            for (int x = 0; x < out.width; ++x) dst[x] = src[x] | 0xFF000000u;
        }
        return;
    }
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            out.at(x, y) = 0xFF000000u | channel(p, image->red_mask) << 16 | channel(p, image->green_mask) << 8 |
                           channel(p, image->blue_mask);
        }
}

}  // namespace

X11ScreenCapture::X11ScreenCapture(Display* display) : display_(display) {}

X11ScreenCapture::~X11ScreenCapture() { releaseShared(); }

bool X11ScreenCapture::prepareShared(int width, int height) {
    if (shm_ && shm_->image->width == width && shm_->image->height == height) return true;
    releaseShared();
    if (shmRefused_ || !XShmQueryExtension(display_)) {
        shmRefused_ = true;
        return false;
    }
    const int screen = DefaultScreen(display_);
    auto* s = new Shared;
    s->image = XShmCreateImage(display_, DefaultVisual(display_, screen), static_cast<unsigned>(DefaultDepth(display_, screen)),
                               ZPixmap, nullptr, &s->info, static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (!s->image) {
        delete s;
        shmRefused_ = true;
        return false;
    }
    const std::size_t bytes = static_cast<std::size_t>(s->image->bytes_per_line) * static_cast<std::size_t>(height);
    s->info.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    void* address = s->info.shmid >= 0 ? shmat(s->info.shmid, nullptr, 0) : reinterpret_cast<void*>(-1);
    if (address == reinterpret_cast<void*>(-1)) {
        if (s->info.shmid >= 0) shmctl(s->info.shmid, IPC_RMID, nullptr);
        XDestroyImage(s->image);
        delete s;
        shmRefused_ = true;
        return false;
    }
    s->info.shmaddr = s->image->data = static_cast<char*>(address);
    s->info.readOnly = False;
    // A server on another machine cannot attach our segment: the first XShmGetImage then fails
    // and capture() falls back to the socket.
    const bool attached = XShmAttach(display_, &s->info);
    XSync(display_, False);
    // Marked for removal now: it goes away with the last detach, even if we die.
    shmctl(s->info.shmid, IPC_RMID, nullptr);
    if (!attached) {
        shmdt(s->info.shmaddr);
        s->image->data = nullptr;
        XDestroyImage(s->image);
        delete s;
        shmRefused_ = true;
        return false;
    }
    shm_ = s;
    return true;
}

void X11ScreenCapture::releaseShared() {
    if (!shm_) return;
    XShmDetach(display_, &shm_->info);
    XSync(display_, False);
    shmdt(shm_->info.shmaddr);
    shm_->image->data = nullptr;
    XDestroyImage(shm_->image);
    delete shm_;
    shm_ = nullptr;
}

bool X11ScreenCapture::capture(Image& out) {
    const Window root = DefaultRootWindow(display_);
    Window rootReturn = 0;
    int x = 0, y = 0;
    unsigned w = 0, h = 0, border = 0, depth = 0;
    if (!XGetGeometry(display_, root, &rootReturn, &x, &y, &w, &h, &border, &depth) || !w || !h) return false;
    if (prepareShared(static_cast<int>(w), static_cast<int>(h))) {
        if (XShmGetImage(display_, root, shm_->image, 0, 0, AllPlanes)) {
            convert(shm_->image, out);
            return true;
        }
        releaseShared();
        shmRefused_ = true;
    }
    XImage* image = XGetImage(display_, root, 0, 0, w, h, AllPlanes, ZPixmap);
    if (!image) return false;
    convert(image, out);
    XDestroyImage(image);
    return true;
}

}  // namespace tobarin
