#include "platform/profile/ProfileReplace.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tobarin {

namespace {

constexpr std::size_t kCopyChunk = 64 * 1024;

std::uint64_t Mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// A name beside path that no one else uses: path, a dot and six random letters or digits,
// created exclusively so that two writers never share one.
int CreateTemporaryBeside(const std::string& path, std::string& tempPath) {
    static std::atomic<std::uint64_t> counter{0};
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto now = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        std::uint64_t bits = Mix(now ^ (static_cast<std::uint64_t>(::getpid()) << 32) ^ Mix(counter++));
        tempPath = path + '.';
        for (int i = 0; i < 6; ++i, bits /= 62) tempPath.push_back(kLetters[bits % 62]);
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Copies the old file's bytes from offset `from` up to `to` (to the end when to is null);
// a file that ends before `to` fails the copy.
bool CopyRange(int from_fd, std::uint64_t from, const std::uint64_t* to, int out, std::vector<char>& buffer) {
    std::uint64_t offset = from;
    for (;;) {
        std::size_t want = buffer.size();
        if (to != nullptr) {
            if (offset >= *to) return true;
            if (*to - offset < want) want = static_cast<std::size_t>(*to - offset);
        }
        const ssize_t n = ::pread(from_fd, buffer.data(), want, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return to == nullptr;
        if (!WriteAll(out, buffer.data(), static_cast<std::size_t>(n))) return false;
        offset += static_cast<std::uint64_t>(n);
    }
}

bool WriteEditedCopy(int oldFd, const ProfileEdit& edit, int out) {
    if (oldFd >= 0) {
        struct stat old {};
        if (::fstat(oldFd, &old) != 0 || ::fchmod(out, old.st_mode & 07777) != 0) return false;
    }
    std::vector<char> buffer(kCopyChunk);
    if (oldFd >= 0 && !CopyRange(oldFd, 0, &edit.cut, out, buffer)) return false;
    if (!WriteAll(out, edit.insert.data(), edit.insert.size())) return false;
    if (oldFd >= 0 && !CopyRange(oldFd, edit.resume, nullptr, out, buffer)) return false;
    return ::fsync(out) == 0;
}

// Makes the rename itself durable. Some file systems cannot flush a directory; the new file is
// in place all the same, so a failure here changes nothing for the caller.
void SyncDirectoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

bool ReplaceProfileFile(const std::string& path, int oldFd, const ProfileEdit& edit) {
    std::string tempPath;
    const int out = CreateTemporaryBeside(path, tempPath);
    if (out < 0) return false;
    bool ok = WriteEditedCopy(oldFd, edit, out);
    ok = ::close(out) == 0 && ok;
    ok = ok && ::rename(tempPath.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(tempPath.c_str());
        return false;
    }
    SyncDirectoryOf(path);
    return true;
}

}  // namespace tobarin
