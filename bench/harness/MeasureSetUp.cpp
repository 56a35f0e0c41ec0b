// Attempt set-up: from the XTEST click on the ring to the full-screen game screen mapped and
// drawn all over (the snapshot is on screen). Floors, on the same server in the same run: one
// full-screen capture by XShmGetImage and by XGetImage, and one full-screen window mapped and
// filled with the captured picture. The floor of the ratio (XShmGetImage, then the watched map and
// put) is taken once right before each attempt, so that both meet the server and the caches alike
// and both have as many samples; the others are taken in a row before the attempts.
#include <stdlib.h>

#include <cstdio>
#include <vector>

#include "Floors.h"
#include "GameDriver.h"
#include "Measures.h"
#include "SetUpTrace.h"
#include "Stage.h"
#include "Stats.h"

namespace tobarin::bench {

namespace {

constexpr int kFloorReps = 10;

std::string screenSize(const Options& o) { return std::to_string(o.width) + "x" + std::to_string(o.height); }

}  // namespace

void measureSetUp(const Options& o, Report& report) {
    std::vector<double> drawn, mapped;
    CaptureFloors floors, alternating;
    std::string why;
    bool floorsTaken = false;
    int attempts = 0;

    Stage stage;
    const std::string log = logPath(o, "setup-game");
    SetUpTrace trace(log);
    // The game writes its own timestamps of the set-up's steps (about 30 short lines an attempt).
    setenv("TOBARIN_TRACE", "1", 1);
    const bool opened = !o.game.empty() && stage.open(o.width, o.height, o.dpi, o.game, log, true, why, o.wrap);
    unsetenv("TOBARIN_TRACE");
    if (o.game.empty()) why = "no game executable given";
    else if (opened) {
        GameDriver driver(stage.watch, stage.input);
        if (!driver.waitGreeting(15000)) why = "the game did not show its launcher and greeting";
        else {
            const int scale = driver.scale();
            const std::string side = std::to_string(32 * scale);
            report.note("set-up: the launcher is " + side + "x" + side + " px (factor " + std::to_string(scale) + ")");
            stage.watch.pump(500);
            floorsTaken = measureCaptureFloors(stage.input.display(), kFloorReps, floors, why, &stage.watch);
            CaptureFloor floor(stage.input.display());
            stage.watch.pump(300);
            for (; attempts < o.x11SetUpAttempts; ++attempts) {
                std::fprintf(stderr, "set-up attempt %d/%d\r", attempts + 1, o.x11SetUpAttempts);
                floor.shm(alternating);
                floor.watchedMapAndPut(alternating, stage.watch);
                stage.watch.pump(300);
                trace.skipToEnd();
                auto t = driver.startAttempt(why);
                if (!t) break;
                std::vector<std::pair<std::string, double>> marks{{"harness: click sent", t->clickAt},
                                                                  {"harness: game screen's map read", t->mappedAt}};
                if (t->paintedAt) marks.emplace_back("harness: 95 % of the screen drawn", *t->paintedAt);
                trace.takeAttempt(t->clickAt, t->paintedAt.value_or(t->mappedAt), marks);
                mapped.push_back(t->mappedAt - t->clickAt);
                if (t->paintedAt) drawn.push_back(*t->paintedAt - t->clickAt);
                else
                    report.note("set-up: attempt " + std::to_string(attempts + 1) +
                                ": the game screen was never drawn all over");
                if (!driver.strikeAndPlayAgain(why)) {
                    ++attempts;
                    break;
                }
                stage.watch.pump(300);
            }
            std::fputs("\n", stderr);
        }
    }
    // Without floors there is no ratio; without the screen drawn there is no figure. The map and
    // put count as the game's do: sent in one flush, until the watch has seen the screen drawn.
    std::optional<double> floor;
    if (auto shm = median(alternating.shmMs), map = median(alternating.watchedMapMs); shm && map) floor = *shm + *map;
    report.add(
        {"attempt set-up: click to full-screen snapshot on screen (median of " + std::to_string(drawn.size()) + ")",
         median(drawn), floor, "ms", Goal::RatioAtMost, 1.5});
    report.add({"  game: click to full-screen window mapped", median(mapped), std::nullopt, "ms", Goal::Reference, 0});
    report.add({"  floor: XShmGetImage " + screenSize(o) + ", before each attempt", median(alternating.shmMs),
                std::nullopt, "ms", Goal::Reference, 0});
    report.add({"  floor: XShmGetImage " + screenSize(o) + ", " + std::to_string(kFloorReps) + " in a row",
                median(floors.shmMs), std::nullopt, "ms", Goal::Reference, 0});
    report.add(
        {"  floor: XGetImage " + screenSize(o), median(floors.getImageMs), std::nullopt, "ms", Goal::Reference, 0});
    report.add({"  floor: map a full-screen window + XShmPutImage, until the watch saw it drawn, before each attempt",
                median(alternating.watchedMapMs), std::nullopt, "ms", Goal::Reference, 0});
    report.add({"  floor: the same, " + std::to_string(kFloorReps) + " in a row", median(floors.watchedMapMs),
                std::nullopt, "ms", Goal::Reference, 0});
    report.add({"  floor: the same, timed by its own requests (MapNotify, then the put, XSync)", median(floors.mapMs),
                std::nullopt, "ms", Goal::Reference, 0});
    if (!why.empty() && (drawn.size() < static_cast<std::size_t>(o.x11SetUpAttempts) || !floorsTaken))
        report.note("set-up: " + std::string(drawn.empty() ? "n/a: " : "") + why);
    if (!drawn.empty()) {
        char buf[128];
        std::snprintf(buf, sizeof buf, "set-up: click to drawn %.1f-%.1f ms over %zu attempts",
                      minimum(drawn).value_or(0), maximum(drawn).value_or(0), drawn.size());
        report.note(buf);
    }
    const std::vector<std::string> steps = trace.summary();
    if (!steps.empty()) {
        report.note(
            "set-up, step by step (the game's TOBARIN_TRACE lines and the harness's marks; median ms from "
            "the click, and since the step before):");
        for (const std::string& step : steps) report.note("    " + step);
    }
}

}  // namespace tobarin::bench
