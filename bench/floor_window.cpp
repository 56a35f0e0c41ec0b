// The floor for start-up and memory: the least a Qt 6 program can do to put the game's two windows
// on screen. A 32 x 32 frameless, window-manager-bypassing window cut to a ring at the bottom-left
// corner of the work area, and a balloon-sized shaped window just right of and above it. Nothing
// else: no pictures, no text, no settings file. It runs until it is killed.
#include <QApplication>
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

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();

    QWidget ring(nullptr, kFlags);
    ring.setGeometry(work.left(), work.bottom() + 1 - 32, 32, 32);
    ring.setMask(ringMask());

    constexpr int kBalloonWidth = 150, kBalloonHeight = 18;
    QWidget balloon(nullptr, kFlags);
    balloon.setGeometry(ring.x() + 32, ring.y() - kBalloonHeight, kBalloonWidth, kBalloonHeight);
    balloon.setMask(balloonMask(kBalloonWidth));

    ring.show();
    balloon.show();
    return app.exec();
}
