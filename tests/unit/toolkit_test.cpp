// The forms toolkit's semantics the game leans on, on the in-memory window system.
#include <gtest/gtest.h>

#include <ostream>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/backends/sim/SimBackend.h"
#include "platform/toolkit/Toolkit.h"
#include "platform/toolkit/WinApi.h"
#include "PlainFormDesign.h"

namespace tobarin {
namespace {

// Checks the forms toolkit by running small forms against a simulated window system and comparing
// what their handlers record. The handlers of Alpha and Beta append lines to this shared journal,
// so a test can compare the exact order of loads, clicks, ticks and closes. The fixture empties
// the journal and starts the runtime on a new simulated backend before a test, then stops it
// afterwards. Reaching a form through its slot with -> loads it, so a test's first use of Alpha or
// Beta also writes a Load line. Drawing tests read pixels back from the form, while window tests
// ask the backend.
std::vector<std::string> journal;

using test_support::plain;

class AlphaClass : public Form {
public:
    // The base form must exist before the add calls can create controls on it; Box and Tick are
    // then bound as references to what those calls return. Tick starts disabled, so a test has to
    // enable it before it can fire.
    AlphaClass()
        : Form(plain("Alpha")),
          Box(addPictureBox({.name = "Box", .left = 150, .top = 300, .width = 300, .height = 150})),
          Tick(addTimer("Tick", 100, false)) {
        Box.onMouseDown = [this](int b, int, float x, float y) {
            journal.push_back("Box " + std::to_string(b) + " " + Str(CLng(x)) + "," + Str(CLng(y)));
        };
        Tick.onTimer = [] { journal.push_back("Tick"); };
    }
    void Form_Load() override {
        ++loads;
        journal.push_back("Alpha Load");
    }
    void Form_MouseDown(int button, int, float x, float y) override {
        journal.push_back("Alpha " + std::to_string(button) + " " + Str(CLng(x)) + "," + Str(CLng(y)));
    }
    // The first argument is left untouched, so this handler never holds up a close. The mode is
    // recorded because the tests tell an Unload from code (1) from a close request of the system
    // (0).
    void Form_QueryUnload(int&, int mode) override { journal.push_back("Alpha QueryUnload " + std::to_string(mode)); }
    // Counted per instance: after an unload and a reload it reads 1 again, not 2.
    int loads = 0;
    int member = 7;
    PictureBox& Box;
    Timer& Tick;
};
// isLoaded() and peek() look at the slot without loading the form; -> and * load it when it is
// absent.
FormSlot<AlphaClass> Alpha;

class BetaClass : public Form {
public:
    BetaClass() : Form(plain("Beta")) {}
    void Form_Load() override { journal.push_back("Beta Load"); }
    void Form_QueryUnload(int&, int) override {
        journal.push_back("Beta QueryUnload");
        // A close handler that closes the others again must stay finite.
        for (Form* f : Forms())
            if (f->name() != "Beta") Unload(*f);
    }
};
FormSlot<BetaClass> Beta;

class ToolkitTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The journal outlives a single test, so lines left by the previous one would break the
        // exact comparisons.
        journal.clear();
        Runtime::start(sim);
    }
    // The runtime is stopped while sim still exists, since the fixture's members are destroyed
    // only after TearDown.
    void TearDown() override { Runtime::stop(); }
    SimBackend sim;
};

TEST_F(ToolkitTest, FirstTouchLoadsAndUnloadGivesAFreshInstanceNextTime) {
    EXPECT_FALSE(Alpha.isLoaded());
    Alpha->member = 42;
    EXPECT_TRUE(Alpha.isLoaded());
    EXPECT_EQ(Alpha->loads, 1);
    EXPECT_EQ(Forms().size(), 1u);
    // The handle is kept in a local because asking Alpha for it after the unload would load a new
    // instance.
    const HWND first = Alpha->hWnd();
    ASSERT_NE(sim.window(first), nullptr);

    Unload(*Alpha);
    EXPECT_FALSE(Alpha.isLoaded());
    EXPECT_EQ(sim.window(first), nullptr) << "the window and its controls are destroyed";
    EXPECT_TRUE(Forms().empty());

    // This -> is what reloads the form, and it accounts for the second "Alpha Load" in the
    // journal. The 42 written earlier went away with the first instance.
    EXPECT_EQ(Alpha->member, 7) << "a reload starts from the design-time state";
    EXPECT_EQ(Alpha->loads, 1);
    EXPECT_EQ(journal, (std::vector<std::string>{"Alpha Load", "Alpha QueryUnload 1", "Alpha Load"}));
}

TEST_F(ToolkitTest, LoadedFormGetsItsWindowOnlyWhenSomethingNeedsIt) {
    Alpha->member = 1;
    EXPECT_TRUE(sim.stacking().empty()) << "loaded, never shown: no native window yet";
    // existingHandle() reports 0 without creating anything, whereas hWnd() on the next line
    // creates the window.
    EXPECT_EQ(Alpha->existingHandle(), 0);
    const HWND h = Alpha->hWnd();
    ASSERT_NE(sim.window(h), nullptr);
    EXPECT_FALSE(sim.window(h)->visible);
    ASSERT_NE(sim.window(Alpha->Box.existingHandle()), nullptr) << "its boxes come with it";
    EXPECT_EQ(sim.window(Alpha->Box.hWnd())->parent, h);
}

TEST_F(ToolkitTest, NestedUnloadsFromCloseHandlersStayFinite) {
    Alpha->Show();
    Beta->Show();
    // Beta's line comes before Alpha's because Beta's handler unloads Alpha while Beta's own
    // unload is still under way.
    Unload(*Beta);
    EXPECT_TRUE(Forms().empty());
    EXPECT_EQ(journal,
              (std::vector<std::string>{"Alpha Load", "Beta Load", "Beta QueryUnload", "Alpha QueryUnload 1"}));
}

TEST_F(ToolkitTest, CloseRequestOfTheSystemUnloadsWithItsReason) {
    Alpha->Show();
    sim.requestClose(Alpha->hWnd());
    EXPECT_FALSE(Alpha.isLoaded());
    EXPECT_EQ(journal.back(), "Alpha QueryUnload 0");
}

struct TwipsCase {
    double tpp;
    float left, top, width, height;
    // Edges, not a size: left, top, right and bottom, as in 480 / 15 = 32 for the left and 32 +
    // 480 / 15 = 64 for the right.
    Rect px;
};

// GoogleTest finds this by the type's namespace and uses it to print a case, in place of its raw
// bytes.
void PrintTo(const TwipsCase& c, std::ostream* os) { *os << c.tpp << " twips per pixel"; }

class TwipsToPixels : public ToolkitTest, public ::testing::WithParamInterface<TwipsCase> {};

TEST_P(TwipsToPixels, GeometryMapsToWholePixelsAndTextWidthsToWholePixelMultiples) {
    const TwipsCase c = GetParam();
    ScreenMetrics m = SimBackend::defaultScreen();
    m.twipsPerPixelX = m.twipsPerPixelY = c.tpp;
    // Set before Alpha is first touched, so the form is loaded with this factor already in force.
    sim.setScreen(m);
    Alpha->Move(c.left, c.top, c.width, c.height);
    EXPECT_EQ(sim.window(Alpha->hWnd())->geometry, c.px);
    EXPECT_EQ(Alpha->pixels().width, c.px.right - c.px.left);
    EXPECT_FLOAT_EQ(Alpha->left(), c.left) << "the twips value is kept as set";
    const float w = Alpha->TextWidth("abc");
    // At 7.5 twips per pixel, for example, 18 pixels give 135 twips.
    EXPECT_FLOAT_EQ(w, static_cast<float>(18 * c.tpp)) << "three 6-pixel glyphs";
}

INSTANTIATE_TEST_SUITE_P(Factors, TwipsToPixels,
                         ::testing::Values(TwipsCase{15, 480, 10590, 480, 480, {32, 706, 64, 738}},
                                           TwipsCase{12, 480, 120, 960, 360, {40, 10, 120, 40}},
                                           TwipsCase{7.5, 15, 7.5, 75, 30, {2, 1, 12, 5}}));

TEST_F(ToolkitTest, SurfaceOperationsHonourTheClip) {
    Alpha->Move(0, 0, 150, 150);  // 10 x 10 px
    Alpha->setBackColor(RGB(255, 255, 255));
    Alpha->Cls();
    HRGN clip = CreateRectRgn(2, 2, 5, 5);
    // Region edges on the right and bottom are exclusive, so only pixels 2 to 4 in both directions
    // let the 10 x 10 picture through.
    SelectClipRgn(Alpha->hdc(), clip);
    auto red = std::make_shared<Image>(10, 10, 0xFFFF0000u);
    Alpha->PaintPicture(red, 0, 0);
    // A null region lifts the clip; with it still set, the line in row 9 would not appear.
    SelectClipRgn(Alpha->hdc(), nullptr);
    Alpha->Line(0, 135, 135, 135, RGB(0, 0, 255));  // row 9, both ends included

    const Image& img = Alpha->pixels();
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            std::uint32_t want = 0xFFFFFFFFu;
            if (x >= 2 && x < 5 && y >= 2 && y < 5) want = 0xFFFF0000u;
            if (y == 9) want = 0xFF0000FFu;
            EXPECT_EQ(img.at(x, y), want) << x << "," << y;
        }
    Alpha->Cls();
    EXPECT_EQ(Alpha->pixels().at(3, 3), 0xFFFFFFFFu);
}

TEST_F(ToolkitTest, ClsRedrawsTheBackgroundPicture) {
    Alpha->Move(0, 0, 150, 150);
    auto pic = std::make_shared<Image>(4, 4, 0xFF00FF00u);
    Alpha->setPicture(pic);
    // The black diagonal crosses both pixels checked below, so their colours prove that Cls
    // repainted them: (1, 1) lies inside the 4 x 4 picture, (6, 6) outside it on the background.
    Alpha->Line(0, 0, 135, 135, RGB(0, 0, 0));
    Alpha->Cls();
    EXPECT_EQ(Alpha->pixels().at(1, 1), 0xFF00FF00u);
    EXPECT_EQ(Alpha->pixels().at(6, 6), 0xFFFFFFFFu);
}

// A clear is what the canvas was like when Cls ran, however it changes before its pixels are
// first read: its size then (a larger picture stays cut to it, what a later growth adds is the
// background), its background and its picture.
TEST_F(ToolkitTest, ClsStandsForTheCanvasAsItWasWhateverChangesBeforeTheFirstLook) {
    const auto big = std::make_shared<Image>(16, 16, 0xFF00FF00u);
    const struct {
        const char* name;
        bool grow;          // to 20 x 20 px after the clear
        bool drawnBetween;  // a line drawn at the 10 x 10 px size, before the growth
    } cases[] = {
        {"read at the size of the clear", false, false},
        {"grown before the first look", true, false},
        {"drawn on, then grown", true, true},
    };
    for (const auto& c : cases) {
        Alpha->Move(0, 0, 150, 150);  // 10 x 10 px
        Alpha->setBackColor(RGB(255, 255, 255));
        Alpha->setPicture(big);
        Alpha->Cls();
        if (c.drawnBetween) Alpha->Line(0, 135, 135, 135, RGB(0, 0, 255));  // row 9
        // The 16 x 16 picture would reach into the added area, but the clear was cut at 10 x 10,
        // so pixel (12, 12) must be white and not green.
        if (c.grow) Alpha->Move(0, 0, 300, 300);
        const Image& img = Alpha->pixels();
        const int size = c.grow ? 20 : 10;
        ASSERT_EQ(img.width, size) << c.name;
        ASSERT_EQ(img.height, size) << c.name;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                std::uint32_t want = x < 10 && y < 10 ? 0xFF00FF00u : 0xFFFFFFFFu;
                if (c.drawnBetween && y == 9 && x < 10) want = 0xFF0000FFu;
                ASSERT_EQ(img.at(x, y), want) << c.name << ": " << x << "," << y;
            }
        // The next case must start from a new form, without this one's size, picture or drawing.
        Unload(*Alpha);
    }
}

TEST_F(ToolkitTest, ScreenWordsWithPaddingStayOpaqueThroughDrawingAndShrinking) {
    Alpha->Move(0, 0, 150, 150);  // 10 x 10 px, the picture's size: the surface shares it
    auto screen = std::make_shared<Image>(10, 10, 0x00336699u);
    // The words have a zero top byte; this flag makes them count as opaque, so 0x00336699 is read
    // back as 0xFF336699.
    screen->opaque = true;
    Alpha->setPicture(screen);
    Alpha->Line(0, 0, 135, 0, RGB(255, 0, 0));   // row 0
    Alpha->Move(0, 0, 75, 75);                   // 5 x 5 px: the top-left corner is kept
    Alpha->Line(0, 60, 60, 60, RGB(0, 0, 255));  // row 4
    const Image& img = Alpha->pixels();
    ASSERT_EQ(img.width, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) {
            const std::uint32_t want = y == 0 ? 0xFFFF0000u : y == 4 ? 0xFF0000FFu : 0xFF336699u;
            EXPECT_EQ(img.at(x, y), want) << x << "," << y;
        }
    // Row 0 was drawn red on the form, so an unchanged first word shows that drawing went to a
    // separate copy.
    EXPECT_EQ(screen->pixels[0], 0x00336699u) << "the shared picture is never written";
}

TEST_F(ToolkitTest, ControlsAddGivesAHiddenChildBoxAtTheTopLeft) {
    Alpha->Show();
    PictureBox& box = Alpha->AddPictureBox("Waku");
    EXPECT_EQ(box.name(), "Waku");
    const SimWindow* w = sim.window(box.hWnd());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->parent, Alpha->hWnd());
    EXPECT_EQ(w->geometry.left, 0);
    EXPECT_EQ(w->geometry.top, 0);
    EXPECT_FALSE(w->visible);
    box.setVisible(true);
    EXPECT_TRUE(sim.window(box.hWnd())->visible);
}

TEST_F(ToolkitTest, ClicksReachTheWindowUnderThePointerInTwips) {
    Alpha->Move(0, 0, 1500, 1500);
    Alpha->Show();
    sim.click({12, 25});  // inside Box at 10,20 .. 30,30
    sim.click({40, 40});
    // Coordinates are relative to the window hit: (12 - 10) * 15 = 30 and (25 - 20) * 15 = 75 in
    // Box, but 40 * 15 = 600 on the form itself.
    EXPECT_EQ(journal, (std::vector<std::string>{"Alpha Load", "Box 1 30,75", "Alpha 1 600,600"}));
    EXPECT_EQ(GetParent(WindowFromPoint(12, 25)), Alpha->hWnd());
    EXPECT_EQ(GetParent(Alpha->hWnd()), 0);
}

TEST_F(ToolkitTest, ShapedWindowLetsPointsInItsHoleThrough) {
    Alpha->Move(0, 0, 1500, 1500);
    Alpha->Show();
    HRGN ring = CreateRectRgn(0, 0, 100, 100);
    HRGN hole = CreateRectRgn(40, 40, 60, 60);
    HRGN left = CreateRectRgn(0, 0, 40, 100);
    HRGN right = CreateRectRgn(60, 0, 100, 100);
    // CombineRgn writes into a region that already exists, so an empty one is made first.
    HRGN shape = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(shape, left, right, RGN_OR);
    // The window takes over the region, as in Win32, hence the move.
    ASSERT_EQ(SetWindowRgn(Alpha->hWnd(), std::move(shape), true), 1);
    EXPECT_EQ(WindowFromPoint(70, 50), Alpha->hWnd());
    EXPECT_EQ(WindowFromPoint(50, 80), 0) << "the gap between the two pieces";
    HRGN copy = CreateRectRgn(0, 0, 0, 0);
    // Two separate rectangles make the region complex, where a single one would be simple.
    EXPECT_EQ(GetWindowRgn(Alpha->hWnd(), copy), COMPLEXREGION);
    EXPECT_FALSE(copy->contains(50, 50));
}

TEST_F(ToolkitTest, PointerCounterHidesAndShowsOnlyOnTransitions) {
    // The counter starts at 0 and the pointer shows while it is not negative. It goes -1, -2, -1,
    // 0, so four calls cross that border only twice: one hide and one show.
    EXPECT_EQ(ShowCursor(false), -1);
    EXPECT_EQ(ShowCursor(false), -2);
    EXPECT_FALSE(sim.pointerVisible());
    EXPECT_EQ(ShowCursor(true), -1);
    EXPECT_FALSE(sim.pointerVisible());
    EXPECT_EQ(ShowCursor(true), 0);
    EXPECT_TRUE(sim.pointerVisible());
    EXPECT_EQ(sim.pointerHideCalls, 1);
    EXPECT_EQ(sim.pointerShowCalls, 1);
}

TEST_F(ToolkitTest, DoEventsRunsQueuedInputAndTicks) {
    Alpha->Move(0, 0, 1500, 1500);
    Alpha->Show();
    Alpha->Tick.setEnabled(true);
    sim.queueClick({50, 50}, vbRightButton);
    sim.queueTick();
    // Only the Load line is there: queued input and ticks wait until DoEvents runs them, in the
    // order they were queued.
    EXPECT_EQ(journal.size(), 1u);
    DoEvents();
    EXPECT_EQ(journal, (std::vector<std::string>{"Alpha Load", "Alpha 2 750,750", "Tick"}));
}

TEST_F(ToolkitTest, StoppedTimerDoesNotTickAndRestartingBeginsAFreshInterval) {
    Alpha->Tick.setEnabled(true);
    const int first = Alpha->Tick.backendId();
    EXPECT_EQ(sim.activeTimers(), std::vector<int>{first});
    Alpha->Tick.setEnabled(false);
    sim.tick();
    // The single entry is Alpha's Load, so the tick did not reach the disabled timer.
    EXPECT_EQ(journal.size(), 1u);
    Alpha->Tick.setEnabled(true);
    EXPECT_NE(Alpha->Tick.backendId(), first);
    sim.tick();
    EXPECT_EQ(journal.back(), "Tick");
    Unload(*Alpha);
    EXPECT_TRUE(sim.activeTimers().empty()) << "the timer goes with its form";
}

TEST_F(ToolkitTest, MessageBoxShowsTheTitleAndAnswers) {
    sim.answerMessageBox = [](const MessageBoxCall&) { return vbNo; };
    EXPECT_EQ(MsgBox("もう一回する？", vbYesNo), vbNo);
    ASSERT_EQ(sim.messageBoxes.size(), 1u);
    EXPECT_EQ(sim.messageBoxes[0], (MessageBoxCall{"もう一回する？", "Tobarin", vbYesNo}));
}

TEST_F(ToolkitTest, ModalFormBlocksOtherWindowsUntilUnloaded) {
    Alpha->Move(0, 0, 1500, 1500);
    Alpha->Show();
    int passes = 0;
    // Set before the modal Show because that call returns only once Beta is unloaded; the script
    // runs from inside it, once per pass.
    sim.modalScript = [&](SimBackend& s) {
        ++passes;
        if (passes == 1) {
            s.click({50, 50});  // on Alpha, below the modal box: dropped
        } else {
            // peek() reaches the loaded Beta without the loading that -> would do.
            s.requestClose(Beta.peek()->hWnd());
        }
    };
    // 3000 twips is 200 pixels, which keeps Beta clear of the click at (50, 50). Had that click
    // got through, the journal would hold an extra Alpha line.
    Beta->Move(3000, 3000, 1500, 1500);
    Beta->Show(vbModal);
    EXPECT_FALSE(Beta.isLoaded());
    EXPECT_EQ(journal,
              (std::vector<std::string>{"Alpha Load", "Beta Load", "Beta QueryUnload", "Alpha QueryUnload 1"}));
}

TEST_F(ToolkitTest, RunTimeErrorInAHandlerIsShownAndEndsTheProgram) {
    Alpha->Move(0, 0, 1500, 1500);
    Alpha->Show();
    Alpha->Box.onMouseDown = [](int, int, float, float) { throw std::out_of_range("Subscript out of range"); };
    sim.answerMessageBox = [](const MessageBoxCall&) { return vbOK; };
    // The error is shown first, then ProgramEnded leaves through the click that ran the handler.
    EXPECT_THROW(sim.click({12, 25}), ProgramEnded);
    ASSERT_EQ(sim.messageBoxes.size(), 1u);
    EXPECT_EQ(sim.messageBoxes[0], (MessageBoxCall{"Run-time error:\n\nSubscript out of range", "Tobarin", vbOKOnly}));
    sim.click({40, 40});
    EXPECT_EQ(journal.size(), 1u) << "no handler runs after the end";
}

TEST_F(ToolkitTest, CentredFormIsPlacedInTheMiddleOfTheScreen) {
    class Centred : public Form {
    public:
        Centred()
            : Form([] {
                  // The design is completed inside a lambda because the base constructor needs it
                  // before this class's body can run.
                  FormDesign d = plain("Centred");
                  d.startUpPosition = vbStartUpScreen;
                  d.width = 3000;
                  d.height = 1500;
                  return d;
              }()) {}
    };
    static FormSlot<Centred> form;
    form->Show();
    // (15360 - 3000) / 2 = 6180 twips from the left, and (11520 - 1500) / 2 = 5010 from the top.
    EXPECT_FLOAT_EQ(form->left(), (1024 * 15 - 3000) / 2.0f);
    EXPECT_FLOAT_EQ(form->top(), (768 * 15 - 1500) / 2.0f);
    // The static slot outlives the test, so the form is unloaded while the runtime is still
    // running.
    Unload(*form);
}

TEST_F(ToolkitTest, AppPathHasNoTrailingSeparatorUnlessRoot) {
    struct Case {
        std::string exe, path, name;
    };
    // The root keeps its separator because removing it would leave an empty path; the last case
    // shows that the name loses its extension.
    for (const Case& c : {Case{"/opt/tobarin/tobarin", "/opt/tobarin", "tobarin"}, Case{"/tobarin", "/", "tobarin"},
                          Case{"/a/b/game.bin", "/a/b", "game"}}) {
        sim.exePath = c.exe;
        EXPECT_EQ(App::Path(), c.path) << c.exe;
        EXPECT_EQ(App::EXEName(), c.name) << c.exe;
    }
}

TEST_F(ToolkitTest, PrintScreenKeyPutsTheScreenOnTheClipboardOnKeyDown) {
    // Emptied first, so a picture found later can only come from the key press.
    Clipboard::Clear();
    keybd_event(VK_SNAPSHOT, 0, 0, 0);
    keybd_event(VK_SNAPSHOT, 0, KEYEVENTF_KEYUP, 0);
    ASSERT_NE(Clipboard::GetData(), nullptr);
    EXPECT_EQ(Clipboard::GetData()->width, 1024);
    // Two key events but one capture: the release adds none.
    EXPECT_EQ(sim.printScreenCount, 1);
}

}  // namespace
}  // namespace tobarin
