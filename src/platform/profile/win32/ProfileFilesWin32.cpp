// The settings engine's file operations on Windows: wide (UTF-16) paths through the W functions,
// files opened in binary with FILE_SHARE_DELETE so that a file being read can still be replaced, a
// new file flushed with FlushFileBuffers and put in place with ReplaceFileW (which keeps the old
// file's attributes and access rights) or MoveFileExW, and a named mutex per settings file as the
// writers' lock. Windows has no flush of a folder; MOVEFILE_WRITE_THROUGH stands for it.
//
// This unit includes <windows.h> and so must never see the engine's own GetPrivateProfileStringA
// and WritePrivateProfileStringA, which have the same names as the kernel's.
#include "platform/profile/ProfileFiles.h"

#include <windows.h>
#include <winioctl.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <vector>

namespace tobarin::profile_files {

namespace {

HANDLE Native(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }
std::intptr_t Stored(HANDLE handle) { return reinterpret_cast<std::intptr_t>(handle); }

std::wstring Wide(const std::string& text) {
    if (text.empty()) return {};
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
    return wide;
}

std::string Narrow(const std::wstring& text) {
    if (text.empty()) return {};
    const int n =
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), n, nullptr, nullptr);
    return narrow;
}

FileError ErrorOf(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
            return FileError::NotFound;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_WRITE_PROTECT:
            return FileError::Denied;
        default:
            return FileError::Other;
    }
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

std::string NameOf(const std::string& path) {
    std::size_t cut = path.find_last_of("\\/");
    if (cut == std::string::npos && path.size() >= 2 && path[1] == ':') cut = 1;
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// As many links as the system follows in one path before it gives up.
constexpr int kMostLinksFollowed = 63;

// The path of the file or folder path names once every link on the way is followed; empty, with
// error set, when there is nothing there.
std::string FinalPath(const std::string& path, DWORD& error) {
    const HANDLE handle = ::CreateFileW(Wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = ::GetLastError();
        return {};
    }
    std::wstring final(MAX_PATH, L'\0');
    DWORD n = ::GetFinalPathNameByHandleW(handle, final.data(), static_cast<DWORD>(final.size()), FILE_NAME_NORMALIZED);
    if (n >= final.size()) {
        final.resize(n);
        n = ::GetFinalPathNameByHandleW(handle, final.data(), static_cast<DWORD>(final.size()), FILE_NAME_NORMALIZED);
    }
    error = ::GetLastError();
    ::CloseHandle(handle);
    if (n == 0 || n >= final.size()) return {};
    final.resize(n);
    // "\\?\C:\..." names a drive path; "\\?\UNC\server\..." a share.
    if (final.rfind(L"\\\\?\\UNC\\", 0) == 0) final = L"\\\\" + final.substr(8);
    else if (final.rfind(L"\\\\?\\", 0) == 0) final = final.substr(4);
    return Narrow(final);
}

// What the symbolic link at path points to, made whole against the link's folder when it is
// relative; empty when path is no symbolic link.
std::string LinkTarget(const std::string& path) {
    const HANDLE handle =
        ::CreateFileW(Wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return {};
    std::vector<unsigned char> data(16 * 1024);  // the largest reparse data there is
    DWORD got = 0;
    const BOOL read = ::DeviceIoControl(handle, FSCTL_GET_REPARSE_POINT, nullptr, 0, data.data(),
                                        static_cast<DWORD>(data.size()), &got, nullptr);
    ::CloseHandle(handle);
    // A symbolic link's reparse data: its tag (4 bytes), the data's length and a reserved word,
    // the offset and length in bytes of the substitute name and of the name to print, flags (4
    // bytes), then the names.
    constexpr std::size_t kNames = 20;
    if (!read || got < kNames) return {};
    const auto word = [&](std::size_t at) {
        WORD value = 0;
        std::memcpy(&value, data.data() + at, sizeof value);
        return static_cast<std::size_t>(value);
    };
    DWORD tag = 0;
    ULONG flags = 0;
    std::memcpy(&tag, data.data(), sizeof tag);
    std::memcpy(&flags, data.data() + 16, sizeof flags);
    if (tag != IO_REPARSE_TAG_SYMLINK) return {};
    const auto name = [&](std::size_t offsetAt) {
        const std::size_t offset = word(offsetAt);
        const std::size_t length = word(offsetAt + 2);
        if (kNames + offset + length > got) return std::wstring();
        std::wstring text(length / sizeof(wchar_t), L'\0');
        std::memcpy(text.data(), data.data() + kNames + offset, text.size() * sizeof(wchar_t));
        return text;
    };
    // The substitute name is the path the system follows, behind the object manager's "\??\"
    // ("\??\UNC\" for a share) when it is absolute; the name to print stands in for it.
    std::wstring target = name(8);
    if (target.rfind(L"\\??\\UNC\\", 0) == 0) target = L"\\\\" + target.substr(8);
    else if (target.rfind(L"\\??\\", 0) == 0) target = target.substr(4);
    if (target.empty()) target = name(12);
    if (target.empty()) return {};
    if ((flags & SYMLINK_FLAG_RELATIVE) != 0) return joinPath(folderOf(path), Narrow(target));
    return Narrow(target);
}

}  // namespace

File File::open(const std::string& path, bool forWriting, FileError& error) {
    File file;
    const std::wstring wide = Wide(path);
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        error = ErrorOf(::GetLastError());
        return file;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        error = FileError::NotAFile;
        return file;
    }
    // A read-only file is refused for writing, as the kernel's profile functions refuse it (the
    // attribute holds for administrators too, so it is looked at rather than left to the open).
    if (forWriting && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        error = FileError::Denied;
        return file;
    }
    constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    const HANDLE handle =
        ::CreateFileW(wide.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = ErrorOf(::GetLastError());
        return file;
    }
    file.handle_ = Stored(handle);
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
        error = FileError::NotAFile;
        file.close();
        return file;
    }
    // The file's access list is the system's to judge: a disk file, and only that, is opened once
    // with write access (nothing is written) to learn whether a save may replace it.
    if (forWriting) {
        const HANDLE probe = ::CreateFileW(wide.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (probe == INVALID_HANDLE_VALUE) {
            error = ErrorOf(::GetLastError());
            file.close();
            return file;
        }
        ::CloseHandle(probe);
    }
    error = FileError::None;
    return file;
}

std::int64_t File::readAt(std::uint64_t offset, void* data, std::size_t size) const {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    const DWORD want = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
    DWORD got = 0;
    if (!::ReadFile(Native(handle_), data, want, &got, &at)) {
        return ::GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
    }
    return static_cast<std::int64_t>(got);
}

std::int64_t File::size() const {
    LARGE_INTEGER size{};
    return ::GetFileSizeEx(Native(handle_), &size) ? static_cast<std::int64_t>(size.QuadPart) : -1;
}

void File::close() {
    if (handle_ != kNone) ::CloseHandle(Native(handle_));
    handle_ = kNone;
}

bool Replacement::create(const std::string& target) {
    discard();
    target_ = target;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp_ =
            newLeftoverPath(target, ::GetTickCount64() ^ (static_cast<std::uint64_t>(::GetCurrentProcessId()) << 32));
        const HANDLE handle = ::CreateFileW(Wide(temp_).c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                            FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            handle_ = Stored(handle);
            failed_ = false;
            return true;
        }
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
    }
    temp_.clear();
    return false;
}

bool Replacement::write(const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (!failed_ && size > 0) {
        const DWORD want = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!::WriteFile(Native(handle_), bytes, want, &written, nullptr) || written == 0) {
            failed_ = true;
        } else {
            bytes += written;
            size -= written;
        }
    }
    return !failed_;
}

bool Replacement::commit(File& old) {
    if (handle_ == -1) return false;
    bool ok = !failed_ && ::FlushFileBuffers(Native(handle_));
    ok = ::CloseHandle(Native(handle_)) && ok;
    handle_ = -1;
    if (ok) {
        const std::wstring target = Wide(target_);
        const std::wstring temp = Wide(temp_);
        const bool hadOld = old.isOpen();
        old.close();
        // ReplaceFileW keeps the old file's attributes and access rights; where it cannot (a file
        // system without them) the plain move still replaces the file in one step.
        ok = (hadOld && ::ReplaceFileW(target.c_str(), temp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                                       nullptr)) ||
             ::MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    }
    if (!ok) {
        discard();
        return false;
    }
    temp_.clear();
    return true;
}

void Replacement::discard() {
    if (handle_ != -1) ::CloseHandle(Native(handle_));
    handle_ = -1;
    if (!temp_.empty()) ::DeleteFileW(Wide(temp_).c_str());
    temp_.clear();
}

WriteLock::WriteLock(const std::string& target) {
    // One mutex per settings file, named after its full path in upper case (Windows paths ignore
    // case), hashed to fit a kernel object's name.
    std::wstring full(MAX_PATH, L'\0');
    const std::wstring wide = Wide(target);
    DWORD n = ::GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (n >= full.size()) {
        full.resize(n);
        n = ::GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    }
    full.resize(n > 0 && n < full.size() ? n : 0);
    if (full.empty()) full = wide;
    std::uint64_t hash = 0xCBF29CE484222325ull;
    for (wchar_t c : full) {
        hash ^= static_cast<std::uint64_t>(::towupper(c));
        hash *= 0x100000001B3ull;
    }
    wchar_t name[64];
    std::swprintf(name, 64, L"Local\\tobarin-settings-%016llx", static_cast<unsigned long long>(hash));
    const HANDLE mutex = ::CreateMutexW(nullptr, FALSE, name);
    if (mutex == nullptr) return;
    const DWORD result = ::WaitForSingleObject(mutex, INFINITE);
    // An abandoned mutex was held by a program that died: the lock is ours all the same.
    if (result != WAIT_OBJECT_0 && result != WAIT_ABANDONED) {
        ::CloseHandle(mutex);
        return;
    }
    handle_ = Stored(mutex);
}

WriteLock::~WriteLock() {
    if (handle_ == -1) return;
    ::ReleaseMutex(Native(handle_));
    ::CloseHandle(Native(handle_));
}

std::string resolveLinks(const std::string& path) {
    DWORD error = ERROR_SUCCESS;
    const std::string final = FinalPath(path, error);
    if (!final.empty()) return final;
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) return path;
    // Nothing at the end of the chain yet: the links are followed one by one, each relative to
    // its own folder, to the path a save is to create.
    std::string current = path;
    for (int hops = 0;; ++hops) {
        // The attributes of a link are its own, not its target's.
        const DWORD attributes = ::GetFileAttributesW(Wide(current).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) break;
        if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 || hops == kMostLinksFollowed) return path;
        const std::string next = LinkTarget(current);
        if (next.empty()) return path;
        current = next;
    }
    if (current == path) return path;
    const std::string folder = FinalPath(folderOf(current), error);
    return folder.empty() ? current : joinPath(folder, NameOf(current));
}

bool mayCreateIn(const std::string& folder, bool orMissing) {
    const std::wstring wide = Wide(folder);
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        if (!orMissing || (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)) return false;
        const std::string parent = folderOf(folder);
        return parent != folder && mayCreateIn(parent, true);
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return false;
    // Opening the folder for adding files lets the system check its access list; it adds nothing.
    const HANDLE handle =
        ::CreateFileW(wide.c_str(), FILE_ADD_FILE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    ::CloseHandle(handle);
    return true;
}

bool isInstalledLocation(const std::string& folder) {
    const auto normal = [](std::wstring path) {
        for (wchar_t& c : path) c = c == L'/' ? L'\\' : static_cast<wchar_t>(::towupper(c));
        while (!path.empty() && path.back() == L'\\') path.pop_back();
        return path;
    };
    const std::wstring here = normal(Wide(folder));
    for (const wchar_t* name : {L"ProgramFiles", L"ProgramFiles(x86)", L"ProgramW6432"}) {
        const wchar_t* value = ::_wgetenv(name);
        if (value == nullptr || *value == L'\0') continue;
        const std::wstring programs = normal(value);
        if (here.compare(0, programs.size(), programs) == 0 &&
            (here.size() == programs.size() || here[programs.size()] == L'\\')) {
            return true;
        }
    }
    return false;
}

bool isLeftoverName(const std::string& targetName, const std::string& name) {
    const std::string prefix = targetName + kLeftoverMark;
    if (!hasLeftoverLetters(name, prefix.size())) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(name[i]) != lower(prefix[i])) return false;
    }
    return true;
}

void removeLeftovers(const std::string& target) {
    const std::string folder = folderOf(target);
    const std::string targetName = NameOf(target);
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW(Wide(joinPath(folder, targetName + kLeftoverMark + "*")).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        const std::string name = Narrow(found.cFileName);
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && isLeftoverName(targetName, name)) {
            ::DeleteFileW(Wide(joinPath(folder, name)).c_str());
        }
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
}

std::string userConfigFolder() {
    const wchar_t* appData = ::_wgetenv(L"APPDATA");
    return appData != nullptr ? Narrow(appData) : std::string();
}

bool makeFolders(const std::string& folder) {
    const std::wstring wide = Wide(folder);
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const std::string parent = folderOf(folder);
    if (parent != folder && !makeFolders(parent)) return false;
    return ::CreateDirectoryW(wide.c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS;
}

std::string folderOf(const std::string& path) {
    std::size_t cut = path.find_last_of("\\/");
    if (cut == std::string::npos) {
        // "C:name" lies in the current folder of drive C.
        return path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) : ".";
    }
    while (cut > 0 && IsSeparator(path[cut - 1])) --cut;
    // The root of a drive keeps its separator ("C:\"), as does a path at the root ("\name").
    if (cut == 0 || (cut == 2 && path[1] == ':')) return path.substr(0, cut + 1);
    return path.substr(0, cut);
}

std::string joinPath(const std::string& folder, const std::string& name) {
    if (folder.empty() || IsSeparator(folder.back()) || (folder.size() == 2 && folder[1] == ':')) return folder + name;
    return folder + '\\' + name;
}

}  // namespace tobarin::profile_files
