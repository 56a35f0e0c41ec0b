// The kit's micro-figures: bench_kit's CSV output (medians of its repetitions), each held
// against the figure recorded for it in the baseline file when that was taken on a machine with
// the same CPU model and core count; on any other machine they are shown for reference only.
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Measures.h"

namespace tobarin::bench {

namespace {

constexpr double kRegressionLimit = 1.3;

// Splits one CSV line; a field may be quoted, with "" standing for a quote.
std::vector<std::string> csvFields(const std::string& line) {
    std::vector<std::string> out(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') out.back() += '"', ++i;
            else if (c == '"') quoted = false;
            else out.back() += c;
        } else if (c == '"') quoted = true;
        else if (c == ',') out.emplace_back();
        else out.back() += c;
    }
    return out;
}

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
    if (o.kitCsv.empty()) return;
    std::ifstream csv(o.kitCsv);
    if (!csv) {
        report.note("kit: n/a: no output of bench_kit at " + o.kitCsv);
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
    std::vector<std::string> header;
    int rows = 0;
    for (std::string line; std::getline(csv, line);) {
        auto f = csvFields(line);
        if (header.empty()) {
            if (!f.empty() && f[0] == "name") header = f;
            continue;
        }
        if (f.size() < 5) continue;
        std::string name = f[0];
        const std::string suffix = "_median";
        if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) continue;
        name.resize(name.size() - suffix.size());
        const double ns = toNs(std::stod(f[3]), f[4]);
        std::optional<double> floor;
        if (comparable && baseline.count(name)) floor = baseline[name];
        report.add({"kit: " + name, ns, floor, "ns", floor ? Goal::RatioAtMost : Goal::Reference, kRegressionLimit});
        ++rows;
    }
    if (rows == 0) report.note("kit: n/a: bench_kit reported no medians");
    else if (comparable) report.note("kit: the floor of a kit row is its recorded baseline (bench/kit_baseline.txt, same machine)");
    else if (!baseline.empty())
        report.note("kit: recorded baseline is from \"" + baselineMachine + "\", this is \"" + machineKey() + "\": shown without a floor");
}

}  // namespace tobarin::bench
