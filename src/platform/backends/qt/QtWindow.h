// One window of the game on the desktop: a native QWidget that shows the last pixels the core
// presented and passes mouse presses, keys and close requests on to its host.
#pragma once

#include <QImage>
#include <QRegion>
#include <QWidget>
#include <memory>
#include <optional>

#include "platform/backends/Backend.h"

namespace tobarin {

class QtWindow;

class QtWindowHost {
public:
    virtual ~QtWindowHost() = default;
    virtual void windowMouseDown(QtWindow& window, int button, int shift, int x, int y) = 0;
    virtual void windowCloseRequested(QtWindow& window) = 0;
    virtual void windowKeyDown(QtWindow& window, int key) = 0;
    virtual void windowGone(QtWindow& window) = 0;
};

class QtWindow final : public QWidget {
public:
    QtWindow(QtWindowHost& host, WindowKind kind, QWidget* parent, Qt::WindowFlags flags);
    ~QtWindow() override;

    WindowKind kind() const { return kind_; }
    HWND handle() const { return handle_; }
    // Creates the native window and fixes the handle; called once, when the flags are final.
    void createNative();

    bool topmost = false;

    // For a compositing desktop, before createNative(): the window gets a visual with alpha and
    // shows alpha 0 outside its visible area, since a compositor may draw the whole window and
    // not only its X shape (XWayland's always does). The X shape stays, for input.
    void makeTranslucent();
    bool translucent() const { return translucent_; }
    // The part of the window that shows: nullopt for all of it (no shape).
    void setVisibleArea(std::optional<Region> area);
    const std::optional<Region>& visibleArea() const { return visibleArea_; }

    // Shows the pixels; devicePixelRatio 2 when they hold 2 × 2 device pixels per pixel of the window.
    void present(std::shared_ptr<const Image> pixels, int devicePixelRatio = 1);
    // True while one of its event handlers runs, in this window or a window inside it: it must
    // not be deleted then.
    bool busyInTree() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    class BusyScope;

    QtWindowHost& host_;
    WindowKind kind_;
    HWND handle_ = 0;
    std::shared_ptr<const Image> pixels_;  // kept alive while frame_ shows them
    QImage frame_;
    int busy_ = 0;
    bool translucent_ = false;
    std::optional<Region> visibleArea_;
    std::optional<QRegion> visibleRegion_;
};

// The Windows virtual-key code of a Qt key (Return 13, Escape 27, letters as capitals, ...); 0 when
// it has none.
int virtualKeyOf(int qtKey);

}  // namespace tobarin
