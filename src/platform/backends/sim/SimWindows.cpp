// Window bookkeeping of the in-memory window system: creation, stacking, shapes, the
// foreground window and the window under a point.
#include <algorithm>
#include <stdexcept>

#include "platform/backends/sim/SimBackend.h"

namespace tobarin {

namespace {

// Half-open test: the left and top edges are inside, the right and bottom ones outside, so windows
// that touch never both claim a pixel. A width of 10 from left 0 takes x from 0 to 9.
bool inRect(const Rect& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

}  // namespace

ScreenMetrics SimBackend::defaultScreen() {
    ScreenMetrics m;
    m.widthPx = 1024;
    m.heightPx = 768;
    m.twipsPerPixelX = 15;
    m.twipsPerPixelY = 15;
    m.captionHeightPx = 23;
    // Comes to 715.
    m.fullScreenClientHeightPx = 768 - 30 - 23;  // less the taskbar and one caption bar
    return m;
}

SimBackend::SimBackend() : screen_(defaultScreen()) {}

// The reference stays good while other windows are created, since a std::map does not move its
// elements; it ends when this window's record is erased.
SimWindow& SimBackend::live(HWND window) {
    auto it = windows_.find(window);
    if (it == windows_.end()) throw std::logic_error("unknown window " + std::to_string(window));
    return it->second;
}

const SimWindow* SimBackend::window(HWND window) const {
    auto it = windows_.find(window);
    return it == windows_.end() ? nullptr : &it->second;
}

const Image& SimBackend::pixels(HWND window) const {
    const SimWindow* w = this->window(window);
    if (!w) throw std::logic_error("unknown window " + std::to_string(window));
    return w->pixels;
}

HWND SimBackend::createWindow(const WindowOptions& options) {
    SimWindow w;
    // Handles only count up, so one that belonged to a destroyed window is not given out again by
    // later calls.
    w.id = nextHandle_++;
    w.kind = options.kind;
    w.geometry = options.geometry;
    w.caption = options.caption;
    w.icon = options.icon;
    if (options.kind == WindowKind::Child) {
        // An unknown parent throws here, before the new window is recorded. Appending puts the
        // child above its earlier siblings.
        live(options.parent).children.push_back(w.id);
        w.parent = options.parent;
    }
    const HWND id = w.id;
    windows_.emplace(id, std::move(w));
    // Must follow the emplace, because raise looks the window up. Children stay out of stacking_
    // and are ordered by their parent's list alone.
    if (options.kind != WindowKind::Child) raise(id);
    return id;
}

HWND SimBackend::addForeignWindow(const Rect& px, HWND parent) {
    WindowOptions options;
    options.kind = parent ? WindowKind::Child : WindowKind::Frameless;
    options.parent = parent;
    options.geometry = px;
    const HWND id = createWindow(options);
    SimWindow& w = live(id);
    w.foreign = true;
    w.visible = true;
    if (!parent) {
        w.topmost = true;
        // createWindow stacked it as an ordinary window; a second raise, now that topmost is set,
        // moves it above the others.
        raise(id);
    }
    return id;
}

// Removes the window and its descendants, children first. It leaves the parent's child list alone,
// so destroyWindow unlinks the root of the tree beforehand. A destroyed foreground window leaves
// 0, not a successor.
void SimBackend::destroyTree(HWND window) {
    const SimWindow& w = live(window);
    for (HWND child : std::vector<HWND>(w.children)) destroyTree(child);
    if (foreground_ == window) foreground_ = 0;
    std::erase(stacking_, window);
    windows_.erase(window);
}

void SimBackend::destroyWindow(HWND window) {
    // A child is gone already when its parent was destroyed first: nothing to do then.
    auto it = windows_.find(window);
    if (it == windows_.end()) return;
    // Without this the parent would keep a dead handle, and hitTest and paintTree would throw when
    // they look it up.
    if (HWND parent = it->second.parent) std::erase(live(parent).children, window);
    destroyTree(window);
}

// Keeps stacking_ in two bands, ordinary windows below topmost ones, and moves the window to the
// top of its own band. With T topmost, raising A in A, B, T gives B, A, T.
void SimBackend::raise(HWND topLevel) {
    std::erase(stacking_, topLevel);
    if (live(topLevel).topmost) {
        stacking_.push_back(topLevel);
        return;
    }
    // With no topmost window this is end(), so the insert lands at the very top.
    auto firstTopmost = std::find_if(stacking_.begin(), stacking_.end(), [this](HWND h) { return live(h).topmost; });
    stacking_.insert(firstTopmost, topLevel);
}

void SimBackend::setWindowGeometry(HWND window, const Rect& clientPx) { live(window).geometry = clientPx; }

bool SimBackend::setWindowShape(HWND window, const Region* shape) {
    SimWindow& w = live(window);
    // A refusal leaves the earlier shape in place.
    if (refusesShape && refusesShape(window)) return false;
    if (shape) w.shape = *shape;
    else w.shape.reset();
    return true;
}

void SimBackend::setWindowVisible(HWND window, bool visible) {
    SimWindow& w = live(window);
    if (w.destroyedOutside) return;
    // Only the change from hidden to shown raises and activates; showing a visible window again
    // keeps the stacking and the foreground.
    const bool shown = visible && !w.visible;
    w.visible = visible;
    if (shown && w.parent == 0) {
        raise(window);
        foreground_ = window;
    }
}

void SimBackend::setWindowCaption(HWND window, const std::string& caption) { live(window).caption = caption; }

void SimBackend::setWindowTopmost(HWND window) {
    SimWindow& w = live(window);
    if (w.parent) throw std::logic_error("a child window cannot be topmost");
    w.topmost = true;
    raise(window);
}

// Calls are counted, not latched: after two hides and one show pointerVisible still reports false.
void SimBackend::setPointerVisible(bool visible) {
    if (visible) ++pointerShowCalls;
    else ++pointerHideCalls;
}

// Takes the point in the window's own client px. A point that misses the window, or falls outside
// its shape, never reaches its children, so they are clipped as in paintTree.
HWND SimBackend::hitTest(HWND window, int localX, int localY) const {
    const SimWindow& w = windows_.at(window);
    if (!w.visible) return 0;
    const Rect& g = w.geometry;
    if (!inRect(Rect{0, 0, g.right - g.left, g.bottom - g.top}, localX, localY)) return 0;
    if (w.shape && !w.shape->contains(localX, localY)) return 0;
    // Backwards, because the last child is the uppermost.
    for (auto child = w.children.rbegin(); child != w.children.rend(); ++child) {
        const Rect& cg = windows_.at(*child).geometry;
        // A child at left 10 sees the parent's x of 25 as 15.
        if (HWND hit = hitTest(*child, localX - cg.left, localY - cg.top)) return hit;
    }
    return window;
}

// A hole in a shaped window lets the search go on to the window below. Foreign windows are
// returned too; deliverClick sorts them out.
HWND SimBackend::windowFromPoint(PixelPoint screenPx) {
    for (auto top = stacking_.rbegin(); top != stacking_.rend(); ++top) {
        const Rect& g = windows_.at(*top).geometry;
        if (HWND hit = hitTest(*top, screenPx.x - g.left, screenPx.y - g.top)) return hit;
    }
    return 0;
}

HWND SimBackend::parentOf(HWND window) {
    const SimWindow* w = this->window(window);
    return w ? w->parent : 0;
}

HWND SimBackend::topLevelOf(HWND window) const {
    const SimWindow* w = this->window(window);
    while (w && w->parent) w = this->window(w->parent);
    return w ? w->id : 0;
}

std::optional<Rect> SimBackend::screenRect(HWND window) const {
    const SimWindow* w = this->window(window);
    if (!w) return std::nullopt;
    Rect r = w->geometry;
    // Adds each ancestor's offset: a child at 10 to 30 in a top-level at 100 gives 110 to 130. The
    // walk ends at parent 0, which is no window's handle. Visibility and clipping are not
    // considered.
    for (const SimWindow* p = this->window(w->parent); p; p = this->window(p->parent)) {
        r.left += p->geometry.left;
        r.right += p->geometry.left;
        r.top += p->geometry.top;
        r.bottom += p->geometry.top;
    }
    return r;
}

void SimBackend::setForegroundWindow(HWND window) {
    // A child's handle activates and raises the top-level window that holds it.
    const HWND top = topLevelOf(window);
    if (!top) return;  // like the system, an unknown handle changes nothing
    foreground_ = top;
    raise(top);
}

}  // namespace tobarin
