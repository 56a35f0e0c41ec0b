// Puts a changed copy of a settings file in place of the old one so that the file under its name
// is always either the old or the new version, complete, even when the program is killed or the
// machine stops part way.
#pragma once

#include <cstdint>
#include <string>

namespace tobarin {

// The new file is the old one's bytes [0, cut), then insert, then the old bytes from resume on.
struct ProfileEdit {
    std::uint64_t cut = 0;
    std::uint64_t resume = 0;
    std::string insert;
};

// Writes the edited copy of the file open as oldFd (-1 when there is no old file) to a new
// file beside path, flushes it to disk, renames it over path and flushes the directory. The
// new file keeps the old one's permission bits; without an old file they are 0666 less the
// umask. Streams the old file, so its size does not matter. On any failure the new file is
// removed, the old one is untouched and the result is false.
bool ReplaceProfileFile(const std::string& path, int oldFd, const ProfileEdit& edit);

}  // namespace tobarin
