// The floor for start-up and memory: the least a Qt 6 program can do to put the game's two windows
// on screen. A 32 x 32 frameless, window-manager-bypassing window cut to a ring at the bottom-left
// corner of the work area, and a balloon-sized shaped window just right of and above it. Nothing
// else: no pictures, no text, no settings file. It runs until it is killed.
//
// With --text the balloon is sized to the greeting's text and draws it, as the game's balloon is,
// which brings in the font machinery before the windows are mapped: a reference that shows how
// much of the game's start-up that takes.
#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QRect>
#include <QRegion>
#include <QScreen>
#include <QWidget>

namespace {

constexpr Qt::WindowFlags kFlags = Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint;

QRegion ringMask() {
    return QRegion(1, 1, 30, 30, QRegion::Ellipse).subtracted(QRegion(11, 11, 10, 10, QRegion::Ellipse));
}

// A strip with rounded ends and a tail at the bottom-left, the outline of a one-line balloon.
QRegion balloonMask(int width) {
    QRegion body = QRegion(0, 1, 16, 15, QRegion::Ellipse)
                       .united(QRegion(width - 16, 1, 16, 15, QRegion::Ellipse))
                       .united(QRegion(8, 1, width - 16, 15));
    return body.united(QRegion(0, 15, 5, 3));
}

// A balloon window that draws one line of text, when asked to.
class Balloon : public QWidget {
public:
    Balloon(bool withText) : QWidget(nullptr, kFlags), withText_(withText) {}

    static QFont font() { return QFont(QStringLiteral("ＭＳ Ｐゴシック"), 8); }
    static QString text() { return QStringLiteral("浮き輪をクリックすれば開始です"); }
    int textWidth() const { return withText_ ? QFontMetrics(font()).horizontalAdvance(text()) : 0; }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!withText_) return;
        QPainter p(this);
        p.setFont(font());
        p.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    bool withText_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();

    QWidget ring(nullptr, kFlags);
    ring.setGeometry(work.left(), work.bottom() + 1 - 32, 32, 32);
    ring.setMask(ringMask());

    constexpr int kBalloonHeight = 18;
    Balloon balloon(app.arguments().contains(QStringLiteral("--text")));
    const int balloonWidth = balloon.textWidth() > 0 ? balloon.textWidth() + 15 : 150;
    balloon.setGeometry(ring.x() + 32, ring.y() - kBalloonHeight, balloonWidth, kBalloonHeight);
    balloon.setMask(balloonMask(balloonWidth));

    ring.show();
    balloon.show();
    return app.exec();
}
