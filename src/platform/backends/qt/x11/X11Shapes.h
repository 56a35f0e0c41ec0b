// The X bounding shape beyond what Qt can say: an empty one (the window shows nothing and takes no
// input), or none at all. On the backend's own Xlib connection.
#pragma once

#include <functional>

struct _XDisplay;

namespace tobarin {

using XWindow = unsigned long;

class X11Shapes {
public:
    // windowsChanged runs after every change (the pointer's answer goes stale).
    X11Shapes(_XDisplay* display, std::function<void()> windowsChanged);

    // False without the SHAPE extension; then neither call below may be made.
    bool available();
    void setEmpty(XWindow window);
    void remove(XWindow window);

private:
    _XDisplay* display_;
    std::function<void()> windowsChanged_;
};

}  // namespace tobarin
