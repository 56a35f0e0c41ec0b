// The launcher's talk balloon on a real X server: its place beside the ring, its cut (no top row,
// the tail in the bottom-left corner), the black outline box inside it, black text on white; and
// the hint balloons of an attempt, shown above the frozen screen and hidden again by the timer.
#include "GameSession.h"

using namespace tobarin;
using namespace tobarin::e2e;

namespace {

constexpr int kBalloonHeight = 18;
constexpr int kTailWidth = 8, kEndWidth = 7;  // the left end with the tail, the right end
constexpr std::uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF;
// A light window beneath the balloon, so that its black outline stands out.
constexpr std::uint32_t kLight = 0xCCE6FF;

bool dark(std::uint32_t p) { return ((p >> 16) & 0xFF) < 0x60 && ((p >> 8) & 0xFF) < 0x60 && (p & 0xFF) < 0x60; }

using Balloon = GameTest;

TEST_F(Balloon, GreetingSitsRightOfAndAboveTheRingCutAndOutlined) {
    const int height = game().height();
    x().createWindow(0, height - 120, 400, 120, kLight);
    ASSERT_TRUE(game().start());
    const WindowGeometry ring = game().geometryOf(game().window(kLauncherName));
    const WindowId balloon = game().window(kBalloonName);
    const WindowGeometry place = game().geometryOf(balloon);
    const int w = place.width;

    EXPECT_EQ(place.x, ring.x + ring.width) << "not just right of the ring";
    EXPECT_EQ(place.y + place.height, ring.y) << "its bottom is not on the ring's top";
    EXPECT_EQ(place.height, kBalloonHeight);
    ASSERT_GT(w, kTailWidth + kEndWidth) << "no room for any text";

    // The cut: row 0 is outside; rows 1 to 15 hold the body, curved at both ends; rows 16 and 17
    // only the tail, which reaches the left edge.
    const Region shape = game().shapeOf(balloon);
    for (int col = 0; col < w; ++col) EXPECT_FALSE(shape.contains(col, 0)) << "row 0 is cut at column " << col;
    for (int row = 1; row <= 15; ++row)
        for (int col = kTailWidth; col < w - kEndWidth; ++col)
            ASSERT_TRUE(shape.contains(col, row)) << "the body has a gap at " << col << "," << row;
    EXPECT_FALSE(shape.contains(0, 1)) << "the left end is not rounded";
    EXPECT_FALSE(shape.contains(w - 1, 1)) << "the right end is not rounded";
    EXPECT_FALSE(shape.contains(w - 1, 15)) << "the right end is not rounded";
    EXPECT_TRUE(shape.contains(0, 16) && shape.contains(0, 17)) << "no tail at the bottom-left: " << describe(shape);
    for (int row = 16; row < kBalloonHeight; ++row)
        for (int col = kTailWidth; col < w; ++col)
            EXPECT_FALSE(shape.contains(col, row)) << "rows 16 and 17 hold more than the tail at " << col << "," << row;

    // The outline box: a shaped native child at the balloon's top-left, as wide as the balloon,
    // high enough for the whole outline, cut to pixels of the balloon only.
    const std::vector<WindowId> boxes = game().shapedChildren(balloon);
    ASSERT_EQ(boxes.size(), 1u) << "the balloon has no single outline box";
    const WindowGeometry boxPlace = game().geometryOf(boxes.front());
    EXPECT_EQ(boxPlace.x, place.x);
    EXPECT_EQ(boxPlace.y, place.y);
    EXPECT_EQ(boxPlace.width, w);
    EXPECT_GE(boxPlace.height, kBalloonHeight);
    Region outline;
    const Region boxShape = game().shapeOf(boxes.front());
    for (const Rect& r : boxShape.rects())
        outline = outline.united(Region::fromRect({r.left, r.top, r.right, std::min(r.bottom, kBalloonHeight)}));
    ASSERT_FALSE(outline.empty());
    for (const Rect& r : outline.rects())
        for (int row = r.top; row < r.bottom; ++row)
            for (int col = r.left; col < r.right; ++col)
                EXPECT_TRUE(shape.contains(col, row)) << "the outline leaves the balloon at " << col << "," << row;

    // What shows: the light window around the cut, a black outline (the ends and both edge lines),
    // black text on white inside.
    std::string problem;
    const bool drawn = waitFor([&] {
        const Screenshot shot = x().screenshot();
        auto at = [&](int col, int row) { return shot.at(place.x + col, place.y + row); };
        auto fail = [&](const char* why) {
            problem = why;
            return false;
        };
        if (at(0, 0) != kLight || at(w - 1, 0) != kLight || at(w - 1, 17) != kLight)
            return fail("the light window does not show around the cut");
        for (const Rect& r : outline.rects())
            for (int row = r.top; row < r.bottom; ++row)
                for (int col = r.left; col < r.right; ++col)
                    if (at(col, row) != kBlack) return fail("an outline pixel is not black");
        for (int col = kTailWidth; col < w - kEndWidth; ++col)
            if (at(col, 1) != kBlack || at(col, 15) != kBlack) return fail("an edge line has a gap");
        int white = 0, text = 0;
        for (int row = 2; row <= 14; ++row)
            for (int col = kTailWidth + 1; col < w - kEndWidth - 1; ++col) {
                if (at(col, row) == kWhite) ++white;
                if (dark(at(col, row))) ++text;
            }
        if (white == 0 || text == 0) return fail("no black text on white inside");
        return true;
    });
    EXPECT_TRUE(drawn) << problem;
    const Screenshot shot = x().screenshot();
    saveShotIfAsked(GameSession::enlarged(GameSession::crop(shot, {0, ring.y - 30, place.x + w + 10, 62}), 8),
                    "balloon_greeting_enlarged");
}

TEST_F(Balloon, HintsShowAboveTheFrozenScreenAndGoAway) {
    ASSERT_TRUE(game().start());
    const WindowGeometry greeting = game().geometryOf(game().window(kBalloonName));
    WindowId box = 0;
    ASSERT_TRUE(game().startAttempt(&box));
    ASSERT_TRUE(game().waitForNoWindow(kBalloonName)) << "the greeting stays over the game screen";
    const WindowId screen = game().window(kGameScreenName);
    const WindowGeometry boxPlace = game().geometryOf(box);

    // The attempt's hint: a right click right of and below the box.
    x().clickAt(game().width() - 40, game().height() - 100, 3);
    const WindowId hint = game().waitForWindow(kBalloonName);
    ASSERT_NE(hint, 0u) << "no hint balloon";
    const WindowGeometry hintPlace = game().geometryOf(hint);
    EXPECT_EQ(hintPlace.x, greeting.x);
    EXPECT_EQ(hintPlace.y, greeting.y);
    EXPECT_EQ(hintPlace.height, kBalloonHeight);
    EXPECT_NE(hintPlace.width, greeting.width) << "the hint balloon is as wide as the greeting";
    const Point inHint = game().insideShape(hint);
    EXPECT_TRUE(game().isWithin(x().windowAt(inHint.x, inHint.y), hint)) << "the hint balloon is under the game screen";
    saveShotIfAsked(GameSession::enlarged(GameSession::crop(x().screenshot(), {0, hintPlace.y - 10, 200, 60}), 6),
                    "balloon_hint_enlarged");

    // The timer hides it while the attempt goes on.
    EXPECT_TRUE(game().waitForNoWindow(kBalloonName)) << "the hint balloon never goes away";
    EXPECT_EQ(game().window(kQuestionName), 0u);
    EXPECT_EQ(game().geometryOf(screen), (WindowGeometry{0, 0, game().width(), game().height()}));

    // A right click on the watermelon answers with a short balloon, any number of times.
    for (int ask = 0; ask < 2; ++ask) {
        const Point onMelon = game().insideShape(box);
        x().clickAt(onMelon.x, onMelon.y, 3);
        const WindowId there = game().waitForWindow(kBalloonName);
        ASSERT_NE(there, 0u) << "no balloon for a right click on the watermelon, ask " << ask;
        EXPECT_LT(game().geometryOf(there).width, hintPlace.width) << "ask " << ask;
        EXPECT_TRUE(game().waitForNoWindow(kBalloonName)) << "ask " << ask;
    }
    EXPECT_EQ(game().geometryOf(box), boxPlace) << "the box moved";
}

}  // namespace
