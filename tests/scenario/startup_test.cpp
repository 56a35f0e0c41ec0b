// Starting the program: the swim ring in the bottom-left corner, the greeting beside it, the
// menu's form loaded hidden with the record, and no game screen yet.
#include <algorithm>

#include "GameFixture.h"
#include "rgn/frm_RGN_Picture.h"

namespace tobarin::scenario {
namespace {

// Launches the program before the body of each test, so the bodies mostly just read what the start
// left behind: geometry and shape from the simulated window, properties from the forms. Tests that
// must arrange the screen before the start derive from GameFixture instead.
class StartUpTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        launch();
    }
};

// The form reports twips and the simulated window pixels, at 15 twips to a pixel: 480 twips are 32
// pixels, and a top of 706 pixels is 10590 twips.
TEST_F(StartUpTest, LauncherIsTheSwimRingAboveTheTaskbar) {
    EXPECT_EQ(Form1->left(), 0.0f);
    EXPECT_EQ(Form1->top(), 706.0f * 15);
    EXPECT_EQ(Form1->width(), 480.0f);
    EXPECT_EQ(Form1->height(), 480.0f);

    const SimWindow& w = win(hwndOf(Form1));
    EXPECT_EQ(w.geometry, (Rect{0, 706, 32, 738}));  // rows 706 to 737, the taskbar begins at 738
    EXPECT_TRUE(w.visible);
    EXPECT_FALSE(w.topmost);
    EXPECT_EQ(w.kind, WindowKind::Frameless);

    // Asserted to exist before the comparison, since an outline that could not be decoded and a
    // window without a shape would both be empty and compare equal.
    const auto ring = Region::fromRgnData(mod_RGN_Data::StoredPictureShapes()[mod_RGN_Data::PIC_RING].inUse());
    ASSERT_TRUE(ring.has_value());
    EXPECT_EQ(w.shape, ring);
    EXPECT_FALSE(w.shape->contains(16, 15)) << "the hole is not part of the launcher";

    // The ring picture is painted inside its outline.
    const Picture picture = frm_RGN_Picture->pPicture(mod_RGN_Data::PIC_RING);
    ASSERT_TRUE(picture);
    // Setting the top byte on both sides leaves only the 24 colour bits to differ, so the alpha
    // byte plays no part.
    EXPECT_EQ(w.pixels.at(3, 8) | 0xFF000000u, picture->at(3, 8) | 0xFF000000u);
}

TEST_F(StartUpTest, GreetingBalloonStandsAtTheLaunchersTopRightCorner) {
    EXPECT_EQ(shownBalloon(), kGreeting);
    const SimWindow& w = win(hwndOf(Form3));
    EXPECT_EQ(w.geometry.left, 32);
    EXPECT_EQ(w.geometry.top, kBalloonTopPx);
    EXPECT_EQ(w.geometry.bottom, kLauncherTopPx);
}

TEST_F(StartUpTest, MenuFormIsLoadedHiddenWithTheRecordLine) {
    ASSERT_TRUE(frmMenu.isLoaded());
    EXPECT_FALSE(frmMenu->visible());
    EXPECT_FALSE(win(hwndOf(frmMenu)).visible);
    EXPECT_EQ(recordLine(), "現在0 最大0");
}

TEST_F(StartUpTest, OnlyTheLauncherItsHelpersAndTheBalloonAreLoaded) {
    std::vector<std::string> names;
    for (Form* f : Forms()) names.push_back(f->name());
    // Sorted so that the order of loading does not matter. Capitals sort before small letters and
    // M before the underscore, which gives the order of the expected list.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Form1", "Form3", "frmMenu", "frm_RGN_Picture"}));
    EXPECT_FALSE(Form2.isLoaded());
    EXPECT_FALSE(settingsExist()) << "start-up reads the record and writes nothing";
}

TEST_F(StartUpTest, ClicksThatStartNothing) {
    struct Case {
        const char* what;
        PixelPoint point;
        int button;
    };
    const Case cases[] = {
        {"middle button on the ring", RingPixel(), vbMiddleButton},
        {"left button in the ring's hole", RingHolePixel(), vbLeftButton},
        {"right button in the ring's hole", RingHolePixel(), vbRightButton},
    };
    // The cases share one launch, so the checks also cover whatever the earlier clicks left
    // behind; the trace names the case that failed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim.click(c.point, c.button);
        EXPECT_FALSE(Form2.isLoaded());
        EXPECT_TRUE(sim.popupMenus.empty());
        EXPECT_EQ(shownBalloon(), kGreeting);
        EXPECT_TRUE(sim.pointerVisible());
    }
}

// The launcher's place follows the work area at every start.
struct WorkAreaCase {
    int fullScreenClientPx, captionPx;
    // The sum of the client height, the caption and the work area's top, less the launcher's 32
    // pixels: 715 + 23 + 0 - 32 = 706, and with the taskbar at the top 715 + 23 + 30 - 32 = 736.
    int expectedTopPx;
    int workAreaTopPx = 0;
};

void PrintTo(const WorkAreaCase& c, std::ostream* os) { *os << "launcher top " << c.expectedTopPx << " px"; }

class WorkAreaTest : public GameFixture, public ::testing::WithParamInterface<WorkAreaCase> {};

TEST_P(WorkAreaTest, LauncherBottomLiesOnTheWorkAreaBottom) {
    ScreenMetrics m = GameScreen();
    m.fullScreenClientHeightPx = GetParam().fullScreenClientPx;
    m.captionHeightPx = GetParam().captionPx;
    m.workAreaTopPx = GetParam().workAreaTopPx;
    // The screen has to be set before the launch, because the launcher is placed during the start.
    sim.setScreen(m);
    launch();
    EXPECT_EQ(win(hwndOf(Form1)).geometry, (Rect{0, GetParam().expectedTopPx, 32, GetParam().expectedTopPx + 32}));
    EXPECT_EQ(Form1->top(), GetParam().expectedTopPx * 15.0f);
    EXPECT_EQ(win(hwndOf(Form3)).geometry.bottom, GetParam().expectedTopPx);
}

INSTANTIATE_TEST_SUITE_P(Taskbars, WorkAreaTest,
                         ::testing::Values(WorkAreaCase{715, 23, 706},       // 30-pixel taskbar at the bottom
                                           WorkAreaCase{725, 23, 716},       // 20-pixel taskbar
                                           WorkAreaCase{745, 23, 736},       // no taskbar
                                           WorkAreaCase{715, 23, 736, 30},   // 30-pixel taskbar at the top
                                           WorkAreaCase{685, 23, 706, 30}),  // panels at the top and bottom
                         [](const auto& info) {
                             // GoogleTest needs a different name for each case. Two cases share
                             // the bottom 738 and two share 768, so a top other than 0 is added,
                             // as in WorkArea738Below30.
                             const std::string name = "WorkArea" + std::to_string(info.param.expectedTopPx + 32);
                             const int top = info.param.workAreaTopPx;
                             return top == 0 ? name : name + "Below" + std::to_string(top);
                         });

}  // namespace
}  // namespace tobarin::scenario
