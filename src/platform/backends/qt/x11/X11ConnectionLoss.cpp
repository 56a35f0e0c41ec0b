#include "platform/backends/qt/x11/X11ConnectionLoss.h"

#include <X11/Xlib.h>
#include <xcb/xcb.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace tobarin {

namespace {

int lostConnectionHandler(Display*) { leaveForLostDisplay(); }

}  // namespace

void leaveForLostDisplay() {
    static std::atomic_flag said = ATOMIC_FLAG_INIT;
    if (!said.test_and_set()) {
        static const char line[] = "tobarin: lost the connection to the X display\n";
        // write(), not stdio: this may run on any thread, and from inside Xlib.
        [[maybe_unused]] const ssize_t n = write(STDERR_FILENO, line, sizeof line - 1);
    }
    _exit(1);
}

void installLostDisplayHandler() { XSetIOErrorHandler(lostConnectionHandler); }

bool connectionBroken(xcb_connection_t* connection) {
    return connection != nullptr && xcb_connection_has_error(connection) != 0;
}

}  // namespace tobarin
