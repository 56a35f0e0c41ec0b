// bench_portal_shot N: makes N Screenshot calls to the desktop portal (not interactive), one after
// the other on one session-bus connection, and prints for each the milliseconds from the call to
// the portal's Response, and after it the milliseconds it then takes to read the picture file
// into a QImage (for reference), two numbers a line; the file is removed. The floor of the game's
// set-up in a Wayland session: what the portal alone takes on the same session.
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>
#include <cstdio>
#include <cstdlib>

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kObject = QStringLiteral("/org/freedesktop/portal/desktop");

// Receives the Request object's Response signal.
class Answer final : public QObject {
    Q_OBJECT
public:
    bool done = false;
    uint code = 2;
    QVariantMap results;
signals:
    void arrived();
public slots:
    void response(uint c, const QVariantMap& r) {
        done = true;
        code = c;
        results = r;
        emit arrived();
    }
};

// One call; the milliseconds to its answer, or a negative number, and those of reading the file.
double shot(QDBusConnection& bus, int n, double& loadMs) {
    const QString token = QStringLiteral("bench%1_%2").arg(getpid()).arg(n);
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString path = kObject + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
    Answer answer;
    QEventLoop loop;
    QObject::connect(&answer, &Answer::arrived, &loop, &QEventLoop::quit);
    bus.connect(kService, path, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"), &answer,
                SLOT(response(uint, QVariantMap)));
    QDBusMessage call = QDBusMessage::createMethodCall(
        kService, kObject, QStringLiteral("org.freedesktop.portal.Screenshot"), QStringLiteral("Screenshot"));
    call << QString()
         << QVariantMap{{QStringLiteral("handle_token"), token},
                        {QStringLiteral("interactive"), false},
                        {QStringLiteral("modal"), false}};
    QElapsedTimer clock;
    clock.start();
    const QDBusMessage reply = bus.call(call, QDBus::Block, 10000);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        std::fprintf(stderr, "bench_portal_shot: %s\n", qPrintable(reply.errorMessage()));
        return -1;
    }
    if (!answer.done) {
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    if (!answer.done || answer.code != 0) {
        std::fprintf(stderr, "bench_portal_shot: no picture (response %u)\n", answer.code);
        return -1;
    }
    const QString file = QUrl(answer.results.value(QStringLiteral("uri")).toString()).toLocalFile();
    clock.restart();
    const QImage picture(file);
    loadMs = picture.isNull() ? -1 : static_cast<double>(clock.nsecsElapsed()) / 1e6;
    QFile::remove(file);
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 1;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "bench_portal_shot: no session bus\n");
        return 1;
    }
    for (int i = 0; i < count; ++i) {
        double loadMs = 0;
        const double ms = shot(bus, i, loadMs);
        if (ms < 0) return 1;
        std::printf("%.3f %.3f\n", ms, loadMs);
        std::fflush(stdout);
    }
    return 0;
}

#include "portal_shot.moc"
