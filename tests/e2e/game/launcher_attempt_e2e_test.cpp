// The launcher and whole attempts of the real game on Xvfb: where the ring sits and how it is cut,
// the frozen desktop of the game screen, a hit and a miss revealed at the box's place, Yes back to
// the launcher and No ending the program.
#include <optional>

#include "GameSession.h"
#include "rgn/mod_RGN_Data.h"

using namespace tobarin;
using namespace tobarin::e2e;

namespace {

constexpr int kRing = 32;
constexpr int kMelonWidth = 114, kSplitMelonWidth = 112, kMelonHeight = 64;

struct WorkAreaCase {
    const char* name;
    std::optional<WindowGeometry> workArea;  // published on the root before the game starts
    int launcherBottom;                      // the row just below the ring
};

void PrintTo(const WorkAreaCase& c, std::ostream* os) { *os << c.name; }

// The launcher stands on the work area's bottom edge, its top plus its height, above a panel at
// the bottom and whatever a panel at the top does to the work area.
const WorkAreaCase kWorkAreas[] = {
    {"NoWorkArea", std::nullopt, 768},
    {"PanelAtTheBottom", WindowGeometry{0, 0, 1024, 738}, 738},
    {"PanelAtTheTop", WindowGeometry{0, 40, 1024, 728}, 768},
};

class LauncherPlace : public GameTest, public ::testing::WithParamInterface<WorkAreaCase> {};

TEST_P(LauncherPlace, RingSitsOnTheWorkAreaBottomCutToTheStoredRing) {
    if (const auto& area = GetParam().workArea) x().setWorkArea(area->x, area->y, area->width, area->height);
    ASSERT_TRUE(game().start());
    const WindowId ring = game().window(kLauncherName);

    const WindowGeometry place{0, GetParam().launcherBottom - kRing, kRing, kRing};
    EXPECT_EQ(game().geometryOf(ring), place);
    EXPECT_TRUE(x().isOverrideRedirect(ring));
    const Region stored = GameSession::storedPictureShape(mod_RGN_Data::PIC_RING);
    ASSERT_FALSE(stored.empty());
    const Region shape = game().shapeOf(ring);
    EXPECT_EQ(shape, stored) << "X shape " << describe(shape) << "\nstored " << describe(stored);

    // The hole in the middle belongs to whatever lies beneath; the ring itself to the launcher.
    EXPECT_FALSE(game().isWithin(x().windowAt(place.x + 16, place.y + 16), ring));
    const Point onRing = game().insideShape(ring);
    EXPECT_TRUE(game().isWithin(x().windowAt(onRing.x, onRing.y), ring));
    saveShotIfAsked(GameSession::enlarged(GameSession::crop(x().screenshot(), place), 8),
                    std::string("launcher_") + GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(WorkAreas, LauncherPlace, ::testing::ValuesIn(kWorkAreas),
                         [](const auto& info) { return std::string(info.param.name); });

// "-display NAME" with no $DISPLAY at all: the ring and its greeting show on that display.
using DisplayOption = GameTest;

TEST_F(DisplayOption, GameShowsOnTheDisplayItNames) {
    game().displayAsOption = true;
    ASSERT_TRUE(game().start());
    EXPECT_TRUE(game().startAttempt()) << "the game also plays there";
}

using Attempt = GameTest;

bool uniform(const Screenshot& shot, std::uint32_t colour) {
    for (std::uint32_t p : shot.pixels)
        if (p != colour) return false;
    return true;
}

// How many pixels of the window's shape show something else than the earlier shot did there.
int changedPixels(GameSession& game, WindowId window, const Screenshot& before, const Screenshot& now) {
    const WindowGeometry g = game.geometryOf(window);
    int changed = 0;
    const Region shape = game.shapeOf(window);
    for (const Rect& r : shape.rects())
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (before.at(g.x + x, g.y + y) != now.at(g.x + x, g.y + y)) ++changed;
    return changed;
}

int area(const Region& region) {
    int n = 0;
    for (const Rect& r : region.rects()) n += (r.right - r.left) * (r.bottom - r.top);
    return n;
}

TEST_F(Attempt, HitThenMissRevealTheWatermelonWhereTheBoxLay) {
    ASSERT_TRUE(game().start());
    const int width = game().width(), height = game().height();
    const WindowId launcher = game().window(kLauncherName);
    const WindowId greeting = game().window(kBalloonName);
    const WindowGeometry ringPlace = game().geometryOf(launcher), greetingPlace = game().geometryOf(greeting);

    // A window of another program, away from where the watermelon can lie.
    constexpr std::uint32_t kForeignColour = 0x3366CC;
    const WindowGeometry foreignPlace{700, 420, 200, 150};
    const WindowId foreign =
        x().createWindow(foreignPlace.x, foreignPlace.y, foreignPlace.width, foreignPlace.height, kForeignColour);
    ASSERT_TRUE(waitFor([&] { return x().pixel(800, 495) == kForeignColour; }));
    const Screenshot desktop = x().screenshot();
    const std::uint32_t bareRoot = desktop.at(width - 1, 0);
    saveShotIfAsked(desktop, "attempt_desktop_before");

    // First attempt: the game screen covers everything with the desktop as it was.
    WindowId box = 0;
    ASSERT_TRUE(game().startAttempt(&box));
    const WindowId screen = game().window(kGameScreenName);
    EXPECT_EQ(game().shapeOf(screen), Region::fromRect({0, 0, width, height})) << "the game screen is not cut";
    EXPECT_TRUE(game().isWithin(x().windowAt(800, 495), screen)) << "the game screen does not cover the other window";
    std::string where;
    // The desktop as it was, the other window and the ring in their places, the balloon gone.
    const auto showsDesktopWithoutBalloon = [&] {
        const Screenshot now = x().screenshot();
        return GameSession::sameArea(desktop, now, foreignPlace, &where) &&
               GameSession::sameArea(desktop, now, ringPlace, &where) &&
               uniform(GameSession::crop(now, greetingPlace), bareRoot);
    };
    const bool frozen = waitFor(showsDesktopWithoutBalloon);
    EXPECT_TRUE(frozen) << "the game screen does not show the desktop as it was without the balloon; first difference "
                        << where;

    const WindowGeometry boxPlace = game().geometryOf(box);
    EXPECT_EQ(x().parent(box), screen);
    EXPECT_EQ(boxPlace.width, kMelonWidth);
    EXPECT_EQ(boxPlace.height, kMelonHeight);
    EXPECT_GE(boxPlace.x, 0);
    EXPECT_LE(boxPlace.x, width / 2);
    EXPECT_GE(boxPlace.y, 0);
    EXPECT_LE(boxPlace.y, height / 2);
    const Region melon = GameSession::storedPictureShape(mod_RGN_Data::PIC_MELON);
    const Region boxShape = game().shapeOf(box);
    EXPECT_EQ(boxShape, melon) << "box shape " << describe(boxShape);
    EXPECT_TRUE(waitFor([&] { return changedPixels(game(), box, desktop, x().screenshot()) > area(melon) / 4; }))
        << "the watermelon is not drawn in the box";
    saveShotIfAsked(x().screenshot(), "attempt_game_screen");

    // A strike inside the box's outline: the split watermelon at the box's place, then the question.
    const Point strike = game().insideShape(box);
    x().clickAt(strike.x, strike.y);
    ASSERT_NE(game().waitForWindow(kQuestionName), 0u) << "no question after a hit";
    EXPECT_EQ(game().geometryOf(screen), (WindowGeometry{boxPlace.x, boxPlace.y, kSplitMelonWidth, kMelonHeight}));
    const Region split = GameSession::storedPictureShape(mod_RGN_Data::PIC_MELON_SPLIT);
    EXPECT_EQ(game().shapeOf(screen), split) << "revealed shape " << describe(game().shapeOf(screen));
    EXPECT_EQ(x().windowAt(800, 495), foreign) << "the frozen desktop is still over the other window";
    saveShotIfAsked(x().screenshot(), "attempt_hit_question");
    // While the question is open, a press on the revealed watermelon is not taken (no second ending):
    // answering then leaves no question behind.
    const WindowGeometry revealed = game().geometryOf(screen);
    const Region revealedShape = game().shapeOf(screen);
    for (const Rect& r : revealedShape.rects()) {
        const int px = revealed.x + (r.left + r.right) / 2, py = revealed.y + (r.top + r.bottom) / 2;
        if (!game().isWithin(x().windowAt(px, py), screen)) continue;
        x().clickAt(px, py);
        break;
    }

    // Yes: the game screen goes and the launcher greets again.
    ASSERT_TRUE(game().answerQuestion("Return"));
    EXPECT_TRUE(game().waitForNoWindow(kQuestionName));
    EXPECT_TRUE(game().waitForNoWindow(kGameScreenName)) << "the game screen stays after Yes";
    EXPECT_TRUE(x().isMapped(launcher));
    const WindowId greetingAgain = game().waitForWindow(kBalloonName);
    ASSERT_NE(greetingAgain, 0u) << "no greeting after Yes";
    EXPECT_EQ(game().geometryOf(greetingAgain), greetingPlace);
    EXPECT_TRUE(waitFor([&] { return GameSession::sameArea(desktop, x().screenshot(), greetingPlace, &where); }))
        << "the balloon after Yes does not show the greeting; first difference " << where;

    // Second attempt: a strike on a corner of the box's rectangle outside the outline is a miss.
    WindowId box2 = 0;
    ASSERT_TRUE(game().startAttempt(&box2));
    const WindowId screen2 = game().window(kGameScreenName);
    const WindowGeometry boxPlace2 = game().geometryOf(box2);
    const Region boxShape2 = game().shapeOf(box2);
    // The game screen after one that was cut to the watermelon: whole again, over the desktop as it
    // was, the box inside it with the whole watermelon's outline.
    EXPECT_EQ(game().geometryOf(screen2), (WindowGeometry{0, 0, width, height}));
    EXPECT_EQ(game().shapeOf(screen2), Region::fromRect({0, 0, width, height})) << "the second game screen is cut";
    EXPECT_EQ(x().parent(box2), screen2);
    EXPECT_EQ(boxShape2, melon) << "second box shape " << describe(boxShape2);
    const bool frozenAgain = waitFor(showsDesktopWithoutBalloon);
    EXPECT_TRUE(frozenAgain) << "the second game screen does not show the desktop as it was; first difference "
                             << where;
    EXPECT_TRUE(waitFor([&] { return changedPixels(game(), box2, desktop, x().screenshot()) > area(melon) / 4; }))
        << "the watermelon is not drawn in the second box";
    std::optional<Point> corner;
    for (const Point c :
         {Point{0, 0}, Point{kMelonWidth - 1, 0}, Point{0, kMelonHeight - 1}, Point{kMelonWidth - 1, kMelonHeight - 1}})
        if (!corner && !boxShape2.contains(c.x, c.y)) corner = c;
    ASSERT_TRUE(corner) << "the box's outline fills its rectangle: " << describe(boxShape2);
    x().clickAt(boxPlace2.x + corner->x, boxPlace2.y + corner->y);
    ASSERT_NE(game().waitForWindow(kQuestionName), 0u) << "no question after a miss";
    EXPECT_EQ(game().geometryOf(screen2), (WindowGeometry{boxPlace2.x, boxPlace2.y, kMelonWidth, kMelonHeight}));
    EXPECT_EQ(game().shapeOf(screen2), melon) << "revealed shape " << describe(game().shapeOf(screen2));
    saveShotIfAsked(x().screenshot(), "attempt_miss_question");

    // No: the program ends cleanly.
    ASSERT_TRUE(game().answerQuestion("Tab"));  // to No
    x().pressKey("Return");
    EXPECT_EQ(game().waitForExit(), std::optional<int>(0)) << game().game().stderrText();
}

}  // namespace
