/*
 * Shares one System V segment between an XImage and the X server, and keeps it mapped for as long
 * as the object lives. create() builds the image header, the segment, the mapping and the server's
 * attachment in that order; when a step fails it returns nullptr, and the destructor undoes what
 * the fields record as done. requestRoot() and awaitRoot() are two halves of one fill, tied
 * together by the request's sequence number. of() leads from an Image back to the segment behind
 * it.
 */
#include "platform/backends/qt/x11/X11ShmImage.h"

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace tobarin {

struct X11ShmImage::Info {
    XShmSegmentInfo segment{};
};

bool directLayout(const XImage* image) {
    // The last test rules out row padding: a 1920-pixel row must take exactly 7680 bytes, or a
    // view that steps by width would drift from row to row.
    return image->bits_per_pixel == 32 && image->byte_order == LSBFirst && image->red_mask == 0xFF0000 &&
           image->green_mask == 0xFF00 && image->blue_mask == 0xFF && image->bytes_per_line == image->width * 4;
}

X11ShmImage::X11ShmImage(Display* display, std::weak_ptr<const void> displayAlive)
    : display_(display), displayAlive_(std::move(displayAlive)), info_(std::make_unique<Info>()) {}

std::shared_ptr<X11ShmImage> X11ShmImage::create(Display* display, int width, int height,
                                                 std::weak_ptr<const void> displayAlive) {
    if (!XShmQueryExtension(display)) return nullptr;
    // Owned from here on, so that each early return below runs the destructor on whatever has been
    // set up so far.
    std::shared_ptr<X11ShmImage> s(new X11ShmImage(display, std::move(displayAlive)));
    XShmSegmentInfo& info = s->info_->segment;
    info.shmid = -1;
    const int screen = DefaultScreen(display);
    s->image_ =
        XShmCreateImage(display, DefaultVisual(display, screen), static_cast<unsigned>(DefaultDepth(display, screen)),
                        ZPixmap, nullptr, &info, static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (!s->image_) return nullptr;
    // Sized from the row length Xlib chose, not from the width, so any row padding has room too.
    const std::size_t bytes = static_cast<std::size_t>(s->image_->bytes_per_line) * static_cast<std::size_t>(height);
    info.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (info.shmid < 0) return nullptr;
    void* address = shmat(info.shmid, nullptr, 0);
    // shmat reports failure as -1, not as null. Nothing is attached then, so the removal frees the
    // segment at once, and shmaddr stays null, which makes the destructor skip shmdt.
    if (address == reinterpret_cast<void*>(-1)) {
        shmctl(info.shmid, IPC_RMID, nullptr);
        info.shmid = -1;
        return nullptr;
    }
    info.shmaddr = s->image_->data = static_cast<char*>(address);
    info.readOnly = False;
    // A server on another machine cannot attach our segment: the first XShmGetImage then fails
    // and the caller falls back to the socket.
    s->attached_ = XShmAttach(display, &info);
    // The server must have handled the attach before the segment is marked for removal, since it
    // looks the segment up by its id.
    XSync(display, False);
    // Marked for removal now: it goes away with the last detach, even if we die.
    shmctl(info.shmid, IPC_RMID, nullptr);
    if (!s->attached_) return nullptr;
    return s;
}

X11ShmImage::~X11ShmImage() {
    XShmSegmentInfo& info = info_->segment;
    // With the display closed, the server has detached the segment already.
    if (attached_ && !displayAlive_.expired()) {
        XShmDetach(display_, &info);
        // Waits until the server has let go of the segment before our own mapping goes.
        XSync(display_, False);
    }
    if (info.shmaddr) shmdt(info.shmaddr);
    if (image_) {
        // The pixels came from shmat and not from the heap, so the image must not hold them when
        // Xlib destroys it.
        image_->data = nullptr;
        XDestroyImage(image_);
    }
}

const X11ShmImage* X11ShmImage::of(const Image& image, Display* display) {
    // Without a keeper, or with one of another kind, the cast gives null. The size and the first
    // word's address must match as well, so a view of only a part of the segment is turned down.
    const auto* segment = dynamic_cast<const X11ShmImage*>(image.pixels.keeper().get());
    if (!segment || segment->display_ != display || segment->width() != image.width ||
        segment->height() != image.height ||
        image.pixels.data() != reinterpret_cast<std::uint32_t*>(segment->image_->data))
        return nullptr;
    return segment;
}

int X11ShmImage::width() const { return image_->width; }
int X11ShmImage::height() const { return image_->height; }
bool X11ShmImage::direct() const { return directLayout(image_); }

unsigned X11ShmImage::requestRoot() {
    // Through the display's XCB connection, which sends the request without waiting for the
    // answer (Xlib's XShmGetImage waits).
    xcb_connection_t* c = XGetXCBConnection(display_);
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_shm_id);
    if (!ext || !ext->present) return 0;
    const xcb_shm_get_image_cookie_t asked =
        xcb_shm_get_image(c, static_cast<xcb_drawable_t>(DefaultRootWindow(display_)), 0, 0,
                          static_cast<std::uint16_t>(image_->width), static_cast<std::uint16_t>(image_->height),
                          0xFFFFFFFFu, XCB_IMAGE_FORMAT_Z_PIXMAP, static_cast<xcb_shm_seg_t>(info_->segment.shmseg), 0);
    // Without the flush the request could stay in the client's buffer, and the server would not
    // start filling while the caller works.
    xcb_flush(c);
    return asked.sequence;
}

bool X11ShmImage::awaitRoot(unsigned request) {
    if (request == 0) return false;
    xcb_generic_error_t* error = nullptr;
    // The sequence number is all a cookie holds, so it can be rebuilt here. This blocks until the
    // server answers; a refusal leaves the reply null and sets the error, and freeing a null
    // pointer does nothing.
    xcb_shm_get_image_reply_t* reply =
        xcb_shm_get_image_reply(XGetXCBConnection(display_), xcb_shm_get_image_cookie_t{request}, &error);
    const bool filled = reply && !error;
    std::free(reply);
    std::free(error);
    return filled;
}

void X11ShmImage::put(unsigned long drawable, int x, int y, int width, int height) const {
    const int screen = DefaultScreen(display_);
    // The same x and y serve as source and destination. The False asks for no completion event, so
    // nothing here tells when the server has read the words; they must stay unchanged until it
    // has.
    XShmPutImage(display_, drawable, DefaultGC(display_, screen), image_, x, y, x, y, static_cast<unsigned>(width),
                 static_cast<unsigned>(height), False);
}

}  // namespace tobarin
