// The game running on the in-memory window system, driven the way a player would drive it:
// clicks on the screen, timer ticks, answers to the questions. Helpers read back what the
// screen, the settings file and the menu show.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "forms/Form1.h"
#include "forms/Form2.h"
#include "forms/Form3.h"
#include "platform/profile/Profile.h"
#include "KitTestState.h"
#include "TempFolder.h"
#include "platform/backends/sim/SimBackend.h"
#include "platform/toolkit/Toolkit.h"
#include "forms/frmMenu.h"
#include "forms/frm_Version.h"
#include "rgn/mod_RGN_Data.h"

namespace tobarin::scenario {

// The sim, plus a record of every text drawn and the surface it was drawn on, so that a test
// can read what a balloon says (the sim draws every glyph as a plain block).
class ScreenReader : public SimBackend {
public:
    void drawText(Image& target, const Region* clip, int x, int y, const FontSpec& font, std::uint32_t pixel,
                  const std::string& utf8) override {
        printed.emplace_back(&target, utf8);
        if (onPrint) onPrint(utf8);
        SimBackend::drawText(target, clip, x, y, font, pixel, utf8);
    }
    std::vector<std::pair<const Image*, std::string>> printed;
    std::function<void(const std::string&)> onPrint;  // runs as each text is drawn
};

// The screen the scenarios play on: the sim's own, 1024 x 768 at 15 twips per pixel (96 dpi), a
// work area 738 pixels high (a 30-pixel taskbar below it).
inline ScreenMetrics GameScreen() { return SimBackend::defaultScreen(); }

inline constexpr int kLauncherTopPx = 706;  // 738 less the launcher's 32 pixels
inline constexpr int kBalloonTopPx = kLauncherTopPx - 18;
inline constexpr const char* kGreeting = "浮き輪をクリックすれば開始です";

// A point of the swim ring itself, and one in its hole.
inline PixelPoint RingPixel() { return {3, kLauncherTopPx + 8}; }
inline PixelPoint RingHolePixel() { return {16, kLauncherTopPx + 15}; }

inline PixelPoint Offset(PixelPoint p, int dx, int dy) { return {p.x + dx, p.y + dy}; }

class GameFixture : public ::testing::Test {
protected:
    void SetUp() override {
        sim.setScreen(GameScreen());
        sim.exePath = (dir / "tobarin").string();
        sim.answerMessageBox = [this](const MessageBoxCall&) {
            if (atQuestion) atQuestion();
            return answer;
        };
        startRuntime();
    }

    void TearDown() override { Runtime::stop(); }

    // ---- Running the program -------------------------------------------------------------

    void startRuntime() {
        // The kit's shape tables live for a run; a new run starts with them empty.
        test_support::ResetKitTables();
        Runtime::start(sim);
        Runtime::get().setRandomSource([this] {
            if (randomNumbers.empty()) return 0.25f;
            const float r = randomNumbers.front();
            randomNumbers.pop_front();
            return r;
        });
    }

    void launch() { StartUp(Form1); }

    // The program stops and is started again from the same executable.
    void restart() {
        Runtime::stop();
        startRuntime();
        launch();
    }

    // The next attempt hides the watermelon box with its top-left corner at this pixel.
    void placeNextMelonAt(int leftPx, int topPx) {
        randomNumbers.push_back(static_cast<float>(topPx) * 30.0f / 11520.0f);
        randomNumbers.push_back(static_cast<float>(leftPx) / 512.0f);
    }

    void startAttempt() {
        sim.click(RingPixel());
        ASSERT_TRUE(Form2.isLoaded());
    }

    // ---- Windows ---------------------------------------------------------------------------

    template <class T>
    static HWND hwndOf(FormSlot<T>& form) {
        return form.peek() ? form.peek()->hWnd() : 0;
    }
    const SimWindow& win(HWND h) {
        const SimWindow* w = sim.window(h);
        EXPECT_NE(w, nullptr) << "no window " << h;
        static const SimWindow none;
        return w ? *w : none;
    }
    HWND picture1() { return Form2.peek() ? Form2.peek()->Picture1.hWnd() : 0; }
    Rect screenRectOf(HWND h) { return sim.screenRect(h).value_or(Rect{}); }

    // Points of the watermelon box, relative to its top-left corner.
    PixelPoint boxPixel(int dx, int dy) {
        const Rect r = screenRectOf(picture1());
        return {r.left + dx, r.top + dy};
    }
    PixelPoint melonPixel() { return boxPixel(60, 31); }    // the middle of the watermelon
    PixelPoint boxCornerPixel() { return boxPixel(1, 1); }  // in the box, outside the outline

    // ---- The balloon -----------------------------------------------------------------------

    bool balloonVisible() {
        const HWND h = hwndOf(Form3);
        return h != 0 && Form3.peek()->visible() && win(h).visible;
    }
    // The text the balloon host carries now; "" when it carries none.
    std::string balloonText() {
        if (!Form3.peek()) return "";
        const Image* surface = &Form3.peek()->pixels();
        for (auto it = sim.printed.rbegin(); it != sim.printed.rend(); ++it)
            if (it->first == surface) return it->second;
        return "";
    }
    // What the player sees next to the launcher: the balloon's text, or "" without one.
    std::string shownBalloon() { return balloonVisible() ? balloonText() : ""; }

    // ---- Settings and the record line ------------------------------------------------------

    std::filesystem::path settingsFile() const { return dir / "tobarin.ini"; }
    void writeSettings(const std::string& text) {
        std::ofstream out(settingsFile(), std::ios::binary);
        out << text;
    }
    std::string settingsText() const {
        std::ifstream in(settingsFile(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    bool settingsExist() const { return std::filesystem::exists(settingsFile()); }
    std::string storedValue(const char* key) const {
        char buffer[512] = {};
        GetPrivateProfileStringA("DATA", key, "", buffer, sizeof buffer, settingsFile().string().c_str());
        return buffer;
    }
    std::string recordLine() { return frmMenu.peek() ? frmMenu.peek()->m_h.caption() : "(no menu form)"; }

    // ---- State -----------------------------------------------------------------------------

    ScreenReader sim;
    test_support::TempFolder folder{"tobarin-scenario-"};
    const std::filesystem::path& dir = folder.path();
    std::deque<float> randomNumbers;   // what Rnd gives next; 0.25 once they run out
    int answer = vbYes;                // the answer to every question
    std::function<void()> atQuestion;  // runs while a question is open
};

}  // namespace tobarin::scenario
