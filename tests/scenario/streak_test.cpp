// The streak record: read from the settings file at start-up, changed and saved at the end of
// every attempt, shown in the popup menu's record line, and kept across restarts.
#include "GameFixture.h"

#include <optional>

#include "AsOrdinaryUser.h"
#include "BytesRead.h"
#include "FileSizeLimit.h"

namespace tobarin::scenario {
namespace {

// The ways a test can finish an attempt. A hit raises the current streak by one, while a miss and
// leaving the screen both set it to 0.
enum class Ending { Hit, Miss, LeaveScreen };

struct StreakCase {
    const char* name;
    const char* settings;  // the file before start-up; null for none
    // The record line as read from the file, after lenient conversion to whole numbers: 2.5 and
    // 3.5 show as 2 and 4, " 1 2apples" as 12 and "none" as 0.
    const char* lineAtStart;
    Ending ending;
    const char* storedHit;  // as the file holds them afterwards; "" for a missing key
    // The best is written only when the new streak exceeds it. From HIT=3 and MHIT=07 a hit gives
    // 4, so the text "07" stays; from HIT=7 it gives 8, and "8" replaces it.
    const char* storedMhit;
    const char* lineAfter;
};

void PrintTo(const StreakCase& c, std::ostream* os) { *os << c.name; }

class StreakFixture : public GameFixture {
protected:
    // Expects an attempt to be running. A hit or a miss is decided by the click itself, but moving
    // the pointer is no click, so leaving the screen also needs a tick for the game to notice it.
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
    // An absent file counts as empty text, so the comparison after the launch also catches a start
    // that creates a file with contents.
    const std::string before = settingsExist() ? settingsText() : "";
    launch();
    EXPECT_EQ(recordLine(), c.lineAtStart);
    EXPECT_EQ(settingsExist() ? settingsText() : "", before) << "start-up writes nothing";

    std::string lineAtQuestion;
    // Runs while the question is open and keeps the line shown at that moment. Checking only after
    // the answer could not tell a record updated before the question from one updated later.
    atQuestion = [&] { lineAtQuestion = recordLine(); };
    startAttempt();
    end(c.ending);

    // Exactly one box means that the question came, so the line above was captured, and that no
    // notice about a failed save joined it.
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
    ::testing::Values(StreakCase{"FirstRunHit", nullptr, "現在0 最大0", Ending::Hit, "1", "1", "現在1 最大1"},
                      StreakCase{"FirstRunMissWritesZero", nullptr, "現在0 最大0", Ending::Miss, "0", "",
                                 "現在0 最大0"},
                      StreakCase{"HitBelowTheBest", "[DATA]\r\nHIT=3\r\nMHIT=07\r\n", "現在3 最大7", Ending::Hit, "4",
                                 "07", "現在4 最大7"},
                      StreakCase{"HitEqualToTheBestMakesANewBest", "[DATA]\r\nHIT=7\r\nMHIT=07\r\n", "現在7 最大7",
                                 Ending::Hit, "8", "8", "現在8 最大8"},
                      StreakCase{"MissResetsTheCurrent", "[DATA]\r\nHIT=5\r\nMHIT=07\r\n", "現在5 最大7", Ending::Miss,
                                 "0", "07", "現在0 最大7"},
                      StreakCase{"LeavingResetsTheCurrent", "[DATA]\r\nHIT=5\r\nMHIT=07\r\n", "現在5 最大7",
                                 Ending::LeaveScreen, "0", "07", "現在0 最大7"},
                      StreakCase{"HandEditedCurrentAboveTheBest", "[DATA]\r\nHIT=9\r\nMHIT=4\r\n", "現在9 最大4",
                                 Ending::Hit, "10", "10", "現在10 最大10"},
                      StreakCase{"NegativeValuesCountUp", "[DATA]\r\nHIT=-3\r\nMHIT=-5\r\n", "現在-3 最大-5",
                                 Ending::Hit, "-2", "-2", "現在-2 最大-2"},
                      StreakCase{"NegativeBelowTheBest", "[DATA]\r\nHIT=-3\r\nMHIT=00\r\n", "現在-3 最大0", Ending::Hit,
                                 "-2", "00", "現在-2 最大0"},
                      StreakCase{"HalvesGoToEven", "[DATA]\r\nHIT=2.5\r\nMHIT=3.5\r\n", "現在2 最大4", Ending::Miss,
                                 "0", "3.5", "現在0 最大4"},
                      StreakCase{"TopOfTheRangeStaysThere", "[DATA]\r\nHIT=2147483647\r\nMHIT=2147483647\r\n",
                                 "現在2147483647 最大2147483647", Ending::Hit, "2147483647", "2147483647",
                                 "現在2147483647 最大2147483647"},
                      StreakCase{"LenientReading", "[DATA]\r\nHIT= 1 2apples\r\nMHIT=none\r\n", "現在12 最大0",
                                 Ending::Miss, "0", "none", "現在0 最大0"}),
    [](const auto& info) { return std::string(info.param.name); });

using StreakAcrossRunsTest = StreakFixture;

// The streak grows to 2, goes on to 3 after the first restart, then falls to 0 with the best left
// at 3.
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

    // Before the first restart both numbers were 2; now they differ, so mixing up the two keys
    // would show here.
    restart();
    EXPECT_EQ(recordLine(), "現在0 最大3");
    EXPECT_EQ(storedValue("HIT"), "0");
    EXPECT_EQ(storedValue("MHIT"), "3");
}

// The start-up reads both keys in one pass over the file: a long file with the record at its end
// is read once, not once per key.
TEST_F(StreakAcrossRunsTest, StartUpReadsTheFileOnce) {
    // 2u << 20 is 2 MiB, large enough that the other reading done during a start stays small
    // beside it.
    writeSettings(test_support::RecordAfterComments(2u << 20, "[DATA]\r\nHIT=3\r\nMHIT=7\r\n"));
    const std::uint64_t size = std::filesystem::file_size(settingsFile());
    const std::uint64_t before = test_support::BytesReadSoFar();
    launch();
    // Taken straight after the launch, so that reads made by the later checks are not counted.
    const std::uint64_t read = test_support::BytesReadSoFar() - before;
    EXPECT_EQ(recordLine(), "現在3 最大7");
    // The lower bound shows that the counter saw the file being read at all; without it the upper
    // bound could pass on reads that were never counted. Two full passes would come to at least
    // twice the size, well over the limit of one and a half.
    EXPECT_GE(read, size);
    EXPECT_LT(read, size + size / 2) << "the file was read more than once";
}

TEST_F(StreakAcrossRunsTest, EndingTheProgramAfterAnAttemptKeepsWhatWasSaved) {
    launch();
    startAttempt();
    answer = vbNo;
    // Answering No ends the program, which reaches the test as an exception thrown out of the
    // click. The values must be in the file by then, as nothing runs after the question.
    EXPECT_THROW(end(Ending::Hit), ProgramEnded);
    EXPECT_EQ(storedValue("HIT"), "1");
    EXPECT_EQ(storedValue("MHIT"), "1");
}

// ---- Where the record goes when it cannot be saved beside the game, and what the player is told

class RecordPlaceTest : public StreakFixture {
protected:
    void SetUp() override {
        StreakFixture::SetUp();
        // Copied into a string because the setenv that follows may invalidate the pointer from
        // getenv. It stays empty when the variable was not set, so that TearDown removes the
        // variable again.
        if (const char* xdg = std::getenv("XDG_CONFIG_HOME")) savedXdg = xdg;
        ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
        // The notice has only an OK button; the questions get the fixture's answer.
        sim.answerMessageBox = [this](const MessageBoxCall& box) {
            // The low four bits of the style hold the set of buttons, and vbOKOnly is 0. Masking
            // drops the icon bits, so a notice with an icon is still recognised.
            return (box.style & 0xF) == vbOKOnly ? vbOK : answer;
        };
    }
    void TearDown() override {
        if (savedXdg) ::setenv("XDG_CONFIG_HOME", savedXdg->c_str(), 1);
        else ::unsetenv("XDG_CONFIG_HOME");
        // Gives the owner write access back before the fixture's own teardown, since an ordinary
        // user cannot delete entries from a folder that is read-only.
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
        StreakFixture::TearDown();
    }
    std::filesystem::path userRecord() const { return dir / "config" / "tobarin" / "tobarin.ini"; }
    // A missing file or key reads as "", the default passed in, so a record that was never written
    // fails the comparison with "1".
    std::string userValue(const char* key) const {
        char buffer[512];
        GetPrivateProfileStringA("DATA", key, "", buffer, sizeof buffer, userRecord().string().c_str());
        return buffer;
    }
    // Needs a launched program and the answer Yes: No would throw ProgramEnded out of the click
    // and end the test.
    void hitAndPlayOn() {
        startAttempt();
        end(Ending::Hit);
    }
    std::optional<std::string> savedXdg;
};

TEST_F(RecordPlaceTest, InstalledGameKeepsItsRecordInThePlayersFolder) {
    // As root the body has already run in a second process, and its result was checked there, so
    // this run has nothing left to do.
    if (!test_support::RunAsOrdinaryUser()) return;
    // Made before the write permission goes, because afterwards nothing new can be created in dir.
    // The new folder keeps its own permissions and can still take the record.
    std::filesystem::create_directory(dir / "config");
    std::filesystem::permissions(dir, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    launch();
    hitAndPlayOn();
    EXPECT_EQ(sim.messageBoxes.size(), 1u) << "only the question";
    EXPECT_EQ(userValue("HIT"), "1");
    EXPECT_EQ(userValue("MHIT"), "1");

    restart();
    EXPECT_EQ(recordLine(), "現在1 最大1") << "read from where it was written";
    EXPECT_FALSE(settingsExist());
}

TEST_F(RecordPlaceTest, AFolderInPlaceOfTheRecordSendsItToThePlayersFolder) {
    // A folder cannot be opened for writing as a file, even by root, so this case needs no run as
    // an ordinary user. The player's folder does not exist yet either and has to be created by the
    // save.
    std::filesystem::create_directory(settingsFile());
    launch();
    hitAndPlayOn();
    EXPECT_EQ(sim.messageBoxes.size(), 1u) << "only the question";
    EXPECT_EQ(userValue("HIT"), "1");
    EXPECT_TRUE(std::filesystem::is_empty(settingsFile()));
}

struct SaveFailureCase {
    const char* name;
    const char* settings;  // beside the game before start-up; null for none
    bool folderInTheWay;   // a folder named like the record beside the game, a file in place of the player's folder
    rlim_t fileSizeLimit;  // 0: none; else writes beyond it fail, as on a full disk
    const char* lineAtEnd;
};

void PrintTo(const SaveFailureCase& c, std::ostream* os) { *os << c.name; }

class SaveFailureTest : public RecordPlaceTest, public ::testing::WithParamInterface<SaveFailureCase> {};

TEST_P(SaveFailureTest, PlayerIsToldOnceAndPlaysOn) {
    const SaveFailureCase& c = GetParam();
    if (c.settings) writeSettings(c.settings);
    // Blocks both places: the record's name beside the game is a folder, and the player's folder
    // cannot be created below a plain file.
    if (c.folderInTheWay) {
        std::filesystem::create_directory(settingsFile());
        std::ofstream(dir / "config") << "a file where the folder would be";
    }
    const std::string before = settingsExist() && !c.folderInTheWay ? settingsText() : "";
    launch();

    {
        // The limit holds for the whole process, so it covers both places a save may try. It
        // starts after the launch and ends with the block, before the results are checked.
        const tobarin::test_support::FileSizeLimit diskFull(c.fileSizeLimit);
        ASSERT_TRUE(diskFull.applied());
        hitAndPlayOn();
        hitAndPlayOn();
    }

    // Saving comes before the question, so the notice is box 0 and the questions are boxes 1 and
    // 2; the second failed save adds no box. The assertion also guards the indexing below.
    ASSERT_EQ(sim.messageBoxes.size(), 3u) << "the notice once, then the two questions";
    EXPECT_EQ(sim.messageBoxes[0].text, "記録を保存できませんでした。\n" + settingsFile().string());
    EXPECT_NE(sim.messageBoxes[1].text, sim.messageBoxes[0].text);
    EXPECT_EQ(recordLine(), c.lineAtEnd) << "the values in memory go on";
    if (!c.folderInTheWay) {
        EXPECT_EQ(settingsExist() ? settingsText() : "", before) << "the old record stays whole";
    }
}

// Two hits follow in each case, so a record of 3 and 7 ends at 5 with the best still 7, and no
// record ends at 2 and 2. The limit of 10 bytes has room for the 8 bytes of the section line but
// not for a key after it.
INSTANTIATE_TEST_SUITE_P(
    Saves, SaveFailureTest,
    ::testing::Values(SaveFailureCase{"NowhereToSave", nullptr, true, 0, "現在2 最大2"},
                      SaveFailureCase{"FullDisk", "[DATA]\r\nHIT=3\r\nMHIT=7\r\n", false, 10, "現在5 最大7"},
                      SaveFailureCase{"FullDiskOnTheFirstSave", nullptr, false, 10, "現在2 最大2"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tobarin::scenario
