// Memory: the game's peak resident set (VmHWM) over start-up, three attempts with a hint each,
// the menu and the About box, against the floor program's peak plus one screen-sized 32-bit
// image, the one picture the game cannot do without.
#include <X11/Xlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "GameDriver.h"
#include "Measures.h"
#include "ProcStats.h"
#include "Stage.h"

namespace tobarin::bench {

namespace {

constexpr double kMiB = 1024.0 * 1024.0;
constexpr int kAttempts = 3;

std::optional<double> floorPeak(const Options& o, std::string& why, bool withText = false) {
    Stage stage;
    const std::vector<std::string> args = withText ? std::vector<std::string>{"--text"} : std::vector<std::string>{};
    const std::string log = logPath(o, withText ? "memory-floor-text" : "memory-floor");
    if (!stage.open(o.width, o.height, o.dpi, o.floorWindow, log, false, why, {}, args)) return std::nullopt;
    GameDriver driver(stage.watch, stage.input);
    if (!driver.waitGreeting(15000)) {
        why = "the floor's windows did not appear";
        return std::nullopt;
    }
    stage.watch.pump(500);
    return peakRssBytes(stage.child.pid());
}

// A desktop as players have one: the root filled with a colour instead of Xvfb's black, so that a
// figure that depends on the picture's contents shows beside the black one.
void paintDesktop(Display* display) {
    const Window root = DefaultRootWindow(display);
    XSetWindowBackground(display, root, 0x3A6EA5);
    XClearWindow(display, root);
    XSync(display, False);
}

// The game's peak after the whole tour; `done` tells how far it got.
std::optional<double> gamePeak(const Options& o, std::string& done, std::string& why, bool painted = false) {
    Stage stage;
    const std::string log = logPath(o, painted ? "memory-game-painted" : "memory-game");
    if (!stage.open(o.width, o.height, o.dpi, o.game, log, false, why, o.wrap)) return std::nullopt;
    if (painted) paintDesktop(stage.input.display());
    GameDriver driver(stage.watch, stage.input);
    std::optional<double> peak;
    auto sample = [&] {
        if (auto p = peakRssBytes(stage.child.pid())) peak = p;
    };
    if (!driver.waitGreeting(15000)) {
        why = "the game did not show its launcher and greeting";
        return std::nullopt;
    }
    stage.watch.pump(300);
    sample();
    done = "start-up";
    int attempts = 0, hints = 0;
    for (; attempts < kAttempts; ++attempts) {
        if (!driver.startAttempt(why)) break;
        stage.watch.pump(200);
        if (driver.askHint(why)) ++hints;
        stage.watch.pump(300);
        sample();
        if (!driver.strikeAndPlayAgain(why)) {
            sample();
            break;
        }
        stage.watch.pump(300);
        sample();
    }
    done += ", " + std::to_string(attempts) + " attempts with " + std::to_string(hints) + " hints";
    if (attempts == kAttempts) {
        std::string aboutWhy;
        if (driver.showAbout(aboutWhy)) done += ", the menu and the About box";
        else why = aboutWhy;
        stage.watch.pump(300);
        sample();
    }
    return peak;
}

}  // namespace

void measureMemory(const Options& o, Report& report) {
    std::string floorWhy, gameWhy, done;
    const auto floorBytes = floorPeak(o, floorWhy);
    std::string textWhy;
    const auto textBytes = floorPeak(o, textWhy, true);
    std::optional<double> gameBytes;
    if (o.game.empty()) gameWhy = "no game executable given";
    else gameBytes = gamePeak(o, done, gameWhy);
    std::string paintedDone, paintedWhy;
    std::optional<double> paintedBytes;
    if (!o.game.empty()) paintedBytes = gamePeak(o, paintedDone, paintedWhy, true);

    const double image = 4.0 * o.width * o.height;
    std::optional<double> floor;
    if (floorBytes) floor = (*floorBytes + image) / kMiB;
    report.add({"memory: peak RSS over start-up, 3 attempts with hints, menu, About",
                gameBytes ? std::optional(*gameBytes / kMiB) : std::nullopt, floor, "MiB", Goal::RatioAtMost, 1.2});
    // The greeting's font (the IPA file mapped, FreeType, HarfBuzz) is memory no program showing
    // the greeting can do without.
    std::optional<double> textFloor;
    if (textBytes) textFloor = (*textBytes + image) / kMiB;
    report.add({"  against the floor with the greeting's text drawn, plus the image",
                gameBytes ? std::optional(*gameBytes / kMiB) : std::nullopt, textFloor, "MiB", Goal::RatioAtMost, 1.2});
    report.add({"  the same on a desktop that is not black (root filled with a colour)",
                paintedBytes ? std::optional(*paintedBytes / kMiB) : std::nullopt, floor, "MiB", Goal::RatioAtMost,
                1.2});
    report.add({"  floor: bench_floor_window peak RSS", floorBytes ? std::optional(*floorBytes / kMiB) : std::nullopt,
                std::nullopt, "MiB", Goal::Reference, 0});
    report.add({"  floor: one " + std::to_string(o.width) + "x" + std::to_string(o.height) + " 32-bit image",
                image / kMiB, std::nullopt, "MiB", Goal::Reference, 0});
    if (!floorBytes) report.note("memory, floor: n/a: " + floorWhy);
    if (!textBytes) report.note("memory, floor with text: n/a: " + textWhy);
    if (!done.empty()) report.note("memory: peak taken over " + done);
    if (!gameWhy.empty()) report.note("memory: " + std::string(gameBytes ? "" : "n/a: ") + gameWhy);
    if (!paintedWhy.empty())
        report.note("memory, desktop not black: " + std::string(paintedBytes ? "" : "n/a: ") + paintedWhy);
}

}  // namespace tobarin::bench
