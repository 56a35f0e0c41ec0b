// The backend for a Linux desktop (an X server, with or without a window manager).
#pragma once

#include <memory>

#include "platform/backends/Backend.h"

namespace tobarin {

// Connects to the X display named by $DISPLAY. Without one it prints a line saying so to stderr
// and ends the program with status 1. When a game already runs on that display, it asks that game
// to greet again, says so on stderr and ends the program with status 0. argc and argv must
// outlive the backend.
std::unique_ptr<Backend> createDesktopBackend(int& argc, char** argv);

}  // namespace tobarin
