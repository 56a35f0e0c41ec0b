/*
 * Sends pointer and key input through XInput and recognises the game's answers by the geometry and
 * map time of the windows that WindowWatch reports. Steps that wait for a new window note the time
 * just before the input and accept only windows mapped later, so one left from an earlier step is
 * not taken for the answer. startAttempt has to come before askHint and strikeAndPlayAgain: it
 * brings up the game screen and stores its id, which the strike later waits to see gone.
 */
#include "GameDriver.h"

#include <X11/keysym.h>

#include <algorithm>

#include "Clock.h"

namespace tobarin::bench {

namespace {

constexpr double kShortWait = 3000, kLongWait = 8000;
constexpr int kRingSide = 32, kMaxScale = 8;

}  // namespace

int launcherScale(const TopWindow& w, int screenHeight) {
    if (w.width != w.height || w.width % kRingSide != 0) return 0;
    const int s = w.width / kRingSide;
    // Size alone is not enough, so the window must also sit near the left edge in the lower half.
    // A 64 x 64 window at (0, 1016) on a screen 1080 high gives s = 2, passes 0 <= 16 and 1016 >=
    // 540, and returns 2.
    if (s < 1 || s > kMaxScale || w.x > 8 * s || w.y < screenHeight / 2) return 0;
    return s;
}

Role roleOf(const TopWindow& w, int screenWidth, int screenHeight, int scale) {
    if (w.x == 0 && w.y == 0 && w.width == screenWidth && w.height == screenHeight) return Role::GameScreen;
    if (launcherScale(w, screenHeight) > 0) return Role::Launcher;
    // The full screen and the launcher are ruled out first. At factor 2 a 300 x 36 window is a
    // balloon, being within the limit of 80 and wider than high.
    if (w.height <= 40 * scale && w.width > w.height) return Role::Balloon;
    return Role::Other;
}

int GameDriver::scale() const {
    // Only a launcher mapped later than the last one counted changes the factor. The cache is
    // mutable because the const lookups reach it through roleOf.
    for (const TopWindow* w : watch_.mapped())
        if (const int s = launcherScale(*w, watch_.screenHeight()); s > 0 && w->mappedAt > scaleSeenAt_) {
            scale_ = s;
            scaleSeenAt_ = w->mappedAt;
        }
    return scale_;
}

std::pair<int, int> GameDriver::ringSpot(const TopWindow& launcher, int screenHeight) {
    // Row 16, column 5 of the ring's own pixels: its left side, clear of the hole in the middle.
    // On a scaled desktop that pixel is a block of scale x scale; at (5, 16) itself a press
    // would miss the shaped ring and fall through to the root.
    const int s = std::max(1, launcherScale(launcher, screenHeight));
    // s / 2 aims at the middle of the block: the offset is (11, 33) at factor 2 and (5, 16) at
    // factor 1.
    return {launcher.x + 5 * s + s / 2, launcher.y + 16 * s + s / 2};
}

Role GameDriver::roleOf(const TopWindow& w) const {
    return bench::roleOf(w, watch_.screenWidth(), watch_.screenHeight(), scale());
}

const TopWindow* GameDriver::find(Role role) const {
    const TopWindow* best = nullptr;
    for (const TopWindow* w : watch_.mapped())
        if (roleOf(*w) == role && (!best || w->mappedAt > best->mappedAt)) best = w;
    return best;
}

std::optional<double> GameDriver::waitGreeting(double timeoutMs) {
    return watch_.waitUntil([this] { return greetingShown(); }, timeoutMs);
}

const TopWindow* GameDriver::waitMapped(Role role, double since, double timeoutMs, std::uint32_t except) {
    const TopWindow* found = nullptr;
    watch_.waitUntil(
        [&] {
            // The map time must be strictly later than since; a window of the right role that was
            // already up does not count.
            for (const TopWindow* w : watch_.mapped())
                if (w->mappedAt > since && w->id != except && roleOf(*w) == role) {
                    found = w;
                    return true;
                }
            return false;
        },
        timeoutMs);
    return found;
}

bool GameDriver::waitGone(std::uint32_t id, double timeoutMs) {
    return watch_
        .waitUntil(
            [&] {
                auto it = watch_.windows().find(id);
                // A window counts as gone when its record has been dropped or when it is merely
                // unmapped.
                return it == watch_.windows().end() || !it->second.mapped;
            },
            timeoutMs)
        .has_value();
}

bool GameDriver::pressOnRing(int button, std::string& why, double& at) {
    const TopWindow* ring = find(Role::Launcher);
    if (!ring) {
        why = "no launcher on screen";
        return false;
    }
    const auto [x, y] = ringSpot(*ring, watch_.screenHeight());
    // The pointer is in place before the time is taken, so the figure starts at the click and
    // leaves out the move.
    input_.moveTo(x, y);
    input_.sync();
    watch_.pump(50);
    at = nowMs();
    input_.click(button);
    return true;
}

std::optional<GameDriver::AttemptTimes> GameDriver::startAttempt(std::string& why) {
    AttemptTimes t;
    if (!pressOnRing(1, why, t.clickAt)) return std::nullopt;
    const TopWindow* screen = waitMapped(Role::GameScreen, t.clickAt, kLongWait);
    if (!screen) {
        why = "no full-screen window after the click on the ring";
        return std::nullopt;
    }
    gameScreen_ = screen->id;
    t.mappedAt = screen->mappedAt;
    if (!waitForDrawing) return t;
    // Drawing is counted from the map on: the window has to be filled with the snapshot.
    watch_.armCoverage(Box{0, 0, watch_.screenWidth(), watch_.screenHeight()});
    watch_.waitUntil([this] { return watch_.coverageReachedAt().has_value(); }, kShortWait);
    // Running out of time here is no failure: paintedAt stays empty and the attempt is still
    // returned.
    t.paintedAt = watch_.coverageReachedAt();
    return t;
}

void GameDriver::pointAtEmptySpot() {
    // The watermelon lies in the top-left quarter; the bottom-right quarter is always empty.
    input_.moveTo(watch_.screenWidth() * 3 / 4, watch_.screenHeight() * 3 / 4);
    input_.sync();
    watch_.pump(50);
}

bool GameDriver::askHint(std::string& why) {
    pointAtEmptySpot();
    const double at = nowMs();
    input_.click(3);
    if (!waitMapped(Role::Balloon, at, kShortWait)) {
        why = "no hint balloon after a right click on the game screen";
        return false;
    }
    return true;
}

bool GameDriver::strikeAndPlayAgain(std::string& why) {
    pointAtEmptySpot();
    const double at = nowMs();
    input_.click(1);
    const TopWindow* question = waitMapped(Role::Other, at, kLongWait, gameScreen_);
    if (!question) {
        why = "no question after the strike";
        return false;
    }
    // The watch takes in more events during the later waits, so the id is kept instead of relying
    // on its record.
    const std::uint32_t box = question->id;
    double yes = 0;
    if (answerWithPointer) {
        // はい is the left one of the box's two buttons, on its lower quarter.
        input_.moveTo(question->x + question->width * 27 / 100, question->y + question->height * 3 / 4);
        watch_.pump(100);
        yes = nowMs();
        input_.click(1);
    } else {
        // Return goes to the window that holds the keyboard focus, so the box is given it first.
        input_.focus(box);
        watch_.pump(100);
        yes = nowMs();
        input_.key(XK_Return);
    }
    // A balloon mapped after the answer is required first, because waitGreeting alone would accept
    // one that was already showing.
    if (!waitMapped(Role::Balloon, yes, kLongWait) || !waitGreeting(kShortWait)) {
        why = "no greeting after Yes";
        return false;
    }
    if (!waitGone(gameScreen_, kShortWait)) {
        why = "the game screen stayed after Yes";
        return false;
    }
    // The result is not checked: the new greeting and the vanished game screen have already shown
    // that the answer was taken.
    waitGone(box, kShortWait);
    return true;
}

bool GameDriver::showAbout(std::string& why) {
    double at = 0;
    if (!pressOnRing(3, why, at)) return false;
    const TopWindow* menu = waitMapped(Role::Other, at, kShortWait);
    if (!menu) {
        why = "no menu after a right click on the ring";
        return false;
    }
    const std::uint32_t menuId = menu->id;
    watch_.pump(150);
    // 連続ヒット記録, the record line, (separator), バージョン情報.
    for (int i = 0; i < 3; ++i) {
        input_.key(XK_Down);
        watch_.pump(30);
    }
    const double chosen = nowMs();
    input_.key(XK_Return);
    const TopWindow* about = waitMapped(Role::Other, chosen, kShortWait, menuId);
    if (!about) {
        // Closes a menu that may still be open, so that it does not stay in the way of the next
        // step.
        input_.key(XK_Escape);
        watch_.pump(200);
        why = "no About box after choosing its menu item";
        return false;
    }
    const std::uint32_t aboutId = about->id;
    input_.focus(aboutId);
    watch_.pump(150);
    input_.key(XK_Return);
    if (!waitGone(aboutId, kShortWait)) {
        why = "the About box stayed open after Return";
        return false;
    }
    return true;
}

}  // namespace tobarin::bench
