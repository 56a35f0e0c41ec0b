// A picture of the whole X screen, taken through MIT-SHM where the server offers it (the image
// lands in shared memory: no copy through the socket), else with a plain GetImage.
#pragma once

#include "platform/base/Image.h"

#include <functional>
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
    // whileFilled, if given, is called with out once out views the segment and the server has
    // been asked to fill it, before the wait for its answer: work that needs the picture's memory
    // but not its pixels overlaps the server's. It may not wait on this display. Should the server
    // refuse the segment after all, the picture comes through the socket in other memory (the
    // caller tells by its address); when capture returns false, out is empty.
    bool capture(Image& out, int width, int height, const std::function<void(const Image&)>& whileFilled = {});
    bool usesSharedMemory() const { return shm_ != nullptr; }

private:
    bool prepareShared(int width, int height);

    _XDisplay* display_;
    std::shared_ptr<const void> alive_;  // expires with this object, before the display closes
    std::shared_ptr<X11ShmImage> shm_;
    bool shmRefused_ = false;
};

}  // namespace tobarin
