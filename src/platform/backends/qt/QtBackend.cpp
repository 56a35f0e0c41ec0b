#include "platform/backends/qt/QtBackend.h"

#include <unistd.h>

#include <QClipboard>
#include <QDialog>
#include <QIcon>
#include <QMimeData>
#include <QPixmap>
#include <QScreen>
#include <QTimerEvent>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <iostream>
#include <thread>

#include "platform/backends/qt/QtDeviceScale.h"
#include "platform/backends/qt/QtDialogs.h"
#include "platform/backends/qt/QtRegionConversion.h"
#include "platform/backends/qt/QtSetUpTrace.h"
#include "platform/backends/qt/x11/X11Compositor.h"
#include "platform/backends/qt/x11/X11GameSelection.h"
#include "platform/backends/qt/x11/X11Shapes.h"
#include "platform/backends/qt/x11/X11WindowManager.h"

namespace tobarin {

namespace {

// SM_CYCAPTION of a Windows desktop at 96 DPI.
constexpr int kCaptionHeightPx = 23;

// How long one pointer position may answer: far longer than the few questions of one event
// handler take, far shorter than anything a player could do in between.
constexpr auto kPointerSampleLife = std::chrono::milliseconds(2);

// The flags are final at creation: changing them later makes Qt recreate the X window, which
// would change the window's handle.
Qt::WindowFlags flagsFor(WindowKind kind) {
    switch (kind) {
        case WindowKind::Frameless:
            // Bypassing the window manager keeps the shaped windows exactly where the game puts
            // them, in the order it raises them, without a frame, a taskbar entry or an owner.
            return Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint | Qt::NoDropShadowWindowHint;
        case WindowKind::Dialog:
            return Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
        case WindowKind::Child:
            return Qt::Widget;
    }
    return Qt::Window;
}

QImage toQImage(const Image& image) {
    QImage out(image.width, image.height, QImage::Format_ARGB32);
    for (int y = 0; y < image.height; ++y) {
        auto* line = reinterpret_cast<std::uint32_t*>(out.scanLine(y));
        for (int x = 0; x < image.width; ++x) line[x] = image.at(x, y);
    }
    return out;
}

}  // namespace

class QtBackend::TimerHost final : public QObject {
public:
    explicit TimerHost(QtBackend& owner) : owner_(owner) {}

protected:
    void timerEvent(QTimerEvent* event) override {
        owner_.forgetPointer();
        if (owner_.sink_) owner_.sink_->timerFired(event->timerId());
    }

private:
    QtBackend& owner_;
};

QtBackend::QtBackend(std::unique_ptr<QApplication> app, std::unique_ptr<X11Services> x11)
    : app_(std::move(app)),
      x11_(std::move(x11)),
      timers_(std::make_unique<TimerHost>(*this)),
      fonts_(kGamePixelsPerInch) {
    QApplication::setQuitOnLastWindowClosed(false);
    if (auto* x11App = app_->nativeInterface<QNativeInterface::QX11Application>()) {
        x11_->setPeer(x11App->connection());
        destroyWatch_ =
            std::make_unique<X11DestroyWatch>(x11App->connection(), [this](unsigned long w) { destroyedOutside(w); });
    }
    QtFonts::installSubstitutions();
    // Message boxes and menus in the font of a Japanese Windows desktop.
    QApplication::setFont(fonts_.font(FontSpec{"ＭＳ Ｐゴシック", 9.0, false}));
    QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, timers_.get(),
                     [this] { ++clipboardChanges_; });
    if (auto* x11App = app_->nativeInterface<QNativeInterface::QX11Application>();
        x11App && X11DirectWindow::supported(x11_->display())) {
        directSupported_ = true;
        directEvents_ = std::make_unique<X11DirectWindowEvents>(
            x11App->connection(),
            X11DirectWindowEvents::Handlers{
                [this](unsigned long w, int button, unsigned state, int x, int y) {
                    directButtonPressed(w, button, state, x, y);
                },
                [this](unsigned long w, int x, int y, int width, int height) {
                    if (X11DirectWindow* d = findDirect(static_cast<HWND>(w))) d->exposed(x, y, width, height);
                },
                // While a message box is open Qt takes no press on its other windows; nor do these.
                [] { return QApplication::activeModalWidget() != nullptr; }});
    }
}

QtBackend::~QtBackend() {
    sink_ = nullptr;
    std::vector<QPointer<QtWindow>> all;
    for (auto& [hwnd, w] : windows_)
        if (!w->parentWidget()) all.emplace_back(w);
    for (auto& w : retired_) all.push_back(w);
    for (auto& w : all) delete w.data();
    windows_.clear();
    retired_.clear();
    direct_.clear();
    spareBoxes_.clear();
    spareScreen_.reset();
    directEvents_.reset();
    timers_.reset();
    gameInstance_.reset();
    prefetch_.reset();
    app_.reset();
}

void QtBackend::holdGameSelection(std::unique_ptr<X11GameSelection> selection) {
    gameInstance_ = std::make_unique<QtGameInstance>(std::move(selection), [this] {
        forgetPointer();
        if (sink_) sink_->startedAgain();
    });
}

// ---- windows

QtWindow* QtBackend::find(HWND window) const {
    const auto it = windows_.find(window);
    return it == windows_.end() ? nullptr : it->second;
}

bool QtBackend::isLive(const QtWindow& window) const { return find(window.handle()) == &window; }

HWND QtBackend::createWindow(const WindowOptions& options) {
    if (wantsDirectWindow(options)) return createDirectWindow(options);
    QWidget* parent = nullptr;
    if (options.kind == WindowKind::Child) {
        parent = find(options.parent);
        if (!parent) return 0;
    }
    auto* w = new QtWindow(*this, options.kind, parent, flagsFor(options.kind));
    const Rect& g = options.geometry;
    const int width = std::max(0, g.right - g.left), height = std::max(0, g.bottom - g.top);
    if (options.kind == WindowKind::Dialog) {
        w->setFixedSize(width, height);
        if (options.icon) w->setWindowIcon(QIcon(QPixmap::fromImage(toQImage(*options.icon))));
    }
    w->setGeometry(g.left, g.top, width, height);
    if (options.kind != WindowKind::Child) w->setWindowTitle(QString::fromStdString(options.caption));
    const bool composited = options.kind == WindowKind::Frameless && compositedDisplay();
    if (composited) w->makeTranslucent();
    w->createNative();
    if (composited) x11_->compositor().suppressShadow(static_cast<XWindow>(w->handle()));
    if (options.kind == WindowKind::Dialog) keepOnScreen(*w, /*closeButton=*/true);
    windows_[w->handle()] = w;
    return w->handle();
}

void QtBackend::destroyWindow(HWND window) {
    if (findDirect(window)) {
        destroyDirectWindow(window);
        return;
    }
    QtWindow* w = find(window);
    if (!w) return;
    if (destroyWatch_ && w->isWindow()) destroyWatch_->forget(static_cast<unsigned long>(window));
    // Its handle is gone at once and it leaves the screen at once; the widget itself waits until
    // no handler of it is running (the core may destroy a window from inside its own mouse-down).
    for (QtWindow* child : w->findChildren<QtWindow*>()) windows_.erase(child->handle());
    windows_.erase(window);
    std::erase_if(aboveWindows_, [w](const QPointer<QWidget>& p) { return !p || p == w; });
    noteWindowLeaving(*w);
    w->hide();
    retired_.emplace_back(w);
    deleteRetiredWindows();
}

void QtBackend::deleteRetiredWindows() {
    std::vector<QPointer<QtWindow>> ready;
    std::erase_if(retired_, [&ready](const QPointer<QtWindow>& w) {
        if (!w) return true;
        if (w->busyInTree()) return false;
        ready.push_back(w);
        return true;
    });
    // Deleting a window deletes the windows inside it, whose pointers then read null.
    for (const QPointer<QtWindow>& w : ready) delete w.data();
}

void QtBackend::windowGone(QtWindow& window) {
    const auto it = windows_.find(window.handle());
    if (it != windows_.end() && it->second == &window) windows_.erase(it);
    std::erase_if(aboveWindows_, [&window](const QPointer<QWidget>& p) { return !p || p == &window; });
}

void QtBackend::setWindowGeometry(HWND window, const Rect& clientPx) {
    if (X11DirectWindow* d = findDirect(window)) {
        d->setGeometry(toDevicePixels(clientPx, deviceScale()));
        x11_->windowsChanged();
        return;
    }
    QtWindow* w = find(window);
    if (!w) return;
    const int width = std::max(0, clientPx.right - clientPx.left), height = std::max(0, clientPx.bottom - clientPx.top);
    if (w->kind() == WindowKind::Dialog) w->setFixedSize(width, height);
    w->setGeometry(clientPx.left, clientPx.top, width, height);
}

bool QtBackend::setWindowShape(HWND window, const Region* shape) {
    if (X11DirectWindow* d = findDirect(window)) {
        if (!x11_->shapes().available()) return false;
        const int scale = deviceScale();
        if (shape && scale != 1) {
            const Region device = shape->scaled(scale);
            d->setShape(&device);
        } else {
            d->setShape(shape);
        }
        x11_->windowsChanged();
        return true;
    }
    QtWindow* w = find(window);
    if (!w || !x11_->shapes().available()) return false;
    if (w->translucent()) return setTranslucentShape(*w, shape);
    if (!shape) {
        w->clearMask();
        x11_->syncPeer();
        x11_->shapes().remove(static_cast<XWindow>(window));
        return true;
    }
    if (shape->empty()) {
        // Qt reads an empty mask as "no mask"; the X shape says "nothing shows" itself.
        w->clearMask();
        x11_->syncPeer();
        x11_->shapes().setEmpty(static_cast<XWindow>(window));
        return true;
    }
    w->setMask(toQRegion(*shape));
    return true;
}

void QtBackend::setWindowVisible(HWND window, bool visible) {
    if (X11DirectWindow* d = findDirect(window)) {
        if (visible && direct_.at(window).parent) {
            d->setVisible(true);
            mapBoxesWithParent(window);
            x11_->windowsChanged();
        } else if (visible) {
            showDirect(*d);
        } else {
            d->setVisible(false);
            x11_->windowsChanged();
        }
        return;
    }
    QtWindow* w = find(window);
    if (!w) return;
    if (!visible) {
        traceStep("window: hide");
        noteWindowLeaving(*w);
        w->hide();
        traceStep("window: hidden");
        return;
    }
    if (w->kind() == WindowKind::Child) {
        w->show();
        return;
    }
    showTopLevel(*w);
}

void QtBackend::showTopLevel(QtWindow& w) {
    if (w.kind() == WindowKind::Dialog && !w.isVisible()) {
        // Read by the window manager when it maps the window; it drops them when the window is
        // withdrawn, so every showing writes them again.
        std::vector<std::string> states{"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"};
        if (w.topmost) states.emplace_back("_NET_WM_STATE_ABOVE");
        x11_->syncPeer();
        x11_->windowManager().addStatesToUnmapped(static_cast<XWindow>(w.handle()), states);
    }
    // A window that is shown comes to the front and takes the keyboard, as on Windows.
    const bool wasHidden = !w.isVisible();
    traceStep("window: show");
    w.show();
    if (destroyWatch_) destroyWatch_->watch(static_cast<unsigned long>(w.handle()), false);
    if (wasHidden && w.translucent()) settleShownTranslucent(w);
    bringToFront(w);
    traceStep("window: shown");
}

void QtBackend::setWindowCaption(HWND window, const std::string& caption) {
    if (X11DirectWindow* d = findDirect(window)) d->setCaption(caption);
    if (QtWindow* w = find(window); w && w->isWindow()) w->setWindowTitle(QString::fromStdString(caption));
}

void QtBackend::setWindowTopmost(HWND window) {
    QtWindow* w = find(window);
    if (!w || !w->isWindow()) return;
    w->topmost = true;
    if (std::find(aboveWindows_.begin(), aboveWindows_.end(), w) == aboveWindows_.end()) aboveWindows_.emplace_back(w);
    if (w->isVisible() && w->kind() == WindowKind::Dialog && windowManagerRunning())
        x11_->windowManager().requestState(static_cast<XWindow>(w->handle()), "_NET_WM_STATE_ABOVE");
    restoreAboveWindows();
}

void QtBackend::presentWindow(HWND window, std::shared_ptr<const Image> pixels) {
    if (X11DirectWindow* d = findDirect(window)) {
        traceStep("present");
        d->present(std::move(pixels));
        return;
    }
    QtWindow* w = find(window);
    if (!w) return;
    // The core's surfaces hold the screen's device pixels: Qt shows them one to one.
    w->present(std::move(pixels), deviceScale());
}

// ---- the backend's own windows

bool QtBackend::directGameScreen() {
    // Under a compositor (or on XWayland) the game's frameless windows are drawn with alpha by Qt.
    return directSupported_ && !compositedDisplay();
}

bool QtBackend::wantsDirectWindow(const WindowOptions& options) {
    if (!directSupported_) return false;
    if (options.kind == WindowKind::Child) return findDirect(options.parent) != nullptr;
    if (options.kind != WindowKind::Frameless || !directGameScreen()) return false;
    const PixelPoint screen = x11_->screenSize();
    const Rect g = toDevicePixels(options.geometry, deviceScale());
    return g.right - g.left == screen.x && g.bottom - g.top == screen.y;
}

HWND QtBackend::createDirectWindow(const WindowOptions& options) {
    const HWND parent = options.kind == WindowKind::Child ? options.parent : 0;
    traceStep(parent ? "box: create" : "game screen: create");
    // Whatever Qt sent is carried out first, so a new top-level window goes above every window Qt has mapped.
    if (!parent) x11_->syncPeer();
    const Rect geometry = toDevicePixels(options.geometry, deviceScale());
    std::unique_ptr<X11DirectWindow> window = takeSpare(parent);
    if (window) {
        // Its events are still selected and watched.
        window->reuse(geometry);
    } else {
        window = std::make_unique<X11DirectWindow>(x11_->display(), findDirect(parent), geometry);
        directEvents_->watch(window->id());
        if (destroyWatch_ && !parent) destroyWatch_->watch(window->id(), true);
    }
    const auto handle = static_cast<HWND>(window->id());
    if (!parent) window->setCaption(options.caption);
    direct_[handle] = DirectWindow{std::move(window), parent, ++directMade_};
    x11_->windowsChanged();
    traceStep("created");
    return handle;
}

X11DirectWindow* QtBackend::findDirect(HWND window) const {
    const auto it = direct_.find(window);
    return it == direct_.end() ? nullptr : it->second.window.get();
}

std::unique_ptr<X11DirectWindow> QtBackend::takeSpare(HWND parent) {
    std::unique_ptr<X11DirectWindow> window;
    if (!parent && spareScreen_) {
        window = std::move(spareScreen_);
        spareBoxesOf_ = static_cast<HWND>(window->id());
    } else if (parent && parent == spareBoxesOf_ && !spareBoxes_.empty()) {
        window = std::move(spareBoxes_.front());
        spareBoxes_.erase(spareBoxes_.begin());
    }
    return window;
}

// The game screen goes off the screen with the boxes inside it, and their handles go, but their
// windows stay for the next game screen. Windows inside the boxes are destroyed.
void QtBackend::keepSpareScreen(HWND window) {
    if (spareBoxesOf_ != window) dropSpareBoxes();
    std::vector<std::pair<std::uint64_t, HWND>> children;
    for (const auto& [handle, d] : direct_)
        if (d.parent == window) children.emplace_back(d.made, handle);
    std::sort(children.begin(), children.end());
    for (const auto& [made, child] : children) destroyDirectWindow(child);
    spareScreen_ = std::move(direct_.at(window).window);
    direct_.erase(window);
    spareScreen_->recycle();
    spareBoxesOf_ = window;
    x11_->windowsChanged();
}

void QtBackend::destroyDirectWindow(HWND window) {
    const auto it = direct_.find(window);
    if (it == direct_.end()) return;
    // A window another program destroyed is not kept.
    if (!it->second.parent && !spareScreen_ && !directGone_.contains(window)) {
        keepSpareScreen(window);
        return;
    }
    directGone_.erase(window);
    // The windows inside it go first: the server destroys them with it, and their handles go too.
    std::vector<HWND> children;
    for (const auto& [handle, d] : direct_)
        if (d.parent == window) children.push_back(handle);
    for (HWND child : children) destroyDirectWindow(child);
    const HWND parent = it->second.parent;
    const auto top = direct_.find(parent);
    if (parent && top != direct_.end() && !top->second.parent && (spareBoxes_.empty() || spareBoxesOf_ == parent)) {
        // A box of the game screen stays, unmapped, for the next box made inside it (or inside the
        // next game screen, if this one is kept).
        spareBoxes_.push_back(std::move(it->second.window));
        direct_.erase(it);
        spareBoxes_.back()->recycle();
        spareBoxesOf_ = parent;
        x11_->windowsChanged();
        return;
    }
    if (spareBoxesOf_ == window) dropSpareBoxes();
    directEvents_->forget(static_cast<unsigned long>(window));
    if (destroyWatch_) destroyWatch_->forget(static_cast<unsigned long>(window));
    direct_.erase(window);
    x11_->windowsChanged();
}

void QtBackend::dropSpareBoxes() {
    for (const auto& box : spareBoxes_) directEvents_->forget(box->id());
    spareBoxes_.clear();
    spareBoxesOf_ = 0;
}

// Another program destroyed one of the top-level windows: the core hears of it as of a window
// closed for good. The window's handle stays until the core destroys it, which then only tidies up.
// An open message box is ended instead; messageBox decides what that means.
void QtBackend::destroyedOutside(unsigned long window) {
    if (openBox_ && static_cast<unsigned long>(openBox_->winId()) == window) {
        openBoxDestroyed_ = true;
        if (auto* dialog = qobject_cast<QDialog*>(openBox_.data())) dialog->done(0);
        return;
    }
    const auto handle = static_cast<HWND>(window);
    if (spareScreen_ && spareScreen_->id() == window) {
        // The boxes went with it.
        if (spareBoxesOf_ == handle) dropSpareBoxes();
        directEvents_->forget(window);
        spareScreen_.reset();
        return;
    }
    if (!findDirect(handle) && !find(handle)) return;
    if (findDirect(handle)) directGone_.insert(handle);
    if (sink_) sink_->windowDestroyed(handle);
}

void QtBackend::showDirect(X11DirectWindow& window) {
    // A window that is shown comes to the front and takes the keyboard, as on Windows.
    traceStep("game screen: map");
    window.setVisible(true);
    traceStep("game screen: mapped and put");
    mapBoxesWithParent(static_cast<HWND>(window.id()));
    traceStep("game screen: boxes mapped and put");
    x11_->windowsChanged();
    x11_->activate(static_cast<XWindow>(window.id()));
    traceStep("game screen: focus given");
    restoreAboveWindows();
    traceStep("game screen: topmost windows raised");
}

void QtBackend::mapBoxesWithParent(HWND parent) {
    std::vector<std::pair<std::uint64_t, HWND>> boxes;
    for (const auto& [handle, d] : direct_)
        if (d.parent == parent) boxes.emplace_back(d.made, handle);
    std::sort(boxes.begin(), boxes.end());
    for (const auto& [made, box] : boxes) {
        X11DirectWindow& d = *direct_.at(box).window;
        d.mapWithParent();
        if (d.visible()) mapBoxesWithParent(box);
    }
}

void QtBackend::directButtonPressed(unsigned long window, int button, unsigned state, int x, int y) {
    if (QApplication::activeModalWidget()) return;
    const int vbButton = button == 1 ? vbLeftButton : button == 2 ? vbMiddleButton : button == 3 ? vbRightButton : 0;
    if (!vbButton) return;
    // X modifier bits: Shift 1, Control 4, Mod1 (Alt) 8.
    const int shift = (state & 1 ? 1 : 0) | (state & 4 ? 2 : 0) | (state & 8 ? 4 : 0);
    forgetPointer();
    const auto handle = static_cast<HWND>(window);
    // The press is in the window's device pixels; the game gets the pixel of its own that holds it.
    const PixelPoint at = toGamePixels(PixelPoint{x, y}, deviceScale());
    if (sink_ && findDirect(handle)) sink_->mouseDown(handle, vbButton, shift, at.x, at.y);
}

bool QtBackend::isOwnFramelessShown(HWND window) const {
    if (const X11DirectWindow* d = findDirect(window)) return d->visible();
    const QtWindow* ours = find(window);
    return ours && ours->kind() == WindowKind::Frameless && ours->isVisible();
}

bool QtBackend::windowManagerRunning() { return x11_->windowManager().running(); }

void QtBackend::raiseAboveOwnWindows(QWidget& window) {
    if (!window.isVisible()) return;
    window.raise();
    if (!windowManagerRunning()) return;  // without one, the raise above is carried out as asked
    // A window manager stacks the frame of a managed window among its own frames and may leave
    // windows that bypass it above; ours go just below the frame instead.
    x11_->syncPeer();
    const XWindow frame = x11_->rootChildOf(static_cast<XWindow>(window.internalWinId()));
    const std::vector<XWindow> order = x11_->stackingOrder();
    const auto framePos = std::find(order.begin(), order.end(), frame);
    if (framePos == order.end()) return;
    for (auto it = framePos + 1; it != order.end(); ++it)
        if (isOwnFramelessShown(static_cast<HWND>(*it))) x11_->restackBelow(*it, frame);
}

void QtBackend::restoreAboveWindows() {
    // Topmost dialogs first, then the open message box, which sits above everything.
    const auto above = aboveWindows_;
    for (const QPointer<QWidget>& w : above)
        if (w) raiseAboveOwnWindows(*w);
}

// ---- pointer and the windows under it

bool QtBackend::pointerSampleFresh() const {
    return pointerSampled_ && std::chrono::steady_clock::now() - pointerSampledAt_ < kPointerSampleLife;
}

PixelPoint QtBackend::cursorPos() {
    if (!pointerSampleFresh()) {
        devicePointer_ = x11_->pointer();
        pointerSample_ = toGamePixels(devicePointer_, deviceScale());
        pointerSampledAt_ = std::chrono::steady_clock::now();
        pointerSampled_ = true;
    }
    return pointerSample_;
}

void QtBackend::setPointerVisible(bool visible) { x11_->setPointerVisible(visible); }

HWND QtBackend::windowFromPoint(PixelPoint screenPx) {
    x11_->syncPeer();
    // Asked for where the pointer was just found (the tick's question): the pointer's answer
    // already named the first step down.
    const bool atPointer = pointerSampleFresh() && screenPx == pointerSample_;
    const PixelPoint device = atPointer ? devicePointer_ : toDevicePixels(screenPx, deviceScale());
    return static_cast<HWND>(x11_->deepestWindowAt(device.x, device.y, atPointer));
}

HWND QtBackend::parentOf(HWND window) {
    x11_->syncPeer();
    return static_cast<HWND>(x11_->parentOf(static_cast<XWindow>(window)));
}

HWND QtBackend::foregroundWindow() {
    x11_->syncPeer();
    // The game's own windows bypass the window manager, which then does not know them as active:
    // the keyboard focus tells. Otherwise the window manager's view, else the focus's top level.
    const XWindow focus = x11_->inputFocus();
    XWindow topLevel = focus;
    for (XWindow up = focus; up; up = x11_->parentOf(up)) topLevel = up;
    if (find(static_cast<HWND>(topLevel)) || findDirect(static_cast<HWND>(topLevel)))
        return static_cast<HWND>(topLevel);
    if (const auto active = x11_->windowManager().activeWindowHint()) return static_cast<HWND>(*active);
    return static_cast<HWND>(topLevel);
}

void QtBackend::setForegroundWindow(HWND window) {
    for (auto it = direct_.find(window); it != direct_.end() && it->second.parent; it = direct_.find(window))
        window = it->second.parent;
    if (X11DirectWindow* d = findDirect(window)) {
        if (d->visible()) showDirect(*d);
        return;
    }
    if (QtWindow* w = find(window)) {
        if (w->window()->isVisible()) bringToFront(*w->window());
        return;
    }
    x11_->syncPeer();
    x11_->activate(static_cast<XWindow>(window));
}

void QtBackend::bringToFront(QWidget& topLevel) {
    topLevel.raise();
    // Qt stamps its focus requests with the time of the last event it saw, which the server
    // ignores when another client moved the focus since; ours carries the current time. Qt's own
    // request stays for a window manager that maps the window later.
    topLevel.activateWindow();
    x11_->syncPeer();
    x11_->activate(static_cast<XWindow>(topLevel.internalWinId()));
    restoreAboveWindows();
}

// ---- the screen

ScreenMetrics QtBackend::screenMetrics() {
    // Qt keeps the screen and the window manager's work area (_NET_WORKAREA) up to date from the
    // server's notifications, so this costs no round trip: the core asks for it at every
    // conversion between twips and pixels.
    ScreenMetrics m;
    m.captionHeightPx = kCaptionHeightPx;
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return m;
    const QRect g = screen->geometry();
    m.widthPx = g.width();
    m.heightPx = g.height();
    // The game works at 96 DPI whatever the desktop asks for; a scaled desktop shows each of its
    // pixels as s x s device pixels (see QtDeviceScale.h).
    m.twipsPerPixelX = 1440.0 / kGamePixelsPerInch;
    m.twipsPerPixelY = 1440.0 / kGamePixelsPerInch;
    const QRect work = screen->availableGeometry();
    m.fullScreenClientHeightPx = work.height() - kCaptionHeightPx;
    m.workAreaTopPx = work.top() - g.top();
    m.deviceScale = deviceScale();
    return m;
}

QRect QtBackend::gameScreenArea() {
    // The game screen covers the primary screen's size from the origin: the monitor that holds
    // its middle is the game's, whichever monitor the pointer is on.
    QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary) return {};
    const QSize size = primary->geometry().size();
    QScreen* screen = QGuiApplication::screenAt(QPoint(size.width() / 2, size.height() / 2));
    return (screen ? screen : primary)->geometry();
}

// ---- clipboard and the Print Screen key

void QtBackend::pressPrintScreen() {
    traceStep("print screen: flush");
    flushToServer();
    printed_.reset();
    printedDevice_.reset();
    // The last picture's memory is taken again when nobody holds it any more (the game clears the
    // clipboard first): 8 MB at 1920x1080 that need not be faulted in afresh. While a clear is due,
    // the clipboard's hold on it does not count: nothing reads the clipboard before the new picture
    // replaces it or the clear is carried out, both within this call. (Not with the portal, whose
    // picture comes in memory of its own.)
    const bool clipboardLetsGo =
        clipboardClearDue_ && clipboardHoldsShot_ && *clipboardHoldsShot_ && !displayIsXWayland();
    if (!shotBuffer_ || shotBuffer_.use_count() > (clipboardLetsGo ? 2 : 1)) {
        carryOutClipboardClear();
        shotBuffer_ = std::make_shared<Image>();
    }
    traceStep("print screen: capture");
    // While a clear is due the clipboard is ours to fill: Qt's claim of the selection (a round trip
    // on its connection) goes out while the X server writes the picture into its memory. Nobody
    // can read the clipboard before this call ends (requests for it are answered from the event
    // loop), and by then the picture is complete, or the clipboard is cleared as the clear would.
    const std::uint32_t* claimedEarly = nullptr;
    const auto claimWhileFilled = [this, &claimedEarly](const Image& picture) {
        if (!clipboardClearDue_) return;
        putShotOnClipboard();
        claimedEarly = picture.pixels.data();
        traceStep("print screen: on the clipboard, while the server fills it");
    };
    if (!takeSnapshot(*shotBuffer_, claimWhileFilled)) {
        if (claimedEarly) clipboardClearDue_ = true;
        carryOutClipboardClear();
        return;
    }
    traceStep("print screen: captured, to the clipboard");
    if (!claimedEarly || claimedEarly != shotBuffer_->pixels.data()) putShotOnClipboard();
    // The game works in its own pixels; on a scaled desktop it gets the picture at those, made
    // only if it reads them (the game screen shows the capture itself, devicePicture).
    const int scale = deviceScale();
    printedDevice_ = shotBuffer_;
    printed_ = scale == 1 ? Picture(shotBuffer_) : deferredGamePixels(shotBuffer_, scale);
    printedAtChange_ = clipboardChanges_;
    traceStep("print screen: on the clipboard");
}

void QtBackend::putShotOnClipboard() {
    const std::shared_ptr<Image>& shot = shotBuffer_;
    // The clipboard's image shares the captured pixels: no copy, no conversion, until another
    // program asks for them.
    struct ClipboardShot {
        Picture picture;
        std::shared_ptr<bool> held;
        ~ClipboardShot() { *held = false; }
    };
    clipboardHoldsShot_ = std::make_shared<bool>(true);
    auto* keep = new ClipboardShot{shot, clipboardHoldsShot_};
    const QImage image(
        reinterpret_cast<const uchar*>(shot->pixels.data()), shot->width, shot->height,
        static_cast<qsizetype>(shot->width) * 4, QImage::Format_RGB32,
        [](void* p) { delete static_cast<ClipboardShot*>(p); }, keep);
    // Taking the selection for the picture also does what a clear still due would do.
    clipboardClearDue_ = false;
    const std::uint64_t sentBefore = x11_->peerRequestsSent();
    QGuiApplication::clipboard()->setImage(image);
    // Qt's claim is two requests, the new owner and the question who owns it now, whose answer
    // Qt waits for: then the server has carried out all Qt sent, and the next wait for Qt's
    // connection (the DoEvents that follows Print Screen) need not ask again.
    const std::uint64_t sentAfter = x11_->peerRequestsSent();
    if (sentBefore != 0 && sentAfter == sentBefore + 2 && QGuiApplication::clipboard()->ownsClipboard())
        x11_->peerAnswered(sentAfter);
}

void QtBackend::clearClipboard() {
    traceStep("clipboard: clear");
    printed_.reset();
    printedDevice_.reset();
    // Carried out before anything can look at the clipboard: before it is read, before events are
    // taken (nobody is answered in between), unless Print Screen puts a picture in its place
    // first. Qt's clear asks the server for the owner and, if another program holds something, for
    // its formats: round trips that the picture's claim of the selection makes needless.
    clipboardClearDue_ = true;
}

void QtBackend::carryOutClipboardClear() {
    if (!clipboardClearDue_) return;
    clipboardClearDue_ = false;
    QGuiApplication::clipboard()->clear();
}

Picture QtBackend::devicePicture(const Picture& picture) {
    return picture && picture == printed_ ? printedDevice_ : nullptr;
}

Picture QtBackend::clipboardBitmap() {
    traceStep("clipboard: read");
    carryOutClipboardClear();
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (printed_ && printedAtChange_ == clipboardChanges_ && clipboard->ownsClipboard()) return printed_;
    printed_.reset();
    printedDevice_.reset();
    const QImage image = clipboard->image();
    if (image.isNull()) return nullptr;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    auto out = std::make_shared<Image>(argb.width(), argb.height());
    for (int y = 0; y < argb.height(); ++y) {
        const auto* src = reinterpret_cast<const std::uint32_t*>(argb.constScanLine(y));
        std::uint32_t* dst = out->pixels.data() + static_cast<std::ptrdiff_t>(y) * out->width;
        for (int x = 0; x < argb.width(); ++x) dst[x] = src[x] | 0xFF000000u;
    }
    return out;
}

// ---- fonts

int QtBackend::textWidthPx(const FontSpec& font, const std::string& utf8) { return fonts_.textWidthPx(font, utf8); }

void QtBackend::drawText(Image& target, const Region* clip, int x, int y, const FontSpec& font, std::uint32_t pixel,
                         const std::string& utf8) {
    fonts_.drawText(target, clip, x, y, font, pixel, utf8);
}

// ---- loops and time

// Precise: the game counts ticks (a balloon stays 21 ticks of 100 ms), and Qt's default coarse timer
// may fire up to 5 % early.
int QtBackend::startTimer(int intervalMs) { return timers_->startTimer(std::max(0, intervalMs), Qt::PreciseTimer); }

void QtBackend::stopTimer(int timerId) {
    if (timerId > 0) timers_->killTimer(timerId);
}

void QtBackend::flushToServer() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    x11_->syncPeer();
}

void QtBackend::processPendingEvents() {
    traceStep("events: process");
    carryOutClipboardClear();
    forgetPointer();
    deleteRetiredWindows();
    // What Qt sent is carried out first, so that the events it caused are there to be taken.
    x11_->syncPeer();
    traceStep("events: server caught up");
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    traceStep("events: Qt's loop done");
    flushToServer();
    deleteRetiredWindows();
    x11_->compositor().collectRepaints();
    followCompositor();
    forgetPointer();
    traceStep("events: processed");
}

void QtBackend::sleepMs(int ms) {
    carryOutClipboardClear();
    flushToServer();
    x11_->flush();
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    forgetPointer();
}

void QtBackend::runLoopUntil(const std::function<bool()>& done) {
    while (!done()) {
        carryOutClipboardClear();
        deleteRetiredWindows();
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        forgetPointer();
    }
    deleteRetiredWindows();
}

int QtBackend::messageBox(const std::string& text, const std::string& title, int style) {
    carryOutClipboardClear();
    flushToServer();
    // Where a compositor draws the windows that bypass the window manager above all managed
    // ones (XWayland's: mutter, KWin, sway), a managed box would lie under the game screen and the
    // watermelon; there it is one of the game's own windows, stacked above them.
    const bool ownWindow = displayIsXWayland();
    for (;;) {
        QPointer<QWidget> box;
        unsigned long boxWindow = 0;
        openBoxDestroyed_ = false;
        const auto onScreen = [this, &box](QWidget& shown) {
            box = &shown;
            aboveWindows_.push_back(box);
            bringToFront(shown);
        };
        // Watched from its creation: another program may destroy it before it is on the screen.
        const auto created = [this, &boxWindow](QWidget& made) {
            openBox_ = &made;
            boxWindow = static_cast<unsigned long>(made.winId());
            if (destroyWatch_) destroyWatch_->watch(boxWindow, true);
        };
        const int answer = runMessageBox(text, title, style, gameScreenArea(), ownWindow, onScreen, created);
        if (destroyWatch_ && boxWindow != 0) destroyWatch_->forget(boxWindow);
        openBox_ = nullptr;
        std::erase_if(aboveWindows_, [&box](const QPointer<QWidget>& p) { return !p || p == box; });
        forgetPointer();
        // A question whose box another program destroyed was never answered: it is asked again.
        if (openBoxDestroyed_ && style == vbYesNo) continue;
        return answer;
    }
}

int QtBackend::popupMenu(const std::vector<MenuEntry>& entries, PixelPoint screenPx) {
    carryOutClipboardClear();
    flushToServer();
    const int chosen = runPopupMenu(entries, screenPx);
    forgetPointer();
    return chosen;
}

void QtBackend::endProgram() {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    _exit(0);
}

std::string QtBackend::executablePath() {
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

// ---- input from the windows

void QtBackend::windowMouseDown(QtWindow& window, int button, int shift, int x, int y) {
    traceStep("press: handler");
    forgetPointer();
    if (sink_ && isLive(window)) sink_->mouseDown(window.handle(), button, shift, x, y);
    traceStep("press: handler done");
}

void QtBackend::windowCloseRequested(QtWindow& window) {
    forgetPointer();
    if (sink_ && isLive(window) && window.isWindow()) sink_->closeRequested(window.handle());
}

void QtBackend::windowKeyDown(QtWindow& window, int key) {
    forgetPointer();
    if (sink_ && isLive(window)) sink_->keyDown(window.handle(), key);
}

}  // namespace tobarin
