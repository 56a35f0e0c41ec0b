// The launcher's balloon: every prompt of the game is a talk balloon on the balloon host Form3,
// anchored at the launcher's top-right corner with its tail on the left.
#pragma once

#include <string>

namespace tobarin {

// The greeting that invites the player to click the swim ring.
inline constexpr const char* TALK_GREETING = "浮き輪をクリックすれば開始です";

// Rebuilds Form3 as a balloon with the text next to the launcher and brings it to the front.
void ShowLauncherBalloon(const std::string& text);

// The program was started again while it runs: the greeting shows again, in front, unless an
// attempt is under way, which it would disturb (the second start then changes nothing).
void GreetAgain();

}  // namespace tobarin
