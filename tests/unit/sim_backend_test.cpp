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

// The meaning of a to d depends on `what`: "down" holds button, shift state, x and y, "key" the
// key code in a, "timer" the timer id in a with window 0, and "close" leaves them at 0. The
// defaulted comparison lets a test check a whole event list at once.
struct Event {
    std::string what;  // "down", "close", "key", "timer"
    HWND window = 0;
    int a = 0, b = 0, c = 0, d = 0;
    bool operator==(const Event&) const = default;
};

// Lets a failed comparison of event lists print readable events.
std::ostream& operator<<(std::ostream& os, const Event& e) {
    return os << e.what << "(" << e.window << ", " << e.a << ", " << e.b << ", " << e.c << ", " << e.d << ")";
}

// Records every event; tests hook in to react to one.
struct RecordingSink : BackendEvents {
    std::vector<Event> events;
    std::function<void(const Event&)> onEvent;

    // Stores the event before calling the hook, so the list is up to date when the hook runs or
    // throws. The hook gets the local copy and not the stored element, because a hook that causes
    // further events makes the vector grow and could move its elements.
    void record(Event e) {
        events.push_back(e);
        if (onEvent) onEvent(e);
    }
    void mouseDown(HWND w, int button, int shift, int x, int y) override { record({"down", w, button, shift, x, y}); }
    void closeRequested(HWND w) override { record({"close", w}); }
    void keyDown(HWND w, int key) override { record({"key", w, key}); }
    void timerFired(int id) override { record({"timer", 0, id}); }
};

// Takes edges (left, top, right, bottom), not a width and height.
Region rect(int l, int t, int r, int b) { return Region::fromRect({l, t, r, b}); }

// The message of the std::logic_error that f throws; empty when it throws none.
std::string failureOf(const std::function<void()>& f) {
    // Only std::logic_error is turned into text. Any other exception passes through and fails the
    // calling test.
    try {
        f();
    } catch (const std::logic_error& e) {
        return e.what();
    }
    return {};
}

class SimTest : public ::testing::Test {
protected:
    // Connected in the constructor and not in SetUp, so that the constructors of derived fixtures
    // can already create windows with the sink in place.
    SimTest() { sim.setEventSink(&sink); }

    // Creating and showing are separate steps, and it is showing that raises a window and gives it
    // the foreground. Pass show = false to control that order in the test.
    HWND topLevel(const Rect& r, bool show = true) {
        WindowOptions o;
        o.geometry = r;
        const HWND h = sim.createWindow(o);
        if (show) sim.setWindowVisible(h, true);
        return h;
    }
    // The rectangle is relative to the parent's client area, not to the screen.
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

// ---- Windows in a tree ----------------------------------------------------------------------
// The window under a point, the parent walk, stacking, the foreground, clicks, timers, the
// pointer and Print Screen as every backend keeps them: tests/contract. Here: what only the sim
// does or shows.

// A desktop of nested windows, each named.
class SceneTest : public SimTest {
protected:
    SceneTest() {
        // Stands for "no window", the handle 0.
        names["-"] = 0;
        // Below the ring, seen through its hole.
        names["under"] = topLevel({150, 150, 250, 250});
        // A 200 x 200 ring: a square with a 40 x 40 hole in the middle.
        names["ring"] = topLevel({100, 100, 300, 300});
        // The band above the hole, the parts left and right of it, and the band below. Shapes use
        // window coordinates, so the hole at 80..120 lies at 180..220 on the screen, inside
        // `under`.
        const Rect ringRects[] = {{0, 0, 200, 80}, {0, 80, 80, 120}, {120, 80, 200, 120}, {0, 120, 200, 200}};
        const Region ring = Region::fromRects(ringRects);
        sim.setWindowShape(names["ring"], &ring);
        // Children of the ring: the later one lies above the earlier where they overlap.
        names["low"] = child(names["ring"], {10, 10, 60, 60});
        // Overlaps `low` in 40..60 on both axes, which is 140..160 on the screen.
        names["high"] = child(names["ring"], {40, 40, 90, 90});
        // Shaped child: only its right half (local x 25..50) is part of it.
        names["half"] = child(names["ring"], {10, 130, 60, 180});
        const Region rightHalf = rect(25, 0, 50, 50);
        sim.setWindowShape(names["half"], &rightHalf);
        // Sticks out of the ring's client area to the right; the outside part is clipped.
        names["edge"] = child(names["ring"], {180, 0, 240, 40});
        names["hiddenChild"] = child(names["ring"], {130, 130, 170, 170}, false);
        // Placed in the coordinates of `high`, so its screen position adds up three offsets.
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

TEST_F(SceneTest, ParentsAndTopLevels) {
    // The parent of 0 is 0, so a walk up the tree can ask once too often without failing.
    EXPECT_EQ(sim.parentOf(0), 0);
    EXPECT_EQ(sim.topLevelOf(names["grandchild"]), names["ring"]);
    EXPECT_EQ(sim.topLevelOf(names["ring"]), names["ring"]);
    // 100 from the ring + 40 from `high` + 5 of its own = 145 on both axes.
    EXPECT_EQ(sim.screenRect(names["grandchild"]), (Rect{145, 145, 155, 155}));
    // An unknown handle gives an empty result here, while the calls that change a window throw.
    EXPECT_EQ(sim.screenRect(12345), std::nullopt);
}

TEST_F(SimTest, ForeignChainOfAnyDepth) {
    const HWND root = sim.addForeignWindow({0, 0, 200, 200});
    std::vector<HWND> chain{root};
    // Each window sits one pixel further in than its parent, so the twelfth starts at (12, 12) on
    // the screen. The point (13, 13) lies inside all of them and must find the innermost.
    for (int i = 0; i < 12; ++i) chain.push_back(sim.addForeignWindow({1, 1, 150 - i, 150 - i}, chain.back()));
    ASSERT_EQ(sim.windowFromPoint({13, 13}), chain.back());
    HWND h = chain.back();
    for (int steps = 0; steps < 12; ++steps) h = sim.parentOf(h);
    EXPECT_EQ(h, root);
    EXPECT_EQ(sim.parentOf(root), 0);
    EXPECT_TRUE(sim.window(chain[5])->foreign);
    // A foreign top-level window is topmost from the start, which the stacking tests below depend
    // on.
    EXPECT_TRUE(sim.window(root)->topmost);
}

// ---- Stacking and foreground -------------------------------------------------------------

TEST_F(SimTest, ShowingRaisesWithinItsClassAndTopmostStaysAbove) {
    const HWND a = topLevel({0, 0, 10, 10}, false);
    const HWND b = topLevel({0, 0, 10, 10}, false);
    const HWND foreign = sim.addForeignWindow({0, 0, 10, 10});
    sim.setWindowVisible(b, true);
    sim.setWindowVisible(a, true);
    // The list runs from bottom to top. Showing order decides, not creation order: b was shown
    // first and so lies below a, and the topmost foreign window stays above both although it was
    // there before them.
    EXPECT_EQ(sim.stacking(), (std::vector<HWND>{b, a, foreign}));
    sim.setWindowVisible(b, true);  // already visible: no change
    EXPECT_EQ(sim.stacking(), (std::vector<HWND>{b, a, foreign}));
    // Only a change from hidden to visible raises a window, so b must be hidden first to get above
    // a.
    sim.setWindowVisible(b, false);
    sim.setWindowVisible(b, true);
    EXPECT_EQ(sim.stacking(), (std::vector<HWND>{a, b, foreign}));
    // Becoming topmost moves a into the upper group and to its top, above the foreign window.
    sim.setWindowTopmost(a);
    EXPECT_EQ(sim.stacking(), (std::vector<HWND>{b, foreign, a}));
    sim.setForegroundWindow(b);
    EXPECT_EQ(sim.stacking(), (std::vector<HWND>{b, foreign, a})) << "raised only among non-topmost";
    // Within the topmost group the raise does take effect, and the foreign window passes a.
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
    // Sets the foreground state directly, which also allows "no window".
    sim.setForeground(0);
    EXPECT_EQ(sim.foregroundWindow(), 0);
    sim.setForeground(a);
    sim.destroyWindow(a);
    // The foreground is cleared and does not pass to b, although b is still there and visible.
    EXPECT_EQ(sim.foregroundWindow(), 0);
}

TEST_F(SimTest, DestroyingTakesChildrenAlongAndHandlesAreNeverReused) {
    const HWND top = topLevel({0, 0, 100, 100});
    const HWND kid = child(top, {0, 0, 50, 50});
    const HWND grandkid = child(kid, {0, 0, 20, 20});
    const HWND other = topLevel({0, 0, 100, 100});
    // Pins the value of the first handle. Later handles count upwards from it.
    EXPECT_EQ(top, 0x1000);
    sim.destroyWindow(top);
    EXPECT_EQ(sim.window(top), nullptr);
    EXPECT_EQ(sim.window(kid), nullptr);
    EXPECT_EQ(sim.window(grandkid), nullptr);
    EXPECT_EQ(sim.stacking(), std::vector<HWND>{other});
    sim.destroyWindow(kid);  // gone with its parent already: nothing happens
    const HWND next = topLevel({0, 0, 10, 10});
    // Greater than the last handle given out, so the numbers freed by the three destroyed windows
    // do not come back.
    EXPECT_GT(next, other);
    // Destroying a child alone leaves it out of its parent's children.
    const HWND a = child(other, {0, 0, 10, 10});
    const HWND b = child(other, {0, 0, 10, 10});
    sim.destroyWindow(a);
    EXPECT_EQ(sim.window(other)->children, std::vector<HWND>{b});
}

TEST_F(SimTest, MisuseOfHandlesIsReported) {
    // Setting the geometry of an unknown handle throws, as does naming an unknown parent, while
    // destroying a window that is already gone is ignored.
    EXPECT_THROW(sim.setWindowGeometry(999, {}), std::logic_error);
    EXPECT_THROW(child(999, {0, 0, 1, 1}), std::logic_error);
    const HWND top = topLevel({0, 0, 4, 4});
    EXPECT_THROW(sim.presentWindow(top, Image(3, 4)), std::logic_error) << "image must have the window's size";
    // Topmost is a property of top-level windows, so a child is rejected.
    EXPECT_THROW(sim.setWindowTopmost(child(top, {0, 0, 1, 1})), std::logic_error);
}

TEST_F(SimTest, RefusedShapeChangesNothing) {
    const HWND stubborn = topLevel({0, 0, 100, 100});
    const HWND willing = topLevel({200, 0, 300, 100});
    // This hook decides for each window whether a shape is refused. A refusal is reported by the
    // return value and not by an exception.
    sim.refusesShape = [stubborn](HWND h) { return h == stubborn; };
    const Region r = rect(0, 0, 10, 10);
    EXPECT_FALSE(sim.setWindowShape(stubborn, &r));
    EXPECT_FALSE(sim.window(stubborn)->shape.has_value());
    // With no shape stored, the full 100 x 100 rectangle still counts, although (50, 50) lies
    // outside the refused 10 x 10 region.
    EXPECT_EQ(sim.windowFromPoint({50, 50}), stubborn);
    EXPECT_TRUE(sim.setWindowShape(willing, &r));
    EXPECT_EQ(sim.window(willing)->shape, r);
    // The point is (50, 50) inside the window, outside its new shape, so the click area there is
    // gone even though the rectangle still covers it.
    EXPECT_EQ(sim.windowFromPoint({250, 50}), 0);
    // A null region removes the shape and makes the whole rectangle count again.
    EXPECT_TRUE(sim.setWindowShape(willing, nullptr));
    EXPECT_EQ(sim.windowFromPoint({250, 50}), willing);
}

// ---- Input routing -------------------------------------------------------------------------

TEST_F(SimTest, ClicksCarryTheShiftStateAndSkipForeignChildren) {
    const HWND top = topLevel({100, 50, 400, 350});
    sim.addForeignWindow({0, 0, 20, 20}, top);  // screen 100..120, 50..70
    // The sink gets client coordinates: 130 - 100 = 30 and 60 - 50 = 10.
    sim.click({130, 60}, vbRightButton, 2);
    sim.click({105, 55}, vbLeftButton, 1);  // another program's child in our window: not ours
    EXPECT_EQ(sink.events, (std::vector<Event>{{"down", top, vbRightButton, 2, 30, 10}}));
    // The pointer has moved to the second click even though that click produced no event.
    EXPECT_EQ(sim.cursorPos(), (PixelPoint{105, 55}));
}

TEST_F(SimTest, CloseRequestsAndKeysGoToTheGivenWindow) {
    const HWND top = topLevel({0, 0, 10, 10});
    sim.requestClose(top);
    sim.pressKey(top, Key::Escape);
    EXPECT_EQ(sink.events, (std::vector<Event>{{"close", top}, {"key", top, Key::Escape}}));
    // Only top-level windows can be asked to close. A child handle is an error in the test itself.
    EXPECT_THROW(sim.requestClose(child(top, {0, 0, 1, 1})), std::logic_error);
}

// ---- Print Screen --------------------------------------------------------------------------

class PrintScreenTest : public SimTest {
protected:
    // Changes only the size and keeps the other metrics. It runs in the constructor, so the small
    // screen is in place before a test creates its windows.
    PrintScreenTest() {
        ScreenMetrics m = sim.screenMetrics();
        m.widthPx = 40;
        m.heightPx = 30;
        sim.setScreen(m);
    }
    // A parent of 0 makes a top-level window, with r in screen coordinates, otherwise r is
    // relative to the parent. The image is built from the same rectangle because presentWindow
    // rejects one of another size.
    HWND painted(const Rect& r, std::uint32_t pixel, HWND parent = 0) {
        const HWND h = parent ? child(parent, r) : topLevel(r);
        sim.presentWindow(h, Image(r.right - r.left, r.bottom - r.top, pixel));
        return h;
    }
    // Needs a bitmap on the clipboard. Call it only after a Print Screen that was not taken, since
    // the pointer is used unchecked.
    std::uint32_t at(int x, int y) { return sim.clipboardBitmap()->at(x, y); }
    static constexpr std::uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu;
};

TEST_F(PrintScreenTest, AWindowThatPresentedNothingShowsUnpainted) {
    // Made with topLevel and not painted(), so that no image is ever presented.
    topLevel({0, 0, 10, 10});
    sim.pressPrintScreen();
    EXPECT_EQ(at(5, 5), sim.unpaintedPixel);
}

TEST_F(PrintScreenTest, TakenKeyLeavesTheClipboardAlone) {
    painted({0, 0, 10, 10}, kRed);
    // Makes the key press go elsewhere: the clipboard is neither filled nor emptied, but the press
    // is still counted.
    sim.printScreenTaken = true;
    sim.pressPrintScreen();
    EXPECT_FALSE(sim.clipboardBitmap());
    auto earlier = std::make_shared<const Image>(1, 1, kBlue);
    sim.clipboard = earlier;
    sim.pressPrintScreen();
    // Compares pointers, so the very same image must still be there and not an equal copy.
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
    // An ASCII character is 6 pixels wide and a Japanese one 11, so "a浮b" gives 6 + 11 + 6 = 23.
    // Counting UTF-8 bytes would go wrong, as each of these Japanese characters takes three.
    for (const auto& c : cases) {
        EXPECT_EQ(sim.textWidthPx({"MS UI Gothic", 9, false}, c.text), c.width) << c.text;
        // Another face, size and weight give the same width, so layouts measured in the sim do not
        // depend on the font.
        EXPECT_EQ(sim.textWidthPx({"Other", 20, true}, c.text), c.width) << c.text;
    }
}

TEST(SimFontTest, GlyphsAreBlocksInsideClipAndImage) {
    SimBackend sim;
    Image img(30, 14, 0);
    // Two pieces that cut through the second glyph: columns 8 and 9 are missing from it, and from
    // column 10 on it ends after row 5.
    const Region clip = rect(0, 0, 8, 14).united(rect(10, 0, 30, 6));
    sim.drawText(img, &clip, 1, 0, {}, 1, "a浮");  // glyphs at x 1..5 and 7..16
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            // Each block is one pixel narrower than its advance: 5 of 6 for "a", then 10 of 11 for
            // the wide character, which starts at 1 + 6 = 7. Rows start one below the given y.
            const bool glyph = y >= 1 && y <= 11 && ((x >= 1 && x <= 5) || (x >= 7 && x <= 16));
            const bool clipped = clip.contains(x, y);
            EXPECT_EQ(img.at(x, y), glyph && clipped ? 1u : 0u) << x << "," << y;
        }
    // Off the image's edges: drawn where it overlaps, nothing outside.
    Image small(4, 4, 0);
    // The first glyph covers x -3..1 and the second starts at -3 + 6 = 3, which leaves column 2 as
    // the gap. Rows run from -4 to 6 and so cover the whole image height.
    sim.drawText(small, nullptr, -3, -5, {}, 2, "ab");
    EXPECT_EQ(small.at(0, 0), 2u);
    EXPECT_EQ(small.at(1, 0), 2u);
    EXPECT_EQ(small.at(2, 0), 0u) << "gap between glyphs";
    EXPECT_EQ(small.at(3, 3), 2u);
}

// ---- Timers --------------------------------------------------------------------------------

TEST_F(SimTest, TimersFireInStartOrderAndHandlersMayChangeThem) {
    // The intervals differ on purpose: a tick fires the running timers once each in the order they
    // were started, whatever their intervals.
    const int a = sim.startTimer(100);
    const int b = sim.startTimer(250);
    const int c = sim.startTimer(50);
    EXPECT_EQ(std::vector<int>({a, b, c}), std::vector<int>({1, 2, 3}));
    EXPECT_EQ(sim.timerInterval(b), 250);
    int restarted = 0;
    sink.onEvent = [&](const Event& e) {
        if (e.a == a) {
            // This runs while the tick is still going through its timers. The tick must therefore
            // check that a timer is still running before firing it, and must leave out timers
            // started since it began.
            sim.stopTimer(b);                 // stopped during the tick: must not fire
            sim.stopTimer(a);                 // stop and start again: a fresh timer
            restarted = sim.startTimer(100);  // not part of this tick
        }
    };
    sim.tick();
    EXPECT_EQ(sink.events, (std::vector<Event>{{"timer", 0, a}, {"timer", 0, c}}));
    // The restarted timer has lost its old place and now comes after c.
    EXPECT_EQ(sim.activeTimers(), (std::vector<int>{c, restarted}));
    // A stopped timer reports the interval 0.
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
    // Queues a tick like any other input, so the timer fires in its turn after the click and the
    // key.
    sim.queueTick();
    EXPECT_TRUE(sink.events.empty());
    sink.onEvent = [&](const Event& e) {
        if (e.what == "key") sim.queueClose(top);  // queued during the pass: next pass
    };
    // The pass handles the three events queued before it began. The close queued by the key
    // handler stays behind for the second pass, so a handler that keeps queueing cannot hold a
    // pass forever.
    sim.processPendingEvents();
    EXPECT_EQ(
        sink.events,
        (std::vector<Event>{{"down", top, vbLeftButton, 0, 10, 20}, {"key", top, Key::Return}, {"timer", 0, timer}}));
    sink.events.clear();
    sim.processPendingEvents();
    EXPECT_EQ(sink.events, (std::vector<Event>{{"close", top}}));
    EXPECT_EQ(sim.processCount, 2);
}

TEST_F(SimTest, NestedPassesKeepTheOrder) {
    const HWND top = topLevel({0, 0, 100, 100});
    // The key codes serve only as labels for the order.
    sim.queueKey(top, 1);
    sim.queueKey(top, 2);
    sim.queueKey(top, 3);
    sink.onEvent = [&](const Event& e) {
        if (e.a == 1) {
            sim.queueKey(top, 4);
            sim.processPendingEvents();  // takes 2, 3 and 4, in that order
        }
    };
    // The outer pass delivers 1, and the nested pass started from its handler empties the queue.
    // The outer one must then find nothing left: working on its own copy of the queue, it would
    // deliver 2 and 3 a second time.
    sim.processPendingEvents();
    std::vector<int> keys;
    for (const Event& e : sink.events) keys.push_back(e.a);
    EXPECT_EQ(keys, (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(SimTest, QueuedEventsForDestroyedWindowsAreDropped) {
    const HWND top = topLevel({0, 0, 100, 100});
    sim.queueKey(top, Key::Space);
    sim.queueClose(top);
    // The click hits the window when it is queued but not when it is delivered. That no event
    // arrives shows that the target is looked up at delivery.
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
    // The loop calls the script when it needs more input. The first call queues a key, which the
    // loop delivers before it calls again, and the second call closes the window, which fulfils
    // the condition.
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
    // The queued close is delivered before the loop looks for a script, so a loop with enough
    // input waiting does not need one.
    sim.runLoopUntil([&] { return !sink.events.empty(); });
    EXPECT_EQ(sink.events.size(), 1u);
}

TEST_F(SimTest, LoopThatCannotFinishFails) {
    const auto never = [] { return false; };
    // With no queued input and no script nothing could change the condition, so the loop throws
    // instead of hanging the test run.
    EXPECT_EQ(failureOf([&] { sim.runLoopUntil(never); }), "modal loop would block forever");
    // A script that does nothing useful (a tick with no timer running) does not keep it alive.
    sim.modalScript = [](SimBackend& s) { s.tick(); };
    EXPECT_EQ(failureOf([&] { sim.runLoopUntil(never); }), "modal loop would block forever");
    // Loops are counted when they start, so the two that failed are included.
    EXPECT_EQ(sim.modalLoops, 2);
}

// ---- Modal boxes, menus and the end of the program ----------------------------------------

TEST_F(SimTest, MessageBoxesAreAnsweredByTheScript) {
    // The answer is chosen from the style, because it must be a button that the box really has.
    sim.answerMessageBox = [](const MessageBoxCall& call) { return call.style == vbYesNo ? vbNo : vbOK; };
    EXPECT_EQ(sim.messageBox("もう一回する？", "Tobarin", vbYesNo), vbNo);
    EXPECT_EQ(sim.messageBox("note", "Tobarin", vbOKOnly), vbOK);
    // Calls are kept in order with text, title and style, so a test can check what the user would
    // have seen.
    EXPECT_EQ(sim.messageBoxes,
              (std::vector<MessageBoxCall>{{"もう一回する？", "Tobarin", vbYesNo}, {"note", "Tobarin", vbOKOnly}}));
    sim.answerMessageBox = [](const MessageBoxCall&) { return vbYes; };
    EXPECT_THROW(sim.messageBox("ok only", "Tobarin", vbOKOnly), std::logic_error) << "no Yes button";
}

TEST_F(SimTest, UnexpectedMessageBoxFailsWithItsText) {
    // With no answer function set, a box is an error, and its text in the message tells which one
    // appeared.
    EXPECT_EQ(failureOf([&] { sim.messageBox("It failed in reading of region data.", "Tobarin", vbOKOnly); }),
              "unexpected message box: It failed in reading of region data.");
    // The box is recorded before the exception is thrown, so it can still be inspected.
    EXPECT_EQ(sim.messageBoxes.size(), 1u);
}

TEST_F(SimTest, PopupMenusAreRecordedAndChosenByTheScript) {
    const std::vector<MenuEntry> entries{{"record", false}, {"-", true}, {"About", true}, {"Exit", true}};
    // Without a chooser the menu counts as dismissed, which is the result -1.
    EXPECT_EQ(sim.popupMenu(entries, {5, 6}), -1);
    ASSERT_EQ(sim.popupMenus.size(), 1u);
    EXPECT_EQ(sim.popupMenus[0].point, (PixelPoint{5, 6}));
    EXPECT_EQ(sim.popupMenus[0].entries.size(), 4u);
    int pick = 3;
    // Captures `pick` by reference, so the loop below can change the choice without setting the
    // hook again.
    sim.choosePopupItem = [&](const std::vector<MenuEntry>&) { return pick; };
    EXPECT_EQ(sim.popupMenu(entries, {}), 3);
    // Entry 0 is disabled, 1 is the separator even though its flag is true, 4 is past the end, and
    // -2 is neither an index nor the -1 of a dismissed menu.
    for (int unselectable : {0, 1, 4, -2}) {
        pick = unselectable;
        EXPECT_THROW(sim.popupMenu(entries, {}), std::logic_error) << unselectable;
    }
}

TEST_F(SimTest, EndProgramThrowsPastGenericHandlersAndStopsInput) {
    const HWND top = topLevel({0, 0, 100, 100});
    // The timer and the queued close exist before the end, so the silence checked at the bottom
    // comes from the program having ended and not from a lack of input.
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
    // Direct input, ticks and the queued close are all ignored from here on, without throwing.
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
    // The exception leaves the handler and then the event pass, so the second key is not
    // delivered. The first is in the list because the sink records before it calls the hook.
    sink.onEvent = [&](const Event&) { sim.endProgram(); };
    EXPECT_THROW(sim.processPendingEvents(), ProgramEnded);
    EXPECT_EQ(sink.events.size(), 1u);
}

// ---- Screen, pointer, time -----------------------------------------------------------------

TEST_F(SimTest, PointerDisplayCounter) {
    EXPECT_TRUE(sim.pointerVisible());
    // Hiding and showing are counted, not switched: two hides need two shows before the pointer is
    // visible again. Code that hides the pointer must therefore balance its calls.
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
    // Moves the simulated clock on by 500 and then 20, giving 520. The queued key stays
    // undelivered, so code that wants input handled during a wait has to run an event pass itself.
    sim.sleepMs(500);
    sim.sleepMs(20);
    EXPECT_EQ(sim.clockMs, 520);
    EXPECT_EQ(sim.sleeps, (std::vector<int>{500, 20}));
    EXPECT_TRUE(sink.events.empty());
}

}  // namespace
}  // namespace tobarin
