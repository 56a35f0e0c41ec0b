// Plays the game from outside, knowing its windows only by their geometry on the screen:
// the launcher at the bottom-left (32 x 32 times the desktop's whole scale factor), one-line
// balloons, the full-screen game screen, and anything else (menu, message box, About box).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "WindowWatch.h"
#include "XInput.h"

namespace tobarin::bench {

enum class Role { Launcher, Balloon, GameScreen, Other };

// The factor a launcher-shaped window shows (its side over 32), or 0 when w is not one.
int launcherScale(const TopWindow& w, int screenHeight);
// scale: the launcher's factor, by which a balloon is taller too.
Role roleOf(const TopWindow& w, int screenWidth, int screenHeight, int scale);

class GameDriver {
public:
    GameDriver(WindowWatch& watch, XInput& input) : watch_(watch), input_(input) {}

    // Where a press hits the ring: its left side, clear of the hole, at the launcher's factor.
    static std::pair<int, int> ringSpot(const TopWindow& launcher, int screenHeight);
    // The most recently mapped window of the role that is mapped now, or null.
    const TopWindow* find(Role role) const;
    bool greetingShown() const { return find(Role::Launcher) && find(Role::Balloon); }
    std::optional<double> waitGreeting(double timeoutMs);

    struct AttemptTimes {
        double clickAt = 0;
        double mappedAt = 0;              // the game screen's MapNotify
        std::optional<double> paintedAt;  // when its whole area had been drawn
    };
    // Left click on the ring; waits for the game screen to be mapped and drawn.
    std::optional<AttemptTimes> startAttempt(std::string& why);
    // Moves the pointer to a spot of the game screen far from any watermelon.
    void pointAtEmptySpot();
    // Right click on the game screen; waits for the hint balloon.
    bool askHint(std::string& why);
    // Left click away from the watermelon, then Yes in the question (Return, or a click on its
    // はい button with answerWithPointer); waits for the greeting and for the game screen to go.
    bool strikeAndPlayAgain(std::string& why);
    // Right click on the ring, Down to "バージョン情報", Return; then Return closes the About box.
    bool showAbout(std::string& why);

    std::uint32_t gameScreen() const { return gameScreen_; }
    // The factor of the launcher seen last (1 before any); it stays while the launcher is hidden.
    int scale() const;
    // Whether startAttempt waits for the game screen to be drawn all over (the watch's DAMAGE).
    bool waitForDrawing = true;
    // Whether the question is answered with the pointer: a Wayland compositor gives the keyboard
    // to no window that bypasses it, as the game's boxes do on XWayland.
    bool answerWithPointer = false;

private:
    // A window of the role mapped after `since` (and not `except`), within timeoutMs.
    const TopWindow* waitMapped(Role role, double since, double timeoutMs, std::uint32_t except = 0);
    bool waitGone(std::uint32_t id, double timeoutMs);
    bool pressOnRing(int button, std::string& why, double& at);
    Role roleOf(const TopWindow& w) const;

    WindowWatch& watch_;
    XInput& input_;
    std::uint32_t gameScreen_ = 0;
    mutable int scale_ = 1;
    mutable double scaleSeenAt_ = -1;
};

}  // namespace tobarin::bench
