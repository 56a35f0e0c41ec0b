// The kit's micro-figures against a build of an earlier commit, taken in the same run: bench/run.sh
// runs this tree's bench_kit and the earlier one's back to back, in several rounds, each writing
// Google Benchmark's JSON. A row holds each build's fastest round; a benchmark the earlier build
// lacks is shown without a floor.
#include <unistd.h>

#include <algorithm>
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

// One bench_kit run: each benchmark's median (CPU ns) in the order the run gave them; empty when
// the file is missing or not bench_kit's JSON (named in a note).
std::vector<std::pair<std::string, double>> readRun(const std::string& path, const std::string& side, Report& report) {
    std::vector<std::pair<std::string, double>> out;
    std::ifstream file(path);
    const nlohmann::json run = file ? nlohmann::json::parse(file, nullptr, /*allow_exceptions=*/false)
                                    : nlohmann::json(nlohmann::json::value_t::discarded);
    if (run.is_discarded() || !run.contains("benchmarks")) {
        report.note("kit: " + side + ": " + path + " is not bench_kit's JSON output; left out");
        return out;
    }
    for (const auto& b : run["benchmarks"])
        if (b.value("run_type", "") == "aggregate" && b.value("aggregate_name", "") == "median")
            out.emplace_back(b.value("run_name", ""), toNs(b.value("cpu_time", 0.0), b.value("time_unit", "ns")));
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
    // Round i ran this tree's kit and the earlier build's back to back: a pair seen under the same
    // state of the machine, which on a shared machine changes by a factor of two between rounds.
    std::vector<std::string> order;
    std::map<std::string, std::vector<std::pair<double, double>>> pairs;  // (this tree, earlier build)
    std::map<std::string, std::vector<double>> alone;
    for (std::size_t i = 0; i < o.kitJson.size(); ++i) {
        const auto now = readRun(o.kitJson[i], "this tree", report);
        std::map<std::string, double> before;
        if (i < o.kitBaseJson.size())
            for (const auto& [name, ns] : readRun(o.kitBaseJson[i], "the earlier build", report)) before[name] = ns;
        for (const auto& [name, ns] : now) {
            if (!alone.count(name)) order.push_back(name);
            alone[name].push_back(ns);
            if (before.count(name)) pairs[name].emplace_back(ns, before[name]);
        }
    }
    if (order.empty()) {
        report.note("kit: n/a: bench_kit reported no medians");
        return;
    }
    for (const std::string& name : order) {
        auto& p = pairs[name];
        if (p.empty()) {
            report.add({"kit: " + name, median(alone[name]), std::nullopt, "ns", Goal::Reference, kRegressionLimit});
            continue;
        }
        // Other work on the machine only ever slows a run down, by up to a factor of two even
        // between two runs a second apart: each build's fastest round is the one least disturbed.
        double fastNow = p.front().first, fastBefore = p.front().second;
        for (const auto& [a, b] : p) {
            fastNow = std::min(fastNow, a);
            fastBefore = std::min(fastBefore, b);
        }
        report.add({"kit: " + name, fastNow, fastBefore, "ns", Goal::RatioAtMost, kRegressionLimit});
        std::sort(p.begin(), p.end(),
                  [](const auto& a, const auto& b) { return a.first / a.second < b.first / b.second; });
        const auto [lo, hi] = std::minmax_element(alone[name].begin(), alone[name].end());
        char buf[256];
        std::snprintf(buf, sizeof buf, "kit: %s: this tree %.1f-%.1f ns over %zu runs; ratio per round %.2fx-%.2fx",
                      name.c_str(), *lo, *hi, alone[name].size(), p.front().first / p.front().second,
                      p.back().first / p.back().second);
        report.note(buf);
    }
    if (pairs.empty() || pairs.begin()->second.empty())
        report.note("kit: no earlier build to compare with (" +
                    (o.kitBaseName.empty() ? std::string("none given") : o.kitBaseName) + "): shown without a floor");
    else
        report.note("kit: the floor of a kit row is the same benchmark built from " + o.kitBaseName +
                    ", run right before or after this tree's, benchmark by benchmark, in each of " +
                    std::to_string(pairs.begin()->second.size()) +
                    " rounds; each row shows each build's fastest round (the median of 3 repetitions)");
}

}  // namespace tobarin::bench
