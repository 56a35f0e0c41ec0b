// The streak record: read from the settings file at start-up, changed and saved at the end of
// every attempt, shown in the popup menu's record line, and kept across restarts.
#include "GameFixture.h"

namespace tobarin::scenario {
namespace {

enum class Ending { Hit, Miss, LeaveScreen };

struct StreakCase {
    const char* name;
    const char* settings;  // the file before start-up; null for none
    const char* lineAtStart;
    Ending ending;
    const char* storedHit;   // as the file holds them afterwards; "" for a missing key
    const char* storedMhit;
    const char* lineAfter;
};

class StreakFixture : public GameFixture {
protected:
    void end(Ending ending) {
        switch (ending) {
            case Ending::Hit:
                sim.click(melonPixel());
                break;
            case Ending::Miss:
                sim.click({700, 500});
                break;
            case Ending::LeaveScreen:
                sim.setCursorPos({1024, 100});
                sim.tick();
                break;
        }
    }
};

class StreakTest : public StreakFixture, public ::testing::WithParamInterface<StreakCase> {};

TEST_P(StreakTest, EndingUpdatesAndSavesTheRecord) {
    const StreakCase& c = GetParam();
    if (c.settings) writeSettings(c.settings);
    const std::string before = settingsExist() ? settingsText() : "";
    launch();
    EXPECT_EQ(recordLine(), c.lineAtStart);
    EXPECT_EQ(settingsExist() ? settingsText() : "", before) << "start-up writes nothing";

    std::string lineAtQuestion;
    atQuestion = [&] { lineAtQuestion = recordLine(); };
    startAttempt();
    end(c.ending);

    ASSERT_EQ(sim.messageBoxes.size(), 1u);
    EXPECT_EQ(lineAtQuestion, c.lineAfter) << "saved before the question";
    EXPECT_EQ(recordLine(), c.lineAfter);
    EXPECT_EQ(storedValue("HIT"), c.storedHit);
    EXPECT_EQ(storedValue("MHIT"), c.storedMhit);
}

// "07", "00" and "3.5" read as numbers but are never written so by the game: a key that still
// holds one of them was not written.
INSTANTIATE_TEST_SUITE_P(
    Records, StreakTest,
    ::testing::Values(
        StreakCase{"FirstRunHit", nullptr, "現在0 最大0", Ending::Hit, "1", "1", "現在1 最大1"},
        StreakCase{"FirstRunMissWritesZero", nullptr, "現在0 最大0", Ending::Miss, "0", "", "現在0 最大0"},
        StreakCase{"HitBelowTheBest", "[DATA]\r\nHIT=3\r\nMHIT=07\r\n", "現在3 最大7", Ending::Hit, "4", "07",
                   "現在4 最大7"},
        StreakCase{"HitEqualToTheBestMakesANewBest", "[DATA]\r\nHIT=7\r\nMHIT=07\r\n", "現在7 最大7", Ending::Hit,
                   "8", "8", "現在8 最大8"},
        StreakCase{"MissResetsTheCurrent", "[DATA]\r\nHIT=5\r\nMHIT=07\r\n", "現在5 最大7", Ending::Miss, "0", "07",
                   "現在0 最大7"},
        StreakCase{"LeavingResetsTheCurrent", "[DATA]\r\nHIT=5\r\nMHIT=07\r\n", "現在5 最大7", Ending::LeaveScreen,
                   "0", "07", "現在0 最大7"},
        StreakCase{"HandEditedCurrentAboveTheBest", "[DATA]\r\nHIT=9\r\nMHIT=4\r\n", "現在9 最大4", Ending::Hit,
                   "10", "10", "現在10 最大10"},
        StreakCase{"NegativeValuesCountUp", "[DATA]\r\nHIT=-3\r\nMHIT=-5\r\n", "現在-3 最大-5", Ending::Hit, "-2",
                   "-2", "現在-2 最大-2"},
        StreakCase{"NegativeBelowTheBest", "[DATA]\r\nHIT=-3\r\nMHIT=00\r\n", "現在-3 最大0", Ending::Hit, "-2",
                   "00", "現在-2 最大0"},
        StreakCase{"HalvesGoToEven", "[DATA]\r\nHIT=2.5\r\nMHIT=3.5\r\n", "現在2 最大4", Ending::Miss, "0", "3.5",
                   "現在0 最大4"},
        StreakCase{"TopOfTheRangeStaysThere", "[DATA]\r\nHIT=2147483647\r\nMHIT=2147483647\r\n",
                   "現在2147483647 最大2147483647", Ending::Hit, "2147483647", "2147483647",
                   "現在2147483647 最大2147483647"},
        StreakCase{"LenientReading", "[DATA]\r\nHIT= 1 2apples\r\nMHIT=none\r\n", "現在12 最大0", Ending::Miss, "0",
                   "none", "現在0 最大0"}),
    [](const auto& info) { return std::string(info.param.name); });

using StreakAcrossRunsTest = StreakFixture;

TEST_F(StreakAcrossRunsTest, RecordSurvivesARestart) {
    launch();
    for (int i = 0; i < 2; ++i) {
        startAttempt();
        end(Ending::Hit);
    }
    EXPECT_EQ(recordLine(), "現在2 最大2");

    restart();
    EXPECT_EQ(recordLine(), "現在2 最大2");
    startAttempt();
    end(Ending::Hit);
    EXPECT_EQ(recordLine(), "現在3 最大3");
    startAttempt();
    end(Ending::Miss);
    EXPECT_EQ(recordLine(), "現在0 最大3");

    restart();
    EXPECT_EQ(recordLine(), "現在0 最大3");
    EXPECT_EQ(storedValue("HIT"), "0");
    EXPECT_EQ(storedValue("MHIT"), "3");
}

TEST_F(StreakAcrossRunsTest, EndingTheProgramAfterAnAttemptKeepsWhatWasSaved) {
    launch();
    startAttempt();
    answer = vbNo;
    EXPECT_THROW(end(Ending::Hit), ProgramEnded);
    EXPECT_EQ(storedValue("HIT"), "1");
    EXPECT_EQ(storedValue("MHIT"), "1");
}

}  // namespace
}  // namespace tobarin::scenario
