// The harness's command line.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace tobarin::bench {

struct Options {
    std::string game;         // the tobarin executable; empty or missing: its figures are n/a
    std::string floorWindow;  // bench_floor_window
    // What `bench_kit --compare` wrote: this tree's kit against an earlier build's, repetition by
    // repetition; empty: no kit rows.
    std::string kitResult;
    std::string logDir;  // where the programs' output goes; a temporary folder when empty
    int width = 1920, height = 1080;
    int dpi = 0;                 // Xft.dpi on each server (as a scaled desktop sets it); 0: none, Qt's 96
    int startUpRuns = 30;        // per program, after one warm-up run each
    int setUpAttempts = 5;       // the Wayland row's set-up
    int x11SetUpAttempts = 11;   // the set-up on the X server; --attempts sets both
    double cpuSeconds = 20;      // the tick and idle windows
    std::set<std::string> only;  // measures to run; empty: all ("wayland" only when named)
    // The Wayland session's row, run inside a session that bench/wayland_setup.sh starts: the
    // command that clicks (wl_helper), and bench_portal_shot.
    std::vector<std::string> clickCommand;
    std::string portalShot;
    // A command the game is started under (perf record ..., valgrind ...), for profiling only:
    // the CPU and memory figures are then the wrapper's.
    std::vector<std::string> wrap;

    bool wants(const std::string& measure) const {
        return only.empty() ? measure != "wayland" : only.count(measure) > 0;
    }
};

// Parses argv; prints usage and exits on a malformed line.
Options parseOptions(int argc, char** argv);

}  // namespace tobarin::bench
