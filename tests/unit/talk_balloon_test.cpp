// The talk balloon on the sim backend: its pixel geometry, outline, text, placement, focus and
// the rebuilding of a host that already carries a balloon.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "KitTestState.h"
#include "platform/backends/sim/SimBackend.h"
#include "platform/toolkit/Toolkit.h"
#include "rgn/mod_RGN_Data.h"
#include "rgn/mod_RGN_Proc.h"
#include "rgn/mod_RGN_UserFunction.h"

namespace tobarin {
namespace {

using namespace mod_RGN_Data;
using mod_RGN_Proc::TALK_TAIL_LEFT;
using mod_RGN_Proc::TALK_TAIL_RIGHT;
using mod_RGN_UserFunction::MakeRGNTalkWindow;

// The caption a finished balloon leaves on its host. A later call recognises a host to unload by
// it, so the spelling must match exactly.
constexpr const char* kMarker = "MakeRGNTalkWindowTitle";
constexpr std::uint32_t kBlack = 0xFF000000u;
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;

// Without a border the drawing surface and the window share the same origin, so regions, surface
// pixels and window geometry can be compared column by column.
FormDesign Borderless(const char* name) {
    FormDesign design;
    design.name = design.caption = name;
    design.borderStyle = vbBSNone;
    design.showInTaskbar = false;
    return design;
}

struct HostForm : Form {
    HostForm() : Form(Borderless("Form3")) {}
};
// Tests go through the slot and not a kept form reference, because MakeRGNTalkWindow may unload
// the form and load a fresh one with a new window handle.
FormSlot<HostForm> Host;

// A form that counts the clicks it receives.
struct ClickForm : Form {
    ClickForm() : Form(Borderless("Clicks")) {}
    void Form_MouseDown(int, int, float, float) override { ++clicks; }
    int clicks = 0;
};
FormSlot<ClickForm> Clicks;

// Records the foreground requests the program makes.
class FocusSim : public SimBackend {
public:
    // Notes the request and then passes it on, so the simulated foreground still changes. The
    // tests' own setForeground calls are not expected in this list.
    void setForegroundWindow(HWND window) override {
        foregroundRequests.push_back(window);
        SimBackend::setForegroundWindow(window);
    }
    std::vector<HWND> foregroundRequests;
};

// A stored balloon part as a region, its left edge at the given pixel column.
Region Part(std::int32_t id, int column) {
    // Built from the stored records rather than the kit tables, so the expected shapes do not
    // depend on the table filling under test. value() throws if a record is refused.
    Region r = Region::fromRgnData(StoredTalkShapes()[static_cast<std::size_t>(id - TALK_PART_BASE)].inUse()).value();
    r.offset(column, 0);
    return r;
}

Region Union(std::initializer_list<Region> pieces) {
    Region all;
    for (const Region& r : pieces) all = all.united(r);
    return all;
}

// Each test gets its own sim, but Host, Clicks and the kit tables outlive a test, so the tables
// are reset in SetUp. The sim is a member and is therefore still alive when TearDown stops the
// runtime.
class TalkBalloon : public ::testing::Test {
protected:
    void SetUp() override {
        Runtime::start(sim);
        test_support::ResetKitTables();
    }
    void TearDown() override { Runtime::stop(); }

    // Call this before building a balloon, since the twips offsets are turned into pixels during
    // the build.
    void SetFactors(double tpp) { test_support::SetTwipsPerPixel(sim, tpp); }
    // Looks the handle up afresh on each call, because a rebuild replaces the window. The window
    // must exist: for a destroyed one the lookup gives null, which is dereferenced here.
    const SimWindow& HostWindow() { return *sim.window(Host->hWnd()); }
    // HostForm has no picture box of its own, so this is usable only after a balloon has been
    // built.
    PictureBox& Box() { return *Host->pictureBoxes().at(0); }
    const SimWindow& BoxWindow() { return *sim.window(Box().hWnd()); }

    FocusSim sim;
};

// The figures of a balloon for a text n pixels wide at 15 twips per pixel.
struct KindFigures {
    std::int32_t kind;
    std::int32_t hostLeftPart, hostRightPart;
    int middleFrom;    // first column of the middle; it ends at column n + 7
    int rightEndFrom;  // the right end starts at column n + rightEndFrom
    std::int32_t boxLeftPart, boxRightPart;
    int boxRightFrom;  // the right end outline starts at column n + boxRightFrom
    int linesFrom;     // the edge lines run from this column to column n + 8
};
void PrintTo(const KindFigures& k, std::ostream* os) { *os << "kind " << k.kind; }
// The tail end is 8 columns wide and the plain end 7. For n = 18 the left end takes columns 0 to
// 7, the middle 8 to 25 and the right end 26 to 32, which makes n + 15 = 33.
constexpr KindFigures kTailLeft{
    TALK_TAIL_LEFT, TALK_PART_LEFT_TAIL, TALK_PART_RIGHT, 8, 8, TALK_LINE_LEFT_TAIL, TALK_LINE_RIGHT, 8, 8};
// The plain end now comes first, so the middle starts at 7. The right end starts at n + 7, which
// is also the middle's last column; the union absorbs that overlap, and the total is again n + 15.
constexpr KindFigures kTailRight{
    TALK_TAIL_RIGHT, TALK_PART_LEFT, TALK_PART_RIGHT_TAIL, 7, 7, TALK_LINE_LEFT, TALK_LINE_RIGHT_TAIL, 7, 7};

// The sim font gives 6 pixels to each letter of "abc" and 11 to each Japanese character, hence 18
// and 33.
struct TextCase {
    const char* text;
    int n;  // its width in sim pixels
};
void PrintTo(const TextCase& t, std::ostream* os) { *os << t.n << " px text"; }

class BalloonGeometry : public TalkBalloon, public ::testing::WithParamInterface<std::tuple<KindFigures, TextCase>> {};

TEST_P(BalloonGeometry, MatchesTheFiguresAtFifteenTwipsPerPixel) {
    const auto& [k, t] = GetParam();
    const int n = t.n;
    MakeRGNTalkWindow(Host, t.text, 3000, 6000, k.kind, false);

    EXPECT_EQ(Host->caption(), kMarker);
    EXPECT_EQ(Host->height(), 270);
    // The fixed part is 225 twips, or 15 pixels: "abc" gives 15 * 18 + 225 = 495 twips, which is
    // 33 pixels.
    EXPECT_EQ(Host->width(), 15 * n + 225);
    const Rect g = HostWindow().geometry;
    EXPECT_EQ(g.right - g.left, n + 15);
    EXPECT_EQ(g.bottom - g.top, 18);

    // The host: two ends and the middle; row 0 outside, rows 16 and 17 only the tail.
    const Region host = Union({Part(k.hostLeftPart, 0), Region::fromRect({k.middleFrom, 1, n + 8, 16}),
                               Part(k.hostRightPart, n + k.rightEndFrom)});
    EXPECT_EQ(HostWindow().shape, host);
    EXPECT_EQ(host.bounds(), (Rect{0, 1, n + 15, 18}));

    // The outline box: the two end outlines, black, at the host's top-left corner.
    EXPECT_EQ(BoxWindow().parent, Host->hWnd());
    // The box shows only the two ends of the outline. The straight edges between them are drawn on
    // the host's own surface and checked below.
    EXPECT_EQ(BoxWindow().shape, Union({Part(k.boxLeftPart, 0), Part(k.boxRightPart, n + k.boxRightFrom)}));
    EXPECT_EQ(BoxWindow().geometry.left, 0);
    EXPECT_EQ(BoxWindow().geometry.top, 0);
    EXPECT_TRUE(BoxWindow().visible);
    // The box is solid black all over; its window shape alone turns that into an outline.
    for (std::uint32_t p : Box().pixels().pixels) ASSERT_EQ(p, kBlack);

    // The edge lines on the host's surface, rows 1 and 15, and nothing else dark there.
    const Image& surface = Host->pixels();
    // Rows 1 and 15 are the first and last rows of the middle, whose bottom bound 16 is exclusive.
    for (int row : {1, 15})
        for (int x = 0; x < surface.width; ++x) {
            // Both limits are inclusive. With the left tail and n = 18 the line covers columns 8
            // to 26, so it reaches one pixel into the right end, which starts at 26.
            const bool onLine = x >= k.linesFrom && x <= n + 8;
            ASSERT_EQ(surface.at(x, row), onLine ? kBlack : kWhite) << "row " << row << " column " << x;
        }
    for (int x = 0; x < surface.width; ++x) ASSERT_EQ(surface.at(x, 0), kWhite) << "column " << x;
}

INSTANTIATE_TEST_SUITE_P(KindsAndTexts, BalloonGeometry,
                         ::testing::Combine(::testing::Values(kTailLeft, kTailRight),
                                            ::testing::Values(TextCase{"", 0}, TextCase{"abc", 18},
                                                              TextCase{"浮き輪", 33})));

TEST_F(TalkBalloon, EmptyTextLeftTailEndsTouch) {
    MakeRGNTalkWindow(Host, "", 0, 3000, TALK_TAIL_LEFT, false);
    EXPECT_EQ(Host->width(), 225);
    // With no text the middle is zero columns wide, so the right end at column 8 follows directly
    // on the left end's last column, 7.
    EXPECT_EQ(HostWindow().shape, Part(TALK_PART_LEFT_TAIL, 0).united(Part(TALK_PART_RIGHT, 8)));
}

TEST_F(TalkBalloon, TheTextIsPrintedNearTheTopLeft) {
    MakeRGNTalkWindow(Host, "abc", 3000, 6000, TALK_TAIL_LEFT, false);
    // The dark pixels between the edge lines are the text's.
    const Image& surface = Host->pixels();
    // The limits start inside out, so the first dark pixel replaces them all. If nothing is
    // printed, left stays at the surface width and the upper check on it fails.
    int left = surface.width, top = surface.height, right = -1;
    for (int y = 2; y < 15; ++y)
        for (int x = 0; x < surface.width; ++x)
            if (surface.at(x, y) == kBlack) {
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x);
            }
    EXPECT_GE(left, 8);
    EXPECT_LE(left, 9);
    EXPECT_GE(top, 3);
    EXPECT_LE(top, 4);
    // Glyphs are 6 pixels wide, so the third starts 12 columns after the first; a dark pixel
    // beyond that needs all three.
    EXPECT_GT(right, left + 12);  // three glyphs
}

TEST_F(TalkBalloon, AtTwelveTwipsPerPixelTheMiddleStartsAtColumnTen) {
    SetFactors(12);
    MakeRGNTalkWindow(Host, "abc", 3000, 6000, TALK_TAIL_LEFT, false);
    const Region& shape = HostWindow().shape.value();
    // The end shapes keep their pixel size while the offsets scale. The middle's 120 twips become
    // column 10 instead of 8, and columns 8 and 9 between it and the 8-column left end stay open.
    for (int row = 1; row <= 15; ++row) {
        EXPECT_FALSE(shape.contains(8, row)) << row;
        EXPECT_FALSE(shape.contains(9, row)) << row;
        EXPECT_TRUE(shape.contains(10, row)) << row;
    }
    // The left end itself is still in its place, so the gap comes from the middle moving right and
    // not from a missing or shifted end.
    EXPECT_TRUE(shape.contains(7, 8));
}

// The twips constants at 12 twips per pixel, for "abc" (w = 216 twips): the pieces land where
// their offsets divide to, so the right tail's outline (w + 118) and end (w + 105) part ways.
struct ScaledCase {
    std::int32_t kind;
    std::int32_t hostLeftPart;
    Rect middle;
    std::int32_t hostRightPart;
    int rightEndAt;
    std::int32_t boxLeftPart, boxRightPart;
    int boxRightAt;
};
void PrintTo(const ScaledCase& c, std::ostream* os) { *os << "kind " << c.kind; }
class ScaledPieces : public TalkBalloon, public ::testing::WithParamInterface<ScaledCase> {};

TEST_P(ScaledPieces, AreCutFromTheTwipsOffsets) {
    const ScaledCase& c = GetParam();
    SetFactors(12);
    MakeRGNTalkWindow(Host, "abc", 3000, 6000, c.kind, false);
    EXPECT_EQ(HostWindow().shape,
              Union({Part(c.hostLeftPart, 0), Region::fromRect(c.middle), Part(c.hostRightPart, c.rightEndAt)}));
    EXPECT_EQ(BoxWindow().shape, Union({Part(c.boxLeftPart, 0), Part(c.boxRightPart, c.boxRightAt)}));
}

// Offsets are divided by 12 and cut down. For the left tail, 120 gives 10 and 216 + 120 = 336
// gives 28. For the right tail, 105 gives 8, 321 gives 26 and 334 gives 27, so its outline sits
// one column right of its filled end.
INSTANTIATE_TEST_SUITE_P(Kinds, ScaledPieces,
                         ::testing::Values(ScaledCase{TALK_TAIL_LEFT, TALK_PART_LEFT_TAIL, Rect{10, 1, 28, 16},
                                                      TALK_PART_RIGHT, 28, TALK_LINE_LEFT_TAIL, TALK_LINE_RIGHT, 28},
                                           ScaledCase{TALK_TAIL_RIGHT, TALK_PART_LEFT, Rect{8, 1, 28, 16},
                                                      TALK_PART_RIGHT_TAIL, 26, TALK_LINE_LEFT, TALK_LINE_RIGHT_TAIL,
                                                      27}));

class OutlineBoxCover : public TalkBalloon, public ::testing::WithParamInterface<double> {};

TEST_P(OutlineBoxCover, LiesAtTheTopLeftAndIsAtLeastAsTallAsTheBalloon) {
    SetFactors(GetParam());
    MakeRGNTalkWindow(Host, "abc", 3000, 6000, TALK_TAIL_LEFT, false);
    const Rect host = HostWindow().geometry;
    const Rect box = BoxWindow().geometry;
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.top, 0);
    EXPECT_EQ(box.right - box.left, host.right - host.left);
    // The box may be taller than the host but not shorter, and it must also reach below its own
    // shape, or the lower end of the tail outline would be cut off.
    EXPECT_GE(box.bottom - box.top, host.bottom - host.top);
    EXPECT_GE(box.bottom - box.top, BoxWindow().shape.value().bounds().bottom);
}

INSTANTIATE_TEST_SUITE_P(Factors, OutlineBoxCover, ::testing::Values(15.0, 7.5));

TEST_F(TalkBalloon, RebuildingKeepsOneOutlineBox) {
    // From the second text on, the host carries the marker caption and is loaded afresh. The empty
    // text comes last, so the final right outline is expected at column 8.
    for (const char* text : {"a", "abcdef", "浮き輪をクリックすれば開始です", ""})
        MakeRGNTalkWindow(Host, text, 3000, 6000, TALK_TAIL_LEFT, false);
    // Fatal, because the checks below read box 0.
    ASSERT_EQ(Host->pictureBoxes().size(), 1u);
    EXPECT_EQ(Box().name(), "MakeRGNTalkWindowWaku");
    // Counted in the sim as well as on the form, so a leftover child window would show even if the
    // form no longer listed it.
    EXPECT_EQ(HostWindow().children.size(), 1u);
    EXPECT_EQ(BoxWindow().shape, Part(TALK_LINE_LEFT_TAIL, 0).united(Part(TALK_LINE_RIGHT, 8)));
}

// Only a host whose caption is exactly the marker is unloaded first.
struct CaptionCase {
    const char* caption;
    bool unloaded;
};
void PrintTo(const CaptionCase& c, std::ostream* os) { *os << "caption '" << c.caption << "'"; }
class HostCaption : public TalkBalloon, public ::testing::WithParamInterface<CaptionCase> {};

TEST_P(HostCaption, DecidesWhetherTheHostIsLoadedAfresh) {
    Host->setCaption(GetParam().caption);
    // Taken after the caption is set and before the call, so any change of handle comes from
    // MakeRGNTalkWindow alone.
    const HWND before = Host->hWnd();
    MakeRGNTalkWindow(Host, "abc", 3000, 6000, TALK_TAIL_LEFT, false);
    EXPECT_EQ(Host->hWnd() != before, GetParam().unloaded);
    // A new handle is not enough: the old window must be gone from the sim, and when the host is
    // kept it must still be there.
    EXPECT_EQ(sim.window(before) == nullptr, GetParam().unloaded);
    EXPECT_EQ(Host->caption(), kMarker);
}

// The near misses differ by letter case and by one trailing space, so a comparison that ignored
// case or trimmed the caption would fail.
INSTANTIATE_TEST_SUITE_P(Captions, HostCaption,
                         ::testing::Values(CaptionCase{"Form3", false}, CaptionCase{"makergntalkwindowtitle", false},
                                           CaptionCase{"MakeRGNTalkWindowTitle ", false},
                                           CaptionCase{"MakeRGNTalkWindowTitle", true}));

// Hiding leaves the form loaded with its marker caption, so the second call must still replace it
// and then make the new window visible.
TEST_F(TalkBalloon, AHiddenHostStillCarryingABalloonIsRebuiltAndShown) {
    MakeRGNTalkWindow(Host, "abc", 3000, 6000, TALK_TAIL_LEFT, false);
    const HWND first = Host->hWnd();
    Host->Hide();
    MakeRGNTalkWindow(Host, "abcdef", 3000, 6000, TALK_TAIL_LEFT, false);
    EXPECT_NE(Host->hWnd(), first);
    EXPECT_EQ(sim.window(first), nullptr);
    EXPECT_TRUE(Host->visible());
    EXPECT_TRUE(HostWindow().visible);
    // Six letters of 6 pixels make 36, so the width is 540 + 225 = 765 twips.
    EXPECT_EQ(Host->width(), 15 * 36 + 225);
}

TEST_F(TalkBalloon, TheFirstCallFillsTheTablesAndLaterCallsDoNot) {
    MakeRGNTalkWindow(Host, "abc", 3000, 6000, TALK_TAIL_LEFT, false);
    EXPECT_TRUE(TalkShapesLoaded);
    EXPECT_EQ(TalkShapes, StoredTalkShapes());
    // Building a balloon fills the picture table too, although the expected balloon shapes come
    // from the talk table.
    EXPECT_TRUE(PictureShapesLoaded);
    EXPECT_EQ(PictureShapes, StoredPictureShapes());

    // Records this kind does not use, emptied: a refill would bring them back.
    TalkShapes[TALK_LINE_RIGHT_TAIL - TALK_PART_BASE] = TalkRecord{};
    PictureShapes[PIC_MELON] = PictureRecord{};
    MakeRGNTalkWindow(Host, "abc", 3000, 6000, TALK_TAIL_LEFT, false);
    // Still empty after a second full build, so the loaded flags, and not the contents of the
    // records, decide whether the tables are filled.
    EXPECT_EQ(TalkShapes[TALK_LINE_RIGHT_TAIL - TALK_PART_BASE], TalkRecord{});
    EXPECT_EQ(PictureShapes[PIC_MELON], PictureRecord{});
}

// The tail side is the left edge for one kind and the right edge for the other, so the same x
// leads to a different left value.
struct PlacementCase {
    std::int32_t kind;
    double x, y;  // twips
    Rect screen;  // pixels
    float left;   // twips
};
void PrintTo(const PlacementCase& c, std::ostream* os) { *os << "kind " << c.kind; }
class Placement : public TalkBalloon, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(Placement, PutsTheTailSideOnXAndTheBottomOnY) {
    const PlacementCase& c = GetParam();
    MakeRGNTalkWindow(Host, "abc", c.x, c.y, c.kind, false);
    EXPECT_EQ(Host->left(), c.left);
    // y names the bottom edge, so the top lies one balloon height of 270 twips above it.
    EXPECT_EQ(Host->top(), static_cast<float>(c.y - 270));
    EXPECT_EQ(sim.screenRect(Host->hWnd()), c.screen);
    EXPECT_TRUE(HostWindow().visible);
}

// The launcher's balloon: anchored at the top-right corner of a 32-pixel ring at pixel row 706.
INSTANTIATE_TEST_SUITE_P(Kinds, Placement,
                         ::testing::Values(PlacementCase{TALK_TAIL_LEFT, 480, 706 * 15, Rect{32, 688, 65, 706}, 480},
                                           PlacementCase{TALK_TAIL_RIGHT, 3000, 4500, Rect{167, 282, 200, 300}, 2505}));

enum class Front { Other, None };
struct FocusCase {
    Front before;
    bool keepFocus;
};
void PrintTo(const FocusCase& c, std::ostream* os) {
    *os << (c.before == Front::Other ? "another window in front" : "none in front")
        << (c.keepFocus ? ", keep focus" : ", take focus");
}
class Focus : public TalkBalloon, public ::testing::WithParamInterface<FocusCase> {};

TEST_P(Focus, KeepsOrGivesTheForegroundOnlyWhenThereWasOne) {
    const FocusCase& c = GetParam();
    const HWND other = sim.addForeignWindow(Rect{600, 100, 700, 200});
    // Zero stands for no foreground window at all.
    sim.setForeground(c.before == Front::Other ? other : 0);

    MakeRGNTalkWindow(Host, "abc", 3000, 6000, TALK_TAIL_LEFT, c.keepFocus);

    if (c.before == Front::None) {
        // With nothing in front beforehand no request may be made, even when the caller lets the
        // balloon take the focus.
        EXPECT_TRUE(sim.foregroundRequests.empty());
        return;
    }
    const HWND front = c.keepFocus ? other : Host->hWnd();
    // Exactly one request is expected. Keeping the focus means asking for the earlier window once,
    // not asking for the host first and then switching back.
    EXPECT_EQ(sim.foregroundRequests, std::vector<HWND>{front});
    EXPECT_EQ(sim.foregroundWindow(), front);
}

INSTANTIATE_TEST_SUITE_P(Cases, Focus,
                         ::testing::Values(FocusCase{Front::Other, true}, FocusCase{Front::Other, false},
                                           FocusCase{Front::None, true}, FocusCase{Front::None, false}));

TEST_F(TalkBalloon, PendingEventsAreDispatchedBeforeItReturns) {
    Clicks->Move(6000, 6000, 1500, 1500);
    Clicks->Show();
    // At 15 twips per pixel the click form covers pixels 400 to 500 both ways, so (450, 450) hits
    // it. The balloon ends at row 200 and stays clear. The click waits in the queue until events
    // are dispatched.
    sim.queueClick({450, 450});
    MakeRGNTalkWindow(Host, "abc", 3000, 3000, TALK_TAIL_LEFT, false);
    EXPECT_EQ(Clicks->clicks, 1);
}

TEST_F(TalkBalloon, AnUnknownKindIsRefusedBeforeAnythingChanges) {
    // The kind has to be checked before the host is touched, because reaching the form through the
    // slot already loads it.
    for (std::int32_t kind : {-1, 2}) {
        EXPECT_THROW(MakeRGNTalkWindow(Host, "abc", 3000, 6000, kind, false), std::invalid_argument) << kind;
        // Asked of the slot with a dot; going through the arrow would load the form and spoil the
        // answer.
        EXPECT_FALSE(Host.isLoaded());
        EXPECT_FALSE(TalkShapesLoaded);
    }
}

}  // namespace
}  // namespace tobarin
