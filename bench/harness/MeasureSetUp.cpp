// Attempt set-up: from the XTEST click on the ring to the full-screen game screen mapped and
// drawn all over (the snapshot is on screen). Floors, on the same server in the same run: one
// full-screen capture by XShmGetImage and by XGetImage, and one full-screen window mapped and
// filled with the captured picture.
#include <cstdio>
#include <vector>

#include "Floors.h"
#include "GameDriver.h"
#include "Measures.h"
#include "Stage.h"
#include "Stats.h"

namespace tobarin::bench {

namespace {

constexpr int kFloorReps = 10;

std::string screenSize(const Options& o) { return std::to_string(o.width) + "x" + std::to_string(o.height); }

}  // namespace

void measureSetUp(const Options& o, Report& report) {
    std::vector<double> drawn, mapped;
    CaptureFloors floors;
    std::string why;
    bool floorsTaken = false;
    int attempts = 0;

    Stage stage;
    if (o.game.empty()) why = "no game executable given";
    else if (stage.open(o.width, o.height, o.game, logPath(o, "setup-game"), true, why, o.wrap)) {
        GameDriver driver(stage.watch, stage.input);
        if (!driver.waitGreeting(15000)) why = "the game did not show its launcher and greeting";
        else {
            stage.watch.pump(500);
            floorsTaken = measureCaptureFloors(stage.input.display(), kFloorReps, floors, why);
            stage.watch.pump(300);
            for (; attempts < o.setUpAttempts; ++attempts) {
                std::fprintf(stderr, "set-up attempt %d/%d\r", attempts + 1, o.setUpAttempts);
                auto t = driver.startAttempt(why);
                if (!t) break;
                mapped.push_back(t->mappedAt - t->clickAt);
                if (t->paintedAt) drawn.push_back(*t->paintedAt - t->clickAt);
                else report.note("set-up: attempt " + std::to_string(attempts + 1) + ": the game screen was never drawn all over");
                if (!driver.strikeAndPlayAgain(why)) {
                    ++attempts;
                    break;
                }
                stage.watch.pump(300);
            }
            std::fputs("\n", stderr);
        }
    }
    // Without floors there is no ratio; without the screen drawn there is no figure.
    std::optional<double> floor;
    if (auto shm = median(floors.shmMs), map = median(floors.mapMs); shm && map) floor = *shm + *map;
    report.add({"attempt set-up: click to full-screen snapshot on screen (median of " + std::to_string(drawn.size()) + ")",
                median(drawn), floor, "ms", Goal::RatioAtMost, 1.5});
    report.add({"  game: click to full-screen window mapped", median(mapped), std::nullopt, "ms", Goal::Reference, 0});
    report.add({"  floor: XShmGetImage " + screenSize(o), median(floors.shmMs), std::nullopt, "ms", Goal::Reference, 0});
    report.add({"  floor: XGetImage " + screenSize(o), median(floors.getImageMs), std::nullopt, "ms", Goal::Reference, 0});
    report.add({"  floor: map a full-screen window + XShmPutImage", median(floors.mapMs), std::nullopt, "ms", Goal::Reference, 0});
    if (!why.empty() && (drawn.size() < static_cast<std::size_t>(o.setUpAttempts) || !floorsTaken))
        report.note("set-up: " + std::string(drawn.empty() ? "n/a: " : "") + why);
    if (!drawn.empty()) {
        char buf[128];
        std::snprintf(buf, sizeof buf, "set-up: click to drawn %.1f-%.1f ms over %zu attempts", minimum(drawn).value_or(0),
                      maximum(drawn).value_or(0), drawn.size());
        report.note(buf);
    }
}

}  // namespace tobarin::bench
