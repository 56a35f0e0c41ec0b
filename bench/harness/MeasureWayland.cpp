// The set-up in a Wayland session (bench/wayland_setup.sh starts a headless sway with XWayland and
// the desktop portal, and this measure inside it): from the click on the ring to the game screen
// painted with the portal's picture, against the portal's Screenshot call alone, made by
// bench_portal_shot on the same session, one call before each attempt. The click goes through
// the compositor (the click command, which takes its time to connect and move before it presses),
// so the figure runs from the press's arrival in the game to its paint of the game screen, both
// from the game's own trace.
#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "Child.h"
#include "Clock.h"
#include "GameDriver.h"
#include "Measures.h"
#include "SetUpTrace.h"
#include "Spawn.h"
#include "Stats.h"

namespace tobarin::bench {

namespace {

constexpr double kLimit = 1.15;
const char* const kPainted = "game screen: painted";
const char* const kPressRead = "press: read from the server (XInput 2)";

// One Screenshot call by bench_portal_shot: its milliseconds, or nothing; and those of reading
// the picture's file.
std::optional<double> portalShot(const Options& o, std::string& why, double* loadMs = nullptr) {
    const std::string out = o.logDir + "/portal-shot.out";
    xharness::SpawnRequest request;
    request.program = o.portalShot;
    request.args = {"1"};
    request.stdoutPath = out;
    request.stderrPath = o.logDir + "/portal-shot.log";
    request.appendOutput = true;
    std::ifstream before(out, std::ios::ate);
    const std::streamoff start = before ? static_cast<std::streamoff>(before.tellg()) : 0;
    const int pid = xharness::spawnProcess(request, why);
    if (pid < 0) return std::nullopt;
    if (xharness::waitForChild(pid, 20000) != 0) {
        why = "bench_portal_shot failed (see " + request.stderrPath + ")";
        return std::nullopt;
    }
    std::ifstream in(out);
    in.seekg(start);
    double ms = 0, load = 0;
    if (!(in >> ms >> load)) {
        why = "bench_portal_shot printed no time";
        return std::nullopt;
    }
    if (loadMs) *loadMs = load;
    return ms;
}

// How long the click command itself runs (connect, make a pointer, move, round trip) without a
// press: part of every clicked figure, though the press itself lands near its end.
std::optional<double> clickToolRun(const Options& o, int x, int y) {
    xharness::SpawnRequest request;
    request.program = o.clickCommand.front();
    request.args.assign(o.clickCommand.begin() + 1, o.clickCommand.end());
    request.args.insert(request.args.end(), {"move", std::to_string(x), std::to_string(y)});
    std::string why;
    const double t0 = nowMs();
    const int pid = xharness::spawnProcess(request, why);
    if (pid < 0 || xharness::waitForChild(pid, 5000) != 0) return std::nullopt;
    return nowMs() - t0;
}

}  // namespace

void measureWaylandSetUp(const Options& o, Report& report) {
    const char* display = std::getenv("DISPLAY");
    std::string why;
    std::vector<double> painted, mapped, portal, load, tool;
    if (o.game.empty()) why = "no game executable given";
    else if (!display || o.clickCommand.empty() || o.portalShot.empty())
        why = "not inside a Wayland session (run bench/wayland_setup.sh)";

    xharness::ProgramCopy sandbox;
    Child child;
    WindowWatch watch;
    XInput input;
    const std::string log = logPath(o, "wayland-game");
    SetUpTrace trace(log);
    if (why.empty() && sandbox.create(o.game, "tobarin-bench.", why) && watch.connect(display, why) &&
        input.open(display, why)) {
        input.useClickCommand(o.clickCommand);
        input.sync();
        watch.pump(0);
        // The first call starts what the portal needs; it is not counted.
        portalShot(o, why);
        why.clear();
        setenv("TOBARIN_TRACE", "1", 1);
        // The game's runtime folder is the sandbox's; the session's Wayland display is named by
        // its whole path, so that the game reaches the compositor as a player's game does.
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (wayland && *wayland)
            child.environment["WAYLAND_DISPLAY"] =
                wayland[0] == '/' || !runtime ? std::string(wayland) : std::string(runtime) + "/" + wayland;
        const bool started = child.start(sandbox, display, log, why).has_value();
        unsetenv("TOBARIN_TRACE");
        GameDriver driver(watch, input);
        driver.waitForDrawing = false;
        driver.answerWithPointer = true;
        if (started && !driver.waitGreeting(20000)) why = "the game did not show its launcher and greeting";
        else if (started) {
            watch.pump(500);
            for (int i = 0; i < o.setUpAttempts; ++i) {
                std::fprintf(stderr, "wayland set-up attempt %d/%d\r", i + 1, o.setUpAttempts);
                double loadMs = 0;
                const auto shot = portalShot(o, why, &loadMs);
                if (!shot) break;
                portal.push_back(*shot);
                if (loadMs >= 0) load.push_back(loadMs);
                if (const TopWindow* ring = driver.find(Role::Launcher)) {
                    const auto [x, y] = GameDriver::ringSpot(*ring, watch.screenHeight());
                    if (auto run = clickToolRun(o, x, y)) tool.push_back(*run);
                }
                watch.pump(200);
                trace.skipToEnd();
                auto t = driver.startAttempt(why);
                if (!t) break;
                // The paint comes after the map; its line may still be on its way into the log.
                for (int wait = 0; wait < 100 && !trace.written(kPainted); ++wait) watch.pump(20);
                trace.takeAttempt(
                    t->clickAt, nowMs(),
                    {{"harness: click command started", t->clickAt}, {"harness: game screen's map read", t->mappedAt}});
                const std::optional<double> paint = trace.lastAttemptStep(kPainted);
                const std::optional<double> press = trace.lastAttemptStep(kPressRead);
                if (paint && press) {
                    painted.push_back(*paint - *press);
                    mapped.push_back(t->mappedAt - t->clickAt - *press);
                } else
                    report.note("wayland: attempt " + std::to_string(i + 1) + ": no trace of the game screen's paint");
                if (!driver.strikeAndPlayAgain(why)) break;
                watch.pump(300);
            }
            std::fputs("\n", stderr);
        }
    }
    report.add({"Wayland set-up: press read to game screen painted (median of " + std::to_string(painted.size()) + ")",
                median(painted), median(portal), "ms", Goal::RatioAtMost, kLimit});
    report.add(
        {"  game: press read to full-screen window mapped", median(mapped), std::nullopt, "ms", Goal::Reference, 0});
    report.add({"  floor: the portal's Screenshot call (bench_portal_shot)", median(portal), std::nullopt, "ms",
                Goal::Reference, 0});
    report.add({"  the portal's picture read from its file (QImage), after the call", median(load), std::nullopt, "ms",
                Goal::Reference, 0});
    report.add({"  the click command's own run (wl_helper move, no press)", median(tool), std::nullopt, "ms",
                Goal::Reference, 0});
    if (!why.empty()) report.note("wayland: " + std::string(painted.empty() ? "n/a: " : "") + why);
    char buf[200];
    if (!painted.empty() && !portal.empty()) {
        std::snprintf(buf, sizeof buf, "wayland: press to painted %.1f-%.1f ms, the portal's call %.1f-%.1f ms",
                      minimum(painted).value_or(0), maximum(painted).value_or(0), minimum(portal).value_or(0),
                      maximum(portal).value_or(0));
        report.note(buf);
    }
    const std::vector<std::string> steps = trace.summary();
    if (!steps.empty()) {
        report.note("wayland set-up, step by step (median ms from the start of the click command):");
        for (const std::string& step : steps) report.note("    " + step);
    }
}

}  // namespace tobarin::bench
