// One game per display: a second start while the game runs ends itself at once and the running
// game shows its greeting again, in front (nothing visible changes during an attempt); a game
// that crashed does not block the next start; two starts at the same moment leave one game.
#include "GameSession.h"

using namespace tobarin;
using namespace tobarin::e2e;

namespace {

class OneGame : public GameTest {
protected:
    // Another start of the game on the session's display, as the first one was started.
    std::unique_ptr<ChildProcess> startAnother() {
        return std::make_unique<ChildProcess>(
            (game().folder() / "tobarin").string(), std::vector<std::string>{},
            std::map<std::string, std::string>{{"DISPLAY", game().server().display()},
                                               {"QT_QPA_PLATFORM", "xcb"},
                                               {"XDG_RUNTIME_DIR", (game().folder() / "run").string()}},
            std::vector<std::string>{"WAYLAND_DISPLAY", "XAUTHORITY"});
    }
    // The second start ends by itself, saying why.
    static ::testing::AssertionResult endsAtOnce(ChildProcess& second) {
        const std::optional<int> status = second.waitForExit(kExitTimeout);
        if (!status) return ::testing::AssertionFailure() << "the second start still runs";
        if (*status != 0) return ::testing::AssertionFailure() << "status " << *status << ": " << second.stderrText();
        if (second.stderrText() != "tobarin: the game already runs on this display; it was asked to greet again\n")
            return ::testing::AssertionFailure() << "it says: " << second.stderrText();
        return ::testing::AssertionSuccess();
    }
    std::size_t launchers() { return x().findWindowsByName(kLauncherName).size(); }
    // The window the player sees at the middle of a window's place.
    WindowId seenAtMiddleOf(const WindowGeometry& g) { return x().windowAt(g.x + g.width / 2, g.y + g.height / 2); }
};

TEST_F(OneGame, SecondStartAtTheLauncherBringsTheGreetingBackInFront) {
    ASSERT_TRUE(game().start());
    const WindowGeometry place = game().geometryOf(game().window(kBalloonName));
    // Another program's window over the balloon.
    const WindowId cover = x().createWindow(place.x - 5, place.y - 5, place.width + 10, place.height + 10, 0x3050A0);
    x().sync();
    ASSERT_EQ(seenAtMiddleOf(place), cover);

    auto second = startAnother();
    ASSERT_TRUE(endsAtOnce(*second));

    const bool inFront = waitFor(
        [&] {
            const WindowId balloon = game().window(kBalloonName);
            return balloon && game().isWithin(seenAtMiddleOf(place), balloon);
        },
        kWindowTimeout);
    saveShotIfAsked(x().screenshot(), "one_game_greeting_again");
    EXPECT_TRUE(inFront) << "the greeting did not come back above the other window";
    EXPECT_EQ(game().geometryOf(game().window(kBalloonName)), place);
    EXPECT_EQ(launchers(), 1u);
    EXPECT_TRUE(game().game().running());
}

TEST_F(OneGame, SecondStartDuringAnAttemptChangesNothing) {
    ASSERT_TRUE(game().start());
    WindowId box = 0;
    ASSERT_TRUE(game().startAttempt(&box));

    auto second = startAnother();
    ASSERT_TRUE(endsAtOnce(*second));

    // The request has been sent; the game must not answer it with a balloon over the attempt.
    EXPECT_FALSE(waitFor([&] { return game().window(kBalloonName) != 0; }, std::chrono::seconds(1)));
    EXPECT_NE(game().window(kGameScreenName), 0u);
    EXPECT_EQ(launchers(), 1u);

    // The attempt goes on as usual: a miss, Yes, and the greeting.
    const WindowGeometry melon = game().geometryOf(box);
    x().clickAt(melon.x + melon.width + 40, melon.y + 10);
    ASSERT_TRUE(game().answerQuestion("Return"));
    EXPECT_NE(game().waitForWindow(kBalloonName), 0u);
    EXPECT_TRUE(game().waitForNoWindow(kGameScreenName));
}

TEST_F(OneGame, GameKilledOnTheDisplayDoesNotBlockTheNextStart) {
    ASSERT_TRUE(game().start());
    game().game().kill();
    ASSERT_TRUE(game().waitForNoWindow(kLauncherName));
    ASSERT_TRUE(game().start()) << "the killed game's claim outlived it";
    EXPECT_EQ(launchers(), 1u);
}

TEST_F(OneGame, TwoStartsAtTheSameMomentLeaveOneGame) {
    auto first = startAnother();
    auto second = startAnother();
    ASSERT_NE(game().waitForWindow(kLauncherName), 0u);
    // Exactly one of them ends by itself; the other is the game.
    const bool oneEnded = waitFor([&] { return first->running() != second->running(); }, kExitTimeout);
    ASSERT_TRUE(oneEnded) << "first " << (first->running() ? "runs" : "ended") << ", second "
                          << (second->running() ? "runs" : "ended");
    ChildProcess& ended = first->running() ? *second : *first;
    EXPECT_TRUE(endsAtOnce(ended));
    EXPECT_EQ(launchers(), 1u);
}

}  // namespace
