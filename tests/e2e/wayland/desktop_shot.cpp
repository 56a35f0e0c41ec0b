// The tests' own screenshot of a GNOME or KDE Wayland session, taken as the desktop's own tools
// take it, with the pointer left out:
//   desktop_shot gnome <file.png>   org.gnome.Shell.Screenshot, under the name GNOME lets call it
//   desktop_shot kwin <file.png>    org.kde.KWin.ScreenShot2 (this program's desktop entry names it)
//   desktop_shot gnome-keys <keysym>...   presses and releases each key through mutter's remote
//                                   desktop (its session lives as long as the connection)
// Exit 0 when the file was written.
#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QFile>
#include <QImage>
#include <QVariantMap>
#include <cstdio>

namespace {

// Returns the exit status 1, so that callers can report and leave in one statement.
int fail(const QString& why) {
    std::fprintf(stderr, "desktop_shot: %s\n", qPrintable(why));
    return 1;
}

// The shell writes the file itself, so no pixels pass through here. The name must be taken on the
// same connection that sends the call, as the shell checks the sender.
int gnome(QDBusConnection& bus, const QString& file) {
    // gnome-shell serves its screenshots to a few well-known names only.
    if (bus.interface()->registerService(QStringLiteral("org.gnome.Screenshot")).value() !=
        QDBusConnectionInterface::ServiceRegistered)
        return fail(QStringLiteral("the name org.gnome.Screenshot is taken"));
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.gnome.Shell.Screenshot"), QStringLiteral("/org/gnome/Shell/Screenshot"),
        QStringLiteral("org.gnome.Shell.Screenshot"), QStringLiteral("Screenshot"));
    // The arguments are include_cursor, flash and the file name, so neither the pointer nor the
    // flash effect is wanted.
    call << false << false << file;
    const QDBusMessage reply = bus.call(call, QDBus::Block, 20000);
    if (reply.type() == QDBusMessage::ErrorMessage) return fail(reply.errorMessage());
    // The call can succeed on the bus while the shell reports failure in its first result, so both
    // are checked.
    if (reply.arguments().isEmpty() || !reply.arguments().constFirst().toBool())
        return fail(QStringLiteral("gnome-shell took no screenshot"));
    return 0;
}

// Serves as the service name, as the manager's interface and, with ".Session" added, as the
// interface of a session.
const QString kRemoteDesktop = QStringLiteral("org.gnome.Mutter.RemoteDesktop");
const QString kRemoteDesktopPath = QStringLiteral("/org/gnome/Mutter/RemoteDesktop");

// Chooses the interface from the path: the fixed manager path gets the manager's, any other path
// is taken for a session. sessionBus() returns the same shared connection each time, so the
// session made by one call is still there for the next.
QDBusMessage remote(const QString& path, const QString& method, const QVariantList& args = {}) {
    const QString interface = path == kRemoteDesktopPath ? kRemoteDesktop : kRemoteDesktop + QStringLiteral(".Session");
    QDBusMessage call = QDBusMessage::createMethodCall(kRemoteDesktop, path, interface, method);
    call.setArguments(args);
    return QDBusConnection::sessionBus().call(call, QDBus::Block, 20000);
}

// Creates a session, starts it, sends the keys and stops it. The first error reply ends the run,
// and a session left open then goes away with the connection when the program exits.
int gnomeKeys(const QStringList& keysyms) {
    const QDBusMessage created = remote(kRemoteDesktopPath, QStringLiteral("CreateSession"));
    if (created.type() == QDBusMessage::ErrorMessage) return fail(created.errorMessage());
    const QString session = created.arguments().constFirst().value<QDBusObjectPath>().path();
    if (const QDBusMessage r = remote(session, QStringLiteral("Start")); r.type() == QDBusMessage::ErrorMessage)
        return fail(r.errorMessage());
    for (const QString& keysym : keysyms) {
        // Keys are numbers here, not names. Base 0 accepts both hexadecimal and decimal, so 0xff0d
        // and 65293 are both Return.
        const uint key = keysym.toUInt(nullptr, 0);
        for (const bool down : {true, false}) {
            const QDBusMessage r = remote(session, QStringLiteral("NotifyKeyboardKeysym"), {key, down});
            if (r.type() == QDBusMessage::ErrorMessage) return fail(r.errorMessage());
        }
    }
    remote(session, QStringLiteral("Stop"));
    return 0;
}

// KWin sends the raw pixels through a pipe and describes them in its reply, so the picture is put
// together from both.
int kwin(QDBusConnection& bus, const QString& file) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return fail(QStringLiteral("no pipe"));
    QDBusMessage call =
        QDBusMessage::createMethodCall(QStringLiteral("org.kde.KWin"), QStringLiteral("/org/kde/KWin/ScreenShot2"),
                                       QStringLiteral("org.kde.KWin.ScreenShot2"), QStringLiteral("CaptureWorkspace"));
    call << QVariantMap{{QStringLiteral("include-cursor"), false}}
         << QVariant::fromValue(QDBusUnixFileDescriptor(ends[1]));
    // QDBusUnixFileDescriptor holds a duplicate, so our own write end can be closed at once.
    close(ends[1]);
    const QDBusMessage reply = bus.call(call, QDBus::Block, 20000);
    // Drops the message and with it the duplicated write end. While this process held one,
    // readAll() below would never see the end of the pipe.
    call = QDBusMessage();
    if (reply.type() == QDBusMessage::ErrorMessage) return fail(reply.errorMessage());
    const QVariantMap results = qdbus_cast<QVariantMap>(reply.arguments().constFirst());
    QFile in;
    if (!in.open(ends[0], QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) return fail(QStringLiteral("no read"));
    const QByteArray data = in.readAll();
    const int w = results.value(QStringLiteral("width")).toInt(), h = results.value(QStringLiteral("height")).toInt();
    const int stride = results.value(QStringLiteral("stride")).toInt();
    const auto format = static_cast<QImage::Format>(results.value(QStringLiteral("format")).toInt());
    // Makes sure the data covers each row before QImage reads it: 1080 rows with a stride of 7680
    // need 8294400 bytes. The product is taken as qsizetype so that it does not overflow an int.
    if (w <= 0 || h <= 0 || data.size() < qsizetype(stride) * h) return fail(QStringLiteral("a short picture"));
    // The image borrows the bytes without copying them, so data has to live until the picture is
    // saved.
    const QImage picture(reinterpret_cast<const uchar*>(data.constData()), w, h, stride, format);
    return picture.save(file) ? 0 : fail(QStringLiteral("cannot write ") + file);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Each mode needs at least one argument after its name, a file or a keysym.
    if (argc < 3) return fail(QStringLiteral("usage: desktop_shot gnome|kwin <file.png> | gnome-keys <keysym>..."));
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return fail(QStringLiteral("no session bus"));
    const QString which = QString::fromLocal8Bit(argv[1]);
    if (which == QStringLiteral("gnome-keys")) return gnomeKeys(app.arguments().mid(2));
    const QString file = QString::fromLocal8Bit(argv[2]);
    // Any mode other than gnome and gnome-keys ends up at KWin.
    return which == QStringLiteral("gnome") ? gnome(bus, file) : kwin(bus, file);
}
