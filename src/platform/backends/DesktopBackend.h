// The backend of the desktop the program is built for: each desktop backend (qt on Linux, win32
// on Windows) defines this function, and the build links exactly one of them.
#pragma once

#include <memory>

#include "platform/backends/Backend.h"

namespace tobarin {

// Connects to the desktop. On Linux: the X display named by "-display NAME" among the arguments,
// else by $DISPLAY; without one it prints a line saying so to stderr and ends the program with
// status 1. When a game already runs on that desktop, it asks that game to greet again and ends
// the program with status 0. argc and argv must outlive the backend.
std::unique_ptr<Backend> createDesktopBackend(int& argc, char** argv);

}  // namespace tobarin
