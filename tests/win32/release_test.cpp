// The Windows release as a player meets it: the program's icon at the sizes Windows shows, and
// the installer: msiexec puts the game into Program Files with a Start-menu shortcut and an entry
// in the installed programs, the game started from the shortcut keeps its record in the
// player's %APPDATA%, and removing the game leaves nothing behind but that record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "GameWindows.h"
#include "Win32TestWindows.h"
#include "platform/backends/win32/Win32RegionConversion.h"

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

namespace {

namespace fs = std::filesystem;
using tobarin::Rect;
using tobarin::Region;
using win32test::click;
using win32test::shapeOf;

fs::path buildFolder() {
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return fs::path(path).parent_path().parent_path().parent_path();
}

// A folder's name without the separator it may end in.
std::wstring folderName(std::wstring folder) {
    while (folder.size() > 3 && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
    return folder;
}

std::wstring lower(std::wstring text) {
    std::transform(text.begin(), text.end(), text.begin(), [](wchar_t c) { return std::towlower(c); });
    return text;
}

// ---- the icon

#pragma pack(push, 2)
struct GroupIconEntry {  // GRPICONDIRENTRY: an icon image as the group resource lists it
    BYTE width, height, colours, reserved;
    WORD planes, bitCount;
    DWORD bytes;
    WORD id;
};
#pragma pack(pop)

std::optional<std::vector<BYTE>> resource(HMODULE module, LPCWSTR name, LPCWSTR type) {
    HRSRC found = FindResourceW(module, name, type);
    if (!found) return std::nullopt;
    const auto* data = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
    return std::vector<BYTE>(data, data + SizeofResource(module, found));
}

TEST(ReleaseIcon, TheProgramCarriesItsIconAtEverySizeWindowsShows) {
    HMODULE exe = LoadLibraryExW((buildFolder() / "tobarin.exe").c_str(), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_TRUE(exe);
    const auto group = resource(exe, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14));  // RT_GROUP_ICON
    ASSERT_TRUE(group) << "no icon group 1";
    ASSERT_GE(group->size(), 6u);
    WORD count = 0;
    std::memcpy(&count, group->data() + 4, sizeof count);
    ASSERT_EQ(group->size(), 6u + count * sizeof(GroupIconEntry));

    std::set<int> sizes;
    for (WORD i = 0; i < count; ++i) {
        GroupIconEntry entry;
        std::memcpy(&entry, group->data() + 6 + i * sizeof entry, sizeof entry);
        const int size = entry.width == 0 ? 256 : entry.width;
        sizes.insert(size);
        EXPECT_EQ(entry.bitCount, 32) << size << " px is not 32-bit with alpha";
        const auto image = resource(exe, MAKEINTRESOURCEW(entry.id), MAKEINTRESOURCEW(3));  // RT_ICON
        ASSERT_TRUE(image) << size << " px: no image";
        ASSERT_GE(image->size(), 40u);
        if (size == 256) {
            EXPECT_EQ(std::memcmp(image->data(), "\x89PNG\r\n\x1a\n", 8), 0) << "256 px is not stored as PNG";
            continue;
        }
        BITMAPINFOHEADER header;
        std::memcpy(&header, image->data(), sizeof header);
        EXPECT_EQ(header.biWidth, size);
        EXPECT_EQ(header.biHeight, 2 * size);
        EXPECT_EQ(header.biBitCount, 32);
        // Some pixel is see-through (outside the ring), some opaque.
        const BYTE* pixels = image->data() + header.biSize;
        bool clear = false, opaque = false;
        for (int p = 0; p < size * size; ++p) {
            clear = clear || pixels[4 * p + 3] == 0;
            opaque = opaque || pixels[4 * p + 3] == 255;
        }
        EXPECT_TRUE(clear && opaque) << size << " px has no alpha channel worth the name";
    }
    EXPECT_EQ(sizes, (std::set<int>{16, 20, 24, 32, 40, 48, 64, 256}));

    // The system picks the image of the size it asks for.
    for (int size : {20, 40, 256}) {
        HICON icon = static_cast<HICON>(LoadImageW(exe, MAKEINTRESOURCEW(1), IMAGE_ICON, size, size, 0));
        ASSERT_TRUE(icon) << size;
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(icon, &info));
        BITMAP bitmap{};
        GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
        EXPECT_EQ(bitmap.bmWidth, size);
        if (info.hbmColor) DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        DestroyIcon(icon);
    }
    FreeLibrary(exe);
}

// ---- the installer

// Runs a program to its end; its exit status.
std::optional<DWORD> run(std::wstring command, int timeoutMs = 45000) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return std::nullopt;
    std::optional<DWORD> code;
    if (WaitForSingleObject(process.hProcess, static_cast<DWORD>(timeoutMs)) == WAIT_OBJECT_0) {
        DWORD exit = 0;
        GetExitCodeProcess(process.hProcess, &exit);
        code = exit;
    } else {
        TerminateProcess(process.hProcess, 1);
    }
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return code;
}

fs::path knownFolder(int csidl) {
    wchar_t path[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path);
    return path;
}

struct ShortcutTarget {
    std::wstring program, workingFolder;
};

std::optional<ShortcutTarget> readShortcut(const fs::path& link) {
    IShellLinkW* shell = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&shell))))
        return std::nullopt;
    std::optional<ShortcutTarget> out;
    IPersistFile* file = nullptr;
    if (SUCCEEDED(shell->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
        wchar_t program[MAX_PATH] = {}, folder[MAX_PATH] = {};
        if (SUCCEEDED(file->Load(link.c_str(), STGM_READ)) &&
            SUCCEEDED(shell->GetPath(program, MAX_PATH, nullptr, SLGP_RAWPATH)) &&
            SUCCEEDED(shell->GetWorkingDirectory(folder, MAX_PATH)))
            out = ShortcutTarget{program, folder};
        file->Release();
    }
    shell->Release();
    return out;
}

// The key under ...\Uninstall of the installed program with that display name, if any.
std::optional<std::wstring> uninstallEntry(const std::wstring& displayName, std::wstring* version = nullptr) {
    HKEY uninstall = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall", 0,
                      KEY_READ | KEY_WOW64_64KEY, &uninstall) != ERROR_SUCCESS)
        return std::nullopt;
    std::optional<std::wstring> found;
    wchar_t name[256];
    for (DWORD i = 0; !found; ++i) {
        DWORD length = 256;
        if (RegEnumKeyExW(uninstall, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        wchar_t value[256] = {};
        DWORD bytes = sizeof value;
        if (RegGetValueW(uninstall, name, L"DisplayName", RRF_RT_REG_SZ, nullptr, value, &bytes) != ERROR_SUCCESS ||
            displayName != value)
            continue;
        found = name;
        bytes = sizeof value;
        if (version &&
            RegGetValueW(uninstall, name, L"DisplayVersion", RRF_RT_REG_SZ, nullptr, value, &bytes) == ERROR_SUCCESS)
            *version = value;
    }
    RegCloseKey(uninstall);
    return found;
}

// What a folder still holds, for a failure message.
std::string leftIn(const fs::path& folder) {
    std::string names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) names += " " + entry.path().filename().string();
    return names;
}

std::wstring recordValue(const fs::path& file, const wchar_t* key) {
    wchar_t value[64] = {};
    GetPrivateProfileStringW(L"DATA", key, L"(none)", value, 64, file.c_str());
    return value;
}

// The game started as the Start menu starts it, played to one hit, and left with No.
class InstalledGame {
public:
    explicit InstalledGame(const ShortcutTarget& shortcut) {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        std::wstring command = L"\"" + shortcut.program + L"\"";
        started_ = CreateProcessW(shortcut.program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                  shortcut.workingFolder.c_str(), &startup, &process_);
    }
    ~InstalledGame() {
        if (!started_) return;
        TerminateProcess(process_.hProcess, 1);
        CloseHandle(process_.hProcess);
        CloseHandle(process_.hThread);
    }
    bool started() const { return started_; }

    HWND waitForWindow(const std::wstring& caption, const wchar_t* className = nullptr) {
        HWND found = nullptr;
        win32test::pumpUntil([&] { return (found = window(caption, className)) != nullptr; }, 15000);
        return found;
    }
    bool waitForIdle() { return WaitForInputIdle(process_.hProcess, 15000) == 0; }
    std::optional<DWORD> waitForExit() {
        if (WaitForSingleObject(process_.hProcess, 15000) != WAIT_OBJECT_0) return std::nullopt;
        DWORD code = 0;
        GetExitCodeProcess(process_.hProcess, &code);
        return code;
    }

private:
    HWND window(const std::wstring& caption, const wchar_t* className) {
        return win32test::visibleWindowOf(process_.dwProcessId, caption, className);
    }

    bool started_ = false;
    PROCESS_INFORMATION process_{};
};

// A screen point well inside the window's shape.
POINT insideShape(HWND w) { return win32test::insideShape(w, shapeOf(w).value_or(Region{})); }

HWND childWithShape(HWND parent) {
    HWND found = nullptr;
    EnumChildWindows(
        parent,
        [](HWND w, LPARAM p) -> BOOL {
            if (!IsWindowVisible(w) || !shapeOf(w)) return TRUE;
            *reinterpret_cast<HWND*>(p) = w;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// One hit, then No to the question: the game ends, its record saved.
void playOneHitAndLeave(InstalledGame& game) {
    const HWND launcher = game.waitForWindow(L"Form1");
    ASSERT_TRUE(launcher) << "no ring";
    ASSERT_TRUE(game.waitForWindow(L"MakeRGNTalkWindowTitle")) << "no greeting";
    click(insideShape(launcher));
    const HWND screen = game.waitForWindow(L"Form2");
    ASSERT_TRUE(screen) << "no game screen";
    HWND box = nullptr;
    ASSERT_TRUE(win32test::pumpUntil([&] { return (box = childWithShape(screen)) != nullptr; }, 15000));
    ASSERT_TRUE(game.waitForIdle());
    win32test::pumpMessages(50);
    click(insideShape(box));
    const HWND question = game.waitForWindow(L"", L"#32770");
    ASSERT_TRUE(question) << "no question after the strike";
    const HWND no = GetDlgItem(question, IDNO);
    PostMessageW(question, WM_COMMAND, MAKEWPARAM(IDNO, BN_CLICKED), reinterpret_cast<LPARAM>(no));
    EXPECT_EQ(game.waitForExit(), std::optional<DWORD>(0));
}

// The package installed for the test and removed again whatever happens; the player's %APPDATA%
// a folder of the test's own, so the record found there is the one this game wrote.
class ReleaseInstaller : public ::testing::Test {
protected:
    void SetUp() override {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        wchar_t saved[MAX_PATH] = {};
        if (GetEnvironmentVariableW(L"APPDATA", saved, MAX_PATH)) savedAppData_ = saved;
        appData_ = fs::temp_directory_path() / ("tobarin-appdata-" + std::to_string(GetCurrentProcessId()));
        fs::remove_all(appData_);
        fs::create_directories(appData_);
        SetEnvironmentVariableW(L"APPDATA", appData_.c_str());
        installFolder_ = knownFolder(CSIDL_PROGRAM_FILES) / L"Tobarin";
        // A package for every user puts its shortcut in the common Start menu on Windows; Wine's
        // installer puts it in the installing user's.
        shortcuts_ = {knownFolder(CSIDL_COMMON_PROGRAMS) / L"Tobarin.lnk",
                      knownFolder(CSIDL_PROGRAMS) / L"Tobarin.lnk"};
        ASSERT_TRUE(fs::exists(msi_)) << msi_;
        ASSERT_FALSE(uninstallEntry(L"Tobarin")) << "Tobarin is installed already";
    }
    void TearDown() override {
        if (uninstallEntry(L"Tobarin")) run(msiexec(L"/x"));
        std::error_code ec;
        fs::remove_all(installFolder_, ec);
        for (const fs::path& shortcut : shortcuts_) fs::remove(shortcut, ec);
        fs::remove_all(appData_, ec);
        SetEnvironmentVariableW(L"APPDATA", savedAppData_.empty() ? nullptr : savedAppData_.c_str());
        CoUninitialize();
    }

    std::wstring msiexec(const wchar_t* action) const {
        return L"msiexec " + std::wstring(action) + L" \"" + msi_.wstring() + L"\" /qn";
    }

    const fs::path msi_ = buildFolder() / ("tobarin-" TOBARIN_VERSION "-x64.msi");
    // The shortcut in the Start menu, once it is there.
    std::optional<fs::path> shortcut() const {
        for (const fs::path& shortcut : shortcuts_)
            if (fs::exists(shortcut)) return shortcut;
        return std::nullopt;
    }

    fs::path appData_, installFolder_;
    std::vector<fs::path> shortcuts_;
    std::wstring savedAppData_;
};

TEST_F(ReleaseInstaller, InstallsPlaysAndUninstallsLeavingOnlyTheRecord) {
    // Installed: the game and its read-me and licence in Program Files, a shortcut to it in the
    // Start menu, an entry among the installed programs.
    ASSERT_EQ(run(msiexec(L"/i")), std::optional<DWORD>(0));
    for (const wchar_t* file : {L"tobarin.exe", L"README.txt", L"LICENSE.txt"})
        EXPECT_TRUE(fs::is_regular_file(installFolder_ / file)) << file;
    std::wstring version;
    EXPECT_TRUE(uninstallEntry(L"Tobarin", &version)) << "no entry among the installed programs";
    EXPECT_EQ(version, L"" TOBARIN_VERSION);
    const std::optional<fs::path> link = this->shortcut();
    ASSERT_TRUE(link) << "no Start-menu shortcut " << shortcuts_.front();
    const std::optional<ShortcutTarget> shortcut = readShortcut(*link);
    ASSERT_TRUE(shortcut) << "the shortcut " << *link << " cannot be read";
    EXPECT_EQ(lower(shortcut->program), lower((installFolder_ / L"tobarin.exe").wstring()));
    EXPECT_EQ(lower(folderName(shortcut->workingFolder)), lower(installFolder_.wstring()));

    // Played from the shortcut: the hit is saved in the player's folder, not beside the program.
    {
        InstalledGame game(*shortcut);
        ASSERT_TRUE(game.started());
        ASSERT_NO_FATAL_FAILURE(playOneHitAndLeave(game));
    }
    const fs::path record = appData_ / L"tobarin" / L"tobarin.ini";
    EXPECT_TRUE(fs::exists(record)) << "no record in %APPDATA%\\tobarin";
    EXPECT_EQ(recordValue(record, L"HIT"), L"1");
    EXPECT_EQ(recordValue(record, L"MHIT"), L"1");
    EXPECT_FALSE(fs::exists(installFolder_ / L"tobarin.ini")) << "the installed game wrote beside itself";

    // Removed: no program folder, no shortcut, no entry; the record stays for the next install.
    ASSERT_EQ(run(msiexec(L"/x")), std::optional<DWORD>(0));
    EXPECT_FALSE(fs::exists(installFolder_)) << "left behind: " << installFolder_ << leftIn(installFolder_);
    EXPECT_FALSE(this->shortcut()) << "left behind: " << *link;
    EXPECT_FALSE(uninstallEntry(L"Tobarin"));
    EXPECT_EQ(recordValue(record, L"MHIT"), L"1");
}

}  // namespace
