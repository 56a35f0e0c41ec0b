// The launcher's popup menu and the About box of the real game, driven by keyboard: Escape and
// the heading close the menu and change nothing, Exit ends the program without touching the
// record, and the About box opens centred and closes with Return, as often as asked.
#include <algorithm>
#include <cstdlib>
#include <set>

#include "GameSession.h"

using namespace tobarin;
using namespace tobarin::e2e;

namespace {

// The menu's items from the top; the separators are skipped by the arrow keys.
enum MenuItem { kHeading = 1, kRecordLine = 2, kAbout = 3, kExit = 4 };

class Menu : public GameTest {
protected:
    // A right click on the ring, then the wait for the popup: a new mapped override-redirect
    // top-level window, painted.
    WindowId openMenu() {
        const std::vector<WindowId> before = x().topLevelWindows();
        const Point ring = game().insideShape(game().window(kLauncherName));
        x().clickAt(ring.x, ring.y, 3);
        WindowId popup = 0;
        waitFor([&] {
            for (WindowId w : x().topLevelWindows())
                if (std::find(before.begin(), before.end(), w) == before.end() && x().isOverrideRedirect(w)) popup = w;
            return popup != 0 && painted(popup);
        });
        return popup;
    }

    bool painted(WindowId window) {
        const Screenshot shot = GameSession::crop(x().screenshot(), game().geometryOf(window));
        return std::any_of(shot.pixels.begin(), shot.pixels.end(),
                           [&](std::uint32_t p) { return p != shot.pixels.front(); });
    }

    // A key for the open menu, pressed until the menu shows it took it (the highlight moves or the
    // menu closes): a key sent before the menu grabbed the keyboard is lost, not misread.
    bool pressInMenu(WindowId popup, const std::string& key) {
        const WindowGeometry place = game().geometryOf(popup);
        const Screenshot before = GameSession::crop(x().screenshot(), place);
        for (int attempt = 0; attempt < 3; ++attempt) {
            x().pressKey(key);
            const bool taken = waitFor(
                [&] {
                    if (!x().isMapped(popup)) return true;
                    return GameSession::crop(x().screenshot(), place).pixels != before.pixels;
                },
                std::chrono::seconds(3));
            if (taken) return true;
        }
        return false;
    }

    // Opens the menu and chooses an item by counting Down presses from the top.
    ::testing::AssertionResult choose(MenuItem item) {
        const WindowId popup = openMenu();
        if (!popup) return ::testing::AssertionFailure() << "no popup menu";
        for (int i = 0; i < item; ++i)
            if (!pressInMenu(popup, "Down")) return ::testing::AssertionFailure() << "the menu does not take Down";
        x().pressKey("Return");
        if (!waitFor([&] { return !x().isMapped(popup); }, kWindowTimeout))
            return ::testing::AssertionFailure() << "the menu stays open after Return";
        return ::testing::AssertionSuccess();
    }
};

TEST_F(Menu, EscapeAndTheInertLinesCloseTheMenuAndChangeNothing) {
    ASSERT_TRUE(game().start());
    const WindowId greeting = game().window(kBalloonName);
    const Point ring = game().insideShape(game().window(kLauncherName));

    const WindowId popup = openMenu();
    ASSERT_NE(popup, 0u) << "no popup menu after a right click on the ring";
    const WindowGeometry place = game().geometryOf(popup);
    EXPECT_TRUE(place.x <= ring.x + 8 && ring.x <= place.x + place.width && place.y <= ring.y &&
                ring.y <= place.y + place.height + 8)
        << "the menu at " << place << " is not at the pointer " << ring.x << "," << ring.y;
    saveShotIfAsked(
        GameSession::enlarged(GameSession::crop(x().screenshot(), {0, place.y - 10, 300, place.height + 60}), 3),
        "menu_open");
    x().pressKey("Escape");
    EXPECT_TRUE(waitFor([&] { return !x().isMapped(popup); })) << "Escape leaves the menu open";

    for (MenuItem inert : {kHeading, kRecordLine}) {
        ASSERT_TRUE(choose(inert)) << "item " << inert;
        EXPECT_TRUE(game().game().running()) << "item " << inert;
        EXPECT_EQ(game().window(kAboutName), 0u) << "item " << inert;
    }
    EXPECT_TRUE(x().isMapped(greeting)) << "the greeting went with the menu";
    EXPECT_EQ(game().window(kGameScreenName), 0u) << "the menu started an attempt";
    EXPECT_FALSE(game().settingsBytes()) << "the menu wrote a settings file";
}

TEST_F(Menu, ExitEndsTheProgramAndLeavesTheRecordAsItWas) {
    // Odd but readable text: a program that rewrote the record on the way out would change it.
    const std::string record = "[DATA]\r\nHIT= 3\r\nMHIT=7.0\r\n; kept by hand\r\n";
    game().writeSettings(record);
    ASSERT_TRUE(game().start());

    const WindowId popup = openMenu();
    ASSERT_NE(popup, 0u);
    saveShotIfAsked(GameSession::enlarged(GameSession::crop(x().screenshot(), game().geometryOf(popup)), 3),
                    "menu_record_3_7");
    // Up from no selection wraps round to the last item, Exit.
    ASSERT_TRUE(pressInMenu(popup, "Up"));
    x().pressKey("Return");
    EXPECT_EQ(game().waitForExit(), std::optional<int>(0)) << game().game().stderrText();
    EXPECT_EQ(game().settingsBytes(), std::optional<std::string>(record));
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(game().folder()))
        files.insert(entry.path().filename());
    EXPECT_EQ(files, (std::set<std::string>{"run", "tobarin", "tobarin.ini"}));
}

TEST_F(Menu, AboutBoxOpensCentredAndClosesWithReturnEachTime) {
    ASSERT_TRUE(game().start());
    const WindowId launcher = game().window(kLauncherName);
    for (int showing = 0; showing < 2; ++showing) {
        ASSERT_TRUE(choose(kAbout)) << "showing " << showing;
        const WindowId about = game().waitForWindow(kAboutName);
        ASSERT_NE(about, 0u) << "no About box, showing " << showing;
        const WindowGeometry place = game().geometryOf(about);
        // The client area of 3945 x 1125 twips, centred on the screen; no window manager adds a frame.
        EXPECT_EQ(place.width, 263);
        EXPECT_EQ(place.height, 75);
        EXPECT_LE(std::abs(place.x - (game().width() - place.width) / 2), 1) << place;
        EXPECT_LE(std::abs(place.y - (game().height() - place.height) / 2), 1) << place;
        EXPECT_FALSE(x().isShaped(about));
        const std::vector<WindowId> stack = x().topLevelWindows();
        EXPECT_GT(std::find(stack.begin(), stack.end(), about), std::find(stack.begin(), stack.end(), launcher))
            << "the About box lies under the launcher";
        EXPECT_TRUE(waitFor([&] { return painted(about); }));
        saveShotIfAsked(GameSession::enlarged(GameSession::crop(x().screenshot(), place), 3),
                        "about_box_" + std::to_string(showing));

        x().pressKey("Return");
        EXPECT_TRUE(game().waitForNoWindow(kAboutName)) << "Return leaves the About box open, showing " << showing;
        EXPECT_TRUE(game().game().running());
    }
}

}  // namespace
