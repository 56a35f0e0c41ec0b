// The real tobarin.exe on the window system, driven as a player would: the ring bottom-left with
// its shape, a click that freezes the screen, a strike on the watermelon, Yes back to the
// launcher, the menu's Exit, and the record the Windows profile functions read back.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "Win32TestWindows.h"
#include "platform/backends/win32/Win32RegionConversion.h"

namespace {

namespace fs = std::filesystem;
using tobarin::Rect;
using tobarin::Region;

fs::path thisProgram() {
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return fs::path(path);
}

// The game's own copy in a folder of its own, where its record file is written.
class Game {
public:
    Game() {
        exe_ = folder_ / "tobarin.exe";
        fs::copy_file(thisProgram().parent_path().parent_path().parent_path() / "tobarin.exe", exe_);
    }
    ~Game() {
        if (process_.hProcess) {
            TerminateProcess(process_.hProcess, 1);
            CloseHandle(process_.hProcess);
            CloseHandle(process_.hThread);
        }
    }

    bool start() {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        std::wstring command = L"\"" + exe_.wstring() + L"\"";
        return CreateProcessW(exe_.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                              folder_.c_str(), &startup, &process_);
    }

    // A visible top-level window of the game with that caption (or class), once it is there.
    HWND waitForWindow(const std::wstring& caption, const wchar_t* className = nullptr) {
        HWND found = nullptr;
        win32test::pumpUntil([&] { return (found = window(caption, className)) != nullptr; }, 10000);
        return found;
    }
    bool waitForNoWindow(const std::wstring& caption) {
        return win32test::pumpUntil([&] { return window(caption, nullptr) == nullptr; }, 10000);
    }

    HWND window(const std::wstring& caption, const wchar_t* className) {
        struct Search {
            DWORD pid;
            const std::wstring* caption;
            const wchar_t* className;
            HWND found;
        } search{process_.dwProcessId, &caption, className, nullptr};
        EnumWindows(
            [](HWND w, LPARAM p) -> BOOL {
                auto& s = *reinterpret_cast<Search*>(p);
                DWORD pid = 0;
                GetWindowThreadProcessId(w, &pid);
                if (pid != s.pid || !IsWindowVisible(w)) return TRUE;
                wchar_t text[128] = {}, cls[64] = {};
                GetWindowTextW(w, text, 128);
                GetClassNameW(w, cls, 64);
                if ((s.className && std::wstring(cls) == s.className) || (!s.className && *s.caption == text)) {
                    s.found = w;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.found;
    }

    std::optional<DWORD> waitForExit() {
        if (WaitForSingleObject(process_.hProcess, 10000) != WAIT_OBJECT_0) return std::nullopt;
        DWORD code = 0;
        GetExitCodeProcess(process_.hProcess, &code);
        return code;
    }

    const fs::path& folder() const { return folder_; }

    // The game has handled everything so far and waits for input: a handler that builds and then
    // moves a window (the attempt's set-up) is over.
    bool waitForIdle() { return WaitForInputIdle(process_.hProcess, 10000) == 0; }

    // Another start of the same program while this one runs: its exit status.
    std::optional<DWORD> startAgain() {
        Game::Process again;
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        std::wstring command = L"\"" + exe_.wstring() + L"\"";
        if (!CreateProcessW(exe_.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, folder_.c_str(),
                            &startup, &again.info))
            return std::nullopt;
        if (WaitForSingleObject(again.info.hProcess, 10000) != WAIT_OBJECT_0) return std::nullopt;
        DWORD code = 0;
        GetExitCodeProcess(again.info.hProcess, &code);
        return code;
    }

private:
    struct Process {
        PROCESS_INFORMATION info{};
        ~Process() {
            if (!info.hProcess) return;
            TerminateProcess(info.hProcess, 1);
            CloseHandle(info.hProcess);
            CloseHandle(info.hThread);
        }
    };

    tobarin::test_support::TempFolder temp_{"tobarin-e2e-"};
    const fs::path& folder_ = temp_.path();
    fs::path exe_;
    PROCESS_INFORMATION process_{};
};

RECT rectOf(HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    return r;
}

std::optional<Region> shapeOf(HWND w) {
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    std::optional<Region> out;
    if (GetWindowRgn(w, region) != ERROR) out = tobarin::fromHrgn(region);
    DeleteObject(region);
    return out;
}

// A screen point well inside the window's shape: the centre of its largest rectangle.
POINT insideShape(HWND w, const Region& shape) {
    Rect best{};
    for (const Rect& r : shape.rects())
        if ((r.right - r.left) * (r.bottom - r.top) > (best.right - best.left) * (best.bottom - best.top)) best = r;
    const RECT place = rectOf(w);
    return POINT{place.left + (best.left + best.right) / 2, place.top + (best.top + best.bottom) / 2};
}

void click(POINT at, bool right = false) {
    SetCursorPos(at.x, at.y);
    win32test::pumpMessages(50);
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_MOUSE;
    in[0].mi.dwFlags = right ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_LEFTDOWN;
    in[1].mi.dwFlags = right ? MOUSEEVENTF_RIGHTUP : MOUSEEVENTF_LEFTUP;
    SendInput(2, in, sizeof(INPUT));
}

void press(std::initializer_list<WORD> keys) {
    for (WORD key : keys) {
        win32test::pressKey(key);
        win32test::pumpMessages(30);
    }
}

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

std::wstring recordValue(const fs::path& file, const wchar_t* key) {
    wchar_t value[64] = {};
    GetPrivateProfileStringW(L"DATA", key, L"(none)", value, 64, file.c_str());
    return value;
}

TEST(TobarinExe, PlaysAHitThenExitsFromTheMenu) {
    Game game;
    ASSERT_TRUE(game.start());

    // The ring: bottom-left on the work area, cut to its outline, with the greeting beside it.
    const HWND launcher = game.waitForWindow(L"Form1");
    ASSERT_TRUE(launcher);
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const RECT ring = rectOf(launcher);
    EXPECT_EQ(ring.left, 0);
    EXPECT_EQ(ring.bottom, work.bottom);
    EXPECT_EQ(ring.right - ring.left, 32);
    const std::optional<Region> ringShape = shapeOf(launcher);
    ASSERT_TRUE(ringShape);
    EXPECT_FALSE(ringShape->contains(16, 16)) << "the ring has a hole";
    EXPECT_NE(WindowFromPoint(POINT{ring.left + 16, ring.top + 16}), launcher);
    EXPECT_TRUE(game.waitForWindow(L"MakeRGNTalkWindowTitle")) << "no greeting";

    // A second start leaves this game to run and ends at once.
    EXPECT_EQ(game.startAgain(), std::optional<DWORD>(0));
    EXPECT_EQ(game.waitForWindow(L"Form1"), launcher);

    // A click on the ring: the game screen covers the whole screen, the box lies on it.
    click(insideShape(launcher, *ringShape));
    const HWND screen = game.waitForWindow(L"Form2");
    ASSERT_TRUE(screen);
    const RECT full = rectOf(screen);
    EXPECT_EQ(full.left, 0);
    EXPECT_EQ(full.top, 0);
    EXPECT_EQ(full.right, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(full.bottom, GetSystemMetrics(SM_CYSCREEN));
    HWND box = nullptr;
    ASSERT_TRUE(win32test::pumpUntil([&] { return (box = childWithShape(screen)) != nullptr; }));
    // The box is shaped before it is put at its random place: strike only once the set-up is over.
    ASSERT_TRUE(game.waitForIdle());
    win32test::pumpMessages(50);
    const RECT boxPlace = rectOf(box);
    EXPECT_EQ(boxPlace.right - boxPlace.left, 114);
    EXPECT_EQ(boxPlace.bottom - boxPlace.top, 64);

    // A strike inside the outline: the split watermelon where the box lay, then the question.
    click(insideShape(box, *shapeOf(box)));
    const HWND question = game.waitForWindow(L"", L"#32770");
    ASSERT_TRUE(question) << "no question after a hit";
    const RECT revealed = rectOf(screen);
    EXPECT_EQ(revealed.left, boxPlace.left);
    EXPECT_EQ(revealed.top, boxPlace.top);
    EXPECT_EQ(revealed.right - revealed.left, 112);
    EXPECT_TRUE(shapeOf(screen)) << "the revealed watermelon is cut to its outline";
    wchar_t yes[16] = {};
    GetDlgItemTextW(question, IDYES, yes, 16);
    EXPECT_EQ(std::wstring(yes), L"はい");

    // Yes: back to the launcher and its greeting.
    SetForegroundWindow(question);
    win32test::pumpUntil([&] { return GetForegroundWindow() == question; });
    press({VK_RETURN});
    EXPECT_TRUE(game.waitForNoWindow(L"Form2")) << "the game screen stays after Yes";
    EXPECT_TRUE(game.waitForWindow(L"MakeRGNTalkWindowTitle")) << "no greeting after Yes";

    // The menu on a right click; its last entry ends the program.
    click(insideShape(launcher, *ringShape), true);
    ASSERT_TRUE(game.waitForWindow(L"", L"#32768")) << "no menu";
    press({VK_UP, VK_RETURN});
    EXPECT_EQ(game.waitForExit(), std::optional<DWORD>(0));

    // The record beside the program, as the Windows profile functions read it.
    const fs::path record = game.folder() / "tobarin.ini";
    ASSERT_TRUE(fs::exists(record));
    EXPECT_EQ(recordValue(record, L"HIT"), L"1");
    EXPECT_EQ(recordValue(record, L"MHIT"), L"1");
}

}  // namespace
