#include "platform/backends/DesktopBackend.h"

#include <cstdlib>

#include "platform/backends/win32/Win32Backend.h"

namespace tobarin {

std::unique_ptr<Backend> createDesktopBackend(int& /*argc*/, char** /*argv*/) {
    // One game per session: the name exists while a game runs; a later start asks that game to
    // greet again and ends. The handle stays open for the life of the process.
    CreateMutexW(nullptr, FALSE, L"Local\\Tobarin.Game");
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        Win32Backend::askRunningGameToGreet();
        std::exit(0);
    }
    return std::make_unique<Win32Backend>();
}

}  // namespace tobarin
