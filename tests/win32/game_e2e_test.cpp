// The real tobarin.exe on the window system, driven as a player would: the ring bottom-left with
// its shape, a click that freezes the screen, a hint, a strike on the watermelon, Yes back to the
// launcher, the menu's Exit, and the record the Windows profile functions read back; at each
// screen scale a Wine prefix can be set to (tools/test-windows.sh runs one prefix per scale).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "GameWindows.h"
#include "Win32TestWindows.h"
#include "platform/backends/win32/Win32DeviceScale.h"
#include "platform/backends/win32/Win32RegionConversion.h"
#include "platform/backends/win32/Win32ScreenCapture.h"
#include "rgn/mod_RGN_Data.h"

namespace {

namespace fs = std::filesystem;
using tobarin::Rect;
using tobarin::Region;
using win32test::click;
using win32test::insideShape;
using win32test::shapeOf;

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
        return CreateProcessW(exe_.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, folder_.c_str(),
                              &startup, &process_);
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
        return win32test::visibleWindowOf(process_.dwProcessId, caption, className);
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

// The stored shape of a picture (0 whole watermelon, 1 split, 2 ring), grown by the factor.
Region storedShape(int index, int scale) {
    const auto& record = tobarin::mod_RGN_Data::StoredPictureShapes().at(static_cast<std::size_t>(index));
    return Region::fromRgnData(record.inUse()).value_or(Region{}).scaled(scale);
}

// An outline of the game's pixels: every coordinate a whole multiple of the factor.
bool wholeBlocks(const Region& shape, int s) {
    for (const Rect& r : shape.rects())
        if (r.left % s || r.top % s || r.right % s || r.bottom % s) return false;
    return true;
}

std::string describe(const Region& region) {
    std::string out;
    for (const Rect& r : region.rects())
        out += std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) + "," +
               std::to_string(r.bottom) + " ";
    return out;
}

// With TOBARIN_E2E_SHOTS set to a folder: the screen as a 24-bit BMP there, to look at.
void saveShotIfAsked(const tobarin::Image& screen, const std::string& name) {
    const char* folder = std::getenv("TOBARIN_E2E_SHOTS");
    if (!folder || !*folder) return;
    const std::string dpi = std::to_string(tobarin::primaryMonitorDpi());
    std::FILE* file = std::fopen((std::string(folder) + "/" + name + "_dpi" + dpi + ".bmp").c_str(), "wb");
    if (!file) return;
    const int rowBytes = (screen.width * 3 + 3) & ~3;
    const std::uint32_t pixelBytes = static_cast<std::uint32_t>(rowBytes) * static_cast<std::uint32_t>(screen.height);
    BITMAPFILEHEADER header{};
    header.bfType = 0x4D42;
    header.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
    header.bfSize = header.bfOffBits + pixelBytes;
    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = screen.width;
    info.biHeight = -screen.height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    std::fwrite(&header, sizeof header, 1, file);
    std::fwrite(&info, sizeof info, 1, file);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(rowBytes));
    for (int y = 0; y < screen.height; ++y) {
        for (int x = 0; x < screen.width; ++x) {
            const std::uint32_t p = screen.at(x, y);
            row[static_cast<std::size_t>(x) * 3] = static_cast<std::uint8_t>(p);
            row[static_cast<std::size_t>(x) * 3 + 1] = static_cast<std::uint8_t>(p >> 8);
            row[static_cast<std::size_t>(x) * 3 + 2] = static_cast<std::uint8_t>(p >> 16);
        }
        std::fwrite(row.data(), 1, row.size(), file);
    }
    std::fclose(file);
}

bool isInk(std::uint32_t p) { return (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3 < 200; }

// What a balloon shows, from a picture of the screen: the rows of its text (pixels clearly darker
// than the white face, between the two ends, outlines excluded), and whether the text is drawn at
// the device pixels (two neighbours inside one block of the game's pixel differ somewhere).
struct BalloonText {
    int first = -1, last = -1;
    bool atDevicePixels = false;
};

BalloonText balloonText(const tobarin::Image& screen, const RECT& place, int s) {
    BalloonText text;
    for (int y = 2 * s; y < 15 * s; ++y)
        for (int x = 9 * s; x < place.right - place.left - 8 * s; ++x) {
            const std::uint32_t p = screen.at(place.left + x, place.top + y);
            if (isInk(p)) {
                if (text.first < 0) text.first = y;
                text.last = y;
            }
            if ((x % s && p != screen.at(place.left + x - 1, place.top + y)) ||
                (y % s && p != screen.at(place.left + x, place.top + y - 1)))
                text.atDevicePixels = true;
        }
    return text;
}

// A balloon (greeting or hint) at the factor: 18 pixels high times it on the ring's top right,
// its outline filling its window (row 0 of the game's pixels outside, as at 100 %), its outline
// box as wide and as high, the text inside both at the scaled size and, when scaled, at the
// screen's pixels.
void expectWholeBalloon(HWND balloon, const RECT& ring, int s, const char* name) {
    const RECT place = rectOf(balloon);
    const int width = place.right - place.left, height = place.bottom - place.top;
    EXPECT_EQ(height, 18 * s) << name;
    EXPECT_EQ(place.left, 32 * s) << name;
    EXPECT_EQ(place.bottom, ring.top) << name;
    const std::optional<Region> shape = shapeOf(balloon);
    ASSERT_TRUE(shape) << name;
    EXPECT_EQ(shape->bounds(), (Rect{0, s, width, height})) << name << ": " << describe(*shape);
    EXPECT_TRUE(wholeBlocks(*shape, s)) << name << ": " << describe(*shape);
    const HWND box = childWithShape(balloon);
    ASSERT_TRUE(box) << name << ": no outline box";
    const Region line = shapeOf(box).value_or(Region{});
    EXPECT_EQ(line.bounds().right, width) << name << ": the outline's right end is cut";
    EXPECT_EQ(line.bounds().bottom, height) << name << ": the outline's tail is cut";
    EXPECT_TRUE(wholeBlocks(line, s)) << name;
    // A balloon just shown may not be painted yet.
    BalloonText text;
    win32test::pumpUntil([&] {
        const tobarin::Picture screen = tobarin::captureScreen();
        if (!screen) return false;
        text = balloonText(*screen, place, s);
        return text.first >= 3 * s && text.last < 14 * s && (s == 1 || text.atDevicePixels);
    });
    ASSERT_GE(text.first, 0) << name << ": no text in the balloon";
    EXPECT_GE(text.first, 3 * s) << name << ": the text touches the top outline";
    EXPECT_LT(text.last, 14 * s) << name << ": the text touches the bottom outline";
    EXPECT_GE(text.last - text.first + 1, 9 * s) << name << ": the text is not at the scaled size";
    if (s > 1) {
        EXPECT_TRUE(text.atDevicePixels) << name << ": the text is the unscaled one in blocks";
    }
    if (const tobarin::Picture screen = tobarin::captureScreen()) saveShotIfAsked(*screen, name);
}

// Whether the area shows the same pixels in both pictures of the screen.
bool sameArea(const tobarin::Image& a, const tobarin::Image& b, const RECT& area) {
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            if (a.at(x, y) != b.at(x, y)) return false;
    return true;
}

// A screen scale a Wine prefix is set to (LogPixels) and the factor the game draws at there.
struct WineDpi {
    const char* name;
    int dpi, scale;
};
// The case's name in test listings (the bytes of the value would change from build to build).
void PrintTo(const WineDpi& c, std::ostream* out) { *out << c.name; }

class TobarinExe : public ::testing::TestWithParam<WineDpi> {
protected:
    void SetUp() override {
        // Device pixels, as the game's: an unaware test would get the screen scaled to 96 DPI.
        tobarin::becomePerMonitorDpiAware();
        const int dpi = tobarin::primaryMonitorDpi();
        // tools/test-windows-scales.sh names the scale it set: that case must run.
        const char* set = std::getenv("TOBARIN_WINE_DPI");
        if (set && std::atoi(set) == GetParam().dpi && dpi != GetParam().dpi)
            FAIL() << "the Wine prefix was set to " << set << " dpi, but the screen is at " << dpi;
        if (dpi != GetParam().dpi)
            GTEST_SKIP() << "the screen is at " << dpi
                         << " dpi; tools/test-windows.sh runs this case in a Wine prefix at " << GetParam().dpi;
    }
};

TEST_P(TobarinExe, PlaysAHitThenExitsFromTheMenu) {
    const int s = GetParam().scale;
    const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
    // Fine detail on the desktop: single device pixels at odd places, which a snapshot at the
    // game's pixels would lose.
    win32test::PaintedWindow dot1({screenW - 301, 301, screenW - 300, 302}, 0xFF2020);
    win32test::PaintedWindow dot2({screenW - 299, 303, screenW - 298, 304}, 0xFF2020);
    Game game;
    ASSERT_TRUE(game.start());

    // The ring: bottom-left on the work area, cut to the stored outline grown by the factor, with
    // the greeting beside it.
    const HWND launcher = game.waitForWindow(L"Form1");
    ASSERT_TRUE(launcher);
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const RECT ring = rectOf(launcher);
    EXPECT_EQ(ring.left, 0);
    EXPECT_EQ(ring.bottom, work.bottom / s * s);
    EXPECT_EQ(ring.right - ring.left, 32 * s);
    EXPECT_EQ(ring.bottom - ring.top, 32 * s);
    const std::optional<Region> ringShape = shapeOf(launcher);
    ASSERT_TRUE(ringShape);
    EXPECT_EQ(*ringShape, storedShape(tobarin::mod_RGN_Data::PIC_RING, s)) << describe(*ringShape);
    EXPECT_NE(WindowFromPoint(POINT{ring.left + 16 * s, ring.top + 16 * s}), launcher) << "the ring has no hole";
    const HWND greeting = game.waitForWindow(L"MakeRGNTalkWindowTitle");
    ASSERT_TRUE(greeting) << "no greeting";
    expectWholeBalloon(greeting, ring, s, "greeting");

    // A second start leaves this game to run and ends at once.
    EXPECT_EQ(game.startAgain(), std::optional<DWORD>(0));
    EXPECT_EQ(game.waitForWindow(L"Form1"), launcher);

    // A click on the ring: the game screen covers the whole screen, the box lies on it.
    const tobarin::Picture before = tobarin::captureScreen();
    ASSERT_TRUE(before);
    click(insideShape(launcher, *ringShape));
    const HWND screen = game.waitForWindow(L"Form2");
    ASSERT_TRUE(screen);
    const RECT full = rectOf(screen);
    EXPECT_EQ(full.left, 0);
    EXPECT_EQ(full.top, 0);
    EXPECT_EQ(full.right, screenW / s * s);
    EXPECT_EQ(full.bottom, screenH / s * s);
    HWND box = nullptr;
    ASSERT_TRUE(win32test::pumpUntil([&] { return (box = childWithShape(screen)) != nullptr; }));
    // The box is shaped before it is put at its random place: strike only once the set-up is over.
    ASSERT_TRUE(game.waitForIdle());
    win32test::pumpMessages(50);
    const RECT boxPlace = rectOf(box);
    EXPECT_EQ(boxPlace.right - boxPlace.left, 114 * s);
    EXPECT_EQ(boxPlace.bottom - boxPlace.top, 64 * s);
    EXPECT_EQ(shapeOf(box), std::optional<Region>(storedShape(tobarin::mod_RGN_Data::PIC_MELON, s)));

    // The frozen screen is the desktop at its own pixels: the right half above the greeting's row,
    // but for the watermelon (whose top-left corner lies in the top-left quarter).
    const int half = screenW / 2, right = std::max<int>(half, boxPlace.right), balloonTop = ring.top - 18 * s;
    const RECT desktop[] = {{right, 0, screenW, balloonTop},
                            {half, 0, screenW, boxPlace.top},
                            {half, boxPlace.bottom, screenW, balloonTop}};
    bool frozenSame = false;
    win32test::pumpUntil([&] {
        const tobarin::Picture frozen = tobarin::captureScreen();
        frozenSame = frozen && std::all_of(std::begin(desktop), std::end(desktop),
                                           [&](const RECT& area) { return sameArea(*before, *frozen, area); });
        return frozenSame;
    });
    EXPECT_TRUE(frozenSame) << "the frozen screen is not the desktop pixel for pixel";
    if (const tobarin::Picture frozen = tobarin::captureScreen()) saveShotIfAsked(*frozen, "frozen");

    // The attempt's hint, right of and below the box: a balloon as whole as the greeting.
    click(POINT{screenW - 40, screenH - 100}, true);
    const HWND hint = game.waitForWindow(L"MakeRGNTalkWindowTitle");
    ASSERT_TRUE(hint) << "no hint balloon";
    expectWholeBalloon(hint, ring, s, "hint");

    // A strike inside the outline: the split watermelon where the box lay, then the question.
    click(insideShape(box, *shapeOf(box)));
    const HWND question = game.waitForWindow(L"", L"#32770");
    ASSERT_TRUE(question) << "no question after a hit";
    const RECT revealed = rectOf(screen);
    EXPECT_EQ(revealed.left, boxPlace.left);
    EXPECT_EQ(revealed.top, boxPlace.top);
    EXPECT_EQ(revealed.right - revealed.left, 112 * s);
    EXPECT_EQ(shapeOf(screen), std::optional<Region>(storedShape(tobarin::mod_RGN_Data::PIC_MELON_SPLIT, s)))
        << "the revealed watermelon is cut to its outline";
    if (const tobarin::Picture shown = tobarin::captureScreen()) saveShotIfAsked(*shown, "revealed");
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

// The scales a Windows display setting offers that tools/test-windows.sh gives a prefix each:
// 125 % is drawn as 100 %, 150 % and 200 % as 200 %.
INSTANTIATE_TEST_SUITE_P(Scales, TobarinExe,
                         ::testing::Values(WineDpi{"Dpi96", 96, 1}, WineDpi{"Dpi120", 120, 1},
                                           WineDpi{"Dpi144", 144, 2}, WineDpi{"Dpi192", 192, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
