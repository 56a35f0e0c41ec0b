/*
 * Gives a window a bounding shape of zero rectangles, or takes its shape away. Each change runs
 * the callback first and ends in a sync, so the server has processed it when the call returns.
 */
#include "platform/backends/qt/x11/X11Shapes.h"

#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

#include <utility>

namespace tobarin {

X11Shapes::X11Shapes(Display* display, std::function<void()> windowsChanged)
    : display_(display), windowsChanged_(std::move(windowsChanged)) {}

bool X11Shapes::available() {
    int eventBase = 0, errorBase = 0;
    return XShapeQueryExtension(display_, &eventBase, &errorBase);
}

void X11Shapes::setEmpty(XWindow window) {
    windowsChanged_();
    XShapeCombineRectangles(display_, window, ShapeBounding, 0, 0, nullptr, 0, ShapeSet, YXBanded);
    XSync(display_, False);
}

void X11Shapes::remove(XWindow window) {
    windowsChanged_();
    // A mask of None with ShapeSet brings back the default shape, the window's full rectangle.
    XShapeCombineMask(display_, window, ShapeBounding, 0, 0, None, ShapeSet);
    XSync(display_, False);
}

}  // namespace tobarin
