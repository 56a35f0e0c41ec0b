// The kit's small helpers: the work area's bottom, the pointer in twips and twips back to
// pixels, unloading the other forms, and the pause.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/backends/sim/SimBackend.h"
#include "platform/toolkit/Toolkit.h"
#include "rgn/mod_RGN_UserFunction.h"

namespace tobarin {
namespace {

using namespace mod_RGN_UserFunction;

// Records the order of event passes and sleeps.
class OrderSim : public SimBackend {
public:
    // The entry is written before the base call, so the log shows the order in which calls begin,
    // while the base class still does its own work.
    void processPendingEvents() override {
        log.push_back("events");
        SimBackend::processPendingEvents();
    }
    void sleepMs(int ms) override {
        log.push_back("sleep " + std::to_string(ms));
        SimBackend::sleepMs(ms);
    }
    std::vector<std::string> log;
};

class RgnHelpers : public ::testing::Test {
protected:
    // The runtime works on this fixture's `sim`, so it is started before a test body runs and
    // stopped in TearDown, while the member still exists.
    void SetUp() override { Runtime::start(sim); }
    void TearDown() override { Runtime::stop(); }

    // Starts from the default screen and changes only the two factors, so a test can give the axes
    // different values and see which one a helper reads.
    void SetFactors(double x, double y) {
        ScreenMetrics m = SimBackend::defaultScreen();
        m.twipsPerPixelX = x;
        m.twipsPerPixelY = y;
        sim.setScreen(m);
    }

    OrderSim sim;
};

// The expected bottom in twips is (top + client height + caption height) x tppY, rounded to a
// whole number. `top` comes last with a default so that most cases can leave it out.
struct WorkAreaCase {
    int fullScreenClient, caption;
    double tppY;
    std::int32_t bottom;
    int top = 0;  // a panel at the screen's top
};
void PrintTo(const WorkAreaCase& c, std::ostream* os) {
    if (c.top != 0) *os << c.top << "+";
    *os << c.fullScreenClient << "+" << c.caption << " px at " << c.tppY << " tpp";
}
class WorkAreaBottom : public RgnHelpers, public ::testing::WithParamInterface<WorkAreaCase> {};

TEST_P(WorkAreaBottom, IsTheWorkAreasHeightInTwips) {
    ScreenMetrics m = SimBackend::defaultScreen();
    m.fullScreenClientHeightPx = GetParam().fullScreenClient;
    m.captionHeightPx = GetParam().caption;
    m.workAreaTopPx = GetParam().top;
    // Differs from each tppY in the cases, so a result built on the horizontal factor would not
    // match.
    m.twipsPerPixelX = 10;
    m.twipsPerPixelY = GetParam().tppY;
    sim.setScreen(m);
    EXPECT_EQ(GetWorkAreaBottom(), GetParam().bottom);
}

// 738 pixels: a 768-pixel screen with a 30-pixel taskbar. 101 x 12.5 = 1262.5 goes to the even 1262.
// A 32-pixel panel at the top of an 800-pixel screen leaves a work area 768 high whose bottom is 800.
INSTANTIATE_TEST_SUITE_P(Screens, WorkAreaBottom,
                         ::testing::Values(WorkAreaCase{715, 23, 15, 738 * 15}, WorkAreaCase{719, 19, 15, 738 * 15},
                                           WorkAreaCase{715, 23, 7.5, 5535}, WorkAreaCase{100, 1, 12.5, 1262},
                                           WorkAreaCase{103, 1, 12.5, 1300}, WorkAreaCase{745, 23, 15, 800 * 15, 32},
                                           WorkAreaCase{99, 2, 12.5, 1300, 3}));

struct TwipsCase {
    double tpp;
    double twips;
    std::int32_t pixels;
};
void PrintTo(const TwipsCase& c, std::ostream* os) { *os << c.twips << " twips at " << c.tpp << " tpp"; }
class TwipsToPixels : public RgnHelpers, public ::testing::WithParamInterface<TwipsCase> {};

TEST_P(TwipsToPixels, DividesWholeNumbersAndTruncates) {
    const TwipsCase& c = GetParam();
    // The other axis gets the factor 1, where the result is just the rounded twips. Swapping the
    // factors afterwards shows that each function reads its own axis.
    SetFactors(c.tpp, 1);
    EXPECT_EQ(TwipsToPixelsX(c.twips), c.pixels);
    EXPECT_EQ(TwipsToPixelsY(c.twips), CLng(c.twips));
    SetFactors(1, c.tpp);
    EXPECT_EQ(TwipsToPixelsY(c.twips), c.pixels);
    EXPECT_EQ(TwipsToPixelsX(c.twips), CLng(c.twips));
}

INSTANTIATE_TEST_SUITE_P(Values, TwipsToPixels,
                         ::testing::Values(TwipsCase{15, 1500, 100}, TwipsCase{15, 14, 0}, TwipsCase{15, 29, 1},
                                           TwipsCase{15, 29.6, 2}, TwipsCase{15, 22.5, 1}, TwipsCase{15, -29, -1},
                                           TwipsCase{7.5, 120, 15}, TwipsCase{12.5, 120, 10}));

// Expected twips are pixel x factor on each axis. The 15 x 12 case would expose swapped axes, as
// its Y result is 40 x 12 = 480 and not 600.
struct CursorCase {
    double tppX, tppY;
    PixelPoint pointer;
    std::int32_t xTwips, yTwips;
};
void PrintTo(const CursorCase& c, std::ostream* os) {
    *os << c.pointer.x << "," << c.pointer.y << " px at " << c.tppX << "x" << c.tppY << " tpp";
}
class CursorTwips : public RgnHelpers, public ::testing::WithParamInterface<CursorCase> {};

TEST_P(CursorTwips, MultipliesThePointerPositionByTheFactors) {
    const CursorCase& c = GetParam();
    SetFactors(c.tppX, c.tppY);
    sim.setCursorPos(c.pointer);
    EXPECT_EQ(GetCursorXTwips(), c.xTwips);
    EXPECT_EQ(GetCursorYTwips(), c.yTwips);
}

// 3 x 7.5 = 22.5 goes to the even 22, 5 x 7.5 = 37.5 to 38.
INSTANTIATE_TEST_SUITE_P(Pointers, CursorTwips,
                         ::testing::Values(CursorCase{15, 15, {100, 40}, 1500, 600},
                                           CursorCase{15, 12, {100, 40}, 1500, 480},
                                           CursorCase{7.5, 7.5, {3, 5}, 22, 38}, CursorCase{15, 15, {0, 0}, 0, 0}));

// Holds for the factors the sim starts with, not for any factor: at 7.5, pixel 3 becomes 22 twips,
// and 22 / 8 gives back 2.
TEST_F(RgnHelpers, APixelGoesToTwipsAndBackUnchanged) {
    for (PixelPoint p : {PixelPoint{100, 706}, PixelPoint{0, 0}, PixelPoint{1023, 767}}) {
        sim.setCursorPos(p);
        EXPECT_EQ(TwipsToPixelsX(GetCursorXTwips()), p.x);
        EXPECT_EQ(TwipsToPixelsY(GetCursorYTwips()), p.y);
    }
}

// Forms that record their unloads; a chaining one unloads the others from its own close
// handling, as the launcher and the menu form do.
std::vector<std::string> unloads;

// The name set here is the one UnloadOtherForms compares with its argument.
FormDesign Named(const char* name) {
    FormDesign design;
    design.name = design.caption = name;
    design.borderStyle = vbBSNone;
    return design;
}

// The number makes each form a type of its own, which gives each its own FormSlot. Name() has no
// general definition, so a new number needs its own specialization.
template <int N>
struct PlainForm : Form {
    static const char* Name();
    // Name() has to be static because it is called while the base class is still being
    // constructed.
    PlainForm() : Form(Named(Name())) {}
    // Leaves its int& argument untouched, so the form does not object to being unloaded.
    void Form_QueryUnload(int&, int) override { unloads.push_back(name()); }
};
template <>
const char* PlainForm<0>::Name() {
    return "Form1";
}
template <>
const char* PlainForm<1>::Name() {
    // Differs from "Form1" only in case, to show that names are compared case-sensitively.
    return "form1";
}
template <>
const char* PlainForm<2>::Name() {
    return "frmMenu";
}
template <>
const char* PlainForm<3>::Name() {
    // The trailing space makes this a different name, so the comparison must not trim.
    return "Form1 ";
}
FormSlot<PlainForm<0>> Form1;
FormSlot<PlainForm<1>> LowerForm1;
FormSlot<PlainForm<2>> Menu;
FormSlot<PlainForm<3>> SpacedForm1;

template <int N>
struct ChainForm : Form {
    static const char* Name();
    ChainForm() : Form(Named(Name())) {}
    // Calls back into UnloadOtherForms while an outer call may still be running. It records itself
    // first, so the list shows the order in which close handlers began.
    void Form_QueryUnload(int&, int) override {
        unloads.push_back(name());
        UnloadOtherForms(name());
    }
};
template <>
const char* ChainForm<0>::Name() {
    return "ChainA";
}
template <>
const char* ChainForm<1>::Name() {
    return "ChainB";
}
template <>
const char* ChainForm<2>::Name() {
    return "ChainC";
}
FormSlot<ChainForm<0>> ChainA;
FormSlot<ChainForm<1>> ChainB;
FormSlot<ChainForm<2>> ChainC;

class Unloading : public RgnHelpers {
protected:
    void SetUp() override {
        RgnHelpers::SetUp();
        // The list is a global shared by the tests, so entries from an earlier one must go before
        // the forms are touched.
        unloads.clear();
    }
};

TEST_F(Unloading, EveryOtherFormGoesAndTheNamedOneStays) {
    Form1.touch();
    LowerForm1.touch();
    Menu.touch();
    SpacedForm1.touch();
    UnloadOtherForms("Form1");
    EXPECT_TRUE(Form1.isLoaded());
    EXPECT_FALSE(LowerForm1.isLoaded());
    EXPECT_FALSE(Menu.isLoaded());
    EXPECT_FALSE(SpacedForm1.isLoaded());
    // The forms go in the order in which they were loaded.
    EXPECT_EQ(unloads, (std::vector<std::string>{"form1", "frmMenu", "Form1 "}));
    EXPECT_EQ(Forms().size(), 1u);
}

TEST_F(Unloading, ANameNoFormHasUnloadsThemAll) {
    Form1.touch();
    Menu.touch();
    UnloadOtherForms("");
    EXPECT_TRUE(Forms().empty());
    EXPECT_EQ(unloads, (std::vector<std::string>{"Form1", "frmMenu"}));
}

TEST_F(Unloading, CloseHandlersThatUnloadOthersAgainEndWithEachFormUnloadedOnce) {
    Form1.touch();
    ChainA.touch();
    ChainB.touch();
    ChainC.touch();
    // The outer call starts with ChainA, whose handler spares only ChainA and so unloads Form1 and
    // then ChainB. ChainB's handler in turn unloads ChainC. Forms already being unloaded are not
    // asked again, so each name appears once.
    UnloadOtherForms("Form1");
    EXPECT_TRUE(Forms().empty());  // the first chaining form unloads Form1 too
    EXPECT_EQ(unloads, (std::vector<std::string>{"ChainA", "Form1", "ChainB", "ChainC"}));
}

struct WaitCase {
    double ms;
    const char* sleep;
};
void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.ms << " ms"; }
class Wait : public RgnHelpers, public ::testing::WithParamInterface<WaitCase> {};

// The wait is rounded to whole milliseconds with halves to even, so 0.5 sleeps 0 and 2.5 sleeps 2,
// and a negative wait becomes 0. Even a zero wait makes one event pass and one sleep call.
TEST_P(Wait, DispatchesEventsOnceThenSleeps) {
    WaitMs(GetParam().ms);
    EXPECT_EQ(sim.log, (std::vector<std::string>{"events", GetParam().sleep}));
}

INSTANTIATE_TEST_SUITE_P(Milliseconds, Wait,
                         ::testing::Values(WaitCase{500, "sleep 500"}, WaitCase{0, "sleep 0"}, WaitCase{0.5, "sleep 0"},
                                           WaitCase{2.5, "sleep 2"}, WaitCase{-20, "sleep 0"}));

}  // namespace
}  // namespace tobarin
