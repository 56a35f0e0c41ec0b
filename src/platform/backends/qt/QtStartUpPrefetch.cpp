#include "platform/backends/qt/QtStartUpPrefetch.h"

#include <fontconfig/fontconfig.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include <QDBusConnection>

namespace tobarin {

// fontconfig keeps one configuration for the process, set up by whichever caller comes first
// (atomically; a second caller waits for it or finds it): Qt's font database then starts from it.
QtStartUpPrefetch::QtStartUpPrefetch() : fonts_([] { FcInit(); }) {}

QtStartUpPrefetch::~QtStartUpPrefetch() {
    if (fonts_.joinable()) fonts_.join();
    if (sessionBus_.joinable()) sessionBus_.join();
}

namespace {

// Whether a session bus can be reached without starting one: its address is given, or the
// user's bus socket is where D-Bus looks when it is not. Otherwise D-Bus would fork
// `dbus-launch` to start a bus, which must not happen on a second thread while the first one
// is busy (a child forked in the middle of another thread's work may deadlock before it execs).
bool sessionBusAtHand() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address) return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) return false;
    struct stat bus {};
    return stat((std::string(runtime) + "/bus").c_str(), &bus) == 0 && S_ISSOCK(bus.st_mode);
}

}  // namespace

void QtStartUpPrefetch::connectSessionBus() {
    if (sessionBus_.joinable() || !sessionBusAtHand()) return;
    // Qt keeps the process's connection to the bus in its D-Bus thread; asking for it here makes
    // it, and the accessibility bridge later gets the same one.
    sessionBus_ = std::thread([] { (void)QDBusConnection::sessionBus().isConnected(); });
}

}  // namespace tobarin
