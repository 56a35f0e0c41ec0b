// The settings engine's file operations on a POSIX file system: positioned reads, a new file made
// durable with fsync and renamed over the old one (then the folder flushed), and an flock on the
// folder as the writers' lock.
#include "platform/profile/ProfileFiles.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tobarin::profile_files {

namespace {

FileError ErrorOf(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            return FileError::NotFound;
        case EACCES:
        case EPERM:
        case EROFS:
        case ETXTBSY:
            return FileError::Denied;
        case EISDIR:
        case ENXIO:
            return FileError::NotAFile;
        default:
            return FileError::Other;
    }
}

int Fd(std::intptr_t handle) { return static_cast<int>(handle); }

// As many links as the system follows in one path before it gives up (ELOOP).
constexpr int kMostLinksFollowed = 40;

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Flushes a folder's entries, which makes a rename in it durable. Some file systems cannot flush a
// folder; the new file is in place all the same, so a failure here changes nothing.
void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Whether a save may put a new file in place of the regular file at path: the user may write it (as
// the kernel answers, read-only file systems and access lists included) and the new file can be
// given the old one's owner, which only root may give to a file of another user.
bool MayReplace(const std::string& path, const struct stat& st) {
    const uid_t user = ::geteuid();
    if (user != 0 && st.st_uid != user) return false;
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

// Whether the link at path, whose own status is link, may be followed: not when it lies in a sticky
// folder that anyone may write and belongs neither to the running user nor to the folder's owner.
bool MayFollow(const std::string& path, const struct stat& link) {
    struct stat folder {};
    if (::stat(folderOf(path).c_str(), &folder) != 0) return false;
    const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    return !shared || link.st_uid == ::geteuid() || link.st_uid == folder.st_uid;
}

}  // namespace

File File::open(const std::string& path, bool forWriting, FileError& error) {
    File file;
    const std::string target = resolveLinks(path);
    // Looked at before anything is opened: opening a device or a FIFO, even for reading, can do
    // something (take a terminal, wake a writer).
    struct stat seen {};
    if (::lstat(target.c_str(), &seen) != 0) {
        error = ErrorOf(errno);
        return file;
    }
    if (!S_ISREG(seen.st_mode)) {
        error = FileError::NotAFile;
        return file;
    }
    const int fd = ::open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = errno == ELOOP ? FileError::NotAFile : ErrorOf(errno);
        return file;
    }
    file.handle_ = fd;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = FileError::Other;
        file.close();
    } else if (!S_ISREG(st.st_mode) || st.st_ino != seen.st_ino || st.st_dev != seen.st_dev) {
        error = FileError::NotAFile;  // swapped for something else in the meantime
        file.close();
    } else if (forWriting && !MayReplace(target, st)) {
        error = FileError::Denied;
        file.close();
    } else {
        error = FileError::None;
    }
    return file;
}

std::int64_t File::readAt(std::uint64_t offset, void* data, std::size_t size) const {
    for (;;) {
        const ssize_t n = ::pread(Fd(handle_), data, size, static_cast<off_t>(offset));
        if (n >= 0) return n;
        if (errno != EINTR) return -1;
    }
}

std::int64_t File::size() const {
    struct stat st {};
    return ::fstat(Fd(handle_), &st) == 0 ? static_cast<std::int64_t>(st.st_size) : -1;
}

void File::close() {
    if (handle_ != kNone) ::close(Fd(handle_));
    handle_ = kNone;
}

bool Replacement::create(const std::string& target) {
    discard();
    target_ = target;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto now = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        temp_ = newLeftoverPath(target, now ^ (static_cast<std::uint64_t>(::getpid()) << 32));
        const int fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            handle_ = fd;
            failed_ = false;
            return true;
        }
        if (errno != EEXIST) break;
    }
    temp_.clear();
    return false;
}

bool Replacement::write(const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (!failed_ && size > 0) {
        const ssize_t n = ::write(Fd(handle_), bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) failed_ = true;
        else {
            bytes += n;
            size -= static_cast<std::size_t>(n);
        }
    }
    return !failed_;
}

bool Replacement::commit(File& old) {
    if (handle_ < 0) return false;
    bool ok = !failed_;
    if (ok && old.isOpen()) {
        // Owner and group first: a change of owner clears the set-user-ID bits that fchmod sets.
        struct stat st {};
        struct stat mine {};
        ok = ::fstat(Fd(old.handle()), &st) == 0 && ::fstat(Fd(handle_), &mine) == 0;
        if (ok && (st.st_uid != mine.st_uid || st.st_gid != mine.st_gid)) {
            ok = ::fchown(Fd(handle_), st.st_uid, st.st_gid) == 0;
        }
        ok = ok && ::fchmod(Fd(handle_), st.st_mode & 07777) == 0;
    }
    ok = ok && ::fsync(Fd(handle_)) == 0;
    ok = ::close(Fd(handle_)) == 0 && ok;
    handle_ = -1;
    ok = ok && ::rename(temp_.c_str(), target_.c_str()) == 0;
    if (!ok) {
        discard();
        return false;
    }
    temp_.clear();
    SyncFolder(folderOf(target_));
    return true;
}

void Replacement::discard() {
    if (handle_ >= 0) ::close(Fd(handle_));
    handle_ = -1;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
}

WriteLock::WriteLock(const std::string& target) {
    // The lock is on the folder, not on the file: the file is replaced by every save, so a lock on
    // it would be held on a file no longer in use by the time the next writer comes.
    const int fd = ::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    int result;
    do {
        result = ::flock(fd, LOCK_EX);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        ::close(fd);
        return;
    }
    handle_ = fd;
}

WriteLock::~WriteLock() {
    if (handle_ >= 0) ::close(Fd(handle_));  // closing releases the lock
}

std::string resolveLinks(const std::string& path) {
    // The links at the end of the path are followed one by one, each relative to its own folder;
    // the folders on the way are left to the kernel, which applies its own rules to them.
    std::string current = path;
    for (int hops = 0;; ++hops) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
        if (hops == kMostLinksFollowed || !MayFollow(current, st)) return current;
        std::string link(static_cast<std::size_t>(PATH_MAX), '\0');
        const ssize_t n = ::readlink(current.c_str(), link.data(), link.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= link.size()) return current;
        link.resize(static_cast<std::size_t>(n));
        current = link[0] == '/' ? link : joinPath(folderOf(current), link);
    }
}

bool mayCreateIn(const std::string& folder, bool orMissing) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0) {
        return S_ISDIR(st.st_mode) && ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
    }
    if (!orMissing || errno != ENOENT) return false;
    const std::string parent = folderOf(folder);
    return parent != folder && mayCreateIn(parent, true);
}

bool isInstalledLocation(const std::string& folder) {
    for (const char* prefix : {"/usr", "/opt", "/bin", "/sbin"}) {
        const std::size_t n = std::strlen(prefix);
        if (folder.compare(0, n, prefix) == 0 && (folder.size() == n || folder[n] == '/')) return true;
    }
    return false;
}

bool isLeftoverName(const std::string& targetName, const std::string& name) {
    const std::string prefix = targetName + kLeftoverMark;
    return name.compare(0, prefix.size(), prefix) == 0 && hasLeftoverLetters(name, prefix.size());
}

void removeLeftovers(const std::string& target) {
    const std::string folder = folderOf(target);
    const std::string targetName = NameOf(target);
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (!isLeftoverName(targetName, name)) continue;
        struct stat st {};
        const std::string path = joinPath(folder, name);
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(path.c_str());
    }
    ::closedir(dir);
}

std::string userConfigFolder() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // Relative values are invalid and ignored.
    if (xdg != nullptr && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return joinPath(home, ".config");
    return {};
}

bool makeFolders(const std::string& folder) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    if (errno != ENOENT) return false;
    const std::string parent = folderOf(folder);
    if (parent != folder && !makeFolders(parent)) return false;
    return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

std::string folderOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    while (slash > 0 && path[slash - 1] == '/') --slash;
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string joinPath(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder.back() == '/') return folder + name;
    return folder + '/' + name;
}

}  // namespace tobarin::profile_files
