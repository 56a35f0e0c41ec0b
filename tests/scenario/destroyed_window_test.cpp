// A window of the game destroyed by another program counts as closed: the launcher ends the
// program as Exit does, the game screen ends the attempt unscored with the pointer shown, the
// About box is closed. Afterwards the game answers as before: the ring starts attempts and a hit
// is saved.
#include "GameFixture.h"

namespace tobarin::scenario {
namespace {

class Destroyed;

struct DestroyCase {
    const char* name;
    // Plays up to the moment and has the window destroyed.
    std::function<void(Destroyed& game)> destroy;
    bool ends;  // the program ends
};
// The case's name in test listings (the bytes of the value would change from build to build).
void PrintTo(const DestroyCase& c, std::ostream* os) { *os << c.name; }

class Destroyed : public GameFixture, public ::testing::WithParamInterface<DestroyCase> {
public:
    using GameFixture::atQuestion;
    using GameFixture::hwndOf;
    using GameFixture::sim;
    using GameFixture::startAttempt;

    void destroy(HWND window) { sim.destroyFromOutside(window); }
};

const std::vector<DestroyCase> kDestroyCases = {
    {"launcher", [](Destroyed& g) { g.destroy(Destroyed::hwndOf(Form1)); }, true},
    {"launcher_during_an_attempt",
     [](Destroyed& g) {
         g.startAttempt();
         g.destroy(Destroyed::hwndOf(Form1));
     },
     true},
    {"game_screen_during_an_attempt",
     [](Destroyed& g) {
         g.startAttempt();
         g.sim.tick();
         g.destroy(Destroyed::hwndOf(Form2));
     },
     false},
    {"game_screen_during_the_question",
     [](Destroyed& g) {
         g.atQuestion = [&g] { g.destroy(Destroyed::hwndOf(Form2)); };
         g.startAttempt();
         g.sim.click({1000, 700});  // a miss, then the question, answered Yes
         g.atQuestion = nullptr;
     },
     false},
    {"about_box",
     [](Destroyed& g) {
         bool done = false;
         g.sim.modalScript = [&done](SimBackend& sim) {
             if (done) return;
             done = true;
             sim.destroyFromOutside(Destroyed::hwndOf(frm_Version));
         };
         g.sim.choosePopupItem = [](const std::vector<MenuEntry>&) { return 3; };  // バージョン情報
         g.sim.click(RingPixel(), vbRightButton);
         g.sim.choosePopupItem = nullptr;
         g.sim.modalScript = nullptr;
         EXPECT_TRUE(done);
         EXPECT_FALSE(frm_Version.isLoaded());
     },
     false},
};

TEST_P(Destroyed, CountsAsClosed) {
    const std::string record = "[DATA]\r\nHIT=2\r\nMHIT=5\r\n";
    writeSettings(record);
    launch();
    if (GetParam().ends) {
        EXPECT_THROW(GetParam().destroy(*this), ProgramEnded);
        EXPECT_EQ(settingsText(), record) << "ending writes nothing";
        return;
    }
    GetParam().destroy(*this);
    EXPECT_FALSE(Form2.isLoaded()) << "the attempt goes on";
    EXPECT_TRUE(sim.pointerVisible()) << "the pointer stays hidden";
    EXPECT_TRUE(sim.pointerShowCalls == sim.pointerHideCalls) << "the pointer's counter is off balance";
    const std::string stored = settingsText();
    EXPECT_TRUE(stored == record || stored == "[DATA]\r\nHIT=0\r\nMHIT=5\r\n") << stored;

    // The game answers as before.
    EXPECT_EQ(shownBalloon(), kGreeting);
    placeNextMelonAt(100, 30);
    startAttempt();
    sim.click(melonPixel());
    EXPECT_FALSE(Form2.isLoaded());
    EXPECT_EQ(storedValue("HIT"), stored == record ? "3" : "1");
    EXPECT_TRUE(sim.pointerVisible());
    EXPECT_EQ(shownBalloon(), kGreeting) << "after Yes";
}

INSTANTIATE_TEST_SUITE_P(Windows, Destroyed, ::testing::ValuesIn(kDestroyCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tobarin::scenario
