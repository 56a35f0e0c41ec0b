// bench_harness: starts fresh Xvfb servers, runs the game and the floor program on them, and
// prints the table of figures, floors and ratios. It never fails a build: a figure it cannot
// take is printed as n/a with the reason.
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "Measures.h"
#include "Options.h"
#include "Table.h"

namespace tobarin::bench {

std::string logPath(const Options& o, const std::string& name) {
    static std::map<std::string, int> runs;
    return o.logDir + "/" + name + "-" + std::to_string(++runs[name]) + ".log";
}

}  // namespace tobarin::bench

int main(int argc, char** argv) {
    using namespace tobarin::bench;
    Options o = parseOptions(argc, argv);
    std::error_code ec;
    if (o.logDir.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path(ec) / "tobarin-bench-logs.XXXXXX").string();
        if (mkdtemp(pattern.data())) o.logDir = pattern;
    } else {
        std::filesystem::create_directories(o.logDir, ec);
    }
    if (!o.game.empty() && !std::filesystem::is_regular_file(o.game, ec)) {
        std::fprintf(stderr, "bench_harness: %s does not exist; its figures will be n/a\n", o.game.c_str());
        o.game.clear();
    }

    Report report;
    if (o.wants("startup")) measureStartUp(o, report);
    if (o.wants("setup")) measureSetUp(o, report);
    if (o.wants("tick")) measureTick(o, report);
    if (o.wants("idle")) measureIdle(o, report);
    if (o.wants("memory")) measureMemory(o, report);
    if (o.wants("wayland")) measureWaylandSetUp(o, report);
    addKitRows(o, report);
    const bool session = o.only.size() == 1 && o.wants("wayland");
    report.note("machine: " + machineKey() + "; " +
                (session ? std::string("in the Wayland session's XWayland")
                         : "screen " + std::to_string(o.width) + "x" + std::to_string(o.height) + "x24 on Xvfb" +
                               (o.dpi > 0 ? ", Xft.dpi " + std::to_string(o.dpi) : std::string())) +
                "; programs' output in " + o.logDir);
    report.print(stdout);
    return 0;
}
