// Start-up: from the fork of the program to the moment the watching client has seen both the
// launcher and the greeting balloon mapped. The floor program runs the same way, alternating with
// the game run by run, each run on a fresh server.
#include <cstdio>
#include <vector>

#include "GameDriver.h"
#include "Measures.h"
#include "Stage.h"
#include "Stats.h"

namespace tobarin::bench {

namespace {

constexpr double kTimeoutMs = 15000;

// One run; the milliseconds to both windows, or nothing (with why).
std::optional<double> oneRun(const Options& o, const std::string& exe, const std::string& log, std::string& why,
                             const std::vector<std::string>& wrapper = {}, const std::vector<std::string>& args = {}) {
    Stage stage;
    if (!stage.open(o.width, o.height, o.dpi, exe, log, false, why, wrapper, args)) return std::nullopt;
    GameDriver driver(stage.watch, stage.input);
    const auto shown = driver.waitGreeting(kTimeoutMs);
    if (!shown) {
        why = stage.child.alive() ? "the two windows did not appear within 15 s"
                                  : "the program ended before its windows appeared";
        return std::nullopt;
    }
    return *shown - *stage.startedAt;
}

std::string range(const std::vector<double>& v) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%.1f-%.1f ms over %zu runs", minimum(v).value_or(0), maximum(v).value_or(0),
                  v.size());
    return buf;
}

}  // namespace

void measureStartUp(const Options& o, Report& report) {
    std::vector<double> game, floor, floorText;
    std::string gameWhy, floorWhy, textWhy;
    bool gameWorks = !o.game.empty(), floorWorks = true, textWorks = true;
    if (!gameWorks) gameWhy = "no game executable given";
    // Run 0 warms the page cache and the font caches for both and is not counted.
    for (int run = 0; run <= o.startUpRuns && (gameWorks || floorWorks); ++run) {
        std::fprintf(stderr, "start-up run %d/%d\r", run, o.startUpRuns);
        if (floorWorks) {
            auto ms = oneRun(o, o.floorWindow, logPath(o, "startup-floor"), floorWhy);
            if (!ms) floorWorks = false;
            else if (run > 0) floor.push_back(*ms);
        }
        if (gameWorks) {
            auto ms = oneRun(o, o.game, logPath(o, "startup-game"), gameWhy, o.wrap);
            if (!ms) gameWorks = false;
            else if (run > 0) game.push_back(*ms);
        }
        if (textWorks) {
            auto ms = oneRun(o, o.floorWindow, logPath(o, "startup-floor-text"), textWhy, {}, {"--text"});
            if (!ms) textWorks = false;
            else if (run > 0) floorText.push_back(*ms);
        }
    }
    std::fputs("\n", stderr);
    if (!gameWorks) game.clear();
    if (!floorWorks) floor.clear();
    if (!textWorks) floorText.clear();
    report.add({"start-up: launch to ring + balloon mapped (median of " + std::to_string(o.startUpRuns) + ")",
                median(game), median(floor), "ms", Goal::RatioAtMost, 1.15});
    // The greeting's text needs the font machinery, which no program that shows it can skip.
    report.add({"  against the floor with the greeting's text drawn", median(game), median(floorText), "ms",
                Goal::RatioAtMost, 1.05});
    if (!game.empty()) report.note("start-up, game: " + range(game));
    else report.note("start-up, game: n/a: " + gameWhy);
    if (!floor.empty()) report.note("start-up, floor (bench_floor_window): " + range(floor));
    else report.note("start-up, floor: n/a: " + floorWhy);
    if (!floorText.empty()) report.note("start-up, floor with text (bench_floor_window --text): " + range(floorText));
}

}  // namespace tobarin::bench
