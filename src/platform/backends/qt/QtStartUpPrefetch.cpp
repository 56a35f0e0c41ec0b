#include "platform/backends/qt/QtStartUpPrefetch.h"

#include <fontconfig/fontconfig.h>

#include <QDBusConnection>

namespace tobarin {

// fontconfig keeps one configuration for the process, set up by whichever caller comes first
// (atomically; a second caller waits for it or finds it): Qt's font database then starts from it.
QtStartUpPrefetch::QtStartUpPrefetch() : fonts_([] { FcInit(); }) {}

QtStartUpPrefetch::~QtStartUpPrefetch() {
    if (fonts_.joinable()) fonts_.join();
    if (sessionBus_.joinable()) sessionBus_.join();
}

void QtStartUpPrefetch::connectSessionBus() {
    if (sessionBus_.joinable()) return;
    // Qt keeps the process's connection to the bus in its D-Bus thread; asking for it here makes
    // it, and the accessibility bridge later gets the same one.
    sessionBus_ = std::thread([] { (void)QDBusConnection::sessionBus().isConnected(); });
}

}  // namespace tobarin
