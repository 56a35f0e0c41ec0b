// A picture of the whole X screen, taken through MIT-SHM where the server offers it (the image
// lands in shared memory: no copy through the socket), else with a plain GetImage.
#pragma once

#include "platform/base/Image.h"

#include <memory>

struct _XDisplay;

namespace tobarin {

class X11ShmImage;

class X11ScreenCapture {
public:
    explicit X11ScreenCapture(_XDisplay* display);
    ~X11ScreenCapture();
    X11ScreenCapture(const X11ScreenCapture&) = delete;
    X11ScreenCapture& operator=(const X11ScreenCapture&) = delete;

    // The root window's pixels as 0xFFRRGGBB, at the root's size (known to the caller, which follows
    // its changes: no round trip here). False when the server gave nothing. Where the
    // server's layout allows, out views the memory the server wrote (the shared segment), which
    // stays for as long as out or a copy of its handle lives; a later capture fills it again only
    // when nobody holds it any more.
    bool capture(Image& out, int width, int height);
    bool usesSharedMemory() const { return shm_ != nullptr; }

private:
    bool prepareShared(int width, int height);

    _XDisplay* display_;
    std::shared_ptr<const void> alive_;  // expires with this object, before the display closes
    std::shared_ptr<X11ShmImage> shm_;
    bool shmRefused_ = false;
};

}  // namespace tobarin
