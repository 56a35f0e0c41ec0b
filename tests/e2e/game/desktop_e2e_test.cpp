// The real game on the desktops players have: boxes under a window manager that cannot be lost
// by minimising them and that a question's Escape or close button does not answer, a question on
// the game's monitor of two, a scaled desktop (Xft.dpi) and a Japanese font other than the one the
// game is laid out for.
#include <algorithm>
#include <fstream>

#include "GameSession.h"
#include "rgn/mod_RGN_Data.h"

using namespace tobarin;
using namespace tobarin::e2e;

namespace {

// Runs a helper program on the session's display and waits for it.
::testing::AssertionResult run(GameSession& game, const std::string& program, const std::vector<std::string>& args) {
    if (!onPath(program)) return ::testing::AssertionFailure() << program << " is not installed";
    ChildProcess child(program, args, {{"DISPLAY", game.server().display()}});
    const std::optional<int> status = child.waitForExit(kWindowTimeout);
    if (status != std::optional<int>(0))
        return ::testing::AssertionFailure() << program << " failed: " << child.stderrText();
    return ::testing::AssertionSuccess();
}

// ---- boxes under a window manager

class BoxesUnderOpenbox : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        if (IsSkipped()) return;
        if (!onPath("openbox") || !onPath("xdotool")) GTEST_SKIP() << "openbox or xdotool is not installed";
        wm_ = std::make_unique<ChildProcess>("openbox", std::vector<std::string>{},
                                             std::map<std::string, std::string>{{"DISPLAY", game().server().display()}});
        ASSERT_TRUE(waitFor([&] { return x().hasProperty(x().root(), "_NET_SUPPORTING_WM_CHECK"); }))
            << "openbox did not start";
    }
    void TearDown() override {
        session_.reset();
        wm_.reset();
    }

    // What the minimise button or a taskbar does: the window manager is asked to minimise the
    // window, and xdotool waits until it has done so (or finds it shown again).
    void minimise(WindowId window) {
        ChildProcess xdotool("xdotool", {"windowminimize", "--sync", std::to_string(window)},
                             {{"DISPLAY", game().server().display()}});
        if (!xdotool.waitForExit(kWindowTimeout)) xdotool.kill();
    }

    // The box is back on the screen, in front, with the keyboard.
    bool shownWithFocus(WindowId box) {
        return waitFor([&] {
            if (!x().isMapped(box)) return false;
            for (WindowId w = x().focus(); w != 0 && w != x().root(); w = x().parent(w))
                if (w == box) return true;
            return false;
        });
    }

    std::unique_ptr<ChildProcess> wm_;
};

TEST_F(BoxesUnderOpenbox, MinimisedQuestionComesBackAndOnlyItsButtonsAnswer) {
    ASSERT_TRUE(game().start());
    WindowId box = 0;
    ASSERT_TRUE(game().startAttempt(&box));
    const WindowGeometry place = game().geometryOf(box);
    x().clickAt(place.x + place.width + 40, place.y + place.height + 40);  // a miss
    const WindowId question = game().waitForWindow(kQuestionName);
    ASSERT_NE(question, 0u) << "no question after a miss";
    ASSERT_TRUE(shownWithFocus(question));

    minimise(question);
    ASSERT_TRUE(shownWithFocus(question)) << "the minimised question never came back: the game is locked";
    saveShotIfAsked(x().screenshot(), "question_after_minimise_openbox");

    // A question has no cancel: Escape and the frame's close button leave it open. Return then
    // answers Yes, which brings the greeting back (a No would have ended the program).
    x().pressKey("Escape");
    x().requestClose(question);
    x().pressKey("Return");
    EXPECT_TRUE(game().waitForNoWindow(kGameScreenName)) << "Return did not answer Yes";
    EXPECT_NE(game().waitForWindow(kBalloonName), 0u);
    EXPECT_TRUE(game().game().running()) << "Escape or the close button answered No";
}

TEST_F(BoxesUnderOpenbox, MinimisedAboutBoxComesBackAndClosesByItsCloseButton) {
    ASSERT_TRUE(game().start());
    const Point ring = game().insideShape(game().window(kLauncherName));
    x().clickAt(ring.x, ring.y, 3);
    // The About item is the third one the arrow keys reach; the menu takes keys once it grabbed them.
    WindowId about = 0;
    for (int attempt = 0; attempt < 3 && !about; ++attempt) {
        for (const char* key : {"Down", "Down", "Down", "Return"}) x().pressKey(key);
        about = game().waitForWindow(kAboutName, std::chrono::seconds(3));
    }
    ASSERT_NE(about, 0u) << "no About box";
    ASSERT_TRUE(shownWithFocus(about));

    minimise(about);
    ASSERT_TRUE(shownWithFocus(about)) << "the minimised About box never came back: the game is locked";
    EXPECT_TRUE(waitFor([&] {
        const Screenshot shot = GameSession::crop(x().screenshot(), game().geometryOf(about));
        return std::any_of(shot.pixels.begin(), shot.pixels.end(), [&](std::uint32_t p) { return p != shot.pixels.front(); });
    })) << "the About box came back unpainted";
    saveShotIfAsked(x().screenshot(), "about_after_minimise_openbox");

    x().requestClose(about);
    EXPECT_TRUE(game().waitForNoWindow(kAboutName)) << "the close button leaves the About box open";
    EXPECT_TRUE(game().game().running());
    EXPECT_TRUE(game().startAttempt()) << "the launcher takes no click after the About box";
}

// ---- two monitors side by side

TEST(TwoMonitors, QuestionOpensCentredOnTheGamesMonitorNotUnderThePointer) {
    GameSession game(3840, 1080);
    if (!game.unavailable().empty()) GTEST_SKIP() << game.unavailable();
    ASSERT_TRUE(run(game, "xrandr", {"--setmonitor", "left", "1920/508x1080/286+0+0", "screen"}));
    ASSERT_TRUE(run(game, "xrandr", {"--setmonitor", "right", "1920/508x1080/286+1920+0", "none"}));
    ASSERT_TRUE(game.start());
    const Point ring = game.insideShape(game.window(kLauncherName));
    game.x().clickAt(ring.x, ring.y);
    ASSERT_TRUE(waitFor([&] {
        const WindowId screen = game.window(kGameScreenName);
        return screen && game.geometryOf(screen) == WindowGeometry{0, 0, 1920, 1080} && !game.shapedChildren(screen).empty();
    })) << "no game screen covering the primary monitor";

    // The pointer leaves the game screen for the other monitor: the attempt ends with a question.
    game.x().movePointer(3000, 500);
    const WindowId question = game.waitForWindow(kQuestionName);
    ASSERT_NE(question, 0u) << "no question after the pointer left the game screen";
    const WindowGeometry place = game.geometryOf(question);
    saveShotIfAsked(GameSession::enlarged(game.x().screenshot(), 1), "question_two_monitors");
    EXPECT_LE(std::abs(place.x + place.width / 2 - 960), 2) << place;
    EXPECT_LE(std::abs(place.y + place.height / 2 - 540), 2) << place;
    ASSERT_TRUE(game.answerQuestion("Return"));
    EXPECT_NE(game.waitForWindow(kBalloonName), 0u);
}

// ---- what the greeting balloon shows

// The rows, from the balloon's top, that hold text pixels (anything clearly darker than the white
// face) between its two ends, outlines excluded.
struct Ink {
    int first = -1, last = -1;
};

Ink textRows(const Screenshot& shot, const WindowGeometry& balloon, int scale) {
    Ink ink;
    for (int y = 2 * scale; y < 15 * scale; ++y)
        for (int x = 9 * scale; x < balloon.width - 8 * scale; ++x) {
            const std::uint32_t p = shot.at(balloon.x + x, balloon.y + y);
            const int grey = static_cast<int>(((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3;
            if (grey < 200) {
                if (ink.first < 0) ink.first = y;
                ink.last = y;
            }
        }
    return ink;
}

// The greeting's text lies inside its balloon: the rows next to the top and bottom outlines (rows
// 1 and 15) stay clear of it, and the text is as tall as the scale makes it.
void expectTextInside(const Screenshot& shot, const WindowGeometry& balloon, int scale, const std::string& name) {
    const Ink ink = textRows(shot, balloon, scale);
    ASSERT_GE(ink.first, 0) << name << ": no text in the balloon";
    // Rows 1 and 15 are the outline; the row next to each must stay clear of the text.
    EXPECT_GE(ink.first, 3 * scale) << name << ": the text touches the top outline";
    EXPECT_LT(ink.last, 14 * scale) << name << ": the text touches the bottom outline";
    EXPECT_GE(ink.last - ink.first + 1, 9 * scale) << name << ": the text is not at the scaled size";
}

// ---- a scaled desktop

struct ScaleCase {
    const char* name;
    int dpi, scale;
};

void PrintTo(const ScaleCase& c, std::ostream* os) { *os << c.name; }

class ScaledDesktop : public GameTest, public ::testing::WithParamInterface<ScaleCase> {};

Region scaled(const Region& region, int s) {
    std::vector<Rect> rects;
    for (const Rect& r : region.rects()) rects.push_back({r.left * s, r.top * s, r.right * s, r.bottom * s});
    return Region::fromRects(rects);
}

TEST_P(ScaledDesktop, WholeGameScalesByOneWholeFactor) {
    const int s = GetParam().scale;
    const std::filesystem::path resources = game().folder() / "resources";
    std::ofstream(resources) << "Xft.dpi: " << GetParam().dpi << "\n";
    ASSERT_TRUE(run(game(), "xrdb", {"-merge", resources.string()}));
    // Fine detail on the desktop: single device pixels at odd places, which a snapshot at the
    // game's pixels would lose.
    const Point dots[] = {{801, 601}, {803, 601}, {801, 603}, {901, 701}};
    for (const Point& d : dots) x().createWindow(d.x, d.y, 1, 1, 0xFF2020);
    ASSERT_TRUE(game().start());

    // The ring: 32 pixels times the factor, on the bottom edge, cut to the stored ring scaled.
    const WindowId ring = game().window(kLauncherName);
    EXPECT_EQ(game().geometryOf(ring), (WindowGeometry{0, 768 - 32 * s, 32 * s, 32 * s}));
    const Region stored = scaled(GameSession::storedPictureShape(mod_RGN_Data::PIC_RING), s);
    EXPECT_EQ(game().shapeOf(ring), stored) << describe(game().shapeOf(ring));
    // Its picture is scaled without blur: each pixel of the game is a block of one colour.
    const Screenshot shot = x().screenshot();
    const WindowGeometry ringPlace = game().geometryOf(ring);
    for (const Rect& r : stored.rects())
        for (int y = r.top; y < r.bottom; y += s)
            for (int x0 = r.left; x0 < r.right; x0 += s)
                for (int d = 1; d < s * s; ++d)
                    ASSERT_EQ(shot.at(ringPlace.x + x0 + d % s, ringPlace.y + y + d / s),
                              shot.at(ringPlace.x + x0, ringPlace.y + y))
                        << "the ring's pixel block at " << x0 << "," << y << " is blurred";

    // The balloon: 18 pixels high times the factor, right of the ring and on its top, its text
    // inside it at the scaled size.
    const WindowId balloon = game().window(kBalloonName);
    const WindowGeometry balloonPlace = game().geometryOf(balloon);
    EXPECT_EQ(balloonPlace.height, 18 * s);
    EXPECT_EQ(balloonPlace.x, 32 * s);
    EXPECT_EQ(balloonPlace.y + balloonPlace.height, ringPlace.y);
    EXPECT_EQ(balloonPlace.width % s, 0);
    expectTextInside(shot, balloonPlace, s, GetParam().name);
    saveShotIfAsked(GameSession::enlarged(GameSession::crop(shot, {0, 768 - 50 * s, 240 * s, 50 * s}), 4 / s),
                    std::string("scaled_greeting_") + GetParam().name);

    // The frozen desktop is the screen at its own pixels; the watermelon box is scaled.
    const Screenshot before = x().screenshot();
    WindowId box = 0;
    ASSERT_TRUE(game().startAttempt(&box));
    const WindowGeometry boxPlace = game().geometryOf(box);
    EXPECT_EQ(boxPlace.width, 114 * s);
    EXPECT_EQ(boxPlace.height, 64 * s);
    // A window over the dots and gone again: the game screen paints the area anew from what it
    // shows (until then the screen may still show the desktop itself).
    const WindowId cover = x().createWindow(760, 560, 200, 200, 0x0000FF);
    ASSERT_TRUE(waitFor([&] { return x().pixel(860, 660) == 0x0000FFu; }));
    x().destroyWindow(cover);
    ASSERT_TRUE(waitFor([&] { return x().pixel(860, 660) != 0x0000FFu; })) << "the game screen does not paint";
    const Screenshot frozen = x().screenshot();
    saveShotIfAsked(frozen, std::string("scaled_frozen_") + GetParam().name);
    std::string where;
    EXPECT_TRUE(GameSession::sameArea(before, frozen, {768, 576, 256, 192}, &where)) << "first difference " << where;
    for (const Point& d : dots) EXPECT_EQ(frozen.at(d.x, d.y), 0xFF2020u) << d.x << "," << d.y;

    // A strike on the box is a hit there: the pointer is found in the game's pixels.
    const Point onBox = game().insideShape(box);
    x().clickAt(onBox.x, onBox.y);
    ASSERT_NE(game().waitForWindow(kQuestionName), 0u);
    EXPECT_EQ(game().settingsBytes(), std::optional<std::string>("[DATA]\r\nHIT=1\r\nMHIT=1\r\n"));
    ASSERT_TRUE(game().answerQuestion("Return"));
    EXPECT_NE(game().waitForWindow(kBalloonName), 0u);
}

INSTANTIATE_TEST_SUITE_P(Dpi, ScaledDesktop,
                         ::testing::Values(ScaleCase{"Dpi96", 96, 1}, ScaleCase{"Dpi192", 192, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Japanese fonts

struct FontCase {
    const char* name;
    const char* fontDirectory;  // the only fonts the game finds; empty: the system's fonts
};

void PrintTo(const FontCase& c, std::ostream* os) { *os << c.name; }

class JapaneseFont : public GameTest, public ::testing::WithParamInterface<FontCase> {};

TEST_P(JapaneseFont, GreetingFitsInsideItsBalloon) {
    if (*GetParam().fontDirectory) {
        if (!std::filesystem::is_directory(GetParam().fontDirectory)) GTEST_SKIP() << GetParam().fontDirectory << " missing";
        const std::filesystem::path config = game().folder() / "fonts.conf";
        std::ofstream(config) << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                              << "<fontconfig><dir>" << GetParam().fontDirectory << "</dir><cachedir>"
                              << (game().folder() / "fontcache").string() << "</cachedir></fontconfig>\n";
        game().environment["FONTCONFIG_FILE"] = config.string();
    }
    ASSERT_TRUE(game().start());
    const Screenshot shot = x().screenshot();
    const WindowGeometry balloon = game().geometryOf(game().window(kBalloonName));
    saveShotIfAsked(GameSession::enlarged(GameSession::crop(shot, balloon), 6), std::string("greeting_") + GetParam().name);
    expectTextInside(shot, balloon, 1, GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Fonts, JapaneseFont,
                         ::testing::Values(FontCase{"SystemFonts", ""},
                                           FontCase{"OnlyNotoCJK", "/usr/share/fonts/opentype/noto"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
