// The attempt timer: a balloon shown during the attempt goes after 21 ticks, and a pointer that
// wanders off the game's three windows ends the attempt on that tick.
#include "GameFixture.h"
#include "platform/toolkit/WinApi.h"

namespace tobarin::scenario {
namespace {

constexpr const char* kLeftScreen = "ゲーム画面の外に出ました。もう一回する？";

class PointerWatchTest : public GameFixture {
protected:
    // The place is set between launch and start, because the attempt reads it when it begins. Each
    // test thus starts inside a running attempt with the box at 100..213 x 30..93.
    void SetUp() override {
        GameFixture::SetUp();
        launch();
        placeNextMelonAt(100, 30);
        startAttempt();
    }
    // Fires the timer by hand, so the counts are exact and do not depend on elapsed time.
    void ticks(int n) {
        for (int i = 0; i < n; ++i) sim.tick();
    }
    // Gives 0 when the balloon has no picture box, since front() must not be called on an empty
    // list.
    HWND outlineBox() {
        const auto& boxes = Form3.peek()->pictureBoxes();
        return boxes.empty() ? 0 : boxes.front()->hWnd();
    }
    // Game-screen children of other programs nested `depth` deep at 600,300; returns the deepest.
    HWND nestForeignChildren(int depth) {
        HWND parent = hwndOf(Form2);
        // The first child lies at 600, 300 in the game screen, which itself starts at 0, 0. Every
        // further one sits in its parent's corner, so the point 610, 310 is inside all of them and
        // hits the deepest.
        Rect r{600, 300, 700, 400};
        for (int i = 0; i < depth; ++i) {
            // Each new window becomes the parent of the next, so the result is exactly `depth`
            // parent steps away from the game screen.
            parent = sim.addForeignWindow(r, parent);
            r = Rect{0, 0, 50, 50};
        }
        return parent;
    }
};

TEST_F(PointerWatchTest, BalloonShownDuringTheAttemptGoesOnThe21stTick) {
    // Besides showing the balloon, the click leaves the pointer on the watermelon, so the watch
    // has no reason to end the attempt during the ticks.
    sim.click(melonPixel(), vbRightButton);
    ticks(20);
    EXPECT_EQ(shownBalloon(), "そこ！");
    ticks(1);
    EXPECT_FALSE(balloonVisible());
    // Well past the display time: the balloon must not return, and the attempt must go on without
    // it.
    ticks(30);
    EXPECT_FALSE(balloonVisible());
    EXPECT_TRUE(sim.messageBoxes.empty()) << "the pointer stayed on the watermelon";
}

enum class Spot {
    GameScreen,
    WatermelonBox,
    BalloonBody,
    BalloonOutline,
    LauncherInFront,
    ForeignWindowAbove,
    NoWindow,
    ForeignChildOfTheGame,
    ChainOf10StepsInTheGame,
    ChainOf11StepsInTheGame,
};

struct SpotCase {
    const char* name;
    Spot spot;
    bool endsAttempt;
};

void PrintTo(const SpotCase& c, std::ostream* os) { *os << c.name; }

class SpotTest : public PointerWatchTest, public ::testing::WithParamInterface<SpotCase> {
protected:
    // Sets up the windows for the case and returns the point to test. It does not place the
    // pointer there; the caller does that afterwards, which matters because the balloon cases
    // click on the watermelon first.
    PixelPoint prepare(Spot spot) {
        switch (spot) {
            case Spot::GameScreen:
                return {700, 500};
            case Spot::WatermelonBox:
                // Confirms the set-up: the point belongs to the box's own window and not to the
                // form, so the watch has to recognise children of the game screen too.
                EXPECT_EQ(sim.windowFromPoint(melonPixel()), picture1());
                return melonPixel();
            case Spot::BalloonBody:
            case Spot::BalloonOutline: {
                sim.click(melonPixel(), vbRightButton);
                // Two points a few pixels apart that belong to different windows, the balloon form
                // and the picture box that draws its outline. The check below makes sure that each
                // case really hits its own.
                const PixelPoint body{52, kBalloonTopPx + 8}, outline{39, kBalloonTopPx + 1};
                const PixelPoint p = spot == Spot::BalloonBody ? body : outline;
                EXPECT_EQ(sim.windowFromPoint(p), spot == Spot::BalloonBody ? hwndOf(Form3) : outlineBox());
                return p;
            }
            case Spot::LauncherInFront:
                // The game screen covers the launcher. Without this call the point would belong to
                // Form2 and the case would merely repeat GameScreen.
                SetForegroundWindow(hwndOf(Form1));
                EXPECT_EQ(sim.windowFromPoint(RingPixel()), hwndOf(Form1));
                return RingPixel();
            case Spot::ForeignWindowAbove:
                sim.addForeignWindow({900, 700, 1024, 768});  // a taskbar that stays on top
                return {950, 740};
            case Spot::NoWindow:
                // The columns run from 0 to 1023, so 1024 is the first without a window.
                return {1024, 100};  // just past the screen's right edge
            case Spot::ForeignChildOfTheGame:
                nestForeignChildren(1);
                return {610, 310};
            case Spot::ChainOf10StepsInTheGame:
                // The longest chain that still counts as the game: ten parent steps from the
                // window under the pointer arrive at Form2. With eleven children the tenth step
                // only reaches the outermost foreign one, and the attempt ends.
                nestForeignChildren(10);
                return {610, 310};
            case Spot::ChainOf11StepsInTheGame:
                nestForeignChildren(11);
                return {610, 310};
        }
        return {};
    }
};

TEST_P(SpotTest, TickWatchesThePointer) {
    const SpotCase& c = GetParam();
    // The argument is evaluated first, so the windows are ready before the pointer moves. Moving
    // it sends no click; only the tick that follows notices the new place.
    sim.setCursorPos(prepare(c.spot));
    sim.tick();
    if (!c.endsAttempt) {
        EXPECT_TRUE(sim.messageBoxes.empty());
        EXPECT_TRUE(Form2.isLoaded());
        EXPECT_EQ(sim.activeTimers().size(), 1u);
        EXPECT_FALSE(sim.pointerVisible());
        return;
    }
    ASSERT_EQ(sim.messageBoxes.size(), 1u);
    EXPECT_EQ(sim.messageBoxes[0], (MessageBoxCall{kLeftScreen, "Tobarin", vbYesNo}));
    EXPECT_FALSE(Form2.isLoaded()) << "Yes unloads the game screen";
    EXPECT_EQ(shownBalloon(), kGreeting);
}

INSTANTIATE_TEST_SUITE_P(Spots, SpotTest,
                         ::testing::Values(SpotCase{"GameScreen", Spot::GameScreen, false},
                                           SpotCase{"WatermelonBox", Spot::WatermelonBox, false},
                                           SpotCase{"BalloonBody", Spot::BalloonBody, false},
                                           SpotCase{"BalloonOutline", Spot::BalloonOutline, false},
                                           SpotCase{"LauncherInFront", Spot::LauncherInFront, false},
                                           SpotCase{"ForeignChildOfTheGame", Spot::ForeignChildOfTheGame, false},
                                           SpotCase{"ChainOf10StepsInTheGame", Spot::ChainOf10StepsInTheGame, false},
                                           SpotCase{"ChainOf11StepsInTheGame", Spot::ChainOf11StepsInTheGame, true},
                                           SpotCase{"ForeignWindowAbove", Spot::ForeignWindowAbove, true},
                                           SpotCase{"NoWindow", Spot::NoWindow, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PointerWatchTest, LeavingRevealsTheWholeWatermelonWithoutPauseAndAsksOnce) {
    // A run above 0 makes the reset visible, and a maximum above the run must survive it. The file
    // is read at program start, hence the restart.
    writeSettings("[DATA]\r\nHIT=5\r\nMHIT=7\r\n");
    restart();  // the record of the file, then a fresh attempt
    // The place set in SetUp was used by the first attempt, so it is given again for this one.
    placeNextMelonAt(100, 30);
    startAttempt();
    sim.addForeignWindow({900, 10, 1000, 60});
    sim.setCursorPos({950, 30});

    bool asked = false;
    atQuestion = [&] {
        asked = true;
        const SimWindow& game = win(hwndOf(Form2));
        EXPECT_EQ(game.shape, win(picture1()).shape) << "the whole watermelon";
        EXPECT_EQ(game.geometry, (Rect{100, 30, 214, 94}));
        EXPECT_TRUE(sim.sleeps.empty()) << "no pause before this question";
        EXPECT_EQ(Runtime::get().cursorCount(), 0);
        EXPECT_TRUE(sim.activeTimers().empty());
        EXPECT_EQ(recordLine(), "現在0 最大7");
        // The timer is already stopped here. If this tick still reached the watch, a second
        // question would open, and the count of message boxes below would show it.
        sim.tick();  // nothing ticks while the question is open
    };
    sim.tick();
    EXPECT_TRUE(asked);
    ticks(5);
    EXPECT_EQ(sim.messageBoxes.size(), 1u);
    EXPECT_EQ(storedValue("HIT"), "0");
    EXPECT_EQ(storedValue("MHIT"), "7");
}

TEST_F(PointerWatchTest, TheTickThatHidesTheBalloonAlsoWatches) {
    sim.click(melonPixel(), vbRightButton);
    // Leaves the balloon on screen with its time just used up, so the next tick both hides it and
    // finds the pointer outside.
    ticks(20);
    sim.setCursorPos({1024, 100});
    // Starts as true, so the test fails if the hook never runs.
    bool balloonAtQuestion = true;
    atQuestion = [&] { balloonAtQuestion = balloonVisible(); };
    sim.tick();
    ASSERT_EQ(sim.messageBoxes.size(), 1u);
    EXPECT_FALSE(balloonAtQuestion);
}

TEST_F(PointerWatchTest, BalloonOnScreenStaysUntilTheQuestionIsAnswered) {
    sim.click(melonPixel(), vbRightButton);
    sim.setCursorPos({1024, 100});
    std::string atReveal;
    atQuestion = [&] { atReveal = shownBalloon(); };
    // The first tick since the balloon appeared. Its time is far from over, so leaving the screen
    // alone must not hide it before the answer.
    sim.tick();
    EXPECT_EQ(atReveal, "そこ！");
    EXPECT_EQ(shownBalloon(), kGreeting);
}

TEST_F(PointerWatchTest, NoAfterLeavingEndsTheProgram) {
    answer = vbNo;
    sim.setCursorPos({1024, 100});
    EXPECT_THROW(sim.tick(), ProgramEnded);
    EXPECT_TRUE(sim.pointerVisible());
    // The lost run is on record although the answer ended the program.
    EXPECT_EQ(storedValue("HIT"), "0");
}

}  // namespace
}  // namespace tobarin::scenario
