// The streak record of the real game: kept in tobarin.ini beside the executable, carried over a
// restart in the same folder, raised by a hit and reset by a miss.
#include "GameSession.h"

#include <cstdlib>
#include <fstream>

using namespace tobarin;
using namespace tobarin::e2e;

namespace {

using Streak = GameTest;

// One attempt ended by a strike inside (hit) or outside (miss) the watermelon; waits for the question.
::testing::AssertionResult strike(GameSession& game, bool onTheMelon) {
    WindowId box = 0;
    if (auto started = game.startAttempt(&box); !started) return started;
    const WindowGeometry place = game.geometryOf(box);
    const Point p = onTheMelon ? game.insideShape(box) : Point{place.x + place.width + 40, place.y + 10};
    game.x().clickAt(p.x, p.y);
    if (!game.waitForWindow(kQuestionName)) return ::testing::AssertionFailure() << "no question after the strike";
    return ::testing::AssertionSuccess();
}

TEST_F(Streak, HitIsSavedAndSurvivesARestartUntilAMiss) {
    ASSERT_FALSE(game().settingsBytes()) << "the folder starts without a settings file";
    ASSERT_TRUE(game().start());
    ASSERT_TRUE(strike(game(), true));
    EXPECT_EQ(game().settingsBytes(), std::optional<std::string>("[DATA]\r\nHIT=1\r\nMHIT=1\r\n"));

    // No: the program ends, writing nothing more.
    ASSERT_TRUE(game().answerQuestion("Tab"));  // to No
    x().pressKey("Return");
    ASSERT_EQ(game().waitForExit(), std::optional<int>(0)) << game().game().stderrText();
    EXPECT_EQ(game().settingsBytes(), std::optional<std::string>("[DATA]\r\nHIT=1\r\nMHIT=1\r\n"));

    // The next run in the same folder goes on from the stored record; a miss resets the current
    // streak and keeps the best.
    ASSERT_TRUE(game().start());
    ASSERT_TRUE(strike(game(), false));
    EXPECT_EQ(game().settingsBytes(), std::optional<std::string>("[DATA]\r\nHIT=0\r\nMHIT=1\r\n"));
    ASSERT_TRUE(game().answerQuestion("Tab"));  // to No
    x().pressKey("Return");
    EXPECT_EQ(game().waitForExit(), std::optional<int>(0)) << game().game().stderrText();
}

TEST_F(Streak, BestIsOnlyWrittenWhenItIsBeaten) {
    // A hand-written best of "07" reads as 7. A hit that only brings the current streak up to the
    // best leaves the key alone, so its text stays as it was.
    game().writeSettings("[DATA]\r\nHIT=6\r\nMHIT=07\r\n");
    ASSERT_TRUE(game().start());
    ASSERT_TRUE(strike(game(), true));
    EXPECT_EQ(game().settingsBytes(), std::optional<std::string>("[DATA]\r\nHIT=7\r\nMHIT=07\r\n"));
    ASSERT_TRUE(game().answerQuestion("Return"));
    ASSERT_TRUE(game().waitForNoWindow(kGameScreenName));
    ASSERT_NE(game().waitForWindow(kBalloonName), 0u);

    // The next hit beats it: 8 is the new best.
    ASSERT_TRUE(strike(game(), true));
    EXPECT_EQ(game().settingsBytes(), std::optional<std::string>("[DATA]\r\nHIT=8\r\nMHIT=8\r\n"));
    ASSERT_TRUE(game().answerQuestion("Tab"));  // to No
    x().pressKey("Return");
    EXPECT_EQ(game().waitForExit(), std::optional<int>(0)) << game().game().stderrText();
}

// An environment variable set for the games a test starts, and put back afterwards.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnvironment() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// Where the folder beside the executable cannot hold the record (here a folder is in the way of
// the file), the record goes to the player's settings folder.
TEST_F(Streak, RecordGoesToThePlayersFolderWhereItCannotBeBesideTheGame) {
    std::filesystem::create_directory(game().settingsPath());
    const std::filesystem::path config = game().folder() / "config";
    const ScopedEnvironment xdg("XDG_CONFIG_HOME", config.string());

    ASSERT_TRUE(game().start());
    ASSERT_TRUE(strike(game(), true));
    std::ifstream in(config / "tobarin" / "tobarin.ini", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "[DATA]\r\nHIT=1\r\nMHIT=1\r\n");
    EXPECT_TRUE(std::filesystem::is_empty(game().settingsPath()));
}

}  // namespace
