#include "platform/backends/qt/QtDialogs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QWindow>

#include "platform/backends/qt/x11/X11WindowButtons.h"

namespace tobarin {

namespace {

// Tells once that the window it watches has been exposed: by then the server has mapped it and a
// window manager, if any, has framed it.
class ExposeWatcher final : public QObject {
public:
    ExposeWatcher(QWidget& widget, const OnScreen& onScreen) : widget_(widget), onScreen_(onScreen) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && !done_) {
            auto* window = static_cast<QWindow*>(watched);
            if (window->isExposed()) {
                done_ = true;
                if (onScreen_) onScreen_(widget_);
            }
        }
        return false;
    }

private:
    QWidget& widget_;
    const OnScreen& onScreen_;
    bool done_ = false;
};

// Shows the window again as soon as it has been minimised.
class Unminimiser final : public QObject {
public:
    explicit Unminimiser(QWidget& window) : QObject(&window), window_(window) {}

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::WindowStateChange && (window_.windowState() & Qt::WindowMinimized)) {
            // Once the window manager has finished minimising it; asked for at once, it may be lost.
            QTimer::singleShot(0, &window_, [w = &window_] {
                w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
                w->show();
                w->raise();
                w->activateWindow();
            });
        }
        return false;
    }

private:
    QWidget& window_;
};

// Qt's message box, with a question that only its buttons and Return answer, opened centred on
// the game's screen instead of the screen under the pointer. As one of the game's own windows it
// has no window manager's frame: it draws its title bar itself and is moved by it.
class GameMessageBox final : public QMessageBox {
public:
    GameMessageBox(bool question, const QRect& screen, bool ownWindow)
        : question_(question), screen_(screen), ownWindow_(ownWindow) {
        if (ownWindow_) setContentsMargins(kBorder, titleHeight(), kBorder, kBorder);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (question_ && event->key() == Qt::Key_Escape) {
            event->accept();
            return;
        }
        QMessageBox::keyPressEvent(event);
    }

    void closeEvent(QCloseEvent* event) override {
        // A button closes the box by hiding it; a close request before that is no answer.
        if (question_ && !clickedButton()) {
            event->ignore();
            return;
        }
        QMessageBox::closeEvent(event);
    }

    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);  // gives the box its final size
        if (!screen_.isEmpty()) move(screen_.center() - QPoint(width() / 2, height() / 2));
    }

    void paintEvent(QPaintEvent* event) override {
        QMessageBox::paintEvent(event);
        if (!ownWindow_) return;
        QPainter painter(this);
        const QRect title(0, 0, width(), titleHeight());
        painter.fillRect(title, palette().color(QPalette::Active, QPalette::Highlight));
        painter.setPen(palette().color(QPalette::Active, QPalette::HighlightedText));
        painter.drawText(title.adjusted(8, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft, windowTitle());
        painter.setPen(palette().color(QPalette::Active, QPalette::Shadow));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }

    void mousePressEvent(QMouseEvent* event) override {
        if (ownWindow_ && event->button() == Qt::LeftButton && event->position().y() < titleHeight()) {
            dragFrom_ = event->globalPosition().toPoint() - pos();
            dragging_ = true;
        }
        QMessageBox::mousePressEvent(event);
    }

    void mouseMoveEvent(QMouseEvent* event) override {
        if (dragging_) move(event->globalPosition().toPoint() - dragFrom_);
        QMessageBox::mouseMoveEvent(event);
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        dragging_ = false;
        QMessageBox::mouseReleaseEvent(event);
    }

private:
    static constexpr int kBorder = 1;
    int titleHeight() const { return fontMetrics().height() + 10; }

    bool question_;
    QRect screen_;
    bool ownWindow_;
    bool dragging_ = false;
    QPoint dragFrom_;
};

}  // namespace

void keepOnScreen(QWidget& window, bool closeButton) {
    window.installEventFilter(new Unminimiser(window));
    if (auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>())
        setDialogButtons(x11->connection(), static_cast<std::uint32_t>(window.winId()), closeButton);
}

int runMessageBox(const std::string& text, const std::string& title, int style, const QRect& screen, bool ownWindow,
                  const OnScreen& onScreen, const std::function<void(QWidget&)>& created) {
    const bool question = style == vbYesNo;
    GameMessageBox box(question, screen, ownWindow);
    // No minimise or maximise buttons; a question has no close button either.
    Qt::WindowFlags flags = Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (!question) flags |= Qt::WindowCloseButtonHint;
    if (ownWindow) flags = Qt::Dialog | Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint;
    box.setWindowFlags(flags);
    box.setWindowTitle(QString::fromStdString(title));
    box.setTextFormat(Qt::PlainText);
    box.setText(QString::fromStdString(text));
    box.setIcon(QMessageBox::NoIcon);
    QPushButton* yes = nullptr;
    QPushButton* ok = nullptr;
    if (question) {
        yes = box.addButton(QString::fromUtf8("はい"), QMessageBox::YesRole);
        box.addButton(QString::fromUtf8("いいえ"), QMessageBox::NoRole);
        box.setDefaultButton(yes);
    } else {
        ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        box.setDefaultButton(ok);
        box.setEscapeButton(ok);
    }
    box.winId();  // its QWindow exists from here on, so its exposure can be watched
    if (created) created(box);
    if (!ownWindow) keepOnScreen(box, !question);
    ExposeWatcher watcher(box, onScreen);
    box.windowHandle()->installEventFilter(&watcher);
    box.exec();
    box.windowHandle()->removeEventFilter(&watcher);
    if (question) return box.clickedButton() == yes ? vbYes : vbNo;
    return vbOK;
}

int runPopupMenu(const std::vector<MenuEntry>& entries, PixelPoint screenPx) {
    QMenu menu;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].caption == "-") {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(QString::fromStdString(entries[i].caption));
        action->setEnabled(entries[i].enabled);
        action->setData(static_cast<int>(i));
    }
    QAction* chosen = menu.exec(QPoint(screenPx.x, screenPx.y));
    return chosen ? chosen->data().toInt() : -1;
}

}  // namespace tobarin
