/*
 * Puts files and folders into states a settings writer may meet, and asks Windows how it then
 * behaves. Access rights are changed by building entries for the current user and setting them as
 * the path's whole list, so what denyWriting took away stays away until allowEverything sets a new
 * list. The probes open real handles instead of reading that list, so they report what is
 * enforced. Failures come back as false, 0, -1 or an empty value; setReadOnly and allowEverything
 * report none.
 */
#include "FileRights.h"

#include "platform/backends/win32/Utf16.h"
#include "platform/backends/win32/Win32Api.h"

#include <aclapi.h>

#include <vector>

namespace win32test {

namespace {

std::wstring Wide(const std::string& path) { return tobarin::toUtf16(path); }

// The current user's security identifier, in a buffer that outlives the calls using it.
std::vector<unsigned char> CurrentUser() {
    std::vector<unsigned char> user(256);
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
    DWORD size = 0;
    // The call fails when the token's data does not fit the buffer, and the caller then gets an
    // empty vector.
    const BOOL ok = ::GetTokenInformation(token, TokenUser, user.data(), static_cast<DWORD>(user.size()), &size);
    ::CloseHandle(token);
    return ok ? user : std::vector<unsigned char>();
}

bool SetAccessList(const std::string& path, EXPLICIT_ACCESSW* entries, ULONG count) {
    PACL acl = nullptr;
    if (::SetEntriesInAclW(count, entries, nullptr, &acl) != ERROR_SUCCESS) return false;
    std::wstring wide = Wide(path);
    // The list was built from no older one, so it holds these entries alone; the PROTECTED flag
    // keeps the parent folder's inheritable entries from being merged into it.
    const DWORD result = ::SetNamedSecurityInfoW(wide.data(), SE_FILE_OBJECT,
                                                 DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                                 nullptr, nullptr, acl, nullptr);
    ::LocalFree(acl);
    return result == ERROR_SUCCESS;
}

// With the SID form, ptstrName carries a SID pointer instead of a name. NO_INHERITANCE limits the
// entry to the path itself: files inside a folder do not get it.
EXPLICIT_ACCESSW Entry(PSID user, DWORD rights, ACCESS_MODE mode) {
    EXPLICIT_ACCESSW entry{};
    entry.grfAccessPermissions = rights;
    entry.grfAccessMode = mode;
    entry.grfInheritance = NO_INHERITANCE;
    entry.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    entry.Trustee.TrusteeType = TRUSTEE_IS_USER;
    entry.Trustee.ptstrName = static_cast<LPWSTR>(user);
    return entry;
}

}  // namespace

void setReadOnly(const std::string& path, bool readOnly) {
    const std::wstring wide = Wide(path);
    // The present attributes are read first so that the others survive: 0x20 becomes 0x21 when set
    // and 0x20 again when cleared. A missing path is left alone.
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    ::SetFileAttributesW(wide.c_str(), readOnly ? (attributes | FILE_ATTRIBUTE_READONLY)
                                                : (attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY)));
}

bool isReadOnly(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesW(Wide(path).c_str());
    // The failure value has every bit set, so without the first test a missing file would count as
    // read-only.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

bool denyWriting(const std::string& path, bool folder) {
    std::vector<unsigned char> user = CurrentUser();
    if (user.empty()) return false;
    PSID sid = reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
    // Folders and files give the same bits different meanings, so each has its own set.
    // FILE_DELETE_CHILD is denied too, as it would let files be deleted through the folder's
    // rights.
    const DWORD denied = folder ? (FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_DELETE_CHILD)
                                : (FILE_WRITE_DATA | FILE_APPEND_DATA | DELETE);
    // GENERIC_ALL includes the denied rights; the deny entry stands ahead of the grant in the list
    // and wins, which leaves reading allowed.
    EXPLICIT_ACCESSW entries[] = {Entry(sid, denied, DENY_ACCESS), Entry(sid, GENERIC_ALL, GRANT_ACCESS)};
    return SetAccessList(path, entries, 2);
}

void allowEverything(const std::string& path) {
    std::vector<unsigned char> user = CurrentUser();
    if (user.empty()) return;
    EXPLICIT_ACCESSW entries[] = {
        Entry(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, GENERIC_ALL, GRANT_ACCESS)};
    SetAccessList(path, entries, 1);
}

bool systemLetsCreateIn(const std::string& folder) {
    const std::wstring probe = Wide(folder + "\\rights-probe.tmp");
    // CREATE_NEW also fails when the probe's name is already taken. Delete-on-close removes the
    // probe with its handle, so nothing is left in the folder.
    const HANDLE handle = ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    ::CloseHandle(handle);
    return true;
}

bool systemLetsWrite(const std::string& file) {
    // OPEN_EXISTING neither creates nor truncates, so the contents stay untouched. A HeldOpen with
    // Sharing::ReadOnly on the same file makes this false as well, whatever the access rights.
    const HANDLE handle =
        ::CreateFileW(Wide(file).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    ::CloseHandle(handle);
    return true;
}

std::uint64_t fileIdentity(const std::string& path) {
    // Asking for no read or write access lets this work on a file another handle refuses to share.
    // FILE_FLAG_BACKUP_SEMANTICS is what allows a folder to be opened.
    const HANDLE handle = ::CreateFileW(Wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return 0;
    BY_HANDLE_FILE_INFORMATION info{};
    const BOOL ok = ::GetFileInformationByHandle(handle, &info);
    ::CloseHandle(handle);
    // Widened before the shift, since the halves are 32 bits each: high 1 and low 2 give
    // 0x100000002.
    return ok ? (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow : 0;
}

int runSelfWith(const std::string& name, const std::string& value) {
    std::wstring self(MAX_PATH, L'\0');
    const DWORD n = ::GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
    // A result equal to the buffer's size means the path was cut off.
    if (n == 0 || n >= self.size()) return -1;
    self.resize(n);
    // The child only lists its tests and exits, so it cannot start further copies of itself. The
    // quotes keep a path with spaces in one piece.
    std::wstring commandLine = L"\"" + self + L"\" --gtest_list_tests";
    const std::wstring wideName = Wide(name);
    ::SetEnvironmentVariableW(wideName.c_str(), Wide(value).c_str());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // The null environment gives the child a copy of ours, so the variable is set before this call
    // and can be removed right after it. Removal also drops a value it had earlier. CreateProcessW
    // may write into the command line, hence the writable buffer.
    const BOOL started = ::CreateProcessW(self.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                          nullptr, &startup, &process);
    ::SetEnvironmentVariableW(wideName.c_str(), nullptr);
    if (!started) return -1;
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(process.hProcess, &code);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return static_cast<int>(code);
}

HeldOpen::HeldOpen(const std::string& path, Sharing sharing) {
    // ReadOnly makes others' attempts to write, delete or rename fail while the handle is open;
    // Everything lets them through.
    const DWORD share =
        sharing == Sharing::ReadOnly ? FILE_SHARE_READ : (FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    handle_ =
        ::CreateFileW(Wide(path).c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

HeldOpen::~HeldOpen() {
    if (isOpen()) ::CloseHandle(handle_);
}

bool HeldOpen::isOpen() const { return handle_ != INVALID_HANDLE_VALUE; }

// Rewinds first, so repeated calls each return the whole file; reading ends at the first chunk of
// zero bytes or on an error. A handle that failed to open gives an empty string.
std::string HeldOpen::text() const {
    std::string text;
    if (!isOpen()) return text;
    ::SetFilePointer(handle_, 0, nullptr, FILE_BEGIN);
    char chunk[4096];
    DWORD got = 0;
    while (::ReadFile(handle_, chunk, sizeof chunk, &got, nullptr) && got > 0) text.append(chunk, got);
    return text;
}

}  // namespace win32test
