// A window that the backend makes itself, outside Qt: a top-level one override-redirect, or a child
// of another such window; no background and no backing store. Its pixels go to the server straight
// from the core's image: with XShmPutImage from the shared segment when the image views one (the
// screen's capture), else with one XPutImage. The game screen and the boxes inside it are such
// windows: a screen's worth of pixels that a Qt backing store would hold a second time and copy
// once more, and windows that Qt would create with round trips of its own.
#pragma once

#include <memory>
#include <string>

#include "platform/base/Image.h"
#include "platform/base/Region.h"

struct _XDisplay;
struct _XGC;

namespace tobarin {

class X11DirectWindow {
public:
    // Whether the display's default visual stores a pixel as the core does (0x??RRGGBB in 32 bits),
    // so that an image can be put without converting it.
    static bool supported(_XDisplay* display);

    // Creates the window, unmapped, inside parent (nullptr: a top-level window on the root), and
    // waits until the server has it (another connection may use it next). Changes to a window that
    // is not on the screen (unmapped, or inside one that is) are sent with the next one that is.
    X11DirectWindow(_XDisplay* display, const X11DirectWindow* parent, const Rect& geometry);
    ~X11DirectWindow();
    X11DirectWindow(const X11DirectWindow&) = delete;
    X11DirectWindow& operator=(const X11DirectWindow&) = delete;

    unsigned long id() const { return window_; }
    bool visible() const { return visible_; }

    // Kept for another use instead of being destroyed: unmapped with the windows inside it, its
    // shape and picture let go. reuse then makes it what a window just created would be, on top of
    // its siblings, at geometry, without a round trip.
    void recycle();
    void reuse(const Rect& geometry);

    void setGeometry(const Rect& geometry);
    // WM_NAME and _NET_WM_NAME, as Qt names its windows.
    void setCaption(const std::string& utf8);
    // Mapped (a top-level window above its siblings), and drawn at once; or unmapped. A window
    // inside one that is not on the screen is mapped only by mapWithParent, once that one is.
    void setVisible(bool visible);
    // A visible window whose parent has just come on the screen: mapped and drawn now. Its parent's
    // picture goes out first, so the server puts the parent's whole rectangle in one piece instead
    // of around the windows inside it, and these follow in the next write.
    void mapWithParent();
    void raise();
    // nullptr removes the shape; an empty region shows nothing.
    void setShape(const Region* shape);
    // The window's pixels from now on; drawn at once when it is mapped.
    void present(std::shared_ptr<const Image> pixels);
    // The server lost the rectangle's contents: put it again.
    void exposed(int x, int y, int width, int height);

private:
    void draw(int x, int y, int width, int height);
    // Mapped, and so is every window it is inside.
    bool shown() const { return visible_ && mapped_ && (!parent_ || parent_->shown()); }
    void flushIfShown();

    _XDisplay* display_;
    const X11DirectWindow* parent_;
    unsigned long window_ = 0;
    _XGC* gc_ = nullptr;
    bool topLevel_ = true;
    int width_ = 0, height_ = 0;
    bool visible_ = false;
    bool mapped_ = false;  // visible_ and mapped on the server (a child: once its parent was shown)
    bool shaped_ = false;
    std::shared_ptr<const Image> pixels_;
};

}  // namespace tobarin
