#include "platform/backends/qt/QtDialogs.h"

#include <QEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QWindow>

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

}  // namespace

int runMessageBox(const std::string& text, const std::string& title, int style, const OnScreen& onScreen) {
    QMessageBox box;
    box.setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowCloseButtonHint);
    box.setWindowTitle(QString::fromStdString(title));
    box.setTextFormat(Qt::PlainText);
    box.setText(QString::fromStdString(text));
    box.setIcon(QMessageBox::NoIcon);
    QPushButton* yes = nullptr;
    QPushButton* no = nullptr;
    QPushButton* ok = nullptr;
    if (style == vbYesNo) {
        yes = box.addButton(QString::fromUtf8("はい"), QMessageBox::YesRole);
        no = box.addButton(QString::fromUtf8("いいえ"), QMessageBox::NoRole);
        box.setDefaultButton(yes);
        box.setEscapeButton(no);
    } else {
        ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        box.setDefaultButton(ok);
        box.setEscapeButton(ok);
    }
    box.winId();  // its QWindow exists from here on, so its exposure can be watched
    ExposeWatcher watcher(box, onScreen);
    box.windowHandle()->installEventFilter(&watcher);
    box.exec();
    box.windowHandle()->removeEventFilter(&watcher);
    if (style == vbYesNo) return box.clickedButton() == yes ? vbYes : vbNo;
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
