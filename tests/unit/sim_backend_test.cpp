// The in-memory window system: window under a point, stacking, input routing, Print Screen,
// timers, loops and modal boxes.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/backends/sim/SimBackend.h"

namespace tobarin {
namespace {

struct Event {
    std::string what;  // "down", "close", "key", "timer"
    HWND window = 0;
    int a = 0, b = 0, c = 0, d = 0;
    bool operator==(const Event&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Event& e) {
    return os << e.what << "(" << e.window << ", " << e.a << ", " << e.b << ", " << e.c << ", " << e.d << ")";
}

// Records every event; tests hook in to react to one.
struct RecordingSink : BackendEvents {
    std::vector<Event> events;
    std::function<void(const Event&)> onEvent;

    void record(Event e) {
        events.push_back(e);
        if (onEvent) onEvent(e);
    }
    void mouseDown(HWND w, int button, int shift, int x, int y) override {
        record({"down", w, button, shift, x, y});
    }
    void closeRequested(HWND w) override { record({"close", w}); }
    void keyDown(HWND w, int key) override { record({"key", w, key}); }
    void timerFired(int id) override { record({"timer", 0, id}); }
};

Region rect(int l, int t, int r, int b) { return Region::fromRect({l, t, r, b}); }

// The message of the std::logic_error that f throws; empty when it throws none.
std::string failureOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::logic_error& e) {
        return e.what();
    }
    return {};
}

class SimTest : public ::testing::Test {
protected:
    SimTest() { sim.setEventSink(&sink); }

    HWND topLevel(const Rect& r, bool show = true) {
        WindowOptions o;
        o.geometry = r;
        const HWND h = sim.createWindow(o);
        if (show) sim.setWindowVisible(h, true);
        return h;
    }
    HWND child(HWND parent, const Rect& r, bool show = true) {
        WindowOptions o;
        o.kind = WindowKind::Child;
        o.parent = parent;
        o.geometry = r;
        const HWND h = sim.createWindow(o);
        if (show) sim.setWindowVisible(h, true);
        return h;
    }

    SimBackend sim;
    RecordingSink sink;
};

// ---- Window under a point ----------------------------------------------------------------

// A desktop with every feature the hit test must honour, each window named for the table.
class SceneTest : public SimTest {
protected:
    SceneTest() {
        names["-"] = 0;
        // Below the ring, seen through its hole.
        names["under"] = topLevel({150, 150, 250, 250});
        // A 200 x 200 ring: a square with a 40 x 40 hole in the middle.
        names["ring"] = topLevel({100, 100, 300, 300});
        const Rect ringRects[] = {{0, 0, 200, 80}, {0, 80, 80, 120}, {120, 80, 200, 120}, {0, 120, 200, 200}};
        const Region ring = Region::fromRects(ringRects);
        sim.setWindowShape(names["ring"], &ring);
        // Children of the ring: the later one lies above the earlier where they overlap.
        names["low"] = child(names["ring"], {10, 10, 60, 60});
        names["high"] = child(names["ring"], {40, 40, 90, 90});
        // Shaped child: only its right half (local x 25..50) is part of it.
        names["half"] = child(names["ring"], {10, 130, 60, 180});
        const Region rightHalf = rect(25, 0, 50, 50);
        sim.setWindowShape(names["half"], &rightHalf);
        // Sticks out of the ring's client area to the right; the outside part is clipped.
        names["edge"] = child(names["ring"], {180, 0, 240, 40});
        names["hiddenChild"] = child(names["ring"], {130, 130, 170, 170}, false);
        names["grandchild"] = child(names["high"], {5, 5, 15, 15});
        // Overlaps the ring's bottom-right corner; shown later, so above it.
        names["later"] = topLevel({250, 250, 400, 400});
        names["hidden"] = topLevel({0, 0, 50, 50}, false);
        // Made topmost before `later2` was shown: stays above it anyway.
        names["topmost"] = topLevel({500, 500, 600, 600});
        sim.setWindowTopmost(names["topmost"]);
        names["later2"] = topLevel({550, 550, 650, 650});
        // Another program's window over the corner of `later`.
        names["foreign"] = sim.addForeignWindow({380, 380, 480, 480});
    }
    std::map<std::string, HWND> names;
};

TEST_F(SceneTest, WindowFromPointFindsTheDeepestVisibleWindow) {
    struct Case {
        PixelPoint p;
        const char* expected;
        const char* why;
    };
    const Case cases[] = {
        {{5, 5}, "-", "a hidden window is not there"},
        {{120, 100}, "ring", "top-left edge of the ring is inside"},
        {{299, 299}, "later", "a later window covers the ring's corner"},
        {{200, 200}, "under", "through the ring's hole"},
        {{220, 200}, "ring", "just right of the hole"},
        {{219, 200}, "under", "last pixel of the hole"},
        {{179, 179}, "high", "a child beside the hole"},
        {{180, 180}, "under", "a child does not cover its parent's hole"},
        {{390, 390}, "foreign", "foreign topmost window over a game window"},
        {{379, 379}, "later", "just beside the foreign window"},
        {{115, 115}, "low", "a child"},
        {{145, 145}, "grandchild", "the deepest window"},
        {{155, 155}, "high", "the later sibling above the earlier"},
        {{139, 139}, "low", "part of the earlier sibling not covered"},
        {{115, 235}, "ring", "left half of a shaped child is not in it"},
        {{135, 235}, "half", "right half of the shaped child"},
        {{290, 110}, "edge", "the part of a child inside its parent"},
        {{310, 110}, "-", "the part of a child outside its parent"},
        {{240, 240}, "ring", "a hidden child leaves its parent"},
        {{560, 560}, "topmost", "topmost stays above a window shown later"},
        {{620, 620}, "later2", "the later window outside the topmost one"},
        {{-1, 0}, "-", "left of the screen"},
        {{1000, 700}, "-", "desktop"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sim.windowFromPoint(c.p), names.at(c.expected)) << c.why << " at " << c.p.x << "," << c.p.y;
}

TEST_F(SceneTest, HidingAndDestroyingWindowsChangesWhatIsUnderThePoint) {
    sim.setWindowVisible(names["later"], false);
    EXPECT_EQ(sim.windowFromPoint({299, 299}), names["ring"]);
    sim.setWindowShape(names["ring"], nullptr);
    EXPECT_EQ(sim.windowFromPoint({200, 200}), names["ring"]) << "no shape: the hole is gone";
    sim.destroyWindow(names["ring"]);
    EXPECT_EQ(sim.windowFromPoint({200, 200}), names["under"]);
    EXPECT_EQ(sim.windowFromPoint({145, 145}), 0);
}

TEST_F(SceneTest, ParentsAndTopLevels) {
    EXPECT_EQ(sim.parentOf(names["grandchild"]), names["high"]);
    EXPECT_EQ(sim.parentOf(names["high"]), names["ring"]);
    EXPECT_EQ(sim.parentOf(names["ring"]), 0);
    EXPECT_EQ(sim.parentOf(0), 0);
    EXPECT_EQ(sim.topLevelOf(names["grandchild"]), names["ring"]);
    EXPECT_EQ(sim.topLevelOf(names["ring"]), names["ring"]);
    EXPECT_EQ(sim.screenRect(names["grandchild"]), (Rect{145, 145, 155, 155}));
    EXPECT_EQ(sim.screenRect(12345), std::nullopt);
}

TEST_F(SimTest, ForeignChainOfAnyDepth) {
    const HWND root = sim.addForeignWindow({0, 0, 200, 200});
    std::vector<HWND> chain{root};
    for (int i = 0; i < 12; ++i) chain.push_back(sim.addForeignWindow({1, 1, 150 - i, 150 - i}, chain.back()));
    ASSERT_EQ(sim.windowFromPoint({13, 13}), chain.back());
    HWND h = chain.back();
    for (int steps = 0; steps < 12; ++steps) h = sim.parentOf(h);
    EXPECT_EQ(h, root);
    EXPECT_EQ(sim.parentOf(root), 0);
    EXPECT_TRUE(sim.window(chain[5])->foreign);
    EXPECT_TRUE(sim.window(root)->topmost);
}

// ---- Stacking and foreground -------------------------------------------------------------

TEST_F(SimTest, ShowingRaisesWithinItsClassAndTopmostStaysAbove) {
    const HWND a = topLevel({0, 0, 10, 10}, false);
    const HWND b = topLevel({0, 0, 10, 10}, false);
    const HWND foreign = sim.addForeignWindow({0, 0, 10, 10});
    sim.setWindowVisible(b, true);
    sim.setWindowVisible(a, true);
    EXPECT_EQ(sim.stacking(), (std::vector<HWND>{b, a, foreign}));
    sim.setWindowVisible(b, true);  // already visible: no change
    EXPECT_EQ(sim.stacking(), (std::vector<HWND>{b, a, foreign}));
    sim.setWindowVisible(b, false);
    sim.setWindowVisible(b, true);
    EXPECT_EQ(sim.stacking(), (std::vector<HWND>{a, b, foreign}));
    sim.setWindowTopmost(a);
    EXPECT_EQ(sim.stacking(), (std::vector<HWND>{b, foreign, a}));
    sim.setForegroundWindow(b);
    EXPECT_EQ(sim.stacking(), (std::vector<HWND>{b, foreign, a})) << "raised only among non-topmost";
    sim.setForegroundWindow(foreign);
    EXPECT_EQ(sim.stacking(), (std::vector<HWND>{b, a, foreign}));
}

TEST_F(SimTest, ForegroundFollowsShowingAndSettingAndForgetsDestroyedWindows) {
    EXPECT_EQ(sim.foregroundWindow(), 0);
    const HWND a = topLevel({0, 0, 10, 10});
    EXPECT_EQ(sim.foregroundWindow(), a);
    const HWND b = topLevel({0, 0, 10, 10});
    const HWND c = child(b, {0, 0, 5, 5});
    EXPECT_EQ(sim.foregroundWindow(), b) << "a child does not take the foreground";
    sim.setForegroundWindow(a);
    EXPECT_EQ(sim.foregroundWindow(), a);
    sim.setForegroundWindow(c);
    EXPECT_EQ(sim.foregroundWindow(), b) << "a child brings its top-level window";
    sim.setForeground(0);
    EXPECT_EQ(sim.foregroundWindow(), 0);
    sim.setForeground(a);
    sim.destroyWindow(a);
    EXPECT_EQ(sim.foregroundWindow(), 0);
}

TEST_F(SimTest, DestroyingTakesChildrenAlongAndHandlesAreNeverReused) {
    const HWND top = topLevel({0, 0, 100, 100});
    const HWND kid = child(top, {0, 0, 50, 50});
    const HWND grandkid = child(kid, {0, 0, 20, 20});
    const HWND other = topLevel({0, 0, 100, 100});
    EXPECT_EQ(top, 0x1000);
    sim.destroyWindow(top);
    EXPECT_EQ(sim.window(top), nullptr);
    EXPECT_EQ(sim.window(kid), nullptr);
    EXPECT_EQ(sim.window(grandkid), nullptr);
    EXPECT_EQ(sim.stacking(), std::vector<HWND>{other});
    sim.destroyWindow(kid);  // gone with its parent already: nothing happens
    const HWND next = topLevel({0, 0, 10, 10});
    EXPECT_GT(next, other);
    // Destroying a child alone leaves it out of its parent's children.
    const HWND a = child(other, {0, 0, 10, 10});
    const HWND b = child(other, {0, 0, 10, 10});
    sim.destroyWindow(a);
    EXPECT_EQ(sim.window(other)->children, std::vector<HWND>{b});
}

TEST_F(SimTest, MisuseOfHandlesIsReported) {
    EXPECT_THROW(sim.setWindowGeometry(999, {}), std::logic_error);
    EXPECT_THROW(child(999, {0, 0, 1, 1}), std::logic_error);
    const HWND top = topLevel({0, 0, 4, 4});
    EXPECT_THROW(sim.presentWindow(top, Image(3, 4)), std::logic_error) << "image must have the window's size";
    EXPECT_THROW(sim.setWindowTopmost(child(top, {0, 0, 1, 1})), std::logic_error);
}

TEST_F(SimTest, RefusedShapeChangesNothing) {
    const HWND stubborn = topLevel({0, 0, 100, 100});
    const HWND willing = topLevel({200, 0, 300, 100});
    sim.refusesShape = [stubborn](HWND h) { return h == stubborn; };
    const Region r = rect(0, 0, 10, 10);
    EXPECT_FALSE(sim.setWindowShape(stubborn, &r));
    EXPECT_FALSE(sim.window(stubborn)->shape.has_value());
    EXPECT_EQ(sim.windowFromPoint({50, 50}), stubborn);
    EXPECT_TRUE(sim.setWindowShape(willing, &r));
    EXPECT_EQ(sim.window(willing)->shape, r);
    EXPECT_EQ(sim.windowFromPoint({250, 50}), 0);
    EXPECT_TRUE(sim.setWindowShape(willing, nullptr));
    EXPECT_EQ(sim.windowFromPoint({250, 50}), willing);
}

// ---- Input routing -------------------------------------------------------------------------

TEST_F(SimTest, ClicksReachTheWindowUnderThePointInItsClientCoordinates) {
    const HWND top = topLevel({100, 50, 400, 350});
    const HWND kid = child(top, {20, 30, 120, 130});
    const HWND grandkid = child(kid, {5, 7, 25, 27});
    sim.addForeignWindow({300, 300, 350, 350});
    sim.addForeignWindow({0, 0, 20, 20}, top);  // screen 100..120, 50..70
    struct Case {
        PixelPoint p;
        HWND window;  // 0: no event
        int x, y;
    };
    const Case cases[] = {
        {{130, 60}, top, 30, 10},     {{399, 349}, top, 299, 299},  // top-level, to its last pixel
        {{150, 150}, kid, 30, 70},    {{126, 88}, grandkid, 1, 1},  // offsets of all parents added
        {{310, 310}, 0, 0, 0},        {{105, 55}, 0, 0, 0},         // foreign top-level and child
        {{50, 50}, 0, 0, 0},                                        // desktop
    };
    for (const Case& c : cases) {
        sink.events.clear();
        sim.click(c.p, vbRightButton, 2);
        EXPECT_EQ(sim.cursorPos(), c.p);
        if (c.window)
            EXPECT_EQ(sink.events, (std::vector<Event>{{"down", c.window, vbRightButton, 2, c.x, c.y}}))
                << c.p.x << "," << c.p.y;
        else
            EXPECT_TRUE(sink.events.empty()) << c.p.x << "," << c.p.y;
    }
}

TEST_F(SimTest, CloseRequestsAndKeysGoToTheGivenWindow) {
    const HWND top = topLevel({0, 0, 10, 10});
    sim.requestClose(top);
    sim.pressKey(top, Key::Escape);
    EXPECT_EQ(sink.events, (std::vector<Event>{{"close", top}, {"key", top, Key::Escape}}));
    EXPECT_THROW(sim.requestClose(child(top, {0, 0, 1, 1})), std::logic_error);
}

// ---- Print Screen --------------------------------------------------------------------------

class PrintScreenTest : public SimTest {
protected:
    PrintScreenTest() {
        ScreenMetrics m = sim.screenMetrics();
        m.widthPx = 40;
        m.heightPx = 30;
        sim.setScreen(m);
    }
    HWND painted(const Rect& r, std::uint32_t pixel, HWND parent = 0) {
        const HWND h = parent ? child(parent, r) : topLevel(r);
        sim.presentWindow(h, Image(r.right - r.left, r.bottom - r.top, pixel));
        return h;
    }
    std::uint32_t at(int x, int y) { return sim.clipboardBitmap()->at(x, y); }
    static constexpr std::uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu;
};

TEST_F(PrintScreenTest, ComposesVisibleWindowsThroughTheirShapes) {
    const HWND below = painted({0, 0, 20, 20}, kRed);
    const HWND above = painted({10, 10, 30, 30}, kGreen);
    // A hole in the upper window: the lower one shows through it.
    const Rect frame[] = {{0, 0, 20, 2}, {0, 2, 2, 18}, {18, 2, 20, 18}, {0, 18, 20, 20}};
    const Region ring = Region::fromRects(frame);
    sim.setWindowShape(above, &ring);
    // A child sticking out of its parent is cut at the parent's edge and by the parent's shape.
    painted({15, -5, 25, 5}, kBlue, above);
    painted({0, 0, 5, 5}, kBlue, below);
    const HWND hidden = painted({30, 0, 40, 10}, kBlue);
    sim.setWindowVisible(hidden, false);
    // Transparent pixels still show opaque on the screen.
    painted({35, 25, 40, 30}, 0x00123456u);

    sim.pressPrintScreen();
    ASSERT_TRUE(sim.clipboardBitmap());
    EXPECT_EQ(sim.clipboardBitmap()->width, 40);
    EXPECT_EQ(sim.clipboardBitmap()->height, 30);
    struct Case {
        int x, y;
        std::uint32_t pixel;
        const char* why;
    };
    const std::uint32_t desktop = 0xFF008080u;
    const Case cases[] = {
        {2, 2, kBlue, "child of the lower window"},
        {7, 7, kRed, "lower window"},
        {11, 11, kGreen, "upper window's frame"},
        {11, 25, kGreen, "upper window's frame"},
        {15, 15, kRed, "lower window through the hole"},
        {25, 25, desktop, "desktop through the hole"},
        {26, 11, kBlue, "child over the frame's top"},
        {28, 13, kBlue, "child over the frame's right side"},
        {26, 13, desktop, "child cut by its parent's hole"},
        {26, 9, desktop, "child above its parent's client area"},
        {31, 11, desktop, "child right of its parent's client area"},
        {35, 5, desktop, "hidden window"},
        {36, 26, 0xFF123456u, "transparent pixels show opaque"},
    };
    for (const Case& c : cases) EXPECT_EQ(at(c.x, c.y), c.pixel) << c.why << " at " << c.x << "," << c.y;
    EXPECT_EQ(sim.printScreenCount, 1);
}

TEST_F(PrintScreenTest, AWindowThatPresentedNothingShowsUnpainted) {
    topLevel({0, 0, 10, 10});
    sim.pressPrintScreen();
    EXPECT_EQ(at(5, 5), sim.unpaintedPixel);
}

TEST_F(PrintScreenTest, TakenKeyLeavesTheClipboardAlone) {
    painted({0, 0, 10, 10}, kRed);
    sim.printScreenTaken = true;
    sim.pressPrintScreen();
    EXPECT_FALSE(sim.clipboardBitmap());
    auto earlier = std::make_shared<const Image>(1, 1, kBlue);
    sim.clipboard = earlier;
    sim.pressPrintScreen();
    EXPECT_EQ(sim.clipboardBitmap(), earlier);
    EXPECT_EQ(sim.printScreenCount, 2);
    sim.clearClipboard();
    EXPECT_FALSE(sim.clipboardBitmap());
}

// ---- Fonts ---------------------------------------------------------------------------------

TEST(SimFontTest, WidthsCountCodePoints) {
    SimBackend sim;
    const struct {
        const char* text;
        int width;
    } cases[] = {{"", 0}, {"abc", 18}, {"浮き輪", 33}, {"a浮b", 23}, {"そこ！", 33}};
    for (const auto& c : cases) {
        EXPECT_EQ(sim.textWidthPx({"MS UI Gothic", 9, false}, c.text), c.width) << c.text;
        EXPECT_EQ(sim.textWidthPx({"Other", 20, true}, c.text), c.width) << c.text;
    }
}

TEST(SimFontTest, GlyphsAreBlocksInsideClipAndImage) {
    SimBackend sim;
    Image img(30, 14, 0);
    const Region clip = rect(0, 0, 8, 14).united(rect(10, 0, 30, 6));
    sim.drawText(img, &clip, 1, 0, {}, 1, "a浮");  // glyphs at x 1..5 and 7..16
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const bool glyph = y >= 1 && y <= 11 && ((x >= 1 && x <= 5) || (x >= 7 && x <= 16));
            const bool clipped = clip.contains(x, y);
            EXPECT_EQ(img.at(x, y), glyph && clipped ? 1u : 0u) << x << "," << y;
        }
    // Off the image's edges: drawn where it overlaps, nothing outside.
    Image small(4, 4, 0);
    sim.drawText(small, nullptr, -3, -5, {}, 2, "ab");
    EXPECT_EQ(small.at(0, 0), 2u);
    EXPECT_EQ(small.at(1, 0), 2u);
    EXPECT_EQ(small.at(2, 0), 0u) << "gap between glyphs";
    EXPECT_EQ(small.at(3, 3), 2u);
}

// ---- Timers --------------------------------------------------------------------------------

TEST_F(SimTest, TimersFireInStartOrderAndHandlersMayChangeThem) {
    const int a = sim.startTimer(100);
    const int b = sim.startTimer(250);
    const int c = sim.startTimer(50);
    EXPECT_EQ(std::vector<int>({a, b, c}), std::vector<int>({1, 2, 3}));
    EXPECT_EQ(sim.timerInterval(b), 250);
    int restarted = 0;
    sink.onEvent = [&](const Event& e) {
        if (e.a == a) {
            sim.stopTimer(b);               // stopped during the tick: must not fire
            sim.stopTimer(a);               // stop and start again: a fresh timer
            restarted = sim.startTimer(100);  // not part of this tick
        }
    };
    sim.tick();
    EXPECT_EQ(sink.events, (std::vector<Event>{{"timer", 0, a}, {"timer", 0, c}}));
    EXPECT_EQ(sim.activeTimers(), (std::vector<int>{c, restarted}));
    EXPECT_EQ(sim.timerInterval(b), 0);
    sink.onEvent = nullptr;
    sink.events.clear();
    sim.tick();
    EXPECT_EQ(sink.events, (std::vector<Event>{{"timer", 0, c}, {"timer", 0, restarted}}));
}

// ---- Queued events and loops ---------------------------------------------------------------

TEST_F(SimTest, QueuedEventsWaitForTheNextPass) {
    const HWND top = topLevel({0, 0, 100, 100});
    const int timer = sim.startTimer(100);
    sim.queueClick({10, 20});
    sim.queueKey(top, Key::Return);
    sim.queueTick();
    EXPECT_TRUE(sink.events.empty());
    sink.onEvent = [&](const Event& e) {
        if (e.what == "key") sim.queueClose(top);  // queued during the pass: next pass
    };
    sim.processPendingEvents();
    EXPECT_EQ(sink.events, (std::vector<Event>{{"down", top, vbLeftButton, 0, 10, 20},
                                               {"key", top, Key::Return},
                                               {"timer", 0, timer}}));
    sink.events.clear();
    sim.processPendingEvents();
    EXPECT_EQ(sink.events, (std::vector<Event>{{"close", top}}));
    EXPECT_EQ(sim.processCount, 2);
}

TEST_F(SimTest, NestedPassesKeepTheOrder) {
    const HWND top = topLevel({0, 0, 100, 100});
    sim.queueKey(top, 1);
    sim.queueKey(top, 2);
    sim.queueKey(top, 3);
    sink.onEvent = [&](const Event& e) {
        if (e.a == 1) {
            sim.queueKey(top, 4);
            sim.processPendingEvents();  // takes 2, 3 and 4, in that order
        }
    };
    sim.processPendingEvents();
    std::vector<int> keys;
    for (const Event& e : sink.events) keys.push_back(e.a);
    EXPECT_EQ(keys, (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(SimTest, QueuedEventsForDestroyedWindowsAreDropped) {
    const HWND top = topLevel({0, 0, 100, 100});
    sim.queueKey(top, Key::Space);
    sim.queueClose(top);
    sim.queueClick({10, 10});
    sim.destroyWindow(top);
    sim.processPendingEvents();
    EXPECT_TRUE(sink.events.empty());
}

TEST_F(SimTest, LoopRunsUntilDoneWithTheScriptPlayingTheUser) {
    const HWND top = topLevel({0, 0, 100, 100});
    bool closed = false;
    sink.onEvent = [&](const Event& e) { closed = closed || e.what == "close"; };
    int scriptCalls = 0;
    sim.modalScript = [&](SimBackend& s) {
        ++scriptCalls;
        if (scriptCalls == 1) s.queueKey(top, Key::Return);  // delivered in the next pass
        if (scriptCalls == 2) s.requestClose(top);           // delivered at once
    };
    sim.runLoopUntil([&] { return closed; });
    EXPECT_EQ(scriptCalls, 2);
    EXPECT_EQ(sink.events, (std::vector<Event>{{"key", top, Key::Return}, {"close", top}}));
    EXPECT_EQ(sim.modalLoops, 1);
}

TEST_F(SimTest, LoopFinishesOnQueuedEventsWithoutAScript) {
    const HWND top = topLevel({0, 0, 100, 100});
    sim.queueClose(top);
    sim.runLoopUntil([&] { return !sink.events.empty(); });
    EXPECT_EQ(sink.events.size(), 1u);
}

TEST_F(SimTest, LoopThatCannotFinishFails) {
    const auto never = [] { return false; };
    EXPECT_EQ(failureOf([&] { sim.runLoopUntil(never); }), "modal loop would block forever");
    // A script that does nothing useful (a tick with no timer running) does not keep it alive.
    sim.modalScript = [](SimBackend& s) { s.tick(); };
    EXPECT_EQ(failureOf([&] { sim.runLoopUntil(never); }), "modal loop would block forever");
    EXPECT_EQ(sim.modalLoops, 2);
}

// ---- Modal boxes, menus and the end of the program ----------------------------------------

TEST_F(SimTest, MessageBoxesAreAnsweredByTheScript) {
    sim.answerMessageBox = [](const MessageBoxCall& call) { return call.style == vbYesNo ? vbNo : vbOK; };
    EXPECT_EQ(sim.messageBox("もう一回する？", "Tobarin", vbYesNo), vbNo);
    EXPECT_EQ(sim.messageBox("note", "Tobarin", vbOKOnly), vbOK);
    EXPECT_EQ(sim.messageBoxes, (std::vector<MessageBoxCall>{{"もう一回する？", "Tobarin", vbYesNo},
                                                              {"note", "Tobarin", vbOKOnly}}));
    sim.answerMessageBox = [](const MessageBoxCall&) { return vbYes; };
    EXPECT_THROW(sim.messageBox("ok only", "Tobarin", vbOKOnly), std::logic_error) << "no Yes button";
}

TEST_F(SimTest, UnexpectedMessageBoxFailsWithItsText) {
    EXPECT_EQ(failureOf([&] { sim.messageBox("It failed in reading of region data.", "Tobarin", vbOKOnly); }),
              "unexpected message box: It failed in reading of region data.");
    EXPECT_EQ(sim.messageBoxes.size(), 1u);
}

TEST_F(SimTest, PopupMenusAreRecordedAndChosenByTheScript) {
    const std::vector<MenuEntry> entries{{"record", false}, {"-", true}, {"About", true}, {"Exit", true}};
    EXPECT_EQ(sim.popupMenu(entries, {5, 6}), -1);
    ASSERT_EQ(sim.popupMenus.size(), 1u);
    EXPECT_EQ(sim.popupMenus[0].point, (PixelPoint{5, 6}));
    EXPECT_EQ(sim.popupMenus[0].entries.size(), 4u);
    int pick = 3;
    sim.choosePopupItem = [&](const std::vector<MenuEntry>&) { return pick; };
    EXPECT_EQ(sim.popupMenu(entries, {}), 3);
    for (int unselectable : {0, 1, 4, -2}) {
        pick = unselectable;
        EXPECT_THROW(sim.popupMenu(entries, {}), std::logic_error) << unselectable;
    }
}

TEST_F(SimTest, EndProgramThrowsPastGenericHandlersAndStopsInput) {
    const HWND top = topLevel({0, 0, 100, 100});
    sim.startTimer(100);
    sim.queueClose(top);
    bool endedCleanly = false;
    try {
        try {
            sim.endProgram();
        } catch (const std::exception&) {
            ADD_FAILURE() << "swallowed by a generic handler";
        }
    } catch (const ProgramEnded&) {
        endedCleanly = true;
    }
    EXPECT_TRUE(endedCleanly);
    EXPECT_TRUE(sim.ended);
    sim.click({10, 10});
    sim.pressKey(top, Key::Return);
    sim.requestClose(top);
    sim.tick();
    sim.processPendingEvents();
    EXPECT_TRUE(sink.events.empty());
}

TEST_F(SimTest, EndingInsideAHandlerStopsTheRestOfThePass) {
    const HWND top = topLevel({0, 0, 100, 100});
    sim.queueKey(top, 1);
    sim.queueKey(top, 2);
    sink.onEvent = [&](const Event&) { sim.endProgram(); };
    EXPECT_THROW(sim.processPendingEvents(), ProgramEnded);
    EXPECT_EQ(sink.events.size(), 1u);
}

// ---- Screen, pointer, time -----------------------------------------------------------------

TEST_F(SimTest, DefaultsOfTheScreenAndTheProgram) {
    const ScreenMetrics m = sim.screenMetrics();
    EXPECT_EQ(m.widthPx, 1024);
    EXPECT_EQ(m.heightPx, 768);
    EXPECT_EQ(m.twipsPerPixelX, 15);
    EXPECT_EQ(m.twipsPerPixelY, 15);
    EXPECT_EQ(m.captionHeightPx, 23);
    EXPECT_EQ(m.fullScreenClientHeightPx, 715);
    EXPECT_EQ(sim.executablePath(), "/opt/tobarin/tobarin");
    sim.exePath = "/tmp/x/game";
    EXPECT_EQ(sim.executablePath(), "/tmp/x/game");
}

TEST_F(SimTest, PointerDisplayCounter) {
    EXPECT_TRUE(sim.pointerVisible());
    sim.setPointerVisible(false);
    sim.setPointerVisible(false);
    sim.setPointerVisible(true);
    EXPECT_FALSE(sim.pointerVisible()) << "hidden twice, shown once";
    sim.setPointerVisible(true);
    EXPECT_TRUE(sim.pointerVisible());
    EXPECT_EQ(sim.pointerHideCalls, 2);
    EXPECT_EQ(sim.pointerShowCalls, 2);
}

TEST_F(SimTest, SleepAdvancesTheClockAndDispatchesNothing) {
    const HWND top = topLevel({0, 0, 100, 100});
    sim.queueKey(top, 1);
    sim.sleepMs(500);
    sim.sleepMs(20);
    EXPECT_EQ(sim.clockMs, 520);
    EXPECT_EQ(sim.sleeps, (std::vector<int>{500, 20}));
    EXPECT_TRUE(sink.events.empty());
}

}  // namespace
}  // namespace tobarin
