// CPU time of the game over a window of time, read from /proc: while an attempt runs with the
// pointer still (per 100 ms tick, against one pointer walk done by the harness), and between
// attempts with the ring and the greeting on screen (where nothing should run at all).
#include <cstdio>

#include "Clock.h"
#include "Floors.h"
#include "GameDriver.h"
#include "Measures.h"
#include "ProcStats.h"
#include "Stage.h"

namespace tobarin::bench {

namespace {

struct CpuWindow {
    double seconds = 0;
    double cpuNs = 0;      // schedstat, live threads
    double tickCpuNs = 0;  // utime + stime, clock-tick resolution, whole process
    double wakeups = 0;
};

// Reads the counters, waits `seconds` while reading the watch's events, reads them again.
std::optional<CpuWindow> observe(Stage& stage, double seconds, std::string& why) {
    const pid_t pid = stage.child.pid();
    auto c0 = cpuNs(pid), k0 = cpuTicksNs(pid), w0 = wakeups(pid);
    const double t0 = nowMs();
    while (nowMs() - t0 < seconds * 1e3) stage.watch.pump(seconds * 1e3 - (nowMs() - t0));
    const double t1 = nowMs();
    auto c1 = cpuNs(pid), k1 = cpuTicksNs(pid), w1 = wakeups(pid);
    if (!c0 || !c1 || !k0 || !k1 || !w0 || !w1 || !stage.child.alive()) {
        why = "the game ended during the measurement";
        return std::nullopt;
    }
    return CpuWindow{(t1 - t0) / 1e3, *c1 - *c0, *k1 - *k0, *w1 - *w0};
}

std::string seconds(double s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g s", s);
    return buf;
}

}  // namespace

void measureTick(const Options& o, Report& report) {
    // The floor's walks and the game's window of time alternate in rounds, so that both sides
    // meet the machine in the same states; the game ticks all along.
    constexpr int kRounds = 4;
    constexpr int kPacedWalksPerRound = 50;
    std::optional<double> perTickUs, floorUs, walkUs, warmUs;
    std::string why;
    Stage stage;
    if (o.game.empty()) why = "no game executable given";
    else if (stage.open(o.width, o.height, o.dpi, o.game, logPath(o, "tick-game"), false, why, o.wrap)) {
        GameDriver driver(stage.watch, stage.input);
        if (!driver.waitGreeting(15000)) why = "the game did not show its launcher and greeting";
        else if (stage.watch.pump(500), driver.startAttempt(why)) {
            driver.pointAtEmptySpot();
            stage.watch.pump(500);
            // The floor is a walk as a tick makes it, once after 100 ms of sleep, with the wake-up
            // from that sleep: the game's figure counts its timer's wake-ups too, and no program
            // that walks every 100 ms can skip them. The walk alone and back-to-back walks with
            // warm caches are shown beside it.
            const DescentFloor warm = measureDescent(stage.input.display(), 2000);
            warmUs = warm.cpuUs;
            DescentFloor walk;
            double walkCpuUs = 0, cycleCpuUs = 0, walkWallUs = 0;
            CpuWindow game;
            std::fprintf(stderr, "tick: watching the game for %s in %d rounds\n", seconds(o.cpuSeconds).c_str(),
                         kRounds);
            bool watched = true;
            int rounds = 0;
            while (rounds < kRounds && watched) {
                walk = measureDescent(stage.input.display(), kPacedWalksPerRound, 100);
                walkCpuUs += walk.cpuUs;
                cycleCpuUs += walk.cycleCpuUs;
                walkWallUs += walk.wallUs;
                ++rounds;
                const auto w = observe(stage, o.cpuSeconds / kRounds, why);
                watched = w.has_value();
                if (!w) break;
                game.seconds += w->seconds;
                game.cpuNs += w->cpuNs;
                game.tickCpuNs += w->tickCpuNs;
                game.wakeups += w->wakeups;
            }
            floorUs = cycleCpuUs / rounds;
            walkUs = walkCpuUs / rounds;
            char buf[320];
            std::snprintf(
                buf, sizeof buf,
                "tick floor: one pointer walk = %d X requests; paced at 100 ms (%d x %d walks) %.1f us CPU with "
                "the wake-up, %.1f us CPU and %.1f us wall for the walk alone; back to back %.1f us CPU, %.1f us "
                "wall; it ended at 0x%lx, the game screen is 0x%x",
                walk.requests, rounds, kPacedWalksPerRound, *floorUs, *walkUs, walkWallUs / rounds, warm.cpuUs,
                warm.wallUs, walk.found, driver.gameScreen());
            report.note(buf);
            if (watched) {
                const auto screen = stage.watch.windows().find(driver.gameScreen());
                if (screen == stage.watch.windows().end() || !screen->second.mapped) {
                    why = "the attempt ended during the measurement";
                } else {
                    const double ticks = game.seconds * 1e3 / 100;
                    perTickUs = game.cpuNs / 1e3 / ticks;
                    std::snprintf(
                        buf, sizeof buf,
                        "tick: %.0f ticks in %.1f s, %.2f ms CPU (utime+stime %.0f ms), %.2f wake-ups per tick", ticks,
                        game.seconds, game.cpuNs / 1e6, game.tickCpuNs / 1e6, game.wakeups / ticks);
                    report.note(buf);
                }
            }
        }
    }
    report.add({"tick: CPU per 100 ms tick, attempt running, pointer still (" + seconds(o.cpuSeconds) + ")", perTickUs,
                floorUs, "us", Goal::RatioAtMost, 1.6});
    report.add({"  floor: one pointer walk after each 100 ms of sleep, the wake-up included", floorUs, std::nullopt,
                "us", Goal::Reference, 0});
    report.add({"  floor: the walk alone, once per 100 ms", walkUs, std::nullopt, "us", Goal::Reference, 0});
    report.add({"  floor: one pointer walk, back to back", warmUs, std::nullopt, "us", Goal::Reference, 0});
    if (!perTickUs) report.note("tick: n/a: " + why);
}

void measureIdle(const Options& o, Report& report) {
    std::optional<double> idleMs;
    std::string why, when = "after one attempt";
    Stage stage;
    if (o.game.empty()) why = "no game executable given";
    else if (stage.open(o.width, o.height, o.dpi, o.game, logPath(o, "idle-game"), false, why, o.wrap)) {
        GameDriver driver(stage.watch, stage.input);
        if (!driver.waitGreeting(15000)) why = "the game did not show its launcher and greeting";
        else {
            stage.watch.pump(500);
            // Between attempts: after one has come and gone, so that anything it left running counts.
            std::string attemptWhy;
            if (!driver.startAttempt(attemptWhy) || !driver.strikeAndPlayAgain(attemptWhy)) {
                when = "at start (the attempt before it failed: " + attemptWhy + ")";
                if (!driver.waitGreeting(5000)) why = "no greeting on screen: " + attemptWhy;
            }
            if (why.empty()) {
                stage.watch.pump(1000);
                std::fprintf(stderr, "idle: watching the game for %s\n", seconds(o.cpuSeconds).c_str());
                if (auto w = observe(stage, o.cpuSeconds, why)) {
                    idleMs = w->cpuNs / 1e6;
                    char buf[200];
                    std::snprintf(buf, sizeof buf, "idle: %.3f ms CPU in %.1f s %s, %.0f wake-ups", w->cpuNs / 1e6,
                                  w->seconds, when.c_str(), w->wakeups);
                    report.note(buf);
                }
            }
        }
    }
    report.add({"idle: CPU over " + seconds(o.cpuSeconds) + " between attempts", idleMs, std::nullopt, "ms",
                Goal::FigureBelow, 1});
    if (!idleMs) report.note("idle: n/a: " + why);
}

}  // namespace tobarin::bench
