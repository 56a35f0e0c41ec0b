// One attempt from the click on the ring to the question: the frozen desktop, the hidden
// pointer and watermelon, the strike, the reveal in the watermelon's place, Yes and No.
#include "GameFixture.h"

namespace tobarin::scenario {
namespace {

// Rebuilds the region from the stored bytes, so that a window's shape is compared with the table
// entry itself. The index goes into operator[] unchecked and must therefore be one of the PIC_
// constants.
std::optional<Region> StoredShape(std::int32_t index) {
    return Region::fromRgnData(mod_RGN_Data::StoredPictureShapes()[static_cast<std::size_t>(index)].inUse());
}

class AttemptTest : public GameFixture {
protected:
    // The base set-up comes before launch(), so each test body starts with the launcher already
    // running.
    void SetUp() override {
        GameFixture::SetUp();
        launch();
    }
};

TEST_F(AttemptTest, ClickOnTheRingFreezesTheDesktopUnderTheGameScreen) {
    const Picture earlier = std::make_shared<const Image>(2, 2, 0xFF123456u);
    // A recognisable picture that is already on the clipboard: the EXPECT_NE below then shows that
    // the click replaced it and did not reuse it.
    sim.clipboard = earlier;
    // Composed before the click, because afterwards the game screen covers the launcher. It
    // supplies the reference pixel of the ring.
    const Image desktopBefore = sim.composeScreen();

    sim.click(RingPixel());

    // Stops here if no game screen came up, since the lines below read the form and its window.
    ASSERT_TRUE(Form2.isLoaded());
    EXPECT_FALSE(balloonVisible()) << "the balloon host is hidden before the snapshot";
    EXPECT_EQ(sim.printScreenCount, 1);
    const Picture snapshot = Form2->picture();
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot, sim.clipboard) << "the snapshot stays on the clipboard";
    EXPECT_NE(snapshot, earlier);
    // The desktop with the launcher and without the greeting.
    EXPECT_EQ(snapshot->at(RingPixel().x, RingPixel().y), desktopBefore.at(RingPixel().x, RingPixel().y));
    // This point lay under the greeting balloon. A bare desktop pixel in the snapshot proves that
    // the balloon was gone before the screen was copied, and not merely afterwards.
    EXPECT_EQ(snapshot->at(40, kBalloonTopPx + 8), sim.desktopPixel);

    const SimWindow& game = win(hwndOf(Form2));
    EXPECT_EQ(game.geometry, (Rect{0, 0, 1024, 768}));
    EXPECT_TRUE(game.visible);
    EXPECT_FALSE(game.shape.has_value());
    // Forms measure in twips, 15 to the pixel, while the window geometry above is in pixels: 1024
    // x 768 pixels are 15360 x 11520 twips.
    EXPECT_EQ(Form2->width(), 1024.0f * 15);
    EXPECT_EQ(Form2->height(), 768.0f * 15);
    EXPECT_EQ(sim.stacking().back(), hwndOf(Form2));
    // The same coordinates on both sides: the picture must be drawn from the corner of the screen
    // and unscaled, or the frozen desktop would visibly jump.
    EXPECT_EQ(sim.composeScreen().at(700, 500), snapshot->at(700, 500));

    EXPECT_FALSE(sim.pointerVisible());
    EXPECT_EQ(sim.pointerHideCalls, 1);
    // The count starts at 0 and one hide takes it to -1. Each hide needs exactly one matching
    // show, which is why the endings below expect 0 again.
    EXPECT_EQ(Runtime::get().cursorCount(), -1);

    // 1710 x 960 twips are 114 x 64 pixels, the size of the box before its window is cut to the
    // outline.
    EXPECT_EQ(Form2->Picture1.width(), 1710.0f);
    EXPECT_EQ(Form2->Picture1.height(), 960.0f);
    EXPECT_EQ(win(picture1()).shape, StoredShape(mod_RGN_Data::PIC_MELON));
    EXPECT_EQ(win(picture1()).parent, hwndOf(Form2));
    EXPECT_EQ(Form2->Picture2.top(), 768.0f * 15) << "Picture2 lies below the screen";

    ASSERT_EQ(sim.activeTimers().size(), 1u);
    EXPECT_EQ(sim.timerInterval(sim.activeTimers()[0]), 100);
    EXPECT_TRUE(sim.messageBoxes.empty());
}

TEST_F(AttemptTest, WithoutABitmapOnTheClipboardTheAttemptStillPlays) {
    sim.clipboard = std::make_shared<const Image>(2, 2, 0xFF123456u);
    // The key press now brings no picture. As the old clipboard content is cleared first, the
    // attempt cannot mistake it for the desktop and has to do without a picture.
    sim.printScreenTaken = true;
    startAttempt();
    EXPECT_FALSE(sim.clipboard) << "the clipboard was cleared";
    EXPECT_FALSE(Form2->picture());
    // The OR sets the alpha byte to full, so that the background colour compares as an opaque
    // screen pixel.
    EXPECT_EQ(sim.composeScreen().at(700, 500), ToPixel(Form2->backColor()) | 0xFF000000u);

    // Neither the box's place nor the hit test depends on the snapshot, so a hit must still count.
    sim.click(melonPixel());
    ASSERT_EQ(sim.messageBoxes.size(), 1u);
    EXPECT_EQ(sim.messageBoxes[0].text, "アタリ！もう一回する？");
}

TEST_F(AttemptTest, AScreenThatCannotBeReadPlaysOverThePlainBackground) {
    sim.printScreenFailure = "no portal";

    sim.click(RingPixel());

    ASSERT_TRUE(Form2.isLoaded()) << "the attempt goes on";
    EXPECT_TRUE(sim.messageBoxes.empty()) << "no box tells the player";
    EXPECT_FALSE(Form2->picture());
    EXPECT_EQ(sim.composeScreen().at(700, 500), ToPixel(Form2->backColor()) | 0xFF000000u);
    EXPECT_FALSE(balloonVisible());
    EXPECT_FALSE(sim.pointerVisible());
    EXPECT_EQ(sim.activeTimers().size(), 1u);

    sim.click(melonPixel());
    ASSERT_EQ(sim.messageBoxes.size(), 1u);
    EXPECT_EQ(sim.messageBoxes[0].text, "アタリ！もう一回する？");
    EXPECT_TRUE(sim.pointerVisible());

    // Once the screen can be read again, the next attempt has its picture.
    sim.printScreenFailure.clear();
    // The hit above was answered with Yes, the fixture's answer unless a test sets another, so the
    // launcher is back and takes this click.
    sim.click(RingPixel());
    ASSERT_TRUE(Form2.isLoaded());
    EXPECT_TRUE(Form2->picture());
}

// The box's place from the first two random numbers: Top from the first, Left from the second.
struct PlaceCase {
    // The values the game draws, from 0 up to but not including 1. The last case uses the largest
    // float below 1.
    float r1, r2;
    float top, left;  // twips
};

// GoogleTest finds this overload through the argument's namespace and prints the case with it in
// place of raw bytes.
void PrintTo(const PlaceCase& c, std::ostream* os) { *os << "random numbers " << c.r1 << ", " << c.r2; }

// Adds only the parameter interface, because AttemptTest already brings the test base class.
class PlaceTest : public AttemptTest, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(PlaceTest, BoxLiesInTheTopLeftQuarter) {
    // Set before the attempt starts, since the box is placed while the game screen loads.
    randomNumbers = {GetParam().r1, GetParam().r2};
    startAttempt();
    // Each number is multiplied by the screen size in twips, rounded to a whole number with halves
    // going to the even neighbour, then halved without remainder. 3/512 of 11520 is 67.5, which
    // rounds to 68 and gives Top 34. 1/1024 of 15360 is 15 and gives Left 7; rounding 7.5 instead
    // would give 8.
    EXPECT_EQ(Form2->Picture1.top(), GetParam().top);
    EXPECT_EQ(Form2->Picture1.left(), GetParam().left);
    // Equality is allowed: 0.99999994 of 11520 rounds up to 11520, and its half is exactly 5760.
    EXPECT_LE(Form2->Picture1.top(), Screen::Height() / 2);
    EXPECT_LE(Form2->Picture1.left(), Screen::Width() / 2);
}

INSTANTIATE_TEST_SUITE_P(Rounding, PlaceTest,
                         ::testing::Values(PlaceCase{1.0f / 512, 0.0f, 11, 0},     // 22.5 goes to 22
                                           PlaceCase{3.0f / 512, 0.5f, 34, 3840},  // 67.5 goes to 68
                                           PlaceCase{0.0f, 1.0f / 1024, 0, 7},     // 15 halves to 7
                                           PlaceCase{0.99999994f, 0.99999994f, 5760,
                                                     7680}));  // at most half the screen

// The three ways a strike ends an attempt.
enum class Where { Melon, BoxCorner, FarAway };

struct StrikeCase {
    const char* name;
    Where where;
    // Index of the stored shape that the game screen itself must take on for the reveal, not that
    // of the box.
    std::int32_t picture;
    float widthTwips;
    const char* question;
};

void PrintTo(const StrikeCase& c, std::ostream* os) { *os << c.name; }

class StrikeTest : public AttemptTest, public ::testing::WithParamInterface<StrikeCase> {
protected:
    // Call this after startAttempt(), when the box has its place, because two of the points lie on
    // it.
    PixelPoint point(Where where) {
        switch (where) {
            case Where::Melon:
                return melonPixel();
            case Where::BoxCorner:
                return boxCornerPixel();
            case Where::FarAway:
                break;
        }
        // With the box at 100, 30 its far edges are at 214 and 94, so this point is well outside.
        // It stands after the switch, without a default label, so that a compiler can still warn
        // about an unhandled enumerator.
        return {700, 500};
    }
};

TEST_P(StrikeTest, RevealsTheWatermelonInItsPlaceThenAsks) {
    const StrikeCase& c = GetParam();
    placeNextMelonAt(100, 30);
    startAttempt();
    const PixelPoint strike = point(c.where);
    // Taken before the strike, since the reveal moves and shrinks the parent window while the box
    // must keep its place inside it.
    const Rect boxBefore = win(picture1()).geometry;

    bool asked = false;
    // Runs while the message box is open. This is the only moment to look at the reveal, because
    // Yes unloads the game screen before click() returns.
    atQuestion = [&] {
        asked = true;
        const SimWindow& game = win(hwndOf(Form2));
        EXPECT_EQ(game.shape, StoredShape(c.picture));
        // The split watermelon is slightly narrower: 1680 / 15 = 112 pixels puts the right edge at
        // 212, while the whole one with 1710 / 15 = 114 ends at 214.
        const int widthPx = static_cast<int>(c.widthTwips / 15);
        EXPECT_EQ(game.geometry, (Rect{100, 30, 100 + widthPx, 30 + 64}));
        EXPECT_EQ(Form2->width(), c.widthTwips);
        EXPECT_EQ(Form2->height(), 960.0f);
        EXPECT_EQ(Form2->left(), Form2->Picture1.left());
        EXPECT_EQ(Form2->top(), Form2->Picture1.top());
        EXPECT_EQ(win(picture1()).geometry, boxBefore) << "the box stays where it was inside the game screen";
        EXPECT_EQ(sim.sleeps, std::vector<int>{500}) << "the reveal stays for half a second first";
        EXPECT_TRUE(sim.pointerVisible());
        EXPECT_EQ(Runtime::get().cursorCount(), 0);
        EXPECT_TRUE(sim.activeTimers().empty());
    };
    sim.click(strike);

    // Without this check a hook that never ran would skip all its expectations unnoticed.
    EXPECT_TRUE(asked);
    ASSERT_EQ(sim.messageBoxes.size(), 1u);
    EXPECT_EQ(sim.messageBoxes[0], (MessageBoxCall{c.question, "Tobarin", vbYesNo}));
    // Yes: back to the launcher with the greeting, and no game screen.
    EXPECT_FALSE(Form2.isLoaded());
    EXPECT_EQ(shownBalloon(), kGreeting);
    EXPECT_EQ(Runtime::get().cursorCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Endings, StrikeTest,
                         ::testing::Values(StrikeCase{"Hit", Where::Melon, mod_RGN_Data::PIC_MELON_SPLIT, 1680,
                                                      "アタリ！もう一回する？"},
                                           StrikeCase{"MissInTheBoxOutsideTheOutline", Where::BoxCorner,
                                                      mod_RGN_Data::PIC_MELON, 1710, "ハズレ！もう一回する？"},
                                           StrikeCase{"MissFarAway", Where::FarAway, mod_RGN_Data::PIC_MELON, 1710,
                                                      "ハズレ！もう一回する？"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AttemptTest, YesLeadsToAFreshAttemptAtANewPlace) {
    placeNextMelonAt(100, 30);
    startAttempt();
    // Kept to show that the first window is really destroyed and that the second attempt gets a
    // window of its own.
    const HWND first = hwndOf(Form2);
    sim.click({700, 500}, vbRightButton);  // uses the hint of the first attempt
    sim.click(melonPixel());
    ASSERT_FALSE(Form2.isLoaded());
    EXPECT_EQ(sim.window(first), nullptr);

    placeNextMelonAt(300, 200);
    startAttempt();
    EXPECT_NE(hwndOf(Form2), first);
    EXPECT_EQ(screenRectOf(picture1()).left, 300);
    EXPECT_EQ(screenRectOf(picture1()).top, 200);
    EXPECT_EQ(sim.printScreenCount, 2) << "a new snapshot";
    EXPECT_FALSE(balloonVisible());
    // The box now spans 300..413 x 200..263, so the click is to its right and below, and the hint
    // points to the upper left. Had the used-up state survived, no balloon would appear.
    sim.click({700, 500}, vbRightButton);
    EXPECT_EQ(shownBalloon(), "もうちょっと左上！") << "the new attempt has its hint again";
}

TEST_F(AttemptTest, YesGreetsWhileTheGameScreenIsStillThere) {
    startAttempt();
    bool greeted = false, gameLoadedAtGreeting = false;
    // Installed after the launch, so the first greeting is not counted. The load state has to be
    // read at the moment of printing, because the form is gone once the click returns.
    sim.onPrint = [&](const std::string& text) {
        if (text != kGreeting) return;
        greeted = true;
        gameLoadedAtGreeting = Form2.isLoaded();
    };
    sim.click({700, 500});
    EXPECT_TRUE(greeted);
    EXPECT_TRUE(gameLoadedAtGreeting);
    EXPECT_FALSE(Form2.isLoaded());
}

TEST_F(AttemptTest, NoEndsTheProgram) {
    startAttempt();
    answer = vbNo;
    // A count the game does not reach, so the check for 0 fails if the question never came up.
    int countAtQuestion = 99;
    atQuestion = [&] { countAtQuestion = Runtime::get().cursorCount(); };
    // No ends the program by an exception that passes through the click handler, so the click does
    // not return normally.
    EXPECT_THROW(sim.click({700, 500}), ProgramEnded);
    EXPECT_TRUE(sim.ended);
    EXPECT_EQ(countAtQuestion, 0);
    EXPECT_TRUE(sim.pointerVisible());
}

TEST_F(AttemptTest, ABalloonOnScreenStaysThroughTheRevealUntilTheGreeting) {
    startAttempt();
    sim.click(melonPixel(), vbRightButton);
    std::string atReveal;
    // Read during the question, because the greeting replaces the text as soon as Yes is given.
    atQuestion = [&] { atReveal = shownBalloon(); };
    sim.click(melonPixel());
    EXPECT_EQ(atReveal, "そこ！");
    EXPECT_EQ(shownBalloon(), kGreeting);
}

}  // namespace
}  // namespace tobarin::scenario
