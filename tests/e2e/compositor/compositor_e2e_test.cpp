// The game under X compositing managers on Xvfb: the ring and the greeting show only their own
// pixels (no shadow box, no black corners: the desktop shows through the hole and around them),
// and the frozen picture of an attempt holds the desktop as it is once the greeting has gone.
#include <optional>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "GameSession.h"
#include "Spawn.h"
#include "XDesktop.h"
#include "rgn/mod_RGN_Data.h"

using namespace tobarin;
using namespace tobarin::e2e;

namespace {

struct CompositorCase {
    const char* name;  // the compositor's program
    std::vector<std::string> command;
};

void PrintTo(const CompositorCase& c, std::ostream* os) { *os << c.name; }

// Each draws shadows and fades where it can.
const CompositorCase kCompositors[] = {
    {"xcompmgr", {"xcompmgr", "-c", "-f"}},
    {"picom", {"picom", "--shadow", "--fading", "--backend", "xrender", "--config", "/dev/null"}},
    {"xfwm4", {"dbus-run-session", "--", "xfwm4", "--compositor=on", "--replace"}},
};

constexpr std::uint32_t kDesktop = 0x3070A0;

class UnderCompositor : public GameTest, public ::testing::WithParamInterface<CompositorCase> {
protected:
    void SetUp() override {
        GameTest::SetUp();
        if (IsSkipped()) return;
        const std::vector<std::string>& command = GetParam().command;
        if (!xharness::onPath(GetParam().name) || !xharness::onPath(command.front()))
            GTEST_SKIP() << command.front() << " or " << GetParam().name << " is not installed";
        ASSERT_TRUE(setDesktopColour(game().server().display(), kDesktop, game().width(), game().height()));
        compositor_ = std::make_unique<xharness::ChildProcess>(
            command.front(), std::vector<std::string>(command.begin() + 1, command.end()),
            std::map<std::string, std::string>{{"DISPLAY", game().server().display()}});
        ASSERT_TRUE(waitFor([&] { return compositorOwnsScreen(game().server().display()); }, kWindowTimeout))
            << GetParam().name << " did not take the screen: " << compositor_->stderrText();
        ASSERT_TRUE(waitFor([&] { return x().pixel(600, 400) == kDesktop && x().pixel(2, 2) == kDesktop; }))
            << GetParam().name << " does not paint the desktop picture";
    }
    void TearDown() override {
        session_.reset();
        compositor_.reset();
    }

    // A point on the ring itself: the middle of the largest rectangle of its stored shape.
    Point onRing(const WindowGeometry& ring) {
        const Region shape = GameSession::storedPictureShape(mod_RGN_Data::PIC_RING);
        Rect best{};
        for (const Rect& r : shape.rects())
            if ((r.right - r.left) * (r.bottom - r.top) > (best.right - best.left) * (best.bottom - best.top)) best = r;
        return {ring.x + (best.left + best.right) / 2, ring.y + (best.top + best.bottom) / 2};
    }

    // The pixels in the area that are neither the background nor inside `except`; the first in `where`.
    int foreignPixels(const Screenshot& shot, const WindowGeometry& area, const std::vector<WindowGeometry>& except,
                      std::string* where) {
        int count = 0;
        for (int y = std::max(0, area.y); y < std::min(shot.height, area.y + area.height); ++y)
            for (int x = std::max(0, area.x); x < std::min(shot.width, area.x + area.width); ++x) {
                bool excepted = false;
                for (const WindowGeometry& e : except)
                    excepted = excepted || (x >= e.x && x < e.x + e.width && y >= e.y && y < e.y + e.height);
                if (excepted || shot.at(x, y) == kDesktop) continue;
                if (count++ == 0 && where) *where = std::to_string(x) + "," + std::to_string(y);
            }
        return count;
    }

    std::unique_ptr<xharness::ChildProcess> compositor_;
};

TEST_P(UnderCompositor, RingAndGreetingCarryNoShadowAndTheFrozenPictureNoGreeting) {
    ASSERT_TRUE(game().start());
    const WindowGeometry ring = game().geometryOf(game().window(kLauncherName));
    const WindowGeometry balloon = game().geometryOf(game().window(kBalloonName));
    ASSERT_EQ(ring, (WindowGeometry{0, 768 - 32, 32, 32}));

    // Outside the ring's stored shape its window shows the desktop, and so does a band around
    // both windows, where a shadow would fall (once a fade-in is over).
    const Region ringShape = GameSession::storedPictureShape(mod_RGN_Data::PIC_RING);
    const WindowGeometry around{0, balloon.y - 24, balloon.x + balloon.width + 24, 768 - (balloon.y - 24)};
    int ringCorners = -1, shadow = -1;
    std::string where;
    Screenshot idle;
    waitFor(
        [&] {
            idle = x().screenshot();
            ringCorners = 0;
            for (int y = 0; y < ring.height; ++y)
                for (int x = 0; x < ring.width; ++x)
                    if (!ringShape.contains(x, y) && idle.at(ring.x + x, ring.y + y) != kDesktop) ++ringCorners;
            shadow = foreignPixels(idle, around, {ring, balloon}, &where);
            return ringCorners == 0 && shadow == 0;
        },
        std::chrono::seconds(3));
    saveShotIfAsked(GameSession::enlarged(GameSession::crop(idle, {0, 680, 240, 88}), 4),
                    std::string("compositor_idle_") + GetParam().name);
    EXPECT_EQ(ringCorners, 0) << "pixels of the ring's window outside the ring that hide the desktop";
    EXPECT_EQ(shadow, 0) << "a shadow around the windows, first at " << where;

    // The greeting goes before the snapshot: the frozen picture shows the desktop in its place.
    const Point click = onRing(ring);
    x().clickAt(click.x, click.y);
    // The game screen is on the screen once its watermelon shows.
    ASSERT_TRUE(waitFor(
        [&] {
            const WindowId screen = game().window(kGameScreenName);
            if (!screen || game().geometryOf(screen) != WindowGeometry{0, 0, game().width(), game().height()})
                return false;
            const std::vector<WindowId> boxes = game().shapedChildren(screen);
            if (boxes.size() != 1) return false;
            const Point melon = game().insideShape(boxes.front());
            return x().pixel(melon.x, melon.y) != kDesktop;
        },
        kWindowTimeout))
        << "no game screen with its watermelon after a click at " << click.x << "," << click.y;
    std::string frozenWhere;
    int frozenForeign = -1;
    ASSERT_TRUE(waitFor(
        [&] {
            frozenForeign = foreignPixels(x().screenshot(), around, {ring}, &frozenWhere);
            return frozenForeign == 0;
        },
        std::chrono::seconds(3)))
        << frozenForeign << " pixels of the greeting or a shadow in the frozen picture, first at " << frozenWhere;
    saveShotIfAsked(GameSession::enlarged(GameSession::crop(x().screenshot(), {0, 680, 240, 88}), 4),
                    std::string("compositor_frozen_") + GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Compositors, UnderCompositor, ::testing::ValuesIn(kCompositors),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
