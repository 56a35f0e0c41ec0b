// The attempt's pointer watch on a real X server: the pointer on a window of another program that
// lies above the game screen ends the attempt like a miss; the pointer kept on the game's own
// windows (the game screen, the watermelon box, a hint balloon) never does.
#include <thread>

#include "GameSession.h"
#include "rgn/mod_RGN_Data.h"

using namespace tobarin;
using namespace tobarin::e2e;

namespace {

using PointerWatch = GameTest;

TEST_F(PointerWatch, PointerOnAForeignWindowAboveTheGameEndsTheAttempt) {
    ASSERT_TRUE(game().start());
    WindowId box = 0;
    ASSERT_TRUE(game().startAttempt(&box));
    const WindowId screen = game().window(kGameScreenName);
    const WindowGeometry boxPlace = game().geometryOf(box);

    // Another program's window, mapped above the game screen after the attempt began.
    const WindowId foreign = x().createWindow(800, 500, 120, 100, 0xE0C040);
    ASSERT_EQ(x().windowAt(860, 550), foreign) << "the other window does not lie above the game screen";
    x().movePointer(860, 550);

    ASSERT_NE(game().waitForWindow(kQuestionName), 0u) << "the attempt goes on with the pointer off the game";
    EXPECT_EQ(game().geometryOf(screen), (WindowGeometry{boxPlace.x, boxPlace.y, 114, 64}));
    const Region melon = GameSession::storedPictureShape(mod_RGN_Data::PIC_MELON);
    EXPECT_EQ(game().shapeOf(screen), melon) << "revealed " << describe(game().shapeOf(screen));
    EXPECT_EQ(game().settingsBytes(), std::optional<std::string>("[DATA]\r\nHIT=0\r\n"));
    saveShotIfAsked(x().screenshot(), "pointer_watch_left_the_screen");

    ASSERT_TRUE(game().answerQuestion("Return"));
    EXPECT_TRUE(game().waitForNoWindow(kGameScreenName));
    EXPECT_NE(game().waitForWindow(kBalloonName), 0u) << "no greeting after Yes";
}

TEST_F(PointerWatch, PointerKeptOnTheGameNeverEndsTheAttempt) {
    ASSERT_TRUE(game().start());
    WindowId box = 0;
    ASSERT_TRUE(game().startAttempt(&box));
    const WindowId screen = game().window(kGameScreenName);

    // A hint balloon gives the pointer the third of the game's windows to rest on.
    x().clickAt(game().width() - 40, game().height() - 100, 3);
    const WindowId hint = game().waitForWindow(kBalloonName);
    ASSERT_NE(hint, 0u);

    // Each place is held for many ticks of the attempt's 100 ms timer.
    const Point onMelon = game().insideShape(box), onHint = game().insideShape(hint);
    const Point tour[] = {onHint, onMelon, {game().width() / 2, game().height() - 10}, {game().width() - 1, 0}};
    for (const Point p : tour) {
        x().movePointer(p.x, p.y);
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        EXPECT_EQ(game().window(kQuestionName), 0u) << "the attempt ended with the pointer at " << p.x << "," << p.y;
    }
    EXPECT_TRUE(x().isMapped(screen));
    EXPECT_EQ(game().geometryOf(screen), (WindowGeometry{0, 0, game().width(), game().height()}));
    EXPECT_FALSE(game().settingsBytes()) << "something was saved during the attempt";
}

}  // namespace
