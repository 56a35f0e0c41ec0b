// The promises every backend keeps (Backend.h), as one suite of cases run over each backend:
// the window under a point through shapes and children, the parent walk, stacking and the
// topmost window, the foreground, clicks in client coordinates, a window destroyed inside its own
// click, presented pixels on the screen, keys and close requests, timers, hiding the pointer and
// Print Screen. A backend's test program includes this once, after the ContractBackend it
// brings, and instantiates the suite:
//     INSTANTIATE_TYPED_TEST_SUITE_P(Sim, BackendContract, SimContract);
// What only one backend does (the sim's scripts, X properties, Qt's fonts) is tested beside it.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <ostream>
#include <utility>
#include <string>
#include <vector>

#include "ContractBackend.h"

namespace tobarin::contract {

struct MouseDownEvent {
    HWND window;
    int button, x, y;
    bool operator==(const MouseDownEvent&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const MouseDownEvent& m) {
    return out << "{window " << m.window << ", button " << m.button << ", " << m.x << "," << m.y << "}";
}

class ContractEvents final : public BackendEvents {
public:
    void mouseDown(HWND window, int button, int, int x, int y) override {
        mouseDowns.push_back({window, button, x, y});
        if (onMouseDown) onMouseDown(window);
    }
    void closeRequested(HWND window) override { closes.push_back(window); }
    void keyDown(HWND window, int key) override { keys.emplace_back(window, key); }
    void timerFired(int timerId) override { ++ticks[timerId]; }

    std::vector<MouseDownEvent> mouseDowns;
    std::vector<HWND> closes;
    std::vector<std::pair<HWND, int>> keys;
    std::map<int, int> ticks;
    std::function<void(HWND)> onMouseDown;  // runs inside the handler, after the press is noted
};

constexpr std::uint32_t kRed = 0xC02020, kGreen = 0x20A040, kBlue = 0x2040C0, kGrey = 0x808080;
constexpr std::uint32_t kOlive = 0x808000, kTeal = 0x00A0A0, kPlum = 0x804080, kSand = 0xC0A060;
// None of them is the sim's desktop colour (0x008080).

// A square of side `size` with a square hole of side `hole` in its middle.
inline Region squareRing(int size, int hole) {
    const int from = (size - hole) / 2, to = from + hole;
    return Region::fromMask(size, size, [=](int x, int y) { return !(x >= from && x < to && y >= from && y < to); });
}

// The suite's fixture; its helpers are public so that the scene builders below can use them.
template <class T>
class BackendContract : public ::testing::Test {
public:
    void SetUp() override {
        const std::string why = system_.unavailable();
        if (!why.empty()) GTEST_SKIP() << why;
        backend().setEventSink(&events_);
    }

    void TearDown() override {
        if (!system_.unavailable().empty()) return;
        events_.onMouseDown = nullptr;
        for (auto it = created_.rbegin(); it != created_.rend(); ++it) backend().destroyWindow(*it);
        for (HWND w : foreign_) system_.destroyForeignWindow(w);
        backend().setPointerVisible(true);
        backend().processPendingEvents();
        backend().setEventSink(nullptr);
    }

    Backend& backend() { return system_.backend(); }
    T& system() { return system_; }
    ContractEvents& events() { return events_; }

    // A window of ours filled with rgb: top-level unless it has a parent, shaped if given one.
    HWND makeWindow(const Rect& geometry, std::uint32_t rgb, HWND parent = 0, const Region* shape = nullptr,
                    bool show = true) {
        WindowOptions options;
        options.kind = parent ? WindowKind::Child : WindowKind::Frameless;
        options.parent = parent;
        options.geometry = geometry;
        const HWND h = backend().createWindow(options);
        EXPECT_NE(h, 0);
        if (shape) {
            EXPECT_TRUE(backend().setWindowShape(h, shape));
        }
        backend().presentWindow(
            h, Image(geometry.right - geometry.left, geometry.bottom - geometry.top, 0xFF000000u | rgb));
        if (show) backend().setWindowVisible(h, true);
        created_.push_back(h);
        return h;
    }
    // A dialog of ours (caption, close button) filled with rgb, shown.
    HWND makeDialog(const Rect& geometry, std::uint32_t rgb, const std::string& caption) {
        WindowOptions options;
        options.kind = WindowKind::Dialog;
        options.caption = caption;
        options.geometry = geometry;
        const HWND h = backend().createWindow(options);
        EXPECT_NE(h, 0);
        backend().presentWindow(
            h, Image(geometry.right - geometry.left, geometry.bottom - geometry.top, 0xFF000000u | rgb));
        backend().setWindowVisible(h, true);
        created_.push_back(h);
        return h;
    }
    HWND foreignWindow(const Rect& geometry, std::uint32_t rgb) {
        const HWND h = system_.foreignWindow(geometry, rgb);
        foreign_.push_back(h);
        return h;
    }
    void destroyForeign(HWND h) {
        system_.destroyForeignWindow(h);
        std::erase(foreign_, h);
    }
    bool shows(PixelPoint p, std::uint32_t rgb) { return system_.screenPixel(p) == rgb; }
    bool settle(const std::function<bool()>& condition) { return system_.settle(condition); }

private:
    T system_;
    ContractEvents events_;
    std::vector<HWND> created_, foreign_;
};

TYPED_TEST_SUITE_P(BackendContract);

// Ours and another program's windows, with every feature the window under a point must honour.
// Each window is named for the tables below.
template <class Fixture>
std::map<std::string, HWND> makeScene(Fixture& t) {
    std::map<std::string, HWND> n;
    n["-"] = 0;
    n["under"] = t.makeWindow({150, 150, 250, 250}, kGrey);  // seen through the ring's hole
    // A 200 x 200 ring: a square with a 40 x 40 hole in the middle (screen 180..220).
    const Region ring = squareRing(200, 40);
    n["ring"] = t.makeWindow({100, 100, 300, 300}, kGreen, 0, &ring);
    // Children of the ring: the later one lies above the earlier where they overlap.
    n["low"] = t.makeWindow({10, 10, 60, 60}, kRed, n["ring"]);
    n["high"] = t.makeWindow({40, 40, 90, 90}, kBlue, n["ring"]);
    n["grandchild"] = t.makeWindow({5, 5, 15, 15}, kSand, n["high"]);
    // Only its right half (local x 25..50) belongs to it.
    const Region rightHalf = Region::fromRect({25, 0, 50, 50});
    n["half"] = t.makeWindow({10, 130, 60, 180}, kPlum, n["ring"], &rightHalf);
    // Sticks out of the ring's client area to the right: the part outside is cut off.
    n["edge"] = t.makeWindow({180, 0, 240, 40}, kOlive, n["ring"]);
    n["hiddenChild"] = t.makeWindow({130, 130, 170, 170}, kRed, n["ring"], nullptr, /*show=*/false);
    // Overlaps the ring's bottom-right corner; shown later, so above it.
    n["later"] = t.makeWindow({250, 250, 400, 400}, kTeal);
    n["hidden"] = t.makeWindow({0, 0, 50, 50}, kRed, 0, nullptr, /*show=*/false);
    // Another program's window over the corner of `later`.
    n["foreign"] = t.foreignWindow({380, 380, 480, 480}, kSand);
    EXPECT_TRUE(t.settle([&] { return t.shows({120, 100}, kGreen) && t.shows({390, 390}, kSand); }));
    return n;
}

TYPED_TEST_P(BackendContract, WindowFromPointFindsTheDeepestVisibleWindow) {
    auto names = makeScene(*this);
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
        {{390, 390}, "foreign", "another program's window over ours"},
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
        {{-1, 0}, "-", "left of the screen"},
        {{1000, 700}, "-", "desktop"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(this->backend().windowFromPoint(c.p), names.at(c.expected))
            << c.why << " at " << c.p.x << "," << c.p.y;
}

TYPED_TEST_P(BackendContract, HidingDestroyingAndUnshapingChangeWhatIsUnderThePoint) {
    auto n = makeScene(*this);
    Backend& b = this->backend();
    b.setWindowVisible(n["later"], false);
    EXPECT_TRUE(this->settle([&] { return b.windowFromPoint({299, 299}) == n["ring"]; })) << "hidden";
    b.setWindowShape(n["ring"], nullptr);
    EXPECT_TRUE(this->settle([&] { return b.windowFromPoint({200, 200}) == n["ring"]; })) << "no shape: no hole";
    this->destroyForeign(n["foreign"]);
    EXPECT_TRUE(this->settle([&] { return b.windowFromPoint({390, 390}) == 0; })) << "foreign window gone";
    b.destroyWindow(n["ring"]);
    EXPECT_TRUE(this->settle([&] { return b.windowFromPoint({200, 200}) == n["under"]; })) << "destroyed";
    EXPECT_EQ(b.windowFromPoint({145, 145}), 0) << "its children went with it";
}

TYPED_TEST_P(BackendContract, ParentWalkEndsAtTheTopLevelWindow) {
    auto n = makeScene(*this);
    Backend& b = this->backend();
    EXPECT_EQ(b.parentOf(n["grandchild"]), n["high"]);
    EXPECT_EQ(b.parentOf(n["high"]), n["ring"]);
    EXPECT_EQ(b.parentOf(n["ring"]), 0);
    EXPECT_EQ(b.parentOf(n["foreign"]), 0) << "another program's top-level window";
    // A window that vanished while being looked at is no error: it has no parent any more.
    const HWND vanished = n["foreign"];
    this->destroyForeign(vanished);
    EXPECT_EQ(b.parentOf(vanished), 0);
}

// What a running attempt's tick asks: the pointer, the deepest window under it, up its parents.
struct PointerWalk {
    HWND deepest = 0, top = 0;
    bool operator==(const PointerWalk&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const PointerWalk& w) {
    return out << "{deepest " << w.deepest << ", top " << w.top << "}";
}

inline PointerWalk walkFromPointer(Backend& b) {
    PointerWalk w;
    w.deepest = b.windowFromPoint(b.cursorPos());
    w.top = w.deepest;
    for (int pass = 0; pass <= 9; ++pass) {
        const HWND parent = b.parentOf(w.top);
        if (parent == 0) break;
        w.top = parent;
    }
    return w;
}

// Tick after tick from the same place, and at once after the pointer or the windows under it
// changed, the walk finds what a single one finds.
TYPED_TEST_P(BackendContract, TheWalkFromThePointerFollowsThePointerAndTheWindows) {
    auto n = makeScene(*this);
    Backend& b = this->backend();
    const auto ticks = [&](const char* what, const char* deepest, const char* top) {
        const PointerWalk expected{n.at(deepest), n.at(top)};
        for (int tick = 0; tick < 3; ++tick) {
            EXPECT_EQ(walkFromPointer(b), expected) << what << ", tick " << tick;
            b.processPendingEvents();
        }
    };
    const struct {
        PixelPoint p;
        const char *deepest, *top, *why;
    } places[] = {
        {{145, 145}, "grandchild", "ring", "the deepest window"},
        {{155, 155}, "high", "ring", "its parent, just beside it"},
        {{146, 146}, "grandchild", "ring", "the deepest window again"},
        {{200, 200}, "under", "under", "through the ring's hole"},
        {{390, 390}, "foreign", "foreign", "another program's window"},
        {{145, 145}, "grandchild", "ring", "back to the deepest window"},
    };
    for (const auto& place : places) {
        this->system().movePointer(place.p);
        ASSERT_TRUE(this->settle([&] { return b.cursorPos() == place.p; })) << place.why;
        ticks(place.why, place.deepest, place.top);
    }
    // The pointer stays on the grandchild while the windows change under it.
    const PixelPoint still{145, 145};
    b.setWindowVisible(n["high"], false);
    ASSERT_TRUE(this->settle([&] { return this->shows(still, kRed); }));
    ticks("its parent hidden", "low", "ring");
    b.setWindowVisible(n["high"], true);
    ASSERT_TRUE(this->settle([&] { return this->shows(still, kSand); }));
    ticks("its parent shown again", "grandchild", "ring");
    n["over"] = this->foreignWindow({130, 130, 170, 170}, kOlive);
    ASSERT_TRUE(this->settle([&] { return this->shows(still, kOlive); }));
    ticks("another program's window shown over it", "over", "over");
    this->destroyForeign(n["over"]);
    ASSERT_TRUE(this->settle([&] { return this->shows(still, kSand); }));
    ticks("that window gone", "grandchild", "ring");
    b.destroyWindow(n["ring"]);
    ASSERT_TRUE(this->settle([&] { return !this->shows(still, kSand); }));
    ticks("the whole window gone", "-", "-");
}

TYPED_TEST_P(BackendContract, ShowingOrActivatingRaisesButTheTopmostWindowStaysAbove) {
    Backend& b = this->backend();
    const HWND a = this->makeWindow({600, 100, 700, 200}, kRed);
    const HWND c = this->makeWindow({650, 150, 750, 250}, kBlue);
    const PixelPoint both{675, 175};
    ASSERT_TRUE(this->settle([&] { return this->shows(both, kBlue); }));
    EXPECT_EQ(b.windowFromPoint(both), c) << "shown later, so above";
    b.setForegroundWindow(a);
    EXPECT_TRUE(this->settle([&] { return b.windowFromPoint(both) == a; })) << "activated";
    b.setWindowVisible(c, false);
    b.setWindowVisible(c, true);
    EXPECT_TRUE(this->settle([&] { return b.windowFromPoint(both) == c; })) << "shown again";

    const HWND topmost = this->makeWindow({600, 300, 720, 380}, kGreen);
    b.setWindowTopmost(topmost);
    const HWND later = this->makeWindow({650, 320, 800, 420}, kTeal);
    ASSERT_TRUE(this->settle([&] { return this->shows({780, 400}, kTeal); }));
    EXPECT_EQ(b.windowFromPoint({700, 350}), topmost) << "above a window shown later";
    b.setForegroundWindow(later);
    b.processPendingEvents();
    EXPECT_TRUE(this->settle([&] { return this->shows({700, 350}, kGreen); }));
    EXPECT_EQ(b.windowFromPoint({700, 350}), topmost) << "above a window activated later";
    EXPECT_EQ(b.windowFromPoint({780, 400}), later);
}

TYPED_TEST_P(BackendContract, ForegroundMovesBetweenOurWindowsAndForeignOnes) {
    Backend& b = this->backend();
    const HWND ours = this->makeWindow({700, 500, 800, 560}, kGrey);
    const HWND child = this->makeWindow({10, 10, 30, 30}, kRed, ours);
    const HWND foreign = this->foreignWindow({820, 500, 920, 560}, kSand);
    ASSERT_TRUE(this->settle([&] { return this->shows({750, 540}, kGrey) && this->shows({850, 530}, kSand); }));
    const struct {
        const char* name;
        HWND target, expected;
    } steps[] = {
        {"ours", ours, ours},
        {"foreign", foreign, foreign},
        {"a child brings its top-level window", child, ours},
    };
    for (const auto& s : steps) {
        b.setForegroundWindow(s.target);
        EXPECT_TRUE(this->settle([&] { return b.foregroundWindow() == s.expected; })) << s.name;
    }
}

TYPED_TEST_P(BackendContract, ClicksReachTheWindowUnderThePointerInItsClientCoordinates) {
    auto n = makeScene(*this);
    const HWND inside = this->makeWindow({600, 600, 700, 700}, kOlive);
    ASSERT_TRUE(this->settle([&] { return this->shows({650, 650}, kOlive); }));
    struct Case {
        PixelPoint p;
        int button;
        const char* window;  // "-": nobody hears of it
        int x, y;
    };
    const Case cases[] = {
        {{130, 101}, vbLeftButton, "ring", 30, 1},   {{299, 240}, vbRightButton, "ring", 199, 140},
        {{126, 118}, vbLeftButton, "low", 16, 8},    {{146, 147}, vbRightButton, "grandchild", 1, 2},
        {{200, 200}, vbLeftButton, "under", 50, 50}, {{390, 390}, vbLeftButton, "-", 0, 0},
        {{1000, 700}, vbLeftButton, "-", 0, 0},
    };
    for (const Case& c : cases) {
        this->events().mouseDowns.clear();
        this->system().click(c.p, c.button);
        // A click of our own afterwards tells when the system has delivered everything before it.
        this->system().click({601, 602}, vbLeftButton);
        ASSERT_TRUE(this->settle([&] {
            return !this->events().mouseDowns.empty() && this->events().mouseDowns.back().window == inside;
        })) << c.p.x
            << "," << c.p.y;
        std::vector<MouseDownEvent> expected;
        if (n.at(c.window)) expected.push_back({n.at(c.window), c.button, c.x, c.y});
        expected.push_back({inside, vbLeftButton, 1, 2});
        EXPECT_EQ(this->events().mouseDowns, expected) << c.p.x << "," << c.p.y;
    }
    EXPECT_EQ(this->backend().cursorPos(), (PixelPoint{601, 602}));
}

// The game unloads a form from inside that form's own click: the backend must deliver the press,
// survive the window going inside the handler, and deliver nothing more to it.
TYPED_TEST_P(BackendContract, DestroyingAWindowInsideItsOwnClickIsSafe) {
    Backend& b = this->backend();
    const HWND witness = this->makeWindow({600, 600, 640, 640}, kTeal);
    const struct {
        const char* name;
        bool clickChild;  // else the top-level
        bool destroyParent;
    } cases[] = {
        {"top-level destroys itself", false, false},
        {"child destroys itself", true, false},
        {"child destroys its top-level", true, true},
    };
    for (const auto& c : cases) {
        const HWND top = this->makeWindow({100, 300, 200, 400}, kOlive);
        const HWND child = this->makeWindow({50, 50, 90, 90}, kPlum, top);
        ASSERT_TRUE(this->settle([&] {
            return this->shows({170, 370}, kPlum) && this->shows({110, 310}, kOlive) && this->shows({620, 620}, kTeal);
        })) << c.name;
        const HWND clicked = c.clickChild ? child : top;
        const HWND gone = c.destroyParent ? top : clicked;
        const PixelPoint p = c.clickChild ? PixelPoint{170, 370} : PixelPoint{110, 310};
        bool destroyed = false;
        this->events().mouseDowns.clear();
        this->events().onMouseDown = [&](HWND w) {
            if (w != clicked || destroyed) return;
            destroyed = true;
            b.destroyWindow(gone);
        };
        // The same point again, then a click of our own that tells when everything before it came.
        this->system().click(p, vbLeftButton);
        ASSERT_TRUE(this->settle([&] { return destroyed; })) << c.name;
        this->system().click(p, vbLeftButton);
        this->system().click({601, 602}, vbLeftButton);
        ASSERT_TRUE(this->settle([&] {
            return !this->events().mouseDowns.empty() && this->events().mouseDowns.back().window == witness;
        })) << c.name;
        std::vector<MouseDownEvent> expected{{clicked, vbLeftButton, c.clickChild ? 20 : 10, c.clickChild ? 20 : 10}};
        if (gone == child) expected.push_back({top, vbLeftButton, 70, 70});  // the top-level is under it now
        expected.push_back({witness, vbLeftButton, 1, 2});
        EXPECT_EQ(this->events().mouseDowns, expected) << c.name;
        EXPECT_NE(b.windowFromPoint(p), gone) << c.name;
        EXPECT_TRUE(this->settle([&] { return !this->shows(p, gone == child ? kPlum : kOlive); })) << c.name;
        this->events().onMouseDown = nullptr;
        b.destroyWindow(top);
        b.processPendingEvents();
    }
}

// What presentWindow hands over is what the screen shows, pixel for pixel, and it shows after one
// pass of events: the game's reveal pause (one pass, then a sleep) shows the picture throughout.
TYPED_TEST_P(BackendContract, PresentedPixelsReachTheScreenAfterOnePassOfEvents) {
    Backend& b = this->backend();
    const HWND w = this->makeWindow({200, 500, 260, 540}, kGrey);
    ASSERT_TRUE(this->settle([&] { return this->shows({230, 520}, kGrey); }));

    Image pixels(60, 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            pixels.at(x, y) = 0xFF000000u | static_cast<std::uint32_t>(x * 4 << 16 | y * 6 << 8 | 7);
    b.presentWindow(w, pixels);
    ASSERT_TRUE(this->settle([&] { return this->shows({259, 539}, pixels.at(59, 39) & 0xFFFFFF); }));
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            EXPECT_EQ(this->system().screenPixel({200 + x, 500 + y}), pixels.at(x, y) & 0xFFFFFF) << x << "," << y;

    b.presentWindow(w, Image(60, 40, 0xFF405060));
    b.processPendingEvents();
    EXPECT_TRUE(this->shows({210, 520}, 0x405060)) << "after one pass of events";
}

// Keys go to the window with the keyboard focus; a close request reaches the core, which decides:
// the window stays until the core destroys it.
TYPED_TEST_P(BackendContract, KeysAndCloseRequestsReachTheCore) {
    Backend& b = this->backend();
    const HWND dialog = this->makeDialog({400, 200, 600, 300}, 0xD4D0C8, "keys");
    b.setForegroundWindow(dialog);
    ASSERT_TRUE(this->settle([&] { return b.foregroundWindow() == dialog && this->shows({500, 250}, 0xD4D0C8); }));
    for (const int key : {Key::Return, Key::Escape, Key::Space}) {
        this->events().keys.clear();
        this->system().pressKey(key);
        ASSERT_TRUE(this->settle([&] { return !this->events().keys.empty(); })) << "key " << key;
        EXPECT_EQ(this->events().keys.front(), std::make_pair(dialog, key)) << "key " << key;
    }

    this->system().requestClose(dialog);
    ASSERT_TRUE(this->settle([&] { return !this->events().closes.empty(); }));
    EXPECT_EQ(this->events().closes, std::vector<HWND>{dialog});
    b.processPendingEvents();
    EXPECT_EQ(b.windowFromPoint({500, 250}), dialog) << "a close request leaves the window to the core";
}

TYPED_TEST_P(BackendContract, TimersFireUntilStopped) {
    Backend& b = this->backend();
    auto& ticks = this->events().ticks;
    const int a = b.startTimer(15);
    const int c = b.startTimer(15);
    ASSERT_GT(a, 0);
    ASSERT_GT(c, 0);
    ASSERT_NE(a, c);
    this->system().runTimersUntil([&] { return ticks[a] >= 3; });
    b.stopTimer(a);
    const int aTicks = ticks[a], cTicks = ticks[c];
    this->system().runTimersUntil([&] { return ticks[c] >= cTicks + 3; });
    b.stopTimer(c);
    EXPECT_EQ(ticks[a], aTicks) << "no tick after stopTimer";
}

TYPED_TEST_P(BackendContract, PointerHidesAndShowsForTheWholeScreen) {
    this->makeWindow({500, 300, 600, 400}, kGreen);
    ASSERT_TRUE(this->settle([&] { return this->shows({550, 350}, kGreen); }));
    const struct {
        const char* name;
        PixelPoint p;
    } places[] = {{"over a window of ours", {550, 350}}, {"over the desktop", {850, 650}}};
    Backend& b = this->backend();
    for (const auto& place : places) {
        this->system().movePointer(place.p);
        EXPECT_EQ(b.cursorPos(), place.p) << place.name;
        ASSERT_TRUE(this->settle([&] { return this->system().pointerShown(place.p); })) << place.name;
        b.setPointerVisible(false);
        EXPECT_TRUE(this->settle([&] { return !this->system().pointerShown(place.p); })) << place.name;
        b.setPointerVisible(true);
        EXPECT_TRUE(this->settle([&] { return this->system().pointerShown(place.p); })) << place.name;
    }
}

TYPED_TEST_P(BackendContract, PrintScreenPutsTheScreenAsShownOnTheClipboard) {
    Backend& b = this->backend();
    const HWND below = this->makeWindow({0, 0, 200, 200}, kRed);
    // A hole in the upper window: the lower one, and the desktop, show through it.
    const Region frame = squareRing(200, 160);
    const HWND above = this->makeWindow({100, 100, 300, 300}, kGreen, 0, &frame);
    // A child sticking out of its parent is cut at the parent's edge and by the parent's shape.
    this->makeWindow({150, -50, 250, 50}, kBlue, above);
    this->makeWindow({0, 0, 50, 50}, kBlue, below);
    const HWND hidden = this->makeWindow({300, 0, 400, 100}, kBlue);
    b.setWindowVisible(hidden, false);
    // The alpha of the pixels presented is ignored: they show opaque.
    const HWND seeThrough = this->makeWindow({350, 250, 400, 300}, 0);
    b.presentWindow(seeThrough, Image(50, 50, 0x00123456u));
    struct Case {
        int x, y;
        std::uint32_t rgb;  // 0: the desktop, whatever its colour
        const char* why;
    };
    const Case cases[] = {
        {20, 20, kBlue, "child of the lower window"},
        {70, 70, kRed, "lower window"},
        {110, 110, kGreen, "upper window's frame"},
        {110, 250, kGreen, "upper window's frame"},
        {150, 150, kRed, "lower window through the hole"},
        {260, 110, kBlue, "child over the frame's top"},
        {285, 130, kBlue, "child over the frame's right side"},
        {375, 275, 0x123456, "transparent pixels show opaque"},
    };
    ASSERT_TRUE(this->settle([&] { return this->shows({375, 275}, 0x123456) && this->shows({260, 110}, kBlue); }));
    const std::uint32_t desktop = this->system().screenPixel({1000, 700});
    const Case showingDesktop[] = {
        {250, 250, 0, "desktop through the hole"},
        {260, 130, 0, "child cut by its parent's hole"},
        {310, 110, 0, "child right of its parent's client area"},
        {350, 50, 0, "hidden window"},
    };

    b.clearClipboard();
    EXPECT_EQ(b.clipboardBitmap(), nullptr);
    b.pressPrintScreen();
    EXPECT_EQ(b.screenCaptureError(), "") << "a screen that could be read";
    const Picture shot = b.clipboardBitmap();
    ASSERT_NE(shot, nullptr);
    const ScreenMetrics m = b.screenMetrics();
    ASSERT_EQ(shot->width, m.widthPx);
    ASSERT_EQ(shot->height, m.heightPx);
    for (const Case& c : cases) {
        EXPECT_EQ(shot->at(c.x, c.y), 0xFF000000u | c.rgb) << c.why << " at " << c.x << "," << c.y;
        EXPECT_EQ(this->system().screenPixel({c.x, c.y}), c.rgb) << "the screen: " << c.why;
    }
    for (const Case& c : showingDesktop)
        EXPECT_EQ(shot->at(c.x, c.y), 0xFF000000u | desktop) << c.why << " at " << c.x << "," << c.y;
    b.clearClipboard();
    EXPECT_EQ(b.clipboardBitmap(), nullptr);
}

REGISTER_TYPED_TEST_SUITE_P(BackendContract, WindowFromPointFindsTheDeepestVisibleWindow,
                            HidingDestroyingAndUnshapingChangeWhatIsUnderThePoint, ParentWalkEndsAtTheTopLevelWindow,
                            TheWalkFromThePointerFollowsThePointerAndTheWindows,
                            ShowingOrActivatingRaisesButTheTopmostWindowStaysAbove,
                            ForegroundMovesBetweenOurWindowsAndForeignOnes,
                            ClicksReachTheWindowUnderThePointerInItsClientCoordinates,
                            DestroyingAWindowInsideItsOwnClickIsSafe, PresentedPixelsReachTheScreenAfterOnePassOfEvents,
                            KeysAndCloseRequestsReachTheCore, TimersFireUntilStopped,
                            PointerHidesAndShowsForTheWholeScreen, PrintScreenPutsTheScreenAsShownOnTheClipboard);

}  // namespace tobarin::contract
