// Right clicks during an attempt: the one direction hint per attempt, and "そこ！" on the
// watermelon itself, each shown in the launcher's balloon.
#include "GameFixture.h"

namespace tobarin::scenario {
namespace {

// The watermelon box lies at pixels 100..213 x 30..93: Left 1500, Top 450, 1710 x 960 twips.
constexpr int kBoxLeft = 100, kBoxTop = 30, kBoxRight = 214, kBoxBottom = 94;

class HintTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        launch();
        placeNextMelonAt(kBoxLeft, kBoxTop);
        startAttempt();
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) sim.tick();
    }
    int prints(const std::string& text) {
        int n = 0;
        for (const auto& [surface, printed] : sim.printed) n += printed == text;
        return n;
    }
};

struct DirectionCase {
    const char* name;
    PixelPoint click;
    const char* hint;  // "" for none
};

void PrintTo(const DirectionCase& c, std::ostream* os) { *os << c.name; }

class DirectionTest : public HintTest, public ::testing::WithParamInterface<DirectionCase> {};

TEST_P(DirectionTest, FirstRightClickOnTheGameScreenGivesTheHint) {
    const DirectionCase& c = GetParam();
    sim.click(c.click, vbRightButton);
    EXPECT_EQ(shownBalloon(), c.hint);
    if (*c.hint) {
        const SimWindow& balloon = win(hwndOf(Form3));
        EXPECT_EQ(balloon.geometry.left, 32);
        EXPECT_EQ(balloon.geometry.bottom, kLauncherTopPx) << "beside the launcher's image in the snapshot";
        EXPECT_EQ(sim.stacking().back(), hwndOf(Form3)) << "above the game screen";
    }
    EXPECT_TRUE(Form2.isLoaded());
    EXPECT_EQ(sim.activeTimers().size(), 1u);

    // The hint is used up, even when it showed nothing.
    const std::size_t printedBefore = sim.printed.size();
    sim.click({700, 500}, vbRightButton);
    EXPECT_EQ(sim.printed.size(), printedBefore) << "no balloon is built";
    EXPECT_EQ(shownBalloon(), c.hint);
    EXPECT_TRUE(sim.messageBoxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Directions, DirectionTest,
                         ::testing::Values(
                             // Left and top edges count as inside; there a right click reaches the game screen only
                             // outside the watermelon's outline, and shows nothing.
                             DirectionCase{"InsideAtTheLeftAndTopEdges", {kBoxLeft, kBoxTop}, ""},
                             DirectionCase{"InsideAtTheFarCorner", {kBoxRight - 1, kBoxBottom - 1}, ""},
                             DirectionCase{"Above", {150, kBoxTop - 1}, "もうちょっと下！"},
                             DirectionCase{"AboveOnTheLeftEdge", {kBoxLeft, kBoxTop - 1}, "もうちょっと下！"},
                             DirectionCase{"BelowOnTheBottomEdge", {150, kBoxBottom}, "もうちょっと上！"},
                             DirectionCase{"Left", {kBoxLeft - 1, 60}, "もうちょっと右！"},
                             DirectionCase{"LeftAndAbove", {kBoxLeft - 1, kBoxTop - 1}, "もうちょっと右下！"},
                             DirectionCase{"LeftAndBelow", {kBoxLeft - 1, kBoxBottom}, "もうちょっと右上！"},
                             DirectionCase{"RightOnTheRightEdge", {kBoxRight, 60}, "もうちょっと左！"},
                             DirectionCase{"RightAndAbove", {kBoxRight, kBoxTop - 1}, "もうちょっと左下！"},
                             DirectionCase{"RightAndBelow", {kBoxRight, kBoxBottom}, "もうちょっと左上！"},
                             DirectionCase{"FarRightAndBelow", {1000, 600}, "もうちょっと左上！"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HintTest, ThereOnTheWatermelonAnyNumberOfTimesNeverUsesTheHint) {
    for (int i = 1; i <= 3; ++i) {
        sim.click(melonPixel(), vbRightButton);
        EXPECT_EQ(shownBalloon(), "そこ！");
        EXPECT_EQ(prints("そこ！"), i);
    }
    sim.click({700, 500}, vbRightButton);
    EXPECT_EQ(shownBalloon(), "もうちょっと左上！");
    sim.click(melonPixel(), vbRightButton);
    EXPECT_EQ(shownBalloon(), "そこ！") << "also after the hint was used";
    EXPECT_EQ(sim.activeTimers().size(), 1u);
}

TEST_F(HintTest, SecondRightClickIsIgnoredAndTheTimerGoesOn) {
    sim.click({700, 500}, vbRightButton);
    ticks(10);
    const std::vector<int> timer = sim.activeTimers();
    sim.click({150, kBoxTop - 1}, vbRightButton);
    EXPECT_EQ(sim.activeTimers(), timer) << "the ignored click does not restart the timer";
    EXPECT_EQ(shownBalloon(), "もうちょっと左上！");
    ticks(10);
    EXPECT_TRUE(balloonVisible()) << "20 ticks since the hint";
    ticks(1);
    EXPECT_FALSE(balloonVisible()) << "hidden on the 21st";
}

TEST_F(HintTest, EveryBalloonStartsItsDisplayTimeAfresh) {
    sim.click(melonPixel(), vbRightButton);
    ticks(15);
    sim.click({700, 500}, vbRightButton);
    ticks(20);
    EXPECT_EQ(shownBalloon(), "もうちょっと左上！");
    ticks(1);
    EXPECT_FALSE(balloonVisible());
}

TEST_F(HintTest, HintThatShowsNothingStillRestartsTheCountOfTheBalloonOnScreen) {
    sim.click(melonPixel(), vbRightButton);
    ticks(15);
    sim.click({kBoxLeft, kBoxTop}, vbRightButton);  // code 0: inside the box, outside the outline
    EXPECT_EQ(shownBalloon(), "そこ！");
    ticks(20);
    EXPECT_TRUE(balloonVisible());
    ticks(1);
    EXPECT_FALSE(balloonVisible());
}

// While a balloon is built the timer is stopped: a tick waiting in the queue then does nothing,
// although the pointer has meanwhile moved off the game's windows.
struct BalloonCase {
    const char* name;
    bool onTheMelon;
    const char* text;
};

void PrintTo(const BalloonCase& c, std::ostream* os) { *os << c.name; }

class NoTickInsideTest : public HintTest, public ::testing::WithParamInterface<BalloonCase> {};

TEST_P(NoTickInsideTest, QueuedTickFindsTheTimerStopped) {
    sim.addForeignWindow({900, 10, 1000, 60});
    sim.queueClick({950, 30});  // only moves the pointer: the window is another program's
    sim.queueTick();
    sim.click(GetParam().onTheMelon ? melonPixel() : PixelPoint{700, 500}, vbRightButton);
    EXPECT_EQ(sim.queuedEvents(), 0u) << "the balloon build dispatched the waiting events";
    EXPECT_EQ(shownBalloon(), GetParam().text);
    EXPECT_TRUE(sim.messageBoxes.empty());
    EXPECT_TRUE(Form2.isLoaded());
    EXPECT_EQ(sim.activeTimers().size(), 1u);

    sim.tick();  // the timer runs again and sees the pointer outside
    ASSERT_EQ(sim.messageBoxes.size(), 1u);
    EXPECT_EQ(sim.messageBoxes[0].text, "ゲーム画面の外に出ました。もう一回する？");
}

INSTANTIATE_TEST_SUITE_P(Balloons, NoTickInsideTest,
                         ::testing::Values(BalloonCase{"There", true, "そこ！"},
                                           BalloonCase{"Hint", false, "もうちょっと左上！"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tobarin::scenario
