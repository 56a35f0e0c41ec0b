// What a compositing desktop changes for the desktop backend: which display it is, the shapes of
// windows drawn with alpha, and the places our windows leave on the screen.
#include <QGuiApplication>
#include <QScreen>

#include <vector>

#include "platform/backends/qt/QtBackend.h"
#include "platform/backends/qt/QtDeviceScale.h"
#include "platform/backends/qt/x11/X11Compositor.h"

namespace tobarin {

bool QtBackend::displayIsXWayland() {
    if (xwayland_ < 0) {
        bool named = false;
        for (const QScreen* screen : QGuiApplication::screens())
            named = named || screen->name().startsWith(QStringLiteral("XWAYLAND"));
        xwayland_ = x11_->compositor().isXWayland(named) ? 1 : 0;
    }
    return xwayland_ == 1;
}

bool QtBackend::compositedDisplay() { return displayIsXWayland() || x11_->compositor().compositorRunning(); }

void QtBackend::noteWindowLeaving(QtWindow& window) {
    if (!window.isWindow() || !window.isVisible()) return;
    // XWayland's own screen is never read: the picture comes from the Wayland compositor, which
    // is given a moment to take the window away (see QtSnapshot.cpp).
    if (displayIsXWayland()) {
        windowLeftAt_ = std::chrono::steady_clock::now();
        return;
    }
    // Qt's geometry is in the game's pixels, the screen's damage in device pixels.
    const int s = deviceScale();
    const QRect g = window.geometry();
    x11_->compositor().noteWindowLeft(
        Rect{g.left() * s, g.top() * s, (g.left() + g.width()) * s, (g.top() + g.height()) * s});
}

void QtBackend::settleShownTranslucent(QtWindow& window) {
    // The compositor may have gone or come since the shape was set.
    applyTranslucentShape(window);
    // xcompmgr builds a shadow for a window moved or sized while unmapped as if it were opaque,
    // and keeps it until the window's size changes while mapped: one pixel more and back drops it.
    if (displayIsXWayland() || !x11_->compositor().compositorRunning()) return;
    const QSize size = window.size();
    window.resize(size.width() + 1, size.height());
    window.resize(size);
}

bool QtBackend::setTranslucentShape(QtWindow& window, const Region* shape) {
    window.setVisibleArea(shape ? std::optional<Region>(*shape) : std::nullopt);
    applyTranslucentShape(window);
    return true;
}

void QtBackend::applyTranslucentShape(QtWindow& window) {
    // The X shape is in device pixels: each of the game's pixels is s x s of them.
    std::optional<Region> device;
    if (const std::optional<Region>& area = window.visibleArea()) {
        const int s = deviceScale();
        std::vector<Rect> rects;
        for (const Rect& r : area->rects()) rects.push_back({r.left * s, r.top * s, r.right * s, r.bottom * s});
        device = Region::fromRects(rects);
    }
    composited_ = compositedDisplay();
    x11_->syncPeer();
    x11_->compositor().setShape(static_cast<XWindow>(window.handle()), device ? &*device : nullptr, !composited_);
}

void QtBackend::followCompositor() {
    if (displayIsXWayland() || compositedDisplay() == composited_) return;
    bool any = false;
    for (const auto& [hwnd, w] : windows_)
        if (w->translucent()) {
            applyTranslucentShape(*w);
            any = true;
        }
    if (!any) composited_ = compositedDisplay();
}

}  // namespace tobarin
