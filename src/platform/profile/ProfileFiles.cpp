// The parts of the file operations that are the same on every system; the rest is in posix/ or
// win32/.
#include "platform/profile/ProfileFiles.h"

namespace tobarin::profile_files {

File::File(File&& other) noexcept : handle_(other.handle_) { other.handle_ = kNone; }

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = other.handle_;
        other.handle_ = kNone;
    }
    return *this;
}

}  // namespace tobarin::profile_files
