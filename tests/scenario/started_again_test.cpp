// A second start of the program while it runs: the running game shows its greeting again, in
// front, when the player is at the launcher; during an attempt, a question, or the menu, nothing
// visible changes.
#include "GameFixture.h"
#include "forms/LauncherBalloon.h"

namespace tobarin::scenario {
namespace {

class StartedAgainTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        // As the program wires it.
        Runtime::get().setStartedAgainHandler(GreetAgain);
        launch();
    }
    int greetings() {
        int n = 0;
        for (const auto& [surface, text] : sim.printed) n += text == kGreeting;
        return n;
    }
    HWND topGameWindow() {
        const std::vector<HWND> order = sim.stacking();
        for (auto it = order.rbegin(); it != order.rend(); ++it)
            if (!win(*it).foreign && win(*it).visible) return *it;
        return 0;
    }
};

TEST_F(StartedAgainTest, AtTheLauncherTheGreetingIsBuiltAgainInFront) {
    const Rect place = win(hwndOf(Form3)).geometry;
    // The ring comes above the balloon, as when the player clicks it.
    sim.setForegroundWindow(hwndOf(Form1));
    ASSERT_EQ(topGameWindow(), hwndOf(Form1));
    ASSERT_EQ(greetings(), 1);

    sim.startAgain();

    EXPECT_EQ(greetings(), 2);
    EXPECT_EQ(shownBalloon(), kGreeting);
    EXPECT_EQ(win(hwndOf(Form3)).geometry, place);
    EXPECT_EQ(topGameWindow(), hwndOf(Form3));
    EXPECT_FALSE(Form2.isLoaded());
}

TEST_F(StartedAgainTest, DuringAnAttemptNothingChanges) {
    startAttempt();
    sim.startAgain();
    EXPECT_EQ(shownBalloon(), "") << "the greeting stays hidden during the attempt";

    sim.click({900, 700}, vbRightButton);  // the attempt's hint
    const std::string hint = shownBalloon();
    ASSERT_NE(hint, "");
    sim.startAgain();
    EXPECT_EQ(shownBalloon(), hint);
    EXPECT_EQ(greetings(), 1);
    EXPECT_TRUE(Form2.isLoaded());
    EXPECT_EQ(sim.activeTimers().size(), 1u) << "the attempt's timer runs on";
}

TEST_F(StartedAgainTest, WhileTheQuestionIsOpenNothingChangesAndYesGreetsOnce) {
    startAttempt();
    atQuestion = [this] { sim.startAgain(); };
    answer = vbYes;
    sim.click({1000, 10});  // a miss; the question follows

    EXPECT_EQ(sim.messageBoxes.size(), 1u);
    EXPECT_EQ(greetings(), 2) << "only the greeting after Yes";
    EXPECT_EQ(shownBalloon(), kGreeting);
}

TEST_F(StartedAgainTest, WhileThePopupMenuIsOpenNothingChanges) {
    sim.choosePopupItem = [this](const std::vector<MenuEntry>&) {
        sim.startAgain();
        return -1;
    };
    sim.click(RingPixel(), vbRightButton);
    EXPECT_EQ(sim.popupMenus.size(), 1u);
    EXPECT_EQ(greetings(), 1);
}

}  // namespace
}  // namespace tobarin::scenario
