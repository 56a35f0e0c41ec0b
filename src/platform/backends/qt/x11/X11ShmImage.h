// An XImage of the screen's format in a MIT-SHM segment that the server has attached: the server
// writes it with XShmGetImage and reads it with XShmPutImage, without a copy through the socket.
// Images of the core view its words (Image::view), so a screen's picture exists once in the
// process; the segment lives as long as the last view of it.
#pragma once

#include <memory>

#include "platform/base/Image.h"

struct _XDisplay;
struct _XImage;

namespace tobarin {

class X11ShmImage final : public PixelMemory {
public:
    // A width x height image of the default visual; nullptr when the server or the system refuses
    // the segment. displayAlive expires when the display closes: a later release only unmaps.
    static std::shared_ptr<X11ShmImage> create(_XDisplay* display, int width, int height,
                                               std::weak_ptr<const void> displayAlive);
    ~X11ShmImage() override;
    X11ShmImage(const X11ShmImage&) = delete;
    X11ShmImage& operator=(const X11ShmImage&) = delete;

    // The segment on this display that the image views as a whole, else nullptr.
    static const X11ShmImage* of(const Image& image, _XDisplay* display);

    _XDisplay* display() const { return display_; }
    _XImage* image() const { return image_; }
    int width() const;
    int height() const;
    // Whether its words are 0x??RRGGBB in memory, one per pixel, rows without padding: then the
    // core's Image can view them as they are.
    bool direct() const;
    // Fills it with the root window's pixels, in two halves, so that the caller can work while the
    // server fills the segment: the request is sent at once (its number, 0 if it could not be),
    // and the wait for the server's answer comes later (false when the server refused). Nothing
    // else may wait on this display in between.
    unsigned requestRoot();
    bool awaitRoot(unsigned request);
    // Puts the rectangle at (x, y) of the image into the drawable at (x, y). Sends the request only.
    void put(unsigned long drawable, int x, int y, int width, int height) const;

private:
    struct Info;
    X11ShmImage(_XDisplay* display, std::weak_ptr<const void> displayAlive);

    _XDisplay* display_;
    std::weak_ptr<const void> displayAlive_;
    std::unique_ptr<Info> info_;
    _XImage* image_ = nullptr;
    bool attached_ = false;
};

// Whether an XImage's words are 0x??RRGGBB, one per pixel, in rows without padding.
bool directLayout(const _XImage* image);

}  // namespace tobarin
