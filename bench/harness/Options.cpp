/*
 * Reads argv from left to right into an Options that starts with the struct's defaults, so a flag
 * that is left out keeps its default. A flag that is unknown or lacks its value, a malformed
 * screen size, or a failed check at the end goes to usage, which exits with status 2 and never
 * returns to the caller.
 */
#include "Options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace tobarin::bench {

namespace {

[[noreturn]] void usage(const char* self) {
    std::fprintf(stderr,
                 "usage: %s --floor PATH [--game PATH] [--kit-result PATH]\n"
                 "          [--runs N] [--attempts N] [--seconds S] [--screen WxH] [--dpi N]\n"
                 "          [--logs DIR] [--only startup,setup,tick,idle,memory,wayland,kit] [--wrap \"CMD ARGS\"]\n"
                 "          [--click-command \"CMD ARGS\"] [--portal-shot PATH]\n",
                 self);
    std::exit(2);
}

}  // namespace

Options parseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Moves i on to the value, so the loop's own ++i then lands on the next flag. Each branch
        // must call it exactly once: with "--runs 10" a second call would swallow the flag after
        // 10.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) usage(argv[0]);
            return argv[++i];
        };
        if (arg == "--game") o.game = value();
        else if (arg == "--floor") o.floorWindow = value();
        else if (arg == "--kit-result") o.kitResult = value();
        else if (arg == "--logs") o.logDir = value();
        else if (arg == "--runs") o.startUpRuns = std::atoi(value().c_str());
        else if (arg == "--attempts") o.setUpAttempts = o.x11SetUpAttempts = std::atoi(value().c_str());
        else if (arg == "--seconds") o.cpuSeconds = std::atof(value().c_str());
        else if (arg == "--dpi") o.dpi = std::atoi(value().c_str());
        else if (arg == "--screen") {
            if (std::sscanf(value().c_str(), "%dx%d", &o.width, &o.height) != 2) usage(argv[0]);
        } else if (arg == "--only") {
            std::stringstream list(value());
            for (std::string m; std::getline(list, m, ',');) o.only.insert(m);
        } else if (arg == "--click-command") {
            std::stringstream words(value());
            // Splits at white space only; quotes mean nothing here, so no single argument can hold
            // a space.
            for (std::string w; words >> w;) o.clickCommand.push_back(w);
        } else if (arg == "--portal-shot") {
            o.portalShot = value();
        } else if (arg == "--wrap") {
            std::stringstream words(value());
            for (std::string w; words >> w;) o.wrap.push_back(w);
        } else usage(argv[0]);
    }
    // atoi and atof give 0 for text that does not start with a number, so the lower bounds on
    // runs, attempts and seconds also turn away a mistyped count.
    if (o.floorWindow.empty() || o.startUpRuns < 1 || o.setUpAttempts < 1 || o.cpuSeconds <= 0 || o.width < 64 ||
        o.height < 64 || o.dpi < 0 || o.dpi > 960)
        usage(argv[0]);
    return o;
}

}  // namespace tobarin::bench
