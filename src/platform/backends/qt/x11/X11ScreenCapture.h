// A picture of the whole X screen, taken through MIT-SHM where the server offers it (the image
// lands in shared memory: no copy through the socket), else with a plain GetImage.
#pragma once

#include "platform/base/Image.h"

struct _XDisplay;

namespace tobarin {

class X11ScreenCapture {
public:
    explicit X11ScreenCapture(_XDisplay* display);
    ~X11ScreenCapture();
    X11ScreenCapture(const X11ScreenCapture&) = delete;
    X11ScreenCapture& operator=(const X11ScreenCapture&) = delete;

    // The root window's pixels as 0xFFRRGGBB. False when the server gave nothing.
    bool capture(Image& out);
    bool usesSharedMemory() const { return shm_ != nullptr; }

private:
    struct Shared;
    bool prepareShared(int width, int height);
    void releaseShared();

    _XDisplay* display_;
    Shared* shm_ = nullptr;
    bool shmRefused_ = false;
};

}  // namespace tobarin
