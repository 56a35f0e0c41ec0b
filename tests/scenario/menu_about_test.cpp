// The launcher's popup menu: the record line under its heading, the About box and Exit; and
// every way of closing the program.
#include <algorithm>

#include "GameFixture.h"

namespace tobarin::scenario {
namespace {

// Positions in the popup's entry list. Separators count as entries and take 2 and 4, so adding or
// removing a line in the menu shifts these numbers.
constexpr int kHeading = 0, kRecordLine = 1, kAbout = 3, kExit = 5;

class MenuTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        // Written before the launch, so that the program starts with this record.
        writeSettings(kSettings);
        launch();
    }
    // Answers the next popup in the player's place. The hook stays installed until it is replaced,
    // so the entry is captured by value.
    void choose(int entry) {
        sim.choosePopupItem = [entry](const std::vector<MenuEntry>&) { return entry; };
    }
    // Sorted, so that two lists compare equal whatever order the forms were loaded in.
    std::vector<std::string> loadedNames() {
        std::vector<std::string> names;
        for (Form* f : Forms()) names.push_back(f->name());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Looks through everything printed since the simulator began recording, on whichever surface,
    // so it tells that a text was drawn but not where.
    bool printedText(const std::string& text) {
        return std::any_of(sim.printed.begin(), sim.printed.end(), [&](const auto& p) { return p.second == text; });
    }
    // The leading zero tells the number from the text: the menu must show 7, while the untouched
    // file still holds 07.
    static constexpr const char* kSettings = "[DATA]\r\nHIT=3\r\nMHIT=07\r\n";
};

TEST_F(MenuTest, RightClickOnTheLauncherOpensThePopupAtThePointer) {
    sim.click(RingPixel(), vbRightButton);
    ASSERT_EQ(sim.popupMenus.size(), 1u);
    EXPECT_EQ(sim.popupMenus[0].point, RingPixel());
    std::vector<std::string> captions;
    for (const MenuEntry& e : sim.popupMenus[0].entries) captions.push_back(e.caption);
    // Comparing the whole list also fixes the order, on which the index constants above depend.
    EXPECT_EQ(captions,
              (std::vector<std::string>{"連続ヒット記録", "現在3 最大7", "-", "バージョン情報", "-", "終了"}));
    EXPECT_FALSE(Form2.isLoaded());
    EXPECT_EQ(shownBalloon(), kGreeting);
}

TEST_F(MenuTest, RecordLineFollowsEverySave) {
    placeNextMelonAt(100, 30);
    startAttempt();
    // A hit takes the run from 3 to 4. That is still below the maximum of 7, so only the first
    // number of the line may change.
    sim.click(melonPixel());
    sim.click(RingPixel(), vbRightButton);
    ASSERT_EQ(sim.popupMenus.size(), 1u);
    EXPECT_EQ(sim.popupMenus[0].entries[kRecordLine].caption, "現在4 最大7");
}

// The parameter is the index of the chosen entry.
class InertEntryTest : public MenuTest, public ::testing::WithParamInterface<int> {};

TEST_P(InertEntryTest, ChoosingItChangesNothing) {
    // Taken before the choice, so that a form loaded or unloaded by it shows up as a difference.
    const std::vector<std::string> before = loadedNames();
    choose(GetParam());
    sim.click(RingPixel(), vbRightButton);
    EXPECT_EQ(sim.popupMenus.size(), 1u);
    EXPECT_EQ(loadedNames(), before);
    EXPECT_FALSE(Form2.isLoaded());
    EXPECT_EQ(shownBalloon(), kGreeting);
    EXPECT_TRUE(sim.messageBoxes.empty());
    EXPECT_FALSE(sim.ended);
    EXPECT_EQ(settingsText(), kSettings);
    EXPECT_EQ(recordLine(), "現在3 最大7");
}

INSTANTIATE_TEST_SUITE_P(HeadingAndRecordLine, InertEntryTest, ::testing::Values(kHeading, kRecordLine));

// Every way of ending the program: everything else is unloaded, and nothing is written.
enum class Closing { MenuExit, LauncherClosed, MenuFormClosed, LauncherClosedDuringAnAttempt };

void PrintTo(Closing c, std::ostream* os) {
    // Indexed by the enumerator's value, so the names must keep the order of the enum. They also
    // become part of the test names through PrintToStringParamName, which allows only letters,
    // digits and underscores there.
    constexpr const char* kNames[] = {"MenuExit", "LauncherClosed", "MenuFormClosed", "LauncherClosedDuringAnAttempt"};
    *os << kNames[static_cast<int>(c)];
}

class ClosingTest : public MenuTest, public ::testing::WithParamInterface<Closing> {};

TEST_P(ClosingTest, EndsTheProgramWithEveryOtherFormUnloaded) {
    // The handles are fetched while the greeting is on screen. After the program has ended, the
    // unloaded form can no longer be asked for them, yet the simulator can still be asked whether
    // such a window exists.
    const HWND balloon = hwndOf(Form3);
    const HWND outline = Form3->pictureBoxes().front()->hWnd();
    // Stays 0 when no attempt is running; the check further down is then skipped.
    HWND game = 0;
    switch (GetParam()) {
        case Closing::MenuExit:
            choose(kExit);
            EXPECT_THROW(sim.click(RingPixel(), vbRightButton), ProgramEnded);
            break;
        case Closing::LauncherClosed:
            EXPECT_THROW(sim.requestClose(hwndOf(Form1)), ProgramEnded);
            break;
        case Closing::MenuFormClosed:
            EXPECT_THROW(sim.requestClose(hwndOf(frmMenu)), ProgramEnded);
            break;
        case Closing::LauncherClosedDuringAnAttempt:
            startAttempt();
            // Read before the close request, which ends in an exception and takes the window with
            // it.
            game = hwndOf(Form2);
            EXPECT_THROW(sim.requestClose(hwndOf(Form1)), ProgramEnded);
            break;
    }
    EXPECT_TRUE(sim.ended);
    EXPECT_FALSE(Form3.isLoaded());
    EXPECT_EQ(sim.window(balloon), nullptr) << "the greeting balloon went with its host";
    EXPECT_EQ(sim.window(outline), nullptr);
    EXPECT_FALSE(Form2.isLoaded());
    if (game) {
        EXPECT_EQ(sim.window(game), nullptr);
    }
    // The list need not be empty at this point: a form that is still in it passes if its unloading
    // has already begun.
    for (Form* f : Forms()) EXPECT_TRUE(f->unloading()) << f->name() << " is still loaded";
    EXPECT_EQ(settingsText(), kSettings) << "nothing is saved on the way out";
    EXPECT_TRUE(sim.messageBoxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Ways, ClosingTest,
                         ::testing::Values(Closing::MenuExit, Closing::LauncherClosed, Closing::MenuFormClosed,
                                           Closing::LauncherClosedDuringAnAttempt),
                         ::testing::PrintToStringParamName());

// How the player closes the About box.
enum class AboutClose { ReturnKey, OkButton, CloseButton };

// Follows the same rule as the names of Closing: the order of the array must match the enum.
void PrintTo(AboutClose c, std::ostream* os) {
    constexpr const char* kNames[] = {"ReturnKey", "OkButton", "CloseButton"};
    *os << kNames[static_cast<int>(c)];
}

class AboutTest : public MenuTest, public ::testing::WithParamInterface<AboutClose> {
protected:
    // Opens the About box from the menu; while it is open, the script looks at it, tries the
    // launcher, and closes it the given way. Returns the box's window.
    HWND openAndClose(AboutClose how) {
        HWND box = 0;
        bool done = false;
        // Runs from inside the modal loop, where the box is open and the outer click has not yet
        // returned. The flag is set before anything else, so a further call, even one during the
        // checks, does nothing.
        sim.modalScript = [&, how](SimBackend&) {
            if (done) return;
            done = true;
            box = hwndOf(frm_Version);
            checkWhileOpen(box);
            switch (how) {
                case AboutClose::ReturnKey:
                    sim.pressKey(box, Key::Return);
                    break;
                case AboutClose::OkButton: {
                    const Rect r = screenRectOf(box);
                    // 230 and 19 pixels are 3450 and 285 twips. The button covers 3075..3870
                    // across and 120..465 down, so the click lands near its middle.
                    sim.click({r.left + 230, r.top + 19});  // Command1 at 3075, 120, 795 x 345 twips
                    break;
                }
                case AboutClose::CloseButton:
                    sim.requestClose(box);
                    break;
            }
        };
        // The choice must be in place before the right click, because the popup is answered during
        // that click.
        choose(kAbout);
        const int loopsBefore = sim.modalLoops;
        // Returns only after the script has closed the box, since the menu handler waits for it.
        sim.click(RingPixel(), vbRightButton);
        EXPECT_EQ(sim.modalLoops, loopsBefore + 1) << "the About handler waits in a modal loop";
        EXPECT_TRUE(done);
        // The window no longer exists here, so the handle serves only for comparison and lookup.
        return box;
    }

    // A separate void function, as the ASSERT macros require. A failed ASSERT leaves only this
    // function, so the script still goes on to close the box and the modal loop can end.
    void checkWhileOpen(HWND box) {
        ASSERT_NE(box, 0);
        const SimWindow& w = win(box);
        EXPECT_EQ(w.kind, WindowKind::Dialog);
        EXPECT_EQ(w.caption, "バージョン情報");
        EXPECT_TRUE(w.visible);
        EXPECT_TRUE(w.topmost) << "its load puts it above the other windows";
        EXPECT_TRUE(w.icon);
        // 3945 / 15 = 263 and 1125 / 15 = 75 pixels.
        EXPECT_EQ(w.geometry.right - w.geometry.left, 263);  // 3945 x 1125 twips
        EXPECT_EQ(w.geometry.bottom - w.geometry.top, 75);
        // For a centred window left and right add up to the screen width. Here 1024 - 263 = 761 is
        // odd, so one side gets a pixel more: 380 + 643 = 1023, which is why a difference of 1 is
        // accepted.
        EXPECT_LE(std::abs(w.geometry.left + w.geometry.right - 1024), 1) << "centred";
        EXPECT_LE(std::abs(w.geometry.top + w.geometry.bottom - 768), 1) << "centred";
        for (const char* text : {"Tobarin", "Version 1.0.0", "OK"}) EXPECT_TRUE(printedText(text)) << text;
        // The groove across the box: a white line over a two-pixel line in the default line colour.
        const Image& shown = sim.pixels(box);
        // Has to hold before the loop reads column 262, the last one of the image.
        ASSERT_EQ(shown.width, 263);
        // The first, middle and last columns, to show that the groove runs from edge to edge.
        for (int x : {0, 131, 262}) {
            EXPECT_EQ(shown.at(x, 58), 0xFFFFFFFFu) << "column " << x;
            EXPECT_EQ(shown.at(x, 59), ToPixel(vbWindowText)) << "column " << x;
            EXPECT_EQ(shown.at(x, 60), ToPixel(vbWindowText)) << "column " << x;
        }

        // The launcher takes no clicks while the box is open.
        const std::size_t menus = sim.popupMenus.size();
        // Neither button may reach the launcher: a left click would start an attempt, a right
        // click would open another popup.
        sim.click(RingPixel());
        sim.click(RingPixel(), vbRightButton);
        EXPECT_FALSE(Form2.isLoaded());
        EXPECT_EQ(sim.popupMenus.size(), menus);
    }
};

TEST_P(AboutTest, ModalTopmostCentredAndFreshEachTime) {
    const HWND first = openAndClose(GetParam());
    EXPECT_FALSE(frm_Version.isLoaded());
    EXPECT_EQ(sim.window(first), nullptr);

    // The second round shows that closing leaves nothing behind that would keep the box from
    // opening or from coming up on top.
    const HWND second = openAndClose(GetParam());
    EXPECT_NE(second, first) << "a fresh load, made topmost again by its own load";
    EXPECT_FALSE(frm_Version.isLoaded());

    // Back to the launcher as it was.
    EXPECT_EQ(shownBalloon(), kGreeting);
    EXPECT_EQ(settingsText(), kSettings);
    // Removes the About choice and then starts an attempt, because the launcher must take clicks
    // again once the box is closed.
    sim.choosePopupItem = nullptr;
    startAttempt();
}

INSTANTIATE_TEST_SUITE_P(Closes, AboutTest,
                         ::testing::Values(AboutClose::ReturnKey, AboutClose::OkButton, AboutClose::CloseButton),
                         ::testing::PrintToStringParamName());

}  // namespace
}  // namespace tobarin::scenario
