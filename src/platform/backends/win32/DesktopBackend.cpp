#include "platform/backends/DesktopBackend.h"

#include "platform/backends/win32/Win32Backend.h"

namespace tobarin {

std::unique_ptr<Backend> createDesktopBackend(int& /*argc*/, char** /*argv*/) {
    return std::make_unique<Win32Backend>();
}

}  // namespace tobarin
