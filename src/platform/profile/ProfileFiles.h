// The file-system operations of the settings engine, written once per system: posix/ for Linux and
// the other POSIX systems, win32/ for Windows (wide paths through the W functions). The build picks
// one; nothing above this header knows which. What is the same on both is in ProfileFiles.cpp.
//
// Paths are narrow strings: bytes on POSIX, UTF-8 on Windows. Everything here works on the path it
// is given; the caller decides which path that is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tobarin::profile_files {

enum class FileError {
    None,
    NotFound,  // nothing at the path (or a folder on the way is missing)
    NotAFile,  // a folder, a device, a pipe: never read or replaced
    Denied,    // the user may not read it (or, when asked for, not write it)
    Other,
};

// An open settings file, read by offset, closed on destruction.
class File {
public:
    File() = default;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    ~File() { close(); }

    // Opens the regular file at path for reading; nothing else at a path is ever opened, and nothing
    // is ever opened for writing (a save writes a new file, see Replacement). forWriting also
    // requires that a save may replace it: the user may write it (the read-only attribute on
    // Windows) and the new file can keep its owner. On POSIX a link is followed only as the kernel's
    // protected_symlinks rule allows (see resolveLinks); one that is not opens nothing (NotAFile).
    static File open(const std::string& path, bool forWriting, FileError& error);

    bool isOpen() const { return handle_ != kNone; }
    // Reads up to size bytes from offset. Returns the count, 0 at the end, -1 on a read error.
    std::int64_t readAt(std::uint64_t offset, void* data, std::size_t size) const;
    // The file's size in bytes, or -1 when the system does not say.
    std::int64_t size() const;
    void close();

    std::intptr_t handle() const { return handle_; }

private:
    static constexpr std::intptr_t kNone = -1;
    std::intptr_t handle_ = kNone;
};

// A new file beside a settings file that takes the settings file's place in one step: whoever
// opens the path sees either the old file or the whole new one, even after a kill or a power cut.
// The new file is flushed to the disk before it is put in place. Dropped without commit(), it
// is removed.
class Replacement {
public:
    Replacement() = default;
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;
    ~Replacement() { discard(); }

    // Creates the new file in the folder of target under a name of the game's own (see
    // isLeftoverName), which no one else uses.
    bool create(const std::string& target);
    bool write(const void* data, std::size_t size);
    // Flushes the new file and puts it in place of target. old is the open target (or a closed
    // File when there is none): its owner, group, permissions, attributes and access rights carry
    // over to the new file, and it may be closed here. On failure (an owner that cannot be kept
    // included) the new file is removed and the target untouched.
    bool commit(File& old);
    void discard();

private:
    std::string target_;
    std::string temp_;
    std::intptr_t handle_ = -1;
    bool failed_ = false;
};

// Holds a lock that every writer of the same settings file takes around its read, change and
// replace, so that two programs saving at once never lose each other's change. Readers need none.
// Where no lock can be had (a folder that cannot be opened) the holder goes on without it.
class WriteLock {
public:
    explicit WriteLock(const std::string& target);
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;
    ~WriteLock();

private:
    std::intptr_t handle_ = -1;
};

// The file a path finally names once symbolic links are followed, so that a link stays a link and
// its target is replaced in its own folder; for a link whose target does not exist yet, the path
// of that target. A path that cannot be resolved (a loop of links) comes back as it is. On POSIX a
// link in a sticky folder that anyone may write, owned neither by the running user nor by the
// folder's owner, is not followed (the kernel's protected_symlinks rule, applied whatever the
// system's setting): the path of that link comes back, which nothing opens or replaces.
std::string resolveLinks(const std::string& path);

// Whether a new file could be made in folder, decided without writing anything. orMissing: a folder
// that is not there yet counts when it could be made (makeFolders).
bool mayCreateIn(const std::string& folder, bool orMissing);
// Whether folder lies where programs are installed: under /usr, /opt, /bin or /sbin on POSIX, under
// the Program Files folders on Windows. An installed program keeps no file beside itself.
bool isInstalledLocation(const std::string& folder);

// Whether name (a bare file name) is one the game gives the new files of target's name.
bool isLeftoverName(const std::string& targetName, const std::string& name);
// What follows the settings file's name in the name of a new file: this mark, then random letters.
inline constexpr char kLeftoverMark[] = ".saving-";
// A path for a new file beside target that no earlier call gave; seed is what the system offers
// that differs between processes and over time (a clock, the process id).
std::string newLeftoverPath(const std::string& target, std::uint64_t seed);
// Whether name ends, past its first prefixSize characters, in exactly the random letters of a new
// file's name.
bool hasLeftoverLetters(const std::string& name, std::size_t prefixSize);
// Removes what interrupted saves of target left in its folder; only call it under target's WriteLock.
void removeLeftovers(const std::string& target);

// The user's folder for settings: $XDG_CONFIG_HOME, else ~/.config on POSIX; %APPDATA% on Windows.
// Empty when there is none.
std::string userConfigFolder();
// Creates folder and the folders above it that are missing (for the user's eyes only where the
// system has such a notion). True when the folder exists afterwards.
bool makeFolders(const std::string& folder);
// The folder part of a path ("." for a bare name) and the path of name inside folder.
std::string folderOf(const std::string& path);
std::string joinPath(const std::string& folder, const std::string& name);

}  // namespace tobarin::profile_files
