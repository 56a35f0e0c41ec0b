#include "platform/backends/qt/PortalScreenshot.h"

#include <unistd.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>
#include <algorithm>
#include <atomic>
#include <memory>

#include "platform/backends/qt/PortalAccess.h"
#include "platform/backends/qt/PortalRequest.h"

namespace tobarin {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kObject = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Screenshot");

// The object path the portal gives a request of ours with that token: known before the call, so
// that the answer cannot arrive before we listen for it.
QString requestPath(const QDBusConnection& bus, const QString& token) {
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return kObject + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
}

QString nextToken() {
    static std::atomic<unsigned> counter{0};
    return QStringLiteral("tobarin%1_%2").arg(getpid()).arg(++counter);
}

// The portal's request stays open while the player reads its question: it is waited for, up to
// this long, as long as the portal stays on the bus.
constexpr auto kDialogWait = std::chrono::minutes(10);

std::string refused(const QDBusConnection& bus) {
    std::string why = "the desktop portal refused the screenshot";
    if (storedScreenshotAnswer(bus) == StoredScreenshotAnswer::No)
        why += "; the desktop keeps that answer for the game, " + undoStoredRefusal();
    return why;
}

// One request, start to end, on the calling thread's event loop.
std::string request(QImage& picture) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return "there is no session bus to reach the desktop portal";
    // Only a desktop whose portal can ask the player keeps an answer to look up first; elsewhere
    // a stored refusal comes back as the portal's own answer.
    bool mayAsk = false;
    if (portalCanAskThePlayer()) {
        const StoredScreenshotAnswer stored = storedScreenshotAnswer(bus);
        if (stored == StoredScreenshotAnswer::No)
            return "screenshots were refused to the game earlier and the desktop keeps that answer; " +
                   undoStoredRefusal();
        mayAsk = stored == StoredScreenshotAnswer::None;
    }
    const auto started = std::chrono::steady_clock::now();
    const std::chrono::milliseconds limit =
        mayAsk ? std::chrono::duration_cast<std::chrono::milliseconds>(kDialogWait) : kPortalNoDialogWait;
    const auto left = [&] {
        const auto spent = std::chrono::steady_clock::now() - started;
        return std::max<std::chrono::milliseconds::rep>(
            1, std::chrono::duration_cast<std::chrono::milliseconds>(limit - spent).count());
    };

    const QString token = nextToken();
    QString path = requestPath(bus, token);
    PortalRequest answer;
    QEventLoop loop;
    QObject::connect(&answer, &PortalRequest::answered, &loop, &QEventLoop::quit);
    const auto listen = [&](const QString& at) {
        bus.connect(kService, at, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"), &answer,
                    SLOT(response(uint, QVariantMap)));
    };
    listen(path);
    // A portal that goes away takes its open request with it.
    bool portalGone = false;
    QDBusServiceWatcher watcher(kService, bus, QDBusServiceWatcher::WatchForUnregistration);
    QObject::connect(&watcher, &QDBusServiceWatcher::serviceUnregistered, &loop, [&] {
        portalGone = true;
        loop.quit();
    });

    QDBusMessage call = QDBusMessage::createMethodCall(kService, kObject, kInterface, QStringLiteral("Screenshot"));
    const QVariantMap options{{QStringLiteral("handle_token"), token},
                              {QStringLiteral("interactive"), false},
                              {QStringLiteral("modal"), false}};
    call << QString() << options;
    const QDBusMessage reply = bus.call(call, QDBus::Block, static_cast<int>(left()));
    if (reply.type() == QDBusMessage::ErrorMessage)
        return "the desktop portal offers no screenshot (" + reply.errorName().toStdString() + ": " +
               reply.errorMessage().toStdString() + ")";
    // An older portal may hand out another path than the one the token implies.
    if (!reply.arguments().isEmpty()) {
        const QString given = reply.arguments().constFirst().value<QDBusObjectPath>().path();
        if (!given.isEmpty() && given != path) {
            path = given;
            listen(path);
        }
    }
    if (!answer.done()) {
        QTimer::singleShot(std::chrono::milliseconds(left()), &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (!answer.done() && portalGone) return "the desktop portal left the session bus before it answered";
    if (!answer.done())
        return "the desktop portal did not answer within " + std::to_string(limit.count()) + " ms" +
               (mayAsk ? "" : " and shows no question to answer");
    if (answer.code() == 1) return "the screenshot was cancelled";
    if (answer.code() != 0) return refused(bus);
    const QUrl uri(answer.results().value(QStringLiteral("uri")).toString());
    const QString file = uri.toLocalFile();
    if (file.isEmpty()) return "the desktop portal gave no picture file";
    picture = QImage(file);
    // The file was made for this request alone (a portal may keep it in the user's pictures).
    QFile::remove(file);
    if (picture.isNull()) return "the picture the desktop portal gave cannot be read (" + file.toStdString() + ")";
    return {};
}

}  // namespace

void toScreenImage(const QImage& picture, int width, int height, Image& out) {
    QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    if (width > 0 && height > 0 && rgb.size() != QSize(width, height))
        rgb = rgb.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    out.width = rgb.width();
    out.height = rgb.height();
    out.pixels.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
    for (int y = 0; y < out.height; ++y) {
        const auto* src = reinterpret_cast<const std::uint32_t*>(rgb.constScanLine(y));
        std::uint32_t* dst = out.pixels.data() + static_cast<std::ptrdiff_t>(y) * out.width;
        for (int x = 0; x < out.width; ++x) dst[x] = src[x] | 0xFF000000u;
    }
}

std::string PortalScreenshot::take(Image& out, int width, int height) {
    QImage picture;
    std::string failure;
    std::unique_ptr<QThread> worker(QThread::create([&] { failure = request(picture); }));
    worker->start();
    worker->wait();
    if (!failure.empty()) return failure;
    toScreenImage(picture, width, height, out);
    return {};
}

}  // namespace tobarin
