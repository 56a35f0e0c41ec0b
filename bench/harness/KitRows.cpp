// The kit's micro-figures against a build of an earlier commit, taken in the same run: bench/run.sh
// runs this tree's bench_kit and the earlier one's in turn, several times, each writing Google
// Benchmark's JSON. A row's figure is the median over this tree's runs of each run's median, its
// floor the same for the earlier build; a benchmark the earlier build lacks is shown without one.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Measures.h"
#include "Stats.h"

namespace tobarin::bench {

namespace {

constexpr double kRegressionLimit = 1.1;

double toNs(double value, const std::string& unit) {
    if (unit == "us") return value * 1e3;
    if (unit == "ms") return value * 1e6;
    if (unit == "s") return value * 1e9;
    return value;
}

struct KitRuns {
    std::vector<std::string> order;                     // benchmarks in the order of the first run
    std::map<std::string, std::vector<double>> medians;  // one median (CPU ns) per run
    int runs = 0;
};

// Reads each file's medians; a file that is missing or not bench_kit's JSON is named in a note.
KitRuns readRuns(const std::vector<std::string>& files, const std::string& side, Report& report) {
    KitRuns out;
    for (const std::string& path : files) {
        std::ifstream file(path);
        const nlohmann::json run = file ? nlohmann::json::parse(file, nullptr, /*allow_exceptions=*/false)
                                        : nlohmann::json(nlohmann::json::value_t::discarded);
        if (run.is_discarded() || !run.contains("benchmarks")) {
            report.note("kit: " + side + ": " + path + " is not bench_kit's JSON output; left out");
            continue;
        }
        for (const auto& b : run["benchmarks"]) {
            if (b.value("run_type", "") != "aggregate" || b.value("aggregate_name", "") != "median") continue;
            const std::string name = b.value("run_name", "");
            if (!out.medians.count(name)) out.order.push_back(name);
            out.medians[name].push_back(toNs(b.value("cpu_time", 0.0), b.value("time_unit", "ns")));
        }
        ++out.runs;
    }
    return out;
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
    const KitRuns now = readRuns(o.kitJson, "this tree", report);
    const KitRuns before = readRuns(o.kitBaseJson, "the earlier build", report);
    if (now.order.empty()) {
        report.note("kit: n/a: bench_kit reported no medians");
        return;
    }
    for (const std::string& name : now.order) {
        std::optional<double> floor;
        if (auto it = before.medians.find(name); it != before.medians.end()) floor = median(it->second);
        report.add({"kit: " + name, median(now.medians.at(name)), floor, "ns",
                    floor ? Goal::RatioAtMost : Goal::Reference, kRegressionLimit});
        const auto [lo, hi] = std::minmax_element(now.medians.at(name).begin(), now.medians.at(name).end());
        char buf[256];
        std::snprintf(buf, sizeof buf, "kit: %s: this tree %.1f-%.1f ns", name.c_str(), *lo, *hi);
        std::string line = buf;
        if (floor) {
            const auto& b = before.medians.at(name);
            const auto [blo, bhi] = std::minmax_element(b.begin(), b.end());
            std::snprintf(buf, sizeof buf, ", the earlier build %.1f-%.1f ns", *blo, *bhi);
            line += buf;
        }
        report.note(line + " (medians of single runs)");
    }
    if (before.runs == 0)
        report.note("kit: no earlier build to compare with (" +
                    (o.kitBaseName.empty() ? std::string("none given") : o.kitBaseName) + "): shown without a floor");
    else
        report.note("kit: the floor of a kit row is the same benchmark built from " + o.kitBaseName + ", " +
                    std::to_string(before.runs) + " runs alternating with this tree's " + std::to_string(now.runs) +
                    " in this run");
}

}  // namespace tobarin::bench
