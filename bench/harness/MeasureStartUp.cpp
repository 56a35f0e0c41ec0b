// Start-up: from the fork of the program to the moment the watching client has seen both the
// launcher and the greeting balloon mapped. The floor program runs the same way, with and without
// its text, in rounds of one run of each program, each run on a fresh server. The order within a
// round turns from round to round, so that each program follows each other one equally often.
#include <array>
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

// The median over the rounds of one program's run divided by another's in the same round: the
// rounds' neighbouring runs meet the same state of the machine, which medians taken apart do not.
std::optional<double> pairedRatio(const std::vector<double>& a, const std::vector<double>& b) {
    std::vector<double> ratios;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (b[i] > 0) ratios.push_back(a[i] / b[i]);
    return median(ratios);
}

}  // namespace

void measureStartUp(const Options& o, Report& report) {
    std::vector<double> game, floor, floorText;
    std::string gameWhy, floorWhy, textWhy;
    bool gameWorks = !o.game.empty(), floorWorks = true, textWorks = true;
    if (!gameWorks) gameWhy = "no game executable given";
    struct Program {
        bool& works;
        std::vector<double>& times;
        std::string& why;
        std::string exe, log;
        std::vector<std::string> wrapper, args;
    };
    std::array<Program, 3> programs{
        Program{floorWorks, floor, floorWhy, o.floorWindow, logPath(o, "startup-floor"), {}, {}},
        Program{gameWorks, game, gameWhy, o.game, logPath(o, "startup-game"), o.wrap, {}},
        Program{textWorks, floorText, textWhy, o.floorWindow, logPath(o, "startup-floor-text"), {}, {"--text"}},
    };
    // Round 0 warms the page cache and the font caches for all three and is not counted. A program
    // that fails once is run no more; its figures are then n/a.
    for (int run = 0; run <= o.startUpRuns && (gameWorks || floorWorks); ++run) {
        std::fprintf(stderr, "start-up run %d/%d\r", run, o.startUpRuns);
        for (std::size_t k = 0; k < programs.size(); ++k) {
            Program& p = programs[(k + static_cast<std::size_t>(run)) % programs.size()];
            if (!p.works) continue;
            auto ms = oneRun(o, p.exe, p.log, p.why, p.wrapper, p.args);
            if (!ms) p.works = false;
            else if (run > 0) p.times.push_back(*ms);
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
    char paired[160];
    const auto plain = pairedRatio(game, floor), text = pairedRatio(game, floorText);
    if (plain && text) {
        std::snprintf(paired, sizeof paired,
                      "start-up, median of the rounds' own ratios: %.2fx the floor, %.2fx the floor "
                      "with text",
                      *plain, *text);
        report.note(paired);
    }
}

}  // namespace tobarin::bench
