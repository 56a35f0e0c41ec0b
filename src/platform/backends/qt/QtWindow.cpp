#include "platform/backends/qt/QtWindow.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "platform/backends/qt/QtRegionConversion.h"
#include "platform/backends/qt/QtSetUpTrace.h"

namespace tobarin {

class QtWindow::BusyScope {
public:
    explicit BusyScope(QtWindow& w) : w_(w) { ++w_.busy_; }
    ~BusyScope() { --w_.busy_; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    QtWindow& w_;
};

QtWindow::QtWindow(QtWindowHost& host, WindowKind kind, QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), host_(host), kind_(kind) {
    // The widget always paints every pixel itself: no background erase in between (no flicker).
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    if (kind == WindowKind::Child) setAttribute(Qt::WA_NativeWindow);
}

QtWindow::~QtWindow() { host_.windowGone(*this); }

void QtWindow::createNative() {
    // winId() creates the X window now (and the parents' first); its id is the handle for good,
    // since nothing changes the window flags afterwards (that would recreate the X window).
    handle_ = static_cast<HWND>(winId());
}

void QtWindow::present(std::shared_ptr<const Image> pixels, int devicePixelRatio) {
    // The core's pixels are the words of Qt's RGB32 format: show them where they lie, without
    // a copy. The core never writes an image once presented, so holding it keeps it valid.
    pixels_ = std::move(pixels);
    if (pixels_ && pixels_->width > 0 && pixels_->height > 0)
        frame_ = QImage(reinterpret_cast<const uchar*>(pixels_->pixels.data()), pixels_->width, pixels_->height,
                        static_cast<qsizetype>(pixels_->width) * 4, QImage::Format_RGB32);
    else frame_ = QImage();
    frame_.setDevicePixelRatio(devicePixelRatio);
    update();
}

void QtWindow::makeTranslucent() {
    translucent_ = true;
    setAttribute(Qt::WA_TranslucentBackground);
}

void QtWindow::setVisibleArea(std::optional<Region> area) {
    visibleArea_ = std::move(area);
    visibleRegion_ = visibleArea_ ? std::optional<QRegion>(toQRegion(*visibleArea_)) : std::nullopt;
    if (translucent_) update();
}

bool QtWindow::busyInTree() const {
    if (busy_ > 0) return true;
    for (const QtWindow* child : findChildren<QtWindow*>())
        if (child->busy_ > 0) return true;
    return false;
}

void QtWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    const QRect all = rect();
    if (translucent_) {
        // Nothing of the window shows outside its area, whatever the compositor makes of the shape.
        painter.fillRect(all, Qt::transparent);
        if (visibleRegion_) painter.setClipRegion(*visibleRegion_);
    }
    // On a scaled desktop the picture holds the window's device pixels (its device pixel ratio is
    // the factor): Qt puts them one to one.
    if (!frame_.isNull()) painter.drawImage(0, 0, frame_);
    // Before the first picture, or beyond a picture smaller than the window, the usual face colour.
    const QColor face(0xF0, 0xF0, 0xF0);
    const QSize shown = frame_.deviceIndependentSize().toSize();
    if (shown.width() < all.width())
        painter.fillRect(shown.width(), 0, all.width() - shown.width(), all.height(), face);
    if (shown.height() < all.height())
        painter.fillRect(0, shown.height(), std::min(shown.width(), all.width()), all.height() - shown.height(), face);
    if (setUpTraceOn() && isWindow() && screen() && geometry() == screen()->geometry())
        traceStepSlow("game screen: painted");
}

namespace {

int buttonOf(Qt::MouseButton b) {
    switch (b) {
        case Qt::LeftButton:
            return vbLeftButton;
        case Qt::RightButton:
            return vbRightButton;
        case Qt::MiddleButton:
            return vbMiddleButton;
        default:
            return 0;
    }
}

int shiftOf(Qt::KeyboardModifiers m) {
    return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) | (m & Qt::AltModifier ? 4 : 0);
}

}  // namespace

void QtWindow::mousePressEvent(QMouseEvent* event) {
    const int button = buttonOf(event->button());
    if (!button) return;
    // On a scaled desktop the position is fractional: the pixel that holds it.
    const QPoint p(static_cast<int>(std::floor(event->position().x())),
                   static_cast<int>(std::floor(event->position().y())));
    BusyScope busy(*this);
    host_.windowMouseDown(*this, button, shiftOf(event->modifiers()), p.x(), p.y());
}

// The second press of a double click is a press like any other for the core.
void QtWindow::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void QtWindow::keyPressEvent(QKeyEvent* event) {
    const int key = virtualKeyOf(event->key());
    if (!key) return;
    BusyScope busy(*this);
    host_.windowKeyDown(*this, key);
}

void QtWindow::closeEvent(QCloseEvent* event) {
    // The core decides whether and how the window goes away.
    event->ignore();
    BusyScope busy(*this);
    host_.windowCloseRequested(*this);
}

int virtualKeyOf(int qtKey) {
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return 'A' + (qtKey - Qt::Key_A);
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return '0' + (qtKey - Qt::Key_0);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return 0x70 + (qtKey - Qt::Key_F1);
    switch (qtKey) {
        case Qt::Key_Backspace:
            return 8;
        case Qt::Key_Tab:
            return 9;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return Key::Return;
        case Qt::Key_Shift:
            return 16;
        case Qt::Key_Control:
            return 17;
        case Qt::Key_Alt:
            return 18;
        case Qt::Key_Pause:
            return 19;
        case Qt::Key_Escape:
            return Key::Escape;
        case Qt::Key_Space:
            return Key::Space;
        case Qt::Key_PageUp:
            return 33;
        case Qt::Key_PageDown:
            return 34;
        case Qt::Key_End:
            return 35;
        case Qt::Key_Home:
            return 36;
        case Qt::Key_Left:
            return 37;
        case Qt::Key_Up:
            return 38;
        case Qt::Key_Right:
            return 39;
        case Qt::Key_Down:
            return 40;
        case Qt::Key_Print:
            return 44;
        case Qt::Key_Insert:
            return 45;
        case Qt::Key_Delete:
            return 46;
        default:
            return 0;
    }
}

}  // namespace tobarin
