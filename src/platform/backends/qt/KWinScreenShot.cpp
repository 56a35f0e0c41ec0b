/*
 * Asks KWin over the session bus for a picture of the workspace and reads its pixels from a pipe.
 * The write end travels with the D-Bus call, the reply describes the picture's size, stride and
 * format, and the bytes are then read until the pipe ends. One deadline covers both the call and
 * the read. The caller's image is written only in the last step, so a failure leaves it as it was
 * and returns the reason.
 */
#include "platform/backends/qt/KWinScreenShot.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <QByteArray>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QImage>
#include <QVariantMap>
#include <algorithm>
#include <cerrno>

#include "platform/backends/qt/PortalScreenshot.h"

namespace tobarin {

namespace {

const QString kService = QStringLiteral("org.kde.KWin");
const QString kObject = QStringLiteral("/org/kde/KWin/ScreenShot2");
const QString kInterface = QStringLiteral("org.kde.KWin.ScreenShot2");

using Clock = std::chrono::steady_clock;

// Owns one descriptor, -1 meaning none. It cannot be copied, since two owners would close the same
// number twice; reset may be called again without harm.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    int get() const { return fd_; }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

// Reads until KWin closes its end, or until the deadline.
bool readAll(int fd, QByteArray& data, Clock::time_point deadline) {
    char chunk[65536];
    for (;;) {
        // Worked out anew on each pass, so interruptions and small chunks cannot stretch the
        // limit. Zero or less must stop here: poll takes a negative timeout as endless.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        // A closed write end also wakes poll, and read then returns 0, which is the normal end of
        // the picture.
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        data.append(chunk, static_cast<qsizetype>(n));
    }
}

}  // namespace

std::string KWinScreenShot::take(Image& out, int width, int height, std::chrono::milliseconds limit) {
    const Clock::time_point deadline = Clock::now() + limit;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return "there is no session bus";
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return "no pipe for KWin's picture";
    Fd readEnd(ends[0]);
    Fd writeEnd(ends[1]);

    // Declared outside the block so that it outlives the call message. That message carries a
    // duplicate of the write end, which must be closed before readAll, or the pipe would not end
    // until the deadline.
    QDBusMessage reply;
    {
        QDBusMessage call =
            QDBusMessage::createMethodCall(kService, kObject, kInterface, QStringLiteral("CaptureWorkspace"));
        const QVariantMap options{{QStringLiteral("include-cursor"), false},
                                  {QStringLiteral("native-resolution"), true}};
        call << options << QVariant::fromValue(QDBusUnixFileDescriptor(writeEnd.get()));
        // Never starts a KWin on another desktop's bus.
        call.setAutoStartService(false);
        // KWin holds its own copy of the write end; ours must go for the read to see the end.
        writeEnd.reset();
        // At least 1 ms, because Qt takes -1 as its own default timeout.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        reply = bus.call(call, QDBus::Block, static_cast<int>(std::max<long long>(1, left)));
    }
    if (reply.type() == QDBusMessage::ErrorMessage)
        return "KWin gives no screenshot (" + reply.errorName().toStdString() + ": " +
               reply.errorMessage().toStdString() + ")";
    if (reply.arguments().isEmpty()) return "KWin's answer holds no picture";
    const QVariantMap results = qdbus_cast<QVariantMap>(reply.arguments().constFirst());
    if (results.value(QStringLiteral("type")).toString() != QStringLiteral("raw"))
        return "KWin's picture is of an unknown kind";
    const int w = results.value(QStringLiteral("width")).toInt();
    const int h = results.value(QStringLiteral("height")).toInt();
    const int stride = results.value(QStringLiteral("stride")).toInt();
    const int format = results.value(QStringLiteral("format")).toInt();
    // A missing or non-numeric entry reads as 0 and is refused here. Rows need at least four bytes
    // per pixel: a width of 1920 needs a stride of 7680 or more.
    if (w <= 0 || h <= 0 || stride < w * 4 || format <= QImage::Format_Invalid || format >= QImage::NImageFormats)
        return "KWin's picture has no usable size or format";
    QByteArray data;
    if (!readAll(readEnd.get(), data, deadline)) return "KWin's picture did not come through the pipe in time";
    if (data.size() < static_cast<qsizetype>(stride) * h) return "KWin's picture came short";
    // The QImage uses the bytes of data without copying them, so data must outlive it.
    const QImage picture(reinterpret_cast<const uchar*>(data.constData()), w, h, stride,
                         static_cast<QImage::Format>(format));
    toScreenImage(picture, width, height, out);
    return {};
}

}  // namespace tobarin
