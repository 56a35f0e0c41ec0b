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
        wm_ =
            std::make_unique<ChildProcess>("openbox", std::vector<std::string>{},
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
        return std::any_of(shot.pixels.begin(), shot.pixels.end(),
                           [&](std::uint32_t p) { return p != shot.pixels.front(); });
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
        return screen && game.geometryOf(screen) == WindowGeometry{0, 0, 1920, 1080} &&
               !game.shapedChildren(screen).empty();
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
// The case's name in test listings (the bytes of the value would change from build to build).
void PrintTo(const ScaleCase& c, std::ostream* out) { *out << c.name; }

// A screen of 1152 x 864 device pixels: whole at every factor (384 x 288 of the game's pixels at 3).
class ScaledDesktop : public GameTest, public ::testing::WithParamInterface<ScaleCase> {
protected:
    void SetUp() override {
        session_ = std::make_unique<GameSession>(1152, 864);
        if (!session_->unavailable().empty()) GTEST_SKIP() << session_->unavailable();
    }
};

// Whether every coordinate of the shape is a whole multiple of s: an outline of the game's
// pixels, each s x s device pixels.
bool wholeBlocks(const Region& shape, int s) {
    for (const Rect& r : shape.rects())
        if (r.left % s || r.top % s || r.right % s || r.bottom % s) return false;
    return true;
}

// The text of a balloon is drawn at the device pixels: somewhere in it two neighbours of one
// block of the game's pixel differ, which text drawn at the game's pixels and scaled never has.
bool textAtDevicePixels(const Screenshot& shot, const WindowGeometry& balloon, int s) {
    for (int y = 2 * s; y < 15 * s; ++y)
        for (int x = 9 * s; x < balloon.width - 8 * s; ++x) {
            const std::uint32_t p = shot.at(balloon.x + x, balloon.y + y);
            if (x % s && p != shot.at(balloon.x + x - 1, balloon.y + y)) return true;
            if (y % s && p != shot.at(balloon.x + x, balloon.y + y - 1)) return true;
        }
    return false;
}

// A balloon (greeting or hint) at the factor: 18 pixels high times it on the ring's top right,
// its outline filling its window (row 0 of the game's pixels is outside, as at 100 %), its
// outline box as wide, the text inside both and, when scaled, at the screen's pixels.
void expectWholeBalloon(GameSession& game, WindowId balloon, const WindowGeometry& ring, int s,
                        const std::string& name) {
    const WindowGeometry place = game.geometryOf(balloon);
    EXPECT_EQ(place.height, 18 * s) << name;
    EXPECT_EQ(place.x, 32 * s) << name;
    EXPECT_EQ(place.y + place.height, ring.y) << name;
    EXPECT_EQ(place.width % s, 0) << name;
    const Region shape = game.shapeOf(balloon);
    EXPECT_EQ(shape.bounds(), (Rect{0, s, place.width, place.height})) << name << ": " << describe(shape);
    EXPECT_TRUE(wholeBlocks(shape, s)) << name << ": " << describe(shape);
    const std::vector<WindowId> outline = game.shapedChildren(balloon);
    ASSERT_EQ(outline.size(), 1u) << name << ": no outline box";
    const Region line = game.shapeOf(outline[0]);
    EXPECT_EQ(line.bounds().left, 0) << name;
    EXPECT_EQ(line.bounds().right, place.width) << name << ": the outline's right end is cut";
    EXPECT_EQ(line.bounds().bottom, place.height) << name << ": the outline's tail is cut";
    EXPECT_TRUE(wholeBlocks(line, s)) << name;
    // A balloon just mapped may not be painted yet.
    Screenshot shot;
    waitFor([&] {
        shot = game.x().screenshot();
        const Ink ink = textRows(shot, place, s);
        return ink.first >= 3 * s && ink.last < 14 * s && (s == 1 || textAtDevicePixels(shot, place, s));
    });
    expectTextInside(shot, place, s, name);
    if (s > 1) {
        EXPECT_TRUE(textAtDevicePixels(shot, place, s)) << name << ": the text is the unscaled one in blocks";
    }
}

TEST_P(ScaledDesktop, WholeGameScalesByOneWholeFactor) {
    const int s = GetParam().scale;
    const std::string name = GetParam().name;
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
    const WindowGeometry ringPlace = game().geometryOf(ring);
    EXPECT_EQ(ringPlace, (WindowGeometry{0, game().height() - 32 * s, 32 * s, 32 * s}));
    const Region stored = GameSession::storedPictureShape(mod_RGN_Data::PIC_RING).scaled(s);
    EXPECT_EQ(game().shapeOf(ring), stored) << describe(game().shapeOf(ring));
    // Its picture is scaled without blur: each pixel of the game is a block of one colour.
    const Screenshot shot = x().screenshot();
    for (const Rect& r : stored.rects())
        for (int y = r.top; y < r.bottom; y += s)
            for (int x0 = r.left; x0 < r.right; x0 += s)
                for (int d = 1; d < s * s; ++d)
                    ASSERT_EQ(shot.at(ringPlace.x + x0 + d % s, ringPlace.y + y + d / s),
                              shot.at(ringPlace.x + x0, ringPlace.y + y))
                        << "the ring's pixel block at " << x0 << "," << y << " is blurred";

    expectWholeBalloon(game(), game().window(kBalloonName), ringPlace, s, name + " greeting");
    saveShotIfAsked(
        GameSession::enlarged(GameSession::crop(shot, {0, ringPlace.y - 20 * s, 240 * s, 52 * s}), std::max(1, 4 / s)),
        "scaled_greeting_" + name);

    // The frozen desktop is the screen at its own pixels; the watermelon box is the stored
    // watermelon scaled.
    const Screenshot before = x().screenshot();
    WindowId box = 0;
    ASSERT_TRUE(game().startAttempt(&box));
    const WindowGeometry boxPlace = game().geometryOf(box);
    EXPECT_EQ(boxPlace.width, 114 * s);
    EXPECT_EQ(boxPlace.height, 64 * s);
    EXPECT_EQ(game().shapeOf(box), GameSession::storedPictureShape(mod_RGN_Data::PIC_MELON).scaled(s));
    // A window over the dots and gone again: the game screen paints the area anew from what it
    // shows (until then the screen may still show the desktop itself).
    const WindowId cover = x().createWindow(760, 560, 200, 200, 0x0000FF);
    ASSERT_TRUE(waitFor([&] { return x().pixel(860, 660) == 0x0000FFu; }));
    x().destroyWindow(cover);
    ASSERT_TRUE(waitFor([&] { return x().pixel(860, 660) != 0x0000FFu; })) << "the game screen does not paint";
    const Screenshot frozen = x().screenshot();
    saveShotIfAsked(frozen, "scaled_frozen_" + name);
    // The right half above the greeting's row, but for the watermelon (whose top-left corner lies
    // in the top-left quarter), is the desktop as it was, device pixel for device pixel.
    const int half = game().width() / 2, right = std::max(half, boxPlace.x + boxPlace.width);
    const int boxBottom = boxPlace.y + boxPlace.height, balloonTop = ringPlace.y - 18 * s;
    const WindowGeometry desktop[] = {{right, 0, game().width() - right, balloonTop},
                                      {half, 0, game().width() - half, boxPlace.y},
                                      {half, boxBottom, game().width() - half, balloonTop - boxBottom}};
    for (const WindowGeometry& area : desktop) {
        std::string where;
        EXPECT_TRUE(GameSession::sameArea(before, frozen, area, &where)) << area << ": first difference " << where;
    }
    for (const Point& d : dots) EXPECT_EQ(frozen.at(d.x, d.y), 0xFF2020u) << d.x << "," << d.y;

    // The hint balloon, above the frozen screen, is as whole as the greeting.
    x().clickAt(game().width() - 40, game().height() - 100, 3);
    const WindowId hint = game().waitForWindow(kBalloonName);
    ASSERT_NE(hint, 0u) << "no hint balloon";
    expectWholeBalloon(game(), hint, ringPlace, s, name + " hint");
    saveShotIfAsked(GameSession::crop(x().screenshot(), {0, ringPlace.y - 20 * s, 240 * s, 52 * s}),
                    "scaled_hint_" + name);

    // A strike on the box is a hit there: the pointer is found in the game's pixels, and the
    // game screen becomes the split watermelon scaled, where the box lay.
    const Point onBox = game().insideShape(box);
    x().clickAt(onBox.x, onBox.y);
    ASSERT_NE(game().waitForWindow(kQuestionName), 0u);
    const WindowId screen = game().window(kGameScreenName);
    ASSERT_NE(screen, 0u);
    EXPECT_EQ(game().shapeOf(screen), GameSession::storedPictureShape(mod_RGN_Data::PIC_MELON_SPLIT).scaled(s));
    const WindowGeometry revealed = game().geometryOf(screen);
    EXPECT_EQ(revealed.x, boxPlace.x);
    EXPECT_EQ(revealed.y, boxPlace.y);
    saveShotIfAsked(GameSession::crop(x().screenshot(), revealed), "scaled_revealed_" + name);
    EXPECT_EQ(game().settingsBytes(), std::optional<std::string>("[DATA]\r\nHIT=1\r\nMHIT=1\r\n"));
    ASSERT_TRUE(game().answerQuestion("Return"));
    EXPECT_NE(game().waitForWindow(kBalloonName), 0u);
}

// The desktop's scale rounded to a whole factor: 125 % is drawn as 100 %, 150 % and 175 % as
// 200 %, 250 % as 300 %.
INSTANTIATE_TEST_SUITE_P(Dpi, ScaledDesktop,
                         ::testing::Values(ScaleCase{"Dpi96", 96, 1}, ScaleCase{"Dpi120", 120, 1},
                                           ScaleCase{"Dpi144", 144, 2}, ScaleCase{"Dpi168", 168, 2},
                                           ScaleCase{"Dpi192", 192, 2}, ScaleCase{"Dpi240", 240, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Japanese fonts

struct FontCase {
    const char* name;
    const char* fontDirectory;  // the only fonts the game finds; empty: the system's fonts
    int dpi = 96, scale = 1;    // the desktop's Xft.dpi and the factor it gives
};
void PrintTo(const FontCase& c, std::ostream* out) { *out << c.name; }

class JapaneseFont : public GameTest, public ::testing::WithParamInterface<FontCase> {};

TEST_P(JapaneseFont, GreetingFitsInsideItsBalloon) {
    if (*GetParam().fontDirectory) {
        if (!std::filesystem::is_directory(GetParam().fontDirectory))
            GTEST_SKIP() << GetParam().fontDirectory << " missing";
        const std::filesystem::path config = game().folder() / "fonts.conf";
        std::ofstream(config) << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                              << "<fontconfig><dir>" << GetParam().fontDirectory << "</dir><cachedir>"
                              << (game().folder() / "fontcache").string() << "</cachedir></fontconfig>\n";
        game().environment["FONTCONFIG_FILE"] = config.string();
    }
    if (GetParam().dpi != 96) {
        const std::filesystem::path resources = game().folder() / "resources";
        std::ofstream(resources) << "Xft.dpi: " << GetParam().dpi << "\n";
        ASSERT_TRUE(run(game(), "xrdb", {"-merge", resources.string()}));
    }
    ASSERT_TRUE(game().start());
    const Screenshot shot = x().screenshot();
    const WindowGeometry balloon = game().geometryOf(game().window(kBalloonName));
    saveShotIfAsked(GameSession::enlarged(GameSession::crop(shot, balloon), 6 / GetParam().scale),
                    std::string("greeting_") + GetParam().name);
    expectTextInside(shot, balloon, GetParam().scale, GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Fonts, JapaneseFont,
                         ::testing::Values(FontCase{"SystemFonts", ""},
                                           FontCase{"OnlyNotoCJK", "/usr/share/fonts/opentype/noto"},
                                           FontCase{"OnlyNotoCJKAt192Dpi", "/usr/share/fonts/opentype/noto", 192, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
