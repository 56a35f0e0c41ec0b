// Another program destroys one of the game's windows (XDestroyWindow, as "xdotool windowkill"
// does): the window counts as closed. The ring ends the program as Exit does, so the next start
// shows its ring; the game screen ends the attempt with the pointer shown and the game plays on;
// the About box is closed; the question, which closing does not answer, is asked again. Never a
// game that answers nothing.
#include <algorithm>
#include <functional>

#include "GameSession.h"

using namespace tobarin;
using namespace tobarin::e2e;

namespace {

class DestroyedWindow : public ::testing::Test {
protected:
    void SetUp() override {
        session_ = std::make_unique<GameSession>(1024, 768, /*keepFramebuffer=*/true);
        if (!session_->unavailable().empty()) GTEST_SKIP() << session_->unavailable();
    }
    GameSession& game() { return *session_; }
    XClient& x() { return session_->x(); }

    // The About box, through the ring's menu: Up from no selection is Exit, once more the About item.
    ::testing::AssertionResult openAbout() {
        const std::vector<WindowId> before = x().topLevelWindows();
        const Point ring = game().insideShape(game().window(kLauncherName));
        x().clickAt(ring.x, ring.y, 3);
        WindowId popup = 0;
        waitFor([&] {
            for (WindowId w : x().topLevelWindows())
                if (std::find(before.begin(), before.end(), w) == before.end() && x().isOverrideRedirect(w)) popup = w;
            return popup != 0;
        });
        if (!popup) return ::testing::AssertionFailure() << "no popup menu";
        // Keys sent before the menu grabbed the keyboard are lost: each is sent until the menu
        // shows it took it.
        for (int step = 0; step < 2; ++step) {
            const WindowGeometry place = game().geometryOf(popup);
            const Screenshot shown = GameSession::crop(x().screenshot(), place);
            const bool taken = waitFor([&] {
                x().pressKey("Up");
                return waitFor([&] { return GameSession::crop(x().screenshot(), place).pixels != shown.pixels; },
                               std::chrono::seconds(2));
            });
            if (!taken) return ::testing::AssertionFailure() << "the menu does not take Up";
        }
        x().pressKey("Return");
        if (!game().waitForWindow(kAboutName)) return ::testing::AssertionFailure() << "no About box";
        return ::testing::AssertionSuccess();
    }

    // Whether the pointer is drawn where it stands.
    bool pointerShown() {
        const auto [px, py] = x().pointer();
        return waitFor([&] { return game().pointerShownAt(Point{px, py}); }, kWindowTimeout);
    }

    // The game plays on: the greeting is back and a click on the ring starts an attempt.
    ::testing::AssertionResult playsOn() {
        if (!game().game().running()) return ::testing::AssertionFailure() << "the game ended";
        if (!game().waitForWindow(kBalloonName)) return ::testing::AssertionFailure() << "no greeting";
        return game().startAttempt();
    }

    // Ends a game that plays on as a crash would, then starts it again: its ring comes. The run
    // before said nothing (no X error about the destroyed window).
    ::testing::AssertionResult nextStartShowsItsRing() {
        if (const std::string said = game().game().stderrText(); !said.empty())
            return ::testing::AssertionFailure() << "the game said: " << said;
        if (game().game().running()) {
            game().game().kill();
            game().waitForExit();
        }
        if (auto started = game().start(); !started) return started;
        if (!game().window(kLauncherName)) return ::testing::AssertionFailure() << "no ring";
        return ::testing::AssertionSuccess();
    }

    std::unique_ptr<GameSession> session_;
};

TEST_F(DestroyedWindow, RingEndsTheProgramAsExitDoes) {
    const std::string record = "[DATA]\r\nHIT=2\r\nMHIT=5\r\n";
    game().writeSettings(record);
    ASSERT_TRUE(game().start());
    x().destroyWindow(game().window(kLauncherName));
    x().sync();
    EXPECT_EQ(game().waitForExit(), std::optional<int>(0)) << game().game().stderrText();
    EXPECT_EQ(game().settingsBytes(), std::optional<std::string>(record)) << "Exit writes nothing";
    EXPECT_TRUE(nextStartShowsItsRing());
}

TEST_F(DestroyedWindow, GameScreenEndsTheAttemptWithThePointerShown) {
    const std::string record = "[DATA]\r\nHIT=2\r\nMHIT=5\r\n";
    game().writeSettings(record);
    ASSERT_TRUE(game().start());
    ASSERT_TRUE(game().startAttempt());
    x().destroyWindow(game().window(kGameScreenName));
    x().sync();
    EXPECT_TRUE(game().waitForNoWindow(kGameScreenName));
    EXPECT_TRUE(pointerShown()) << "the pointer stays hidden";
    EXPECT_NE(game().waitForWindow(kBalloonName), 0u) << "no greeting";
    saveShotIfAsked(game().server().framebuffer().value_or(Screenshot{}), "destroyed_game_screen");
    EXPECT_EQ(game().settingsBytes(), std::optional<std::string>(record)) << "the unfinished attempt is not scored";
    EXPECT_TRUE(playsOn());
    EXPECT_TRUE(nextStartShowsItsRing());
}

TEST_F(DestroyedWindow, AboutBoxIsClosed) {
    ASSERT_TRUE(game().start());
    ASSERT_TRUE(openAbout());
    x().destroyWindow(game().window(kAboutName));
    x().sync();
    EXPECT_TRUE(game().waitForNoWindow(kAboutName));
    EXPECT_TRUE(pointerShown());
    EXPECT_TRUE(playsOn()) << "the ring no longer starts attempts";
    EXPECT_TRUE(nextStartShowsItsRing());
}

TEST_F(DestroyedWindow, QuestionIsAskedAgain) {
    ASSERT_TRUE(game().start());
    WindowId box = 0;
    ASSERT_TRUE(game().startAttempt(&box));
    const WindowGeometry melon = game().geometryOf(box);
    x().clickAt(melon.x + melon.width + 40, melon.y + 10);  // a miss
    const WindowId question = game().waitForWindow(kQuestionName);
    ASSERT_NE(question, 0u);
    x().destroyWindow(question);
    x().sync();
    const bool askedAgain = waitFor(
        [&] {
            const WindowId again = game().window(kQuestionName);
            return again != 0 && again != question;
        },
        kWindowTimeout);
    EXPECT_TRUE(askedAgain) << "no question after its box was destroyed";
    saveShotIfAsked(game().server().framebuffer().value_or(Screenshot{}), "destroyed_question_asked_again");
    EXPECT_TRUE(game().game().running());
    EXPECT_TRUE(pointerShown());
    ASSERT_TRUE(game().answerQuestion("Return"));  // Yes
    EXPECT_TRUE(game().waitForNoWindow(kGameScreenName));
    EXPECT_TRUE(playsOn());
    EXPECT_TRUE(nextStartShowsItsRing());
}

}  // namespace
