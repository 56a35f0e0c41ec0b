// The kit's micro-figures against a build of an earlier commit, taken in the same run:
// `bench_kit --compare` (bench/kit/Compare.h) runs this tree's benchmarks and the same benchmark
// code built against the earlier kit, repetition by repetition on one core, in several sessions
// of fresh processes, and writes every repetition's CPU time. A row holds, for each build, the
// median over the sessions of each session's fastest repetition; a benchmark the earlier build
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

// One side of one benchmark: per session, its fastest repetition (CPU ns per iteration) and its
// fewest instructions per iteration (when counted).
struct Side {
    std::map<int, double> fastest, instructions;
};

Side readSide(const nlohmann::json& samples, double iterations) {
    Side side;
    for (const auto& s : samples) {
        if (!s.is_array() || s.size() < 4 || s[0].get<double>() < 0) continue;
        const int session = s[3].get<int>();
        const double ns = s[0].get<double>() / iterations;
        if (!side.fastest.count(session) || ns < side.fastest[session]) side.fastest[session] = ns;
        const double instructions = s[2].get<double>() / iterations;
        if (s[2].get<double>() > 0 && (!side.instructions.count(session) || instructions < side.instructions[session]))
            side.instructions[session] = instructions;
    }
    return side;
}

std::vector<double> values(const std::map<int, double>& m) {
    std::vector<double> v;
    for (const auto& [session, value] : m) v.push_back(value);
    return v;
}

std::string format(const char* pattern, double a, double b = 0, double c = 0, double d = 0) {
    char buf[160];
    std::snprintf(buf, sizeof buf, pattern, a, b, c, d);
    return buf;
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
    if (o.kitResult.empty()) return;
    std::ifstream file(o.kitResult);
    const nlohmann::json run = file ? nlohmann::json::parse(file, nullptr, /*allow_exceptions=*/false)
                                    : nlohmann::json(nlohmann::json::value_t::discarded);
    if (run.is_discarded() || !run.contains("benchmarks") || !run["benchmarks"].is_array()) {
        report.note("kit: n/a: " + o.kitResult + " is not what bench_kit --compare writes");
        return;
    }
    const std::string against = run.value("against", "");
    bool compared = false;
    for (const auto& b : run["benchmarks"]) {
        const std::string name = b.value("name", "?");
        const double iterations = std::max(1.0, b.value("iterations", 1.0));
        const Side mine = readSide(b.value("this", nlohmann::json::array()), iterations);
        const Side theirs = readSide(b.value("base", nlohmann::json::array()), iterations);
        const std::optional<double> figure = median(values(mine.fastest));
        const std::optional<double> floor = median(values(theirs.fastest));
        if (!figure) continue;
        if (!floor) {
            report.add({"kit: " + name, figure, std::nullopt, "ns", Goal::Reference, kRegressionLimit});
            continue;
        }
        compared = true;
        report.add({"kit: " + name, figure, floor, "ns", Goal::RatioAtMost, kRegressionLimit});
        // How far one session alone would have moved the ratio.
        std::vector<double> perSession;
        for (const auto& [session, ns] : mine.fastest)
            if (theirs.fastest.count(session)) perSession.push_back(ns / theirs.fastest.at(session));
        std::string line =
            "kit: " + name + ": " + std::to_string(static_cast<long long>(iterations)) +
            " iterations a repetition; fastest of all " +
            format("%.1f ns against %.1f ns (%.3fx)", *minimum(values(mine.fastest)), *minimum(values(theirs.fastest)),
                   *minimum(values(mine.fastest)) / *minimum(values(theirs.fastest))) +
            format("; ratio per session %.3fx-%.3fx", *minimum(perSession), *maximum(perSession));
        const std::optional<double> instructions = median(values(mine.instructions));
        const std::optional<double> baseInstructions = median(values(theirs.instructions));
        if (instructions && baseInstructions)
            line += format("; instructions per iteration %.0f against %.0f (%.3fx)", *instructions, *baseInstructions,
                           *instructions / *baseInstructions);
        report.note(line);
    }
    const std::string counted = run.value("instructions", "");
    if (counted.rfind("yes", 0) != 0)
        report.note("kit: instructions not counted: " +
                    (counted.empty() ? std::string("no answer") : counted.substr(3)) + " (CPU time only)");
    const std::string sessions = std::to_string(run.value("sessions", 0)),
                      rounds = std::to_string(run.value("rounds", 0));
    if (!compared) {
        const std::string why = run.value("base_error", "");
        report.note("kit: no earlier build to compare with (" +
                    (against.empty() ? std::string("none given") : against) +
                    (why.empty() ? std::string() : ": " + why) + "): shown without a floor");
        return;
    }
    report.note("kit: the floor of a kit row is the same benchmark code built against the kit of " + against +
                ", on the same core, taking turns with this tree's repetition by repetition (" + sessions +
                " sessions of fresh processes, " + rounds +
                " rounds each, the same iteration count on both sides, an untimed warm-up in each repetition); "
                "each side's figure is the median over the sessions of each session's fastest repetition (CPU time)");
}

}  // namespace tobarin::bench
