// The kit's micro-figures: bench_kit's JSON output (medians of its repetitions), each held
// against the figure recorded for it in the baseline file when that was taken on a machine with
// the same CPU model and core count; on any other machine they are shown for reference only.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "Measures.h"

namespace tobarin::bench {

namespace {

constexpr double kRegressionLimit = 1.3;

double toNs(double value, const std::string& unit) {
    if (unit == "us") return value * 1e3;
    if (unit == "ms") return value * 1e6;
    if (unit == "s") return value * 1e9;
    return value;
}

}  // namespace

std::string machineKey() {
    std::ifstream in("/proc/cpuinfo");
    std::string model = "unknown CPU";
    for (std::string line; std::getline(in, line);)
        if (line.rfind("model name", 0) == 0) {
            model = line.substr(line.find(':') + 2);
            break;
        }
    return model + ", " + std::to_string(sysconf(_SC_NPROCESSORS_ONLN)) + " cores";
}

void addKitRows(const Options& o, Report& report) {
    if (o.kitJson.empty()) return;
    std::ifstream file(o.kitJson);
    if (!file) {
        report.note("kit: n/a: no output of bench_kit at " + o.kitJson);
        return;
    }
    const nlohmann::json out = nlohmann::json::parse(file, nullptr, /*allow_exceptions=*/false);
    if (out.is_discarded() || !out.contains("benchmarks")) {
        report.note("kit: n/a: " + o.kitJson + " is not bench_kit's JSON output");
        return;
    }
    // Baseline: "machine: <key>" then "<name> <ns>" lines; '#' starts a comment.
    std::map<std::string, double> baseline;
    std::string baselineMachine;
    if (!o.kitBaseline.empty()) {
        std::ifstream in(o.kitBaseline);
        for (std::string line; std::getline(in, line);) {
            if (line.empty() || line[0] == '#') continue;
            if (line.rfind("machine: ", 0) == 0) baselineMachine = line.substr(9);
            else {
                std::istringstream fields(line);
                std::string name;
                double ns = 0;
                if (fields >> name >> ns) baseline[name] = ns;
            }
        }
    }
    const bool comparable = !baseline.empty() && baselineMachine == machineKey();
    std::ostringstream record;
    record << "# bench_kit medians (CPU time, ns), recorded by TOBARIN_BENCH_RECORD=1 bench/run.sh\n"
           << "machine: " << machineKey() << "\n";
    int rows = 0;
    for (const auto& run : out["benchmarks"]) {
        if (run.value("run_type", "") != "aggregate" || run.value("aggregate_name", "") != "median") continue;
        const std::string name = run.value("run_name", "");
        const double ns = toNs(run.value("cpu_time", 0.0), run.value("time_unit", "ns"));
        std::optional<double> floor;
        if (comparable && baseline.count(name)) floor = baseline[name];
        report.add({"kit: " + name, ns, floor, "ns", floor ? Goal::RatioAtMost : Goal::Reference, kRegressionLimit});
        char figure[32];
        std::snprintf(figure, sizeof figure, "%.1f", ns);
        record << name << " " << figure << "\n";
        ++rows;
    }
    if (!o.kitRecord.empty() && rows > 0) {
        std::ofstream(o.kitRecord) << record.str();
        report.note("kit: this run's figures recorded as the baseline in " + o.kitRecord);
    }
    if (rows == 0) report.note("kit: n/a: bench_kit reported no medians");
    else if (comparable) report.note("kit: the floor of a kit row is its recorded baseline (bench/kit_baseline.txt, same machine)");
    else if (!baseline.empty())
        report.note("kit: recorded baseline is from \"" + baselineMachine + "\", this is \"" + machineKey() + "\": shown without a floor");
}

}  // namespace tobarin::bench
