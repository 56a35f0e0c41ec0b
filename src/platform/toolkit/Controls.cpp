/*
 * Implements what a form holds: child picture boxes, interval timers and a tree of menu items. A
 * box's native window can exist only once its form has one, so visibility asked for earlier is
 * remembered and applied on creation. Timers register with the window registry under the backend's
 * id and touch neither once the registry has closed.
 */
#include "platform/toolkit/Controls.h"

#include "platform/toolkit/Form.h"

namespace tobarin {

PictureBox::PictureBox(Form& container, PictureBoxDesign design)
    : Canvas(container.sharedWindows(), design.left, design.top, design.width, design.height, design.backColor,
             design.foreColor),
      container_(&container),
      name_(std::move(design.name)),
      appearance_(design.appearance),
      borderStyle_(design.borderStyle) {
    setAutoRedraw(design.autoRedraw);
    Canvas::setVisible(design.visible);
}

PictureBox::~PictureBox() { destroyWindow(); }

void PictureBox::setContainer(Form& form) {
    // A box only ever sits on the form that holds it; moving it between forms is not needed.
    if (&form != container_) throw std::invalid_argument("a picture box stays on its own form");
}

void PictureBox::setVisible(bool visible) { Canvas::setVisible(visible); }

void PictureBox::createWindow() {
    if (hasNative() || !container_->existingHandle()) return;
    WindowOptions options;
    options.kind = WindowKind::Child;
    options.parent = container_->existingHandle();
    options.geometry = pixelGeometry();
    createNative(options);
    // Shows a box made visible before its form had a window; createNative has already set the
    // handle, so this does not realize again.
    if (visible()) Canvas::setVisible(true);
}

void PictureBox::destroyWindow() { destroyNative(); }

void PictureBox::realize() {
    // The form's window comes first; creating it creates its boxes too.
    if (container_->loaded()) container_->hWnd();
    // Returns at once if creating the form's window has already made this box's.
    createWindow();
}

void PictureBox::handleMouseDown(int button, int shift, int xPx, int yPx) {
    if (!onMouseDown) return;
    const TwipsScale s = twips();
    onMouseDown(button, shift, s.toTwipsX(xPx), s.toTwipsY(yPx));
}

Timer::Timer(WindowRegistry& windows, std::string name, int intervalMs, bool enabled)
    : windows_(windows), name_(std::move(name)), interval_(intervalMs), enabled_(enabled) {}

Timer::~Timer() { stop(); }

void Timer::setInterval(int ms) {
    interval_ = ms;
    if (live_ && enabled_) {
        stop();
        live_ = true;
        start();
    }
}

void Timer::setEnabled(bool on) {
    enabled_ = on;
    // Before start() only the flag changes; start() reads it later.
    if (!live_) return;
    // Re-enabling begins a fresh interval.
    stop();
    live_ = true;
    start();
}

void Timer::start() {
    live_ = true;
    // A disabled or zero-interval timer stays live without a native one, so setEnabled(true) or
    // setInterval(500) can start it later.
    if (!enabled_ || interval_ <= 0 || timerId_) return;
    timerId_ = windows_.backend().startTimer(interval_);
    windows_.addTimer(timerId_, this);
}

void Timer::stop() {
    live_ = false;
    if (!timerId_) return;
    if (windows_.open()) {
        windows_.removeTimer(timerId_);
        windows_.backend().stopTimer(timerId_);
    }
    timerId_ = 0;
}

MenuItem& MenuItem::add(std::string name, std::string caption) {
    // Held by pointer, so the returned reference survives later additions.
    items_.push_back(std::make_unique<MenuItem>(std::move(name), std::move(caption)));
    return *items_.back();
}

}  // namespace tobarin
